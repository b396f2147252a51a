// An outage of the link to a real bus (a joined server's connection, an slcan
// adapter's port), which the library tries to get back every second: when it
// began, the library's frames it could not send meanwhile, and what is said
// at its start, at its end and in the summary at Close.
//
//   LinkOutage outage;
//   outage.Lose(t, "connection lost (refused)")
//       -> "connection lost (refused), trying again every second"; "" while one is under way
//   outage.NotSent(); outage.NotSent();
//   outage.Back(t + 2.13 s) -> "back after 2.13 s, 2 of the library's frames could not be sent
//                               meanwhile"
//   StillDown(t + 1 s, "the connection down") while down
//       -> ", the connection down for the last 1.00 s (2 of the library's frames not sent)"
#pragma once

#include <cstdint>
#include <string>

namespace zarnsim {

// 1'250'000'000 -> "1.25 s"
std::string SecondsText(uint64_t ns);

class LinkOutage {
  public:
    std::string Lose(uint64_t nowNs, const std::string& what);
    void NotSent() { ++m_unsent; }
    bool Down() const { return m_down; }
    std::string Back(uint64_t nowNs);
    std::string StillDown(uint64_t nowNs, const std::string& what) const;

  private:
    bool m_down = false;
    uint64_t m_sinceNs = 0;
    uint64_t m_unsent = 0;
};

} // namespace zarnsim
