// A name look-up on its own thread: the caller may give up waiting (Close
// does not wait for a look-up that hangs in the system's resolver), and the
// thread still ends when the look-up does, keeping alive what it writes to
// until then.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "simulator/platform/HostLookUp.h"
#include "simulator/tests/support/RealTime.h"

namespace zarnsim::net {
namespace {

constexpr uint64_t kMs = 1'000'000;

TEST(HostLookUp, ACallerThatGivesUpLeavesTheLookUpToEndOnItsOwn) {
    // Shared with the look-up's thread, which may outlive this test.
    const auto release = std::make_shared<std::atomic<bool>>(false);
    const auto resolve = [release](const std::string& host, uint32_t& ipv4) {
        while (!*release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ipv4 = 0x0100007F;
        return host == "pi.local";
    };
    std::shared_ptr<HostLookUp> lookup = HostLookUp::Begin("pi.local", resolve);
    ASSERT_NE(lookup, nullptr);
    EXPECT_FALSE(lookup->WaitFor(20 * kMs));
    EXPECT_FALSE(lookup->Done());

    const std::weak_ptr<HostLookUp> left = lookup;
    lookup.reset(); // the caller gives up, as a link's Close does
    EXPECT_FALSE(left.expired()) << "the thread holds the look-up while it runs";
    *release = true;
    EXPECT_TRUE(test::Eventually([&] { return left.expired(); }))
        << "the thread ended and let go of the look-up";
}

TEST(HostLookUp, AFinishedLookUpGivesItsAnswer) {
    const auto resolve = [](const std::string& host, uint32_t& ipv4) {
        ipv4 = 0x0200007F;
        return host == "pi.local";
    };
    for (const bool known : {true, false}) {
        std::shared_ptr<HostLookUp> lookup = HostLookUp::Begin(known ? "pi.local" : "nas", resolve);
        ASSERT_NE(lookup, nullptr);
        ASSERT_TRUE(lookup->WaitFor(5000 * kMs));
        EXPECT_TRUE(lookup->Done());
        EXPECT_EQ(lookup->Found(), known);
        if (known) {
            EXPECT_EQ(lookup->Address(), 0x0200007Fu);
        }
    }
}

} // namespace
} // namespace zarnsim::net
