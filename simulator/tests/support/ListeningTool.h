// A tool on the library's bus without sockets: it takes the exchange the
// library hands out at Open, as the socketcand server does, and listens.
//
//   ListeningTool tool; Simulator sim(clock, config /* socketcand = … */, &tool);
//   ... online, the bus brought up to now: tool.Take() -> the frames the bus carried
#pragma once

#include <vector>

#include "simulator/bus/ToolsAccess.h"

namespace zarnsim {

class ListeningTool : public ToolsAccess {
  public:
    bool Start(const SimConfig&, ToolsExchange& exchange) override {
        m_exchange = &exchange;
        exchange.SetListening(true);
        return true;
    }
    void Stop() override { m_exchange = nullptr; }
    // The frames published since the last call; none while closed.
    std::vector<PublishedFrame> Take() {
        std::vector<PublishedFrame> frames;
        if (m_exchange != nullptr) {
            m_exchange->TakePublished(frames);
        }
        return frames;
    }

  private:
    ToolsExchange* m_exchange = nullptr;
};

} // namespace zarnsim
