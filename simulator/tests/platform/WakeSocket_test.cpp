// The wake socket under a race: a thread drains its wake-ups whenever select
// says it was woken, while another wakes it. Whatever the interleaving, a
// wake-up after both is seen; a lost one would leave the socket silent with
// its flag set, and every later wake-up unseen.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "simulator/platform/WakeSocket.h"

namespace zarnsim::net {
namespace {

bool ReadableWithin(Socket socket, long milliseconds) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval wait{0, milliseconds * 1000};
    return select(SelectWidth(socket), &readable, nullptr, nullptr, &wait) == 1;
}

TEST(WakeSocket, AWakeRacingDrainIsAlwaysSeen) {
    constexpr int kTurns = 2000;
    for (int round = 0; round < 200; ++round) {
        WakeSocket wake;
        ASSERT_TRUE(wake.Open());
        std::atomic<bool> go{false};
        std::thread waker([&] {
            while (!go) {
            }
            for (int i = 0; i < kTurns; ++i) {
                wake.Wake();
            }
        });
        go = true;
        // As a serving thread does: drained when select says it was woken.
        for (int i = 0; i < kTurns; ++i) {
            if (ReadableWithin(wake.Socket(), 0)) {
                wake.Drain();
            }
        }
        waker.join();
        wake.Wake();
        ASSERT_TRUE(ReadableWithin(wake.Socket(), 500)) << "round " << round;
    }
}

} // namespace
} // namespace zarnsim::net
