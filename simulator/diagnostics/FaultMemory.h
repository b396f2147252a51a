// A control unit's fault memory: the codes configured for it, each stored
// (status 0x2F) until a tester clears it (status 0). One memory per unit is
// shared by everyone who reads it: the answers to the periodic request, UDS
// and OBD-II, so a cleared code is gone for all of them.
//
//   FaultMemory({0x0301, 0x0420}): StoredCodes() -> {0x0301, 0x0420}
//   Clear(0x042000) -> true; StoredCodes() -> {0x0301}; Entries() keeps both,
//   0x0420 with status 0
//   Clear(0x123400) -> false (not one of its codes)
#pragma once

#include <cstdint>
#include <vector>

namespace zarnsim::diag {

// The status a stored code reports: test failed, failed this operation
// cycle, pending, confirmed, failed since the last clear.
constexpr uint8_t kStoredDtcStatus = 0x2F;

struct FaultEntry {
    uint16_t code = 0; // HHLL, the DTC HH LL 00
    uint8_t status = kStoredDtcStatus;
};

class FaultMemory {
  public:
    explicit FaultMemory(const std::vector<uint16_t>& codes);

    // Every configured code, in its configured order, with its status.
    const std::vector<FaultEntry>& Entries() const { return m_entries; }
    // The codes still stored, in the same order.
    std::vector<uint16_t> StoredCodes() const;

    void ClearAll();
    // Clears the 3-byte DTC; false when no configured code is that DTC.
    bool Clear(uint32_t dtc);

  private:
    std::vector<FaultEntry> m_entries;
};

} // namespace zarnsim::diag
