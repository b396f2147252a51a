#include "simulator/library/SimStatus.h"

namespace zarnsim {

namespace {

struct StatusNameRow {
    SimStatus status;
    const char* name;
};

static const StatusNameRow kStatusNames[] = {
    {SimStatus::Ok, "Ok"},
    {SimStatus::NotInitialised, "NotInitialised"},
    {SimStatus::AlreadyInitialised, "AlreadyInitialised"},
    {SimStatus::NotOpened, "NotOpened"},
    {SimStatus::AlreadyOpened, "AlreadyOpened"},
    {SimStatus::NotOnline, "NotOnline"},
    {SimStatus::AlreadyOnline, "AlreadyOnline"},
    {SimStatus::NoBusTiming, "NoBusTiming"},
    {SimStatus::NoTransmitFrame, "NoTransmitFrame"},
    {SimStatus::RequestNotDefined, "RequestNotDefined"},
    {SimStatus::BufferStillHeld, "BufferStillHeld"},
    {SimStatus::NoBufferHeld, "NoBufferHeld"},
    {SimStatus::NullPointer, "NullPointer"},
    {SimStatus::ArgumentOutOfRange, "ArgumentOutOfRange"},
    {SimStatus::ConfigError, "ConfigError"},
    {SimStatus::InjectedFailure, "InjectedFailure"},
    {SimStatus::ResourceFailure, "ResourceFailure"},
};

} // namespace

const char* StatusName(SimStatus status) {
    for (const StatusNameRow& row : kStatusNames) {
        if (row.status == status) {
            return row.name;
        }
    }
    return "Unknown";
}

} // namespace zarnsim
