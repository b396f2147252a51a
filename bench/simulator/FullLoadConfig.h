// The configuration of a bus loaded to its physical limit, shared by the
// simulator's benchmarks: 128 senders of 8-byte standard frames, always ready
// again at once (a log of 128 frames at the same instant, 17 ms of bus time at
// 1 Mbit/s, replayed in a loop), more than the bus can carry.
#pragma once

#include <cstdint>

#include "simulator/config/SimConfig.h"

namespace zarnsim {

inline SimConfig FullLoadConfig(uint32_t bitRate) {
    SimConfig config;
    config.busBitRate = bitRate;
    config.replay = true;
    config.replayLoop = true;
    for (uint32_t i = 0; i < 128; ++i) {
        ReplayFrame frame;
        frame.frame.id = 0x100 + i;
        frame.frame.length = 8;
        for (uint8_t b = 0; b < 8; ++b) {
            frame.frame.data[b] = static_cast<uint8_t>(i * 8u + b);
        }
        config.replayFrames.push_back(frame);
    }
    config.replaySpanNs = 0;
    return config;
}

} // namespace zarnsim
