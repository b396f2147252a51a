// The dialog's poll timer: its only timer, ticking for the dialog's whole
// life; a tick fetches online data only online and while polling is on.
#pragma once

constexpr unsigned kPollTimerId = 1;
constexpr unsigned kPollPeriodMs = 100;

// The frame log goes to its file once a second, at a tick of the poll timer.
constexpr unsigned kLogFlushPeriodMs = 1000;
constexpr int kTicksPerLogFlush = static_cast<int>(kLogFlushPeriodMs / kPollPeriodMs);
static_assert(kLogFlushPeriodMs % kPollPeriodMs == 0, "the log is flushed at a tick");
