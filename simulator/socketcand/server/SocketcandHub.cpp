#include "simulator/socketcand/server/SocketcandHub.h"

#include <utility>

#include "simulator/socketcand/protocol/FrameLine.h"

namespace zarnsim::socketcand {

SocketcandHub::SocketcandHub(std::string busName, ToolsExchange& exchange, Log log)
    : m_busName(std::move(busName)), m_exchange(exchange), m_log(std::move(log)) {}

SocketcandHub::~SocketcandHub() {
    m_exchange.SetListening(false);
}

uint32_t SocketcandHub::Connect() {
    if (m_sessions.size() >= kMaxClients) {
        return 0;
    }
    const uint32_t id = m_nextId++;
    if (m_nextId == 0) {
        m_nextId = 1;
    }
    m_sessions.emplace(id, std::make_unique<ClientSession>(id, m_busName));
    return id;
}

ClientSession* SocketcandHub::Find(uint32_t id) const {
    const auto found = m_sessions.find(id);
    return found == m_sessions.end() ? nullptr : found->second.get();
}

void SocketcandHub::Received(uint32_t id, std::string_view bytes, uint64_t nowNs) {
    if (ClientSession* session = Find(id)) {
        session->Received(bytes, nowNs, m_exchange);
        UpdateListening();
    }
}

void SocketcandHub::Disconnected(uint32_t id) {
    const auto found = m_sessions.find(id);
    if (found == m_sessions.end()) {
        return;
    }
    const ClientSession& session = *found->second;
    std::string text = "socketcand client " + std::to_string(id) + " left";
    if (session.WantsClose()) {
        text += " (closed: " + session.CloseReason() + ")";
    }
    text += ": " + std::to_string(session.FramesQueued()) + " frames queued, " +
            std::to_string(session.FramesDropped()) + " lost as it did not read in time";
    if (session.SendsRefused() != 0) {
        text += ", " + std::to_string(session.SendsRefused()) +
                " of its frames not taken (bus offline or busy)";
    }
    if (m_log) {
        m_log(text);
    }
    m_sessions.erase(found);
    UpdateListening();
}

void SocketcandHub::UpdateListening() {
    bool any = false;
    for (const auto& entry : m_sessions) {
        any = any || entry.second->RawMode();
    }
    m_exchange.SetListening(any);
}

void SocketcandHub::DeliverPublished() {
    m_exchange.TakePublished(m_published);
    for (const PublishedFrame& published : m_published) {
        m_line.clear();
        AppendFrameLine(published.timed.frame, published.unixEndNs, m_line);
        for (const auto& entry : m_sessions) {
            if (entry.first != published.client) {
                entry.second->OfferFrame(m_line, published.timed.endNs);
            }
        }
    }
}

bool SocketcandHub::NextWrite(uint32_t id, uint64_t nowNs, std::string& out) {
    ClientSession* session = Find(id);
    return session != nullptr && session->NextWrite(nowNs, out);
}

uint64_t SocketcandHub::NextTimedWriteNs(uint64_t nowNs) const {
    uint64_t next = ~0ull;
    for (const auto& entry : m_sessions) {
        const uint64_t from = entry.second->FramesWaitUntilNs();
        if (from > nowNs && from < next) {
            next = from;
        }
    }
    return next;
}

bool SocketcandHub::WantsClose(uint32_t id) const {
    const ClientSession* session = Find(id);
    return session == nullptr || session->WantsClose();
}

} // namespace zarnsim::socketcand
