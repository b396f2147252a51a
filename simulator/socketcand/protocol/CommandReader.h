// Cuts a client's byte stream into socketcand commands: the text from '<' to
// the next '>', however the bytes were split into segments. Text outside the
// brackets is skipped. A client that sends more than kMaxPending bytes without
// a '>', or any byte that is not text, is to be closed.
//
//   Feed("< hi >< open zarn0 ><raw") -> Ok, commands {"hi", "open zarn0"}
//   Feed("mode >")                   -> Ok, commands {"rawmode"}
//   Feed("\x00")                     -> NotText
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zarnsim::socketcand {

class CommandReader {
  public:
    static constexpr size_t kMaxPending = 1024;
    enum class Result { Ok, TooLong, NotText };

    // Appends the commands completed by `bytes` (inner text, trimmed of
    // spaces) to `commands`. After a result other than Ok the reader is spent.
    Result Feed(std::string_view bytes, std::vector<std::string>& commands);

  private:
    std::string m_pending; // since the last '>'
    bool m_spent = false;
};

// "open  zarn0" -> {"open", "zarn0"}: split at runs of spaces and tabs.
std::vector<std::string_view> SplitWords(std::string_view command);

} // namespace zarnsim::socketcand
