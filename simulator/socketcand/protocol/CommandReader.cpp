#include "simulator/socketcand/protocol/CommandReader.h"

#include "base/TextParse.h"

namespace zarnsim::socketcand {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsText(unsigned char c) {
    return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

CommandReader::Result CommandReader::Feed(std::string_view bytes,
                                          std::vector<std::string>& commands) {
    if (m_spent) {
        return Result::NotText;
    }
    for (char c : bytes) {
        if (!IsText(static_cast<unsigned char>(c))) {
            m_spent = true;
            return Result::NotText;
        }
        if (c != '>') {
            if (m_pending.size() >= kMaxPending) {
                m_spent = true;
                return Result::TooLong;
            }
            m_pending.push_back(c);
            continue;
        }
        const size_t open = m_pending.find('<');
        if (open != std::string::npos) {
            commands.emplace_back(Trim(std::string_view(m_pending).substr(open + 1)));
        }
        m_pending.clear();
    }
    return Result::Ok;
}

std::vector<std::string_view> SplitWords(std::string_view command) {
    std::vector<std::string_view> words;
    size_t pos = 0;
    while (pos < command.size()) {
        while (pos < command.size() && IsSpace(command[pos])) {
            ++pos;
        }
        size_t end = pos;
        while (end < command.size() && !IsSpace(command[end])) {
            ++end;
        }
        if (end > pos) {
            words.push_back(command.substr(pos, end - pos));
        }
        pos = end;
    }
    return words;
}

} // namespace zarnsim::socketcand
