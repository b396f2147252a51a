#include "simulator/platform/PendingWrite.h"

namespace zarnsim::net {

bool PendingWrite::Flush(Socket socket, const NextPiece& next) {
    for (;;) {
        if (Idle()) {
            m_written = 0;
            if (!next(m_piece)) {
                m_piece.clear();
                return true;
            }
        }
        const char* data = m_piece.data() + m_written;
        const int size = static_cast<int>(m_piece.size() - m_written);
        const int sent = static_cast<int>(send(socket, data, size, kSendFlags));
        if (sent < 0) {
            return LastCallWouldBlock();
        }
        m_written += static_cast<size_t>(sent);
        if (!Idle()) {
            return true; // the socket's buffer is full; go on when it is writable
        }
    }
}

void PendingWrite::Clear() {
    m_piece.clear();
    m_written = 0;
}

} // namespace zarnsim::net
