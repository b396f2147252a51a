// What one non-blocking socket still has to write: the rest of the piece
// under way. Flush writes what goes without blocking and takes the next
// piece from its source as each one is out, so that a slow peer holds up
// only its own connection.
//
//   PendingWrite out;
//   out.Flush(socket, [&](std::string& piece) { return session.NextWrite(piece); })
//     -> false when the connection failed; true otherwise, with Idle() telling
//        whether everything is out or the socket's buffer is full
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "simulator/platform/Sockets.h"

namespace zarnsim::net {

class PendingWrite {
  public:
    // Fills `piece` (cleared first) with the next thing to write; false when none.
    using NextPiece = std::function<bool(std::string& piece)>;

    bool Flush(Socket socket, const NextPiece& next);
    // Nothing under way: wait for the socket to be writable only when not idle.
    bool Idle() const { return m_written == m_piece.size(); }
    void Clear();

  private:
    std::string m_piece;
    size_t m_written = 0;
};

} // namespace zarnsim::net
