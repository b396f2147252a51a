#include "simulator/link/LinkStart.h"

#include <chrono>
#include <utility>

namespace zarnsim {

void LinkStart::Begin() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_word = Word::None;
    m_reason.clear();
}

void LinkStart::Up() {
    Say(Word::Up, {});
}

void LinkStart::Fail(std::string reason) {
    Say(Word::Failed, std::move(reason));
}

void LinkStart::Say(Word word, std::string reason) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_word == Word::None) {
        m_word = word;
        m_reason = std::move(reason);
        m_said.notify_all();
    }
}

std::optional<std::string> LinkStart::Wait(uint64_t waitNs, const std::string& noWordReason) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_said.wait_for(hold, std::chrono::nanoseconds(waitNs), [&] { return m_word != Word::None; });
    switch (m_word) {
    case Word::Up:
        return std::nullopt;
    case Word::Failed:
        return m_reason;
    case Word::None:
        break;
    }
    return noWordReason;
}

} // namespace zarnsim
