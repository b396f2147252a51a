// What a library or a bus says on its log, kept for a test to look through:
// the lines come from the library's threads, the test reads them on its own.
//
//   test::SaidLines said;  BusServices{clock, said.Log(), ...}
//   said.Has("connection lost") -> true once a line holds it
#pragma once

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zarnsim::test {

class SaidLines {
  public:
    void Add(const std::string& line) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_lines.push_back(line);
    }
    // A log function that adds to these lines.
    std::function<void(const std::string&)> Log() {
        return [this](const std::string& line) { Add(line); };
    }
    // Whether a line holds `part`; whether a line is `line` exactly.
    bool Has(const std::string& part) {
        std::lock_guard<std::mutex> hold(m_lock);
        return std::any_of(m_lines.begin(), m_lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    }
    bool HasLine(const std::string& line) {
        std::lock_guard<std::mutex> hold(m_lock);
        return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_lines;
    }
    // Every line, each ended by a newline, for a failure's message.
    std::string All() {
        std::lock_guard<std::mutex> hold(m_lock);
        std::string all;
        for (const std::string& line : m_lines) {
            all += line + "\n";
        }
        return all;
    }

  private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

} // namespace zarnsim::test
