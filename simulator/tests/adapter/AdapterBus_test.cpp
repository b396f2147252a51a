// The bus on an slcan adapter against a stand-in port: an adapter that
// answers as LAWICEL's firmware does (CR or BEL to each command, z/Z to a
// frame, its version to V), or one that answers nothing. The open and its
// failures (with the faults Wine cannot show: a port in use, an unplug), the
// channel as the interface goes online and offline, frames both ways, listen
// only, and an adapter unplugged and back.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "simulator/adapter/AdapterBus.h"

namespace zarnsim {
namespace {

using namespace std::chrono_literals;

uint64_t SteadyNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

bool Eventually(const std::function<bool()>& step, int tries = 300) {
    for (int i = 0; i < tries; ++i) {
        if (step()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The adapter behind the port, shared by the test and the port's thread.
struct StandInAdapter {
    std::mutex lock;
    std::condition_variable changed;
    net::PortOpen openResult;
    bool answers = true; // a LAWICEL firmware; else it says nothing at all
    bool refusesRate = false;
    bool unplugged = false;
    std::string written; // every command the library wrote
    std::string toRead;  // what the adapter sends next

    void Send(const std::string& text) {
        std::lock_guard<std::mutex> hold(lock);
        toRead += text;
        changed.notify_all();
    }
    std::string Written() {
        std::lock_guard<std::mutex> hold(lock);
        return written;
    }
    // LAWICEL's answers to a command (without its CR).
    std::string AnswerTo(const std::string& command) const {
        if (!answers) {
            return "";
        }
        switch (command.empty() ? ' ' : command[0]) {
        case 'V':
            return "V1013\r";
        case 'S':
            return refusesRate ? "\a" : "\r";
        case 'F':
            return "F00\r";
        case 't':
            return "z\r";
        case 'T':
            return "Z\r";
        default:
            return "\r";
        }
    }
};

class StandInPort : public net::SerialPort {
  public:
    explicit StandInPort(std::shared_ptr<StandInAdapter> adapter) : m_adapter(std::move(adapter)) {}
    net::PortOpen Open(const std::string&, uint32_t) override {
        std::lock_guard<std::mutex> hold(m_adapter->lock);
        return m_adapter->unplugged ? net::PortOpen{net::PortError::NoSuchPort, 2}
                                    : m_adapter->openResult;
    }
    int Read(char* buffer, size_t size, unsigned timeoutMs) override {
        std::unique_lock<std::mutex> hold(m_adapter->lock);
        m_adapter->changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
            return !m_adapter->toRead.empty() || m_adapter->unplugged;
        });
        if (m_adapter->unplugged) {
            return -1;
        }
        const size_t got = std::min(size, m_adapter->toRead.size());
        m_adapter->toRead.copy(buffer, got);
        m_adapter->toRead.erase(0, got);
        return static_cast<int>(got);
    }
    bool Write(const char* data, size_t size) override {
        std::lock_guard<std::mutex> hold(m_adapter->lock);
        if (m_adapter->unplugged) {
            return false;
        }
        const std::string command(data, size);
        m_adapter->written += command;
        m_adapter->toRead += m_adapter->AnswerTo(command.substr(0, command.size() - 1));
        m_adapter->changed.notify_all();
        return true;
    }
    bool Alive() override { return true; }
    void Close() override {}

  private:
    std::shared_ptr<StandInAdapter> m_adapter;
};

struct Carried : BusSink {
    std::mutex lock;
    std::vector<TimedFrame> frames;
    void FrameCarried(const TimedFrame& frame) override {
        std::lock_guard<std::mutex> hold(lock);
        frames.push_back(frame);
    }
    void SequenceDone(const std::vector<TimedFrame>&) override {}
};

struct AdapterBusUnderTest {
    explicit AdapterBusUnderTest(bool listenOnly = false) {
        config.slcanPort = "COM5";
        config.slcanListenOnly = listenOnly;
        config.virtualNodes = false;
        bus =
            std::make_unique<AdapterBus>(config,
                                         BusServices{SteadyNs,
                                                     [this](const std::string& s) {
                                                         std::lock_guard<std::mutex> hold(saidLock);
                                                         said.push_back(s);
                                                     },
                                                     {}},
                                         [this] { return std::make_unique<StandInPort>(adapter); });
    }
    bool Said(const std::string& text) {
        std::lock_guard<std::mutex> hold(saidLock);
        return std::find(said.begin(), said.end(), text) != said.end();
    }
    std::string AllSaid() {
        std::lock_guard<std::mutex> hold(saidLock);
        std::string all;
        for (const std::string& line : said) {
            all += line + "\n";
        }
        return all;
    }

    std::shared_ptr<StandInAdapter> adapter = std::make_shared<StandInAdapter>();
    SimConfig config;
    Carried sink;
    std::mutex saidLock;
    std::vector<std::string> said;
    std::unique_ptr<AdapterBus> bus;
};

TEST(AdapterBus, OpensTheAdapterAndCarriesFramesBothWaysWhileOnline) {
    AdapterBusUnderTest t;
    ASSERT_TRUE(t.bus->Open(t.sink)) << t.AllSaid();
    EXPECT_EQ(t.adapter->Written(), "C\rV\rS6\r");
    t.bus->GoOnline(SteadyNs(), OnlineRate{500000, true});
    ASSERT_TRUE(Eventually([&] { return t.adapter->Written() == "C\rV\rS6\rO\r"; }))
        << t.adapter->Written();

    t.adapter->Send("t1232AA55\r");
    ASSERT_TRUE(Eventually([&] {
        t.bus->AdvanceTo(SteadyNs());
        std::lock_guard<std::mutex> hold(t.sink.lock);
        return !t.sink.frames.empty();
    }));
    {
        std::lock_guard<std::mutex> hold(t.sink.lock);
        EXPECT_EQ(t.sink.frames[0].frame.id, 0x123u);
        EXPECT_EQ(t.sink.frames[0].frame.length, 2u);
        EXPECT_EQ(t.sink.frames[0].frame.data[1], 0x55);
    }
    BusFrame own;
    own.id = 0x101;
    own.length = 1;
    own.data[0] = 0xAA;
    EXPECT_TRUE(t.bus->SendOwn(own, SteadyNs()));
    EXPECT_TRUE(
        Eventually([&] { return t.adapter->Written().find("t1011AA\r") != std::string::npos; }));

    t.bus->GoOffline(SteadyNs());
    EXPECT_TRUE(Eventually([&] {
        const std::string written = t.adapter->Written();
        return written.size() >= 2 && written.compare(written.size() - 2, 2, "C\r") == 0;
    })) << t.adapter->Written();
    t.bus->Close();
    EXPECT_EQ(t.adapter->Written().find('Z'), std::string::npos) << "never Z";
    EXPECT_EQ(t.adapter->Written().find("\r\r"), std::string::npos) << "never a bare CR";
}

TEST(AdapterBus, FramesHandedOverBeforeGoOfflineAreWrittenBeforeTheChannelCloses) {
    AdapterBusUnderTest t;
    ASSERT_TRUE(t.bus->Open(t.sink)) << t.AllSaid();
    t.bus->GoOnline(SteadyNs(), OnlineRate{500000, true});
    ASSERT_TRUE(Eventually([&] { return t.adapter->Written() == "C\rV\rS6\rO\r"; }));
    BusFrame own;
    own.id = 0x101;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(t.bus->SendOwn(own, SteadyNs()));
    }
    EXPECT_FALSE(t.bus->GoOffline(SteadyNs()).cycleCut);
    ASSERT_TRUE(Eventually([&] {
        const std::string written = t.adapter->Written();
        return written.size() >= 2 && written.compare(written.size() - 2, 2, "C\r") == 0;
    })) << t.adapter->Written();
    EXPECT_EQ(t.adapter->Written(), "C\rV\rS6\rO\rt1010\rt1010\rt1010\rt1010\rt1010\rC\r");
    t.bus->Close();
}

TEST(AdapterBus, AnOpenThatCannotBeMadeSaysWhyAndLeavesNothingRunning) {
    struct Case {
        const char* name;
        std::function<void(StandInAdapter&)> arrange;
        std::string said;
    };
    const Case cases[] = {
        {"no such port",
         [](StandInAdapter& a) {
             a.openResult = {net::PortError::NoSuchPort, 2};
         },
         "slcan COM5: the port does not exist"},
        // Wine opens a COM port twice; Windows refuses the second program.
        {"in use",
         [](StandInAdapter& a) {
             a.openResult = {net::PortError::InUse, 5};
         },
         "slcan COM5: the port is in use by another program"},
        {"silent", [](StandInAdapter& a) { a.answers = false; },
         "slcan COM5: no answer to V (is an slcan adapter on this port?)"},
        {"rate refused", [](StandInAdapter& a) { a.refusesRate = true; },
         "slcan COM5: the adapter refused the rate 500 kbit/s"},
    };
    for (const Case& c : cases) {
        AdapterBusUnderTest t;
        c.arrange(*t.adapter);
        const uint64_t startNs = SteadyNs();
        EXPECT_FALSE(t.bus->Open(t.sink)) << c.name;
        EXPECT_LT(SteadyNs() - startNs, 3'500'000'000u) << c.name << ": within 3 s";
        EXPECT_TRUE(t.Said(c.said)) << c.name << ": " << t.AllSaid();
        const std::string written = t.adapter->Written();
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(t.adapter->Written(), written) << c.name << ": nothing runs on";
    }
}

TEST(AdapterBus, AtAnotherRateTheChannelStaysClosed) {
    AdapterBusUnderTest t;
    ASSERT_TRUE(t.bus->Open(t.sink));
    t.bus->GoOnline(SteadyNs(), OnlineRate{250000, false});
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(t.adapter->Written(), "C\rV\rS6\r");
}

TEST(AdapterBus, ListeningOnlyTheLibrarysFramesAreRefusedAndSaidOnce) {
    AdapterBusUnderTest t(true);
    ASSERT_TRUE(t.bus->Open(t.sink));
    t.bus->GoOnline(SteadyNs(), OnlineRate{500000, true});
    ASSERT_TRUE(Eventually([&] { return t.adapter->Written() == "C\rV\rS6\rL\r"; }))
        << t.adapter->Written();
    BusFrame own;
    own.id = 0x123;
    EXPECT_FALSE(t.bus->SendOwn(own, SteadyNs()));
    EXPECT_FALSE(t.bus->SendOwn(own, SteadyNs()));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(t.adapter->Written().find('t'), std::string::npos);
    EXPECT_TRUE(t.Said("slcan COM5: listening only (slcan_listen_only = 1): the library's "
                       "frames are not sent, and counted"))
        << t.AllSaid();
    EXPECT_EQ(t.said.size(), 1u) << t.AllSaid();
}

TEST(AdapterBus, AnAdapterUnpluggedIsLookedForEverySecondAndTheChannelReopens) {
    AdapterBusUnderTest t;
    ASSERT_TRUE(t.bus->Open(t.sink));
    t.bus->GoOnline(SteadyNs(), OnlineRate{500000, true});
    ASSERT_TRUE(Eventually([&] { return t.adapter->Written() == "C\rV\rS6\rO\r"; }));
    {
        std::lock_guard<std::mutex> hold(t.adapter->lock);
        t.adapter->unplugged = true;
        t.adapter->written.clear();
        t.adapter->changed.notify_all();
    }
    ASSERT_TRUE(Eventually([&] {
        return t.Said("slcan COM5: the adapter is gone (a read failed), trying again every "
                      "second");
    })) << t.AllSaid();
    BusFrame own;
    own.id = 0x123;
    EXPECT_TRUE(t.bus->SendOwn(own, SteadyNs())); // to the outbox; not sent meanwhile
    std::this_thread::sleep_for(50ms);
    {
        std::lock_guard<std::mutex> hold(t.adapter->lock);
        t.adapter->unplugged = false; // back
    }
    ASSERT_TRUE(Eventually([&] { return t.adapter->Written() == "C\rV\rS6\rO\r"; }))
        << "the same open and the channel again: " << t.adapter->Written();
    ASSERT_TRUE(Eventually([&] {
        const std::string all = t.AllSaid();
        return all.find("slcan COM5: back after ") != std::string::npos &&
               all.find(", 1 of the library's frames could not be sent meanwhile") !=
                   std::string::npos;
    })) << t.AllSaid();
    t.adapter->Send("t1000\r");
    EXPECT_TRUE(Eventually([&] {
        t.bus->AdvanceTo(SteadyNs());
        std::lock_guard<std::mutex> hold(t.sink.lock);
        return !t.sink.frames.empty() && t.sink.frames.back().frame.id == 0x100u;
    })) << "frames go on";
}

} // namespace
} // namespace zarnsim
