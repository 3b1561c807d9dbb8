#pragma once

#include "TempWorkDir.h"
#include "sim/BlockSimulator.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Input time-out for ports in tests: a loaded test machine can stall the
// simulator's thread for longer than the line's 5 ms; a generous time-out
// keeps the tests about the logic, not the scheduler (the benchmarks measure
// the real timing).
constexpr uint32_t TestInputTimeoutMs = 50;

// How much later than its arrival the simulator may note a frame as
// received on a busy machine. A gap between two frames measured on the
// simulator's side can come out this much shorter than the sender kept it.
constexpr int ReceiptLagMs = 10;

// A simulated block on a fresh pseudo-terminal, linked as dosdevices/com1 in
// a temporary current folder, with the link state reset and what the link
// asks to show recorded instead of shown: message boxes ("caption: text")
// and the pop-up's appearances (the text it came up with), and the details
// of each message box that has them. A window that installs the real pop-up
// replaces the pop-up's recording.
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
    std::vector<std::string> boxDetails;
    std::vector<std::string> popUps;
    // The link's trace (tries and port events), printed when the test fails.
    std::deque<std::string> trace;

private:
    void KeepTrace(const std::string& line);
    bool started_ = false;
};
