#include "control/BitRateTable.h"

const BitRateEntry kBitRateTable[kBitRateCount] = {
    {10000, 0x7FDF},  //
    {20000, 0x7FCF},  // replaced by the single-wire row in bus modes 0 and 1
    {33300, 0x3ECB},  // word gives 33333.3
    {40000, 0x7FC7},  //
    {50000, 0x5CC7},  //
    {62500, 0x49C7},  //
    {75000, 0x5AC5},  // word gives 74074.1
    {80000, 0x7FC3},  //
    {83333, 0x2B85},  // word gives 83333.3
    {95200, 0x36C6},  // word gives 95238.1
    {100000, 0x5CC3}, //
    {125000, 0x49C3}, //
    {250000, 0x49C1}, //
    {500000, 0x49C0}, // default
    {800000, 0x2580}, //
    {1000000, 0x1440},
};

namespace {
const BitRateEntry kSingleWireRowOne = {25000, 0x5CCF};
constexpr int32_t kFirstDualWireBusMode = 2;
} // namespace

BitRateEntry BitRateRowOneForBusMode(int32_t busMode) {
    if (busMode < kFirstDualWireBusMode) {
        return kSingleWireRowOne;
    }
    return kBitRateTable[kBusModeDependentRow];
}
