// The socketcand server's clients, without the sockets: who is connected,
// what each sent and is to get, and the bus's frames handed to every client
// in raw mode but the one that sent them. The listener thread owns the hub and
// turns socket events into these calls; nothing here blocks.
//
//   hub.Connect() -> 1 (its first write is "< hi >"); a ninth at once -> 0
//   hub.DeliverPublished(): each frame the bus carried, as a frame line, to
//   every raw-mode client except its sender
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/bus/ToolsExchange.h"
#include "simulator/socketcand/server/ClientSession.h"

namespace zarnsim::socketcand {

class SocketcandHub {
  public:
    static constexpr size_t kMaxClients = 8;
    static constexpr const char* kTooManyClients = "< error too many clients >";
    using Log = std::function<void(const std::string&)>;

    SocketcandHub(std::string busName, ToolsExchange& exchange, Log log);
    ~SocketcandHub();

    // A new connection's id; 0 when it is one too many (it is then to get
    // kTooManyClients and be closed).
    uint32_t Connect();
    void Received(uint32_t id, std::string_view bytes, uint64_t nowNs);
    // The connection ended (by either side); its figures go to the log.
    void Disconnected(uint32_t id);

    void DeliverPublished();

    bool NextWrite(uint32_t id, uint64_t nowNs, std::string& out);
    // The earliest time after nowNs at which a client's waiting frames may
    // be written; ~0 when none wait for a time.
    uint64_t NextTimedWriteNs(uint64_t nowNs) const;
    bool WantsClose(uint32_t id) const;
    size_t ClientCount() const { return m_sessions.size(); }

  private:
    ClientSession* Find(uint32_t id) const;
    void UpdateListening();

    std::string m_busName;
    ToolsExchange& m_exchange;
    Log m_log;
    uint32_t m_nextId = 1;
    std::map<uint32_t, std::unique_ptr<ClientSession>> m_sessions;
    std::vector<PublishedFrame> m_published;
    std::string m_line;
};

} // namespace zarnsim::socketcand
