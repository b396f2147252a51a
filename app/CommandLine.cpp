/*
 * Finds the "/log FILE" option in a command line. Words splits the text into blank-separated
 * words, honouring double quotes. ParseLogOption then takes the first word that IsLogSwitch
 * accepts, and the word after it as the file.
 */
#include "app/CommandLine.h"

#include <cctype>
#include <vector>

namespace {

// Words separated by blanks; double quotes keep blanks inside a word and are
// not part of it.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == text.size())
            break;
        std::string word;
        bool quoted = false;
        // An unclosed quote keeps the rest of the text, blanks included, in this word.
        for (; i < text.size() && (quoted || !std::isspace(static_cast<unsigned char>(text[i])));
             ++i) {
            if (text[i] == '"')
                quoted = !quoted;
            else
                word += text[i];
        }
        words.push_back(word);
    }
    return words;
}

bool IsLogSwitch(const std::string& word) {
    // Exactly four characters, so "/logfile" is refused before its name is compared.
    if (word.size() != 4 || word[0] != '/')
        return false;
    std::string name;
    for (size_t i = 1; i < word.size(); ++i)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
    return name == "log";
}

} // namespace

LogOption ParseLogOption(std::string_view commandLine) {
    std::vector<std::string> words = Words(commandLine);
    LogOption option;
    for (size_t i = 0; i < words.size(); ++i) {
        if (!IsLogSwitch(words[i]))
            continue;
        option.present = true;
        // The next word is taken whatever it is, even another switch. With no next word the file
        // is empty but the option is still present.
        option.file = i + 1 < words.size() ? words[i + 1] : "";
        break;
    }
    return option;
}
