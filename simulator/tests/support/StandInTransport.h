// A link's transport in memory, for the tests of the real buses without a
// network or a port: the test plays the far end (a socketcand server, an
// slcan adapter) through the FarEnd both share with the transport the link's
// thread uses. The far end answers each piece the library writes by its
// `answer` rule, sends what the test gives it, and can fail as real ones do:
// an open refused, unplugged (reads fail, opens fail until plugged again), or
// taking no bytes (each write blocks until its wait runs out).
//
//   auto peer = std::make_shared<FarEnd>();
//   peer->answer = SocketcandServerAnswers;   // "< hi >" first, "< ok >" to open and rawmode
//   services.makeTransport = peer->Maker();
//   JoinedBus bus(config, services);
//   peer->Send("< frame 123 1.5 AA >");  peer->Written() -> "< open can0 >< rawmode >"
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "simulator/platform/LinkTransport.h"

namespace zarnsim::test {

class FarEnd : public std::enable_shared_from_this<FarEnd> {
  public:
    // The far end's answer to a piece the library wrote ("" for none).
    using Answer = std::function<std::string(const std::string& written)>;
    Answer answer;
    // Sent when the link opens (a socketcand server's "< hi >").
    std::string greeting;

    void Send(const std::string& bytes);
    std::string Written();
    void ClearWritten();
    // How opens go: "" opens, else the reason it fails with.
    void RefuseOpens(const std::string& reason);
    void Unplug();
    void Plug();
    void TakeNoBytes(bool none);
    int Opens();
    // Everything sent was read and the link's thread is back waiting: what
    // it read has been handed to the bus.
    bool Drained();
    // Transports made and not yet destroyed: none once the link is gone.
    int TransportsAlive();

    net::TransportMaker Maker();

  private:
    friend class StandInTransport;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::string m_written;
    std::string m_toRead;
    std::string m_refusal;
    bool m_unplugged = false;
    bool m_takesNoBytes = false;
    bool m_waiting = false;
    int m_opens = 0;
    int m_alive = 0;
};

// Answers as a socketcand server does: "< ok >" to "< open … >" and "< rawmode >".
std::string SocketcandServerAnswers(const std::string& written);
// Answers as a LAWICEL firmware does: CR to each command, z/Z to a frame,
// V1013 to V, BEL to v (not in its manual), NA123 to N, F00 to F.
std::string LawicelAnswers(const std::string& written);

} // namespace zarnsim::test
