// The hand-over to a link's thread: frames past the outbox's capacity are
// refused and counted, but a channel change never is, and it stays behind
// the frames handed over before it.
#include <gtest/gtest.h>

#include <vector>

#include "simulator/link/LinkExchange.h"

namespace zarnsim {
namespace {

TEST(LinkExchange, AFullOutboxRefusesFramesButNotAChannelChange) {
    LinkExchange exchange;
    CanFrame frame;
    for (size_t i = 0; i < LinkExchange::kOutboxCapacity; ++i) {
        ASSERT_TRUE(exchange.Send(frame)) << i;
    }
    EXPECT_FALSE(exchange.Send(frame));
    exchange.WantChannel(LinkChannel::Open);
    exchange.WantChannel(LinkChannel::Open); // no change: nothing more

    std::vector<LinkOutgoing> taken;
    exchange.TakeOutgoing(taken);
    ASSERT_EQ(taken.size(), LinkExchange::kOutboxCapacity + 1);
    EXPECT_FALSE(taken[LinkExchange::kOutboxCapacity - 1].isChannel);
    EXPECT_TRUE(taken.back().isChannel);
    EXPECT_EQ(taken.back().channel, LinkChannel::Open);
}

} // namespace
} // namespace zarnsim
