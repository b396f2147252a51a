/*
 * A list of fault codes, each stored with kStoredDtcStatus; clearing sets an entry's status to 0
 * instead of removing it, so StoredCodes lists only entries with a nonzero status.
 */
#include "simulator/diagnostics/FaultMemory.h"

namespace zarnsim::diag {

FaultMemory::FaultMemory(const std::vector<uint16_t>& codes) {
    for (uint16_t code : codes) {
        m_entries.push_back({code, kStoredDtcStatus});
    }
}

std::vector<uint16_t> FaultMemory::StoredCodes() const {
    std::vector<uint16_t> codes;
    for (const FaultEntry& entry : m_entries) {
        if (entry.status != 0) {
            codes.push_back(entry.code);
        }
    }
    return codes;
}

void FaultMemory::ClearAll() {
    for (FaultEntry& entry : m_entries) {
        entry.status = 0;
    }
}

bool FaultMemory::Clear(uint32_t dtc) {
    bool known = false;
    for (FaultEntry& entry : m_entries) {
        // The 16-bit code is matched as the top two bytes of a three-byte DTC: code 0x0123 matches
        // only 0x012300, and every duplicate entry is cleared.
        if ((static_cast<uint32_t>(entry.code) << 8) == dtc) {
            entry.status = 0;
            known = true;
        }
    }
    return known;
}

} // namespace zarnsim::diag
