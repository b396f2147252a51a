// The word between a link's Start and the thread it starts: the thread says
// that the link is up (the handshake done, the adapter open) or why it could
// not be had; Start waits for that word a bounded time. The first word counts.
//
//   LinkStart start; start.Begin();
//   the thread:  start.Up()   or   start.Fail("connection refused")
//   Start:       start.Wait(4 s, "no connection within 3 s")
//                  -> nullopt when up, else the reason (the one given when no word came)
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace zarnsim {

class LinkStart {
  public:
    // Before the thread starts: no word yet.
    void Begin();
    void Up();
    void Fail(std::string reason);
    std::optional<std::string> Wait(uint64_t waitNs, const std::string& noWordReason);

  private:
    enum class Word { None, Up, Failed };
    void Say(Word word, std::string reason);

    std::mutex m_lock;
    std::condition_variable m_said;
    Word m_word = Word::None;
    std::string m_reason;
};

} // namespace zarnsim
