#pragma once

#include "sim/BlockModel.h"

#include <cstdint>

namespace sim {

// A small engine that keeps the block's memory moving: the speed swings
// between idle and high load on a slow cycle, fuel, rack, pressures and
// angles follow the load, the coolant warms up, the timers run and the
// operation time counter advances one count per 5 ms. Working times grow
// by mode. Every value is a function of the run time, so two models started
// together agree.
class EngineModel {
public:
    // Brings the memory to the state at `elapsedMs` since start; the first
    // call sets the starting point of the counters.
    void Advance(BlockModel& block, uint64_t elapsedMs);

private:
    void AccumulateTimes(BlockModel& block, uint64_t stepMs, double load);

    bool started_ = false;
    uint64_t lastMs_ = 0;
    uint64_t opTimeRestMs_ = 0;
    uint64_t wholeRestMs_ = 0;
    uint64_t modeRestMs_[3] = {0, 0, 0};
};

} // namespace sim
