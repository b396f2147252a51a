#include "simulator/slcan/ComPortName.h"

namespace zarnsim::slcan {

namespace {

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::optional<std::string> ComPortPath(std::string_view name) {
    constexpr std::string_view kDevicePrefix = "\\\\.\\";
    if (name.substr(0, kDevicePrefix.size()) == kDevicePrefix) {
        name.remove_prefix(kDevicePrefix.size());
    }
    if (name.size() < 4 || Upper(name[0]) != 'C' || Upper(name[1]) != 'O' ||
        Upper(name[2]) != 'M') {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(3);
    if (digits.size() > 4 || digits[0] == '0') {
        return std::nullopt;
    }
    unsigned number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number < 1 || number > kMaxComPort) {
        return std::nullopt;
    }
    return std::string(kDevicePrefix) + "COM" + std::string(digits);
}

} // namespace zarnsim::slcan
