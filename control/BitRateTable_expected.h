// The bit-rate list as the tests expect it, written out by hand from the design
// table rather than taken from kBitRateTable: the unit test and the dialog
// test both check against these rows.
#pragma once

#include <cstdint>

struct ExpectedBitRate {
    uint32_t rate;     // as the list shows it
    uint32_t word;     // the bit-timing word handed to the library
    double rateByRule; // the rate the word gives, rounded to 0.1
};

static const ExpectedBitRate kExpectedBitRates[] = {
    {10000, 0x7FDF, 10000.0},     {20000, 0x7FCF, 20000.0},   {33300, 0x3ECB, 33333.3},
    {40000, 0x7FC7, 40000.0},     {50000, 0x5CC7, 50000.0},   {62500, 0x49C7, 62500.0},
    {75000, 0x5AC5, 74074.1},     {80000, 0x7FC3, 80000.0},   {83333, 0x2B85, 83333.3},
    {95200, 0x36C6, 95238.1},     {100000, 0x5CC3, 100000.0}, {125000, 0x49C3, 125000.0},
    {250000, 0x49C1, 250000.0},   {500000, 0x49C0, 500000.0}, {800000, 0x2580, 800000.0},
    {1000000, 0x1440, 1000000.0},
};
