#include "simulator/library/ObservedTable.h"

#include "simulator/library/RecordEncoding.h"

namespace zarnsim {

void ObservedTable::Clear() {
    m_rows = {};
    m_rowsOfIdentifier = {};
}

bool ObservedTable::Add(uint8_t rowIndex, uint32_t identifier) {
    if (rowIndex >= kRows || identifier > 0x7FFu) {
        return false;
    }
    Row& row = m_rows[rowIndex];
    if (row.registered) {
        m_rowsOfIdentifier[row.identifier] &= ~(1u << rowIndex);
    }
    row = Row{};
    row.registered = true;
    row.identifier = identifier;
    m_rowsOfIdentifier[identifier] |= 1u << rowIndex;
    return true;
}

size_t ObservedTable::RegisteredCount() const {
    size_t count = 0;
    for (const Row& row : m_rows) {
        count += row.registered ? 1u : 0u;
    }
    return count;
}

void ObservedTable::FrameSeen(const TimedFrame& frame) {
    uint32_t mask = m_rowsOfIdentifier[DisplayIdentifier(frame.frame)];
    for (uint8_t index = 0; mask != 0; ++index, mask >>= 1) {
        if ((mask & 1u) != 0) {
            m_rows[index].latest = frame;
            m_rows[index].fresh = true;
        }
    }
}

size_t ObservedTable::TakeUpdates(uint8_t firstRow, uint8_t lastRow, ObservedUpdateRecord* out) {
    size_t count = 0;
    for (size_t index = firstRow; index <= lastRow && index < kRows; ++index) {
        Row& row = m_rows[index];
        if (row.registered && row.fresh) {
            out[count++] = EncodeObservedUpdate(static_cast<uint8_t>(index), row.latest);
            row.fresh = false;
        }
    }
    return count;
}

void ObservedTable::ForgetUpdates() {
    for (Row& row : m_rows) {
        row.fresh = false;
    }
}

} // namespace zarnsim
