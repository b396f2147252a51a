#include "simulator/tests/support/CallsByPhase.h"

#include "control/DemoRecords.h"

namespace zarnsim {

namespace {

using S = SimStatus;

TransmitFrameRecord TransmitWithLength(uint8_t length) {
    TransmitFrameRecord record = MakeTransmitFrameRecord();
    record.bytes[transmit_frame::kDataLength] = length;
    return record;
}

const TransmitFrameRecord kTransmit = MakeTransmitFrameRecord();
const TransmitFrameRecord kTransmitNineBytes = TransmitWithLength(9);
const OnlineParameterRecord kParameters = MakeOnlineParameterRecord();
const uint8_t kRow0 = 0;
const uint8_t kRow20 = 20;

SimStatus Fetch(LibraryCalls& calls) {
    const uint8_t* buffer = nullptr;
    uint16_t count = 0;
    return calls.GetOnlineData(&buffer, &count);
}

} // namespace

const std::vector<PhaseCallCase>& CallsByPhase() {
    static const std::vector<PhaseCallCase> cases = {
        {"Init",
         [](LibraryCalls& l) { return l.Init("ZARN32.DLL"); },
         {S::Ok, S::AlreadyInitialised, S::AlreadyInitialised, S::AlreadyInitialised}},
        {"Init(null)",
         [](LibraryCalls& l) { return l.Init(nullptr); },
         {S::NullPointer, S::AlreadyInitialised, S::AlreadyInitialised, S::AlreadyInitialised}},
        {"Deinit",
         [](LibraryCalls& l) { return l.Deinit(); },
         {S::NotInitialised, S::Ok, S::AlreadyOpened, S::AlreadyOpened}},
        {"Open",
         [](LibraryCalls& l) {
             int32_t handle = 0;
             return l.Open(5, 0, 0, 0, &handle);
         },
         {S::NotInitialised, S::Ok, S::AlreadyOpened, S::AlreadyOpened}},
        {"Open(null)",
         [](LibraryCalls& l) { return l.Open(5, 0, 0, 0, nullptr); },
         {S::NotInitialised, S::NullPointer, S::AlreadyOpened, S::AlreadyOpened}},
        {"Close",
         [](LibraryCalls& l) { return l.Close(); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"SetGlobalParameters",
         [](LibraryCalls& l) { return l.SetGlobalParameters(49000, 49000, 1000); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"SetGlobalParameters(first -1)",
         [](LibraryCalls& l) { return l.SetGlobalParameters(-1, 49000, 1000); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"SetGlobalParameters(second -1)",
         [](LibraryCalls& l) { return l.SetGlobalParameters(49000, -1, 1000); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"SetBusTiming",
         [](LibraryCalls& l) { return l.SetBusTiming(3, 0x49C0); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"SetBusTiming(0x1440)",
         [](LibraryCalls& l) { return l.SetBusTiming(3, 0x1440); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"SetBusTiming(mode 4)",
         [](LibraryCalls& l) { return l.SetBusTiming(4, 0x49C0); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"SetBusTiming(bit 15)",
         [](LibraryCalls& l) { return l.SetBusTiming(3, 0x8000); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"SetBusTiming(0x10000)",
         [](LibraryCalls& l) { return l.SetBusTiming(3, 0x10000); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"SetBusMode",
         [](LibraryCalls& l) { return l.SetBusMode(0); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"SetBusMode(1)",
         [](LibraryCalls& l) { return l.SetBusMode(1); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"SetBusMode(-1)",
         [](LibraryCalls& l) { return l.SetBusMode(-1); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"SetBusMode(4)",
         [](LibraryCalls& l) { return l.SetBusMode(4); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"SetOnlineParameters",
         [](LibraryCalls& l) { return l.SetOnlineParameters(0, &kParameters); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"SetOnlineParameters(null)",
         [](LibraryCalls& l) { return l.SetOnlineParameters(0, nullptr); },
         {S::NotInitialised, S::NotOpened, S::NullPointer, S::AlreadyOnline}},
        {"SetOnlineParameters(channel 1)",
         [](LibraryCalls& l) { return l.SetOnlineParameters(1, &kParameters); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"DefineTransmitFrame",
         [](LibraryCalls& l) { return l.DefineTransmitFrame(0, &kTransmit); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"DefineTransmitFrame(null)",
         [](LibraryCalls& l) { return l.DefineTransmitFrame(0, nullptr); },
         {S::NotInitialised, S::NotOpened, S::NullPointer, S::AlreadyOnline}},
        {"DefineTransmitFrame(channel 2)",
         [](LibraryCalls& l) { return l.DefineTransmitFrame(2, &kTransmit); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"DefineTransmitFrame(9 bytes)",
         [](LibraryCalls& l) { return l.DefineTransmitFrame(0, &kTransmitNineBytes); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"ClearObservedFrames",
         [](LibraryCalls& l) { return l.ClearObservedFrames(0); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"ClearObservedFrames(channel 1)",
         [](LibraryCalls& l) { return l.ClearObservedFrames(1); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"AddObservedFrame",
         [](LibraryCalls& l) { return l.AddObservedFrame(0, &kRow0, 0x4021, 0, 0, 0); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"AddObservedFrame(null)",
         [](LibraryCalls& l) { return l.AddObservedFrame(0, nullptr, 0x4021, 0, 0, 0); },
         {S::NotInitialised, S::NotOpened, S::NullPointer, S::AlreadyOnline}},
        {"AddObservedFrame(row 20)",
         [](LibraryCalls& l) { return l.AddObservedFrame(0, &kRow20, 0x4021, 0, 0, 0); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"AddObservedFrame(word 0x0100)",
         [](LibraryCalls& l) { return l.AddObservedFrame(0, &kRow0, 0x0100, 0, 0, 0); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"GoOnline",
         [](LibraryCalls& l) { return l.GoOnline(); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"GoOffline",
         [](LibraryCalls& l) { return l.GoOffline(0); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::Ok}},
        {"GoOffline(channel 1)",
         [](LibraryCalls& l) { return l.GoOffline(1); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::ArgumentOutOfRange}},
        {"SendFrame",
         [](LibraryCalls& l) { return l.SendFrame(0, 1); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::Ok}},
        {"SendFrame(count 0)",
         [](LibraryCalls& l) { return l.SendFrame(0, 0); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::ArgumentOutOfRange}},
        {"SendFrame(count -1)",
         [](LibraryCalls& l) { return l.SendFrame(0, -1); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::ArgumentOutOfRange}},
        {"GetOnlineData", Fetch, {S::NotOnline, S::NotOnline, S::NotOnline, S::Ok}},
        {"GetOnlineData(null buffer)",
         [](LibraryCalls& l) {
             uint16_t count = 0;
             return l.GetOnlineData(nullptr, &count);
         },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::NullPointer}},
        {"GetOnlineData(null count)",
         [](LibraryCalls& l) {
             const uint8_t* buffer = nullptr;
             return l.GetOnlineData(&buffer, nullptr);
         },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::NullPointer}},
        {"ReleaseOnlineData",
         [](LibraryCalls& l) { return l.ReleaseOnlineData(); },
         {S::NoBufferHeld, S::NoBufferHeld, S::NoBufferHeld, S::NoBufferHeld}},
        {"DefineRequest",
         [](LibraryCalls& l) { return l.DefineRequest(0x101, 0xFE, 0xA9, 1); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::Ok}},
        {"DefineRequest(id 0x800)",
         [](LibraryCalls& l) { return l.DefineRequest(0x800, 0xFE, 0xA9, 1); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::ArgumentOutOfRange}},
        {"DefineRequest(target 0x100)",
         [](LibraryCalls& l) { return l.DefineRequest(0x101, 0x100, 0xA9, 1); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::ArgumentOutOfRange}},
        {"DefineRequestData(undefined)",
         [](LibraryCalls& l) { return l.DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 0x12); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::RequestNotDefined}},
        {"DefineRequestData(data 256)",
         [](LibraryCalls& l) { return l.DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 256); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::ArgumentOutOfRange}},
        {"SetPeriodicRequest(on, undefined)",
         [](LibraryCalls& l) { return l.SetPeriodicRequest(1, 2000); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::RequestNotDefined}},
        {"SetPeriodicRequest(off)",
         [](LibraryCalls& l) { return l.SetPeriodicRequest(0, 0); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::Ok}},
        {"SetPeriodicRequest(2)",
         [](LibraryCalls& l) { return l.SetPeriodicRequest(2, 2000); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::ArgumentOutOfRange}},
        {"SetPeriodicRequest(-1)",
         [](LibraryCalls& l) { return l.SetPeriodicRequest(-1, 2000); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::ArgumentOutOfRange}},
        {"SetPeriodicRequest(period 5)",
         [](LibraryCalls& l) { return l.SetPeriodicRequest(1, 5); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::ArgumentOutOfRange}},
    };
    return cases;
}

} // namespace zarnsim
