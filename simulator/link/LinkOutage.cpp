#include "simulator/link/LinkOutage.h"

#include <cstdio>

namespace zarnsim {

std::string SecondsText(uint64_t ns) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%02llu s",
                  static_cast<unsigned long long>(ns / 1000000000ull),
                  static_cast<unsigned long long>(ns % 1000000000ull / 10000000ull));
    return text;
}

std::string LinkOutage::Lose(uint64_t nowNs, const std::string& what) {
    if (m_down) {
        return {};
    }
    m_down = true;
    m_sinceNs = nowNs;
    return what + ", trying again every second";
}

std::string LinkOutage::Back(uint64_t nowNs) {
    if (!m_down) {
        return {};
    }
    m_down = false;
    const std::string text = "back after " + SecondsText(nowNs - m_sinceNs) + ", " +
                             std::to_string(m_unsent) +
                             " of the library's frames could not be sent meanwhile";
    m_unsent = 0;
    return text;
}

std::string LinkOutage::StillDown(uint64_t nowNs, const std::string& what) const {
    if (!m_down) {
        return {};
    }
    return ", " + what + " for the last " + SecondsText(nowNs - m_sinceNs) + " (" +
           std::to_string(m_unsent) + " of the library's frames not sent)";
}

} // namespace zarnsim
