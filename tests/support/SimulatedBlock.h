#pragma once

#include "TempWorkDir.h"
#include "sim/BlockSimulator.h"

#include <string>
#include <vector>

// A simulated block on a fresh pseudo-terminal, linked as dosdevices/com1 in
// a temporary current folder, with the link state reset and the link's
// message boxes recorded ("caption: text") instead of shown.
class SimulatedBlock {
public:
    explicit SimulatedBlock(const sim::SimOptions& options = sim::SimOptions());
    ~SimulatedBlock();
    SimulatedBlock(const SimulatedBlock&) = delete;
    SimulatedBlock& operator=(const SimulatedBlock&) = delete;

    bool started() const { return started_; }

    TempWorkDir dir;
    sim::BlockSimulator block;
    std::vector<std::string> boxes;

private:
    bool started_ = false;
};
