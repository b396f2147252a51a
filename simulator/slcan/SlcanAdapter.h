// An slcan adapter on a COM port as a kind of link (link/LinkRunner.h runs
// it): the port (platform/SerialTransport.h) and on each open of it the
// adapter's conversation (SlcanSession.h). Looked for again every second
// after it is gone (unplugged); each session's counts go into the summary.
//
//   SlcanAdapter adapter({"COM5", "\\\\.\\COM5", 115200, 500000, false});
//   LinkRunner(clock, log, adapter).Start(exchange)
//     -> true once the adapter answered V and took the rate; false (said as
//        "slcan COM5: <reason>") when the port does not exist, is in use, or
//        nothing on it answers V
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simulator/link/LinkKind.h"
#include "simulator/slcan/SlcanSession.h"

namespace zarnsim::slcan {

class SlcanAdapter : public LinkKind {
  public:
    struct Setup {
        std::string name; // "COM5", as configured, for what is said
        std::string path; // what opens it: "\\.\COM5"
        uint32_t baud = 115200;
        uint32_t bitRate = 500000;
        bool listenOnly = false;
    };

    // On the system's serial port.
    explicit SlcanAdapter(Setup setup);

    std::string Name() const override { return "slcan " + m_setup.name; }
    std::string LossText(const std::string& reason) const override {
        return "the adapter is gone (" + reason + ")";
    }
    std::string DownText() const override { return "the adapter gone"; }
    // V asked until 3 s after the port opened (boards the port resets are
    // deaf about 2 s), then the probes, C and the rate.
    uint64_t OpenNs() const override { return SlcanSession::kOpenTimeNs; }
    std::unique_ptr<net::LinkTransport> MakeTransport() override;
    std::unique_ptr<LinkSession> NewSession(uint64_t nowNs, uint64_t upByNs,
                                            uint32_t number) override;
    // The sessions' counters, one after the other.
    std::string SummaryPart() const override;

  private:
    const Setup m_setup;
    std::vector<std::string> m_summaries;
};

} // namespace zarnsim::slcan
