/*
 * Sets up and tears down a simulated block for one test. The constructor starts the simulator in
 * the temporary folder, resets the link's shared state and buffers, and routes the link's hooks
 * into the object's lists. The destructor prints the kept trace if the running test failed, then
 * resets state and hooks before stopping the simulator.
 */
#include "SimulatedBlock.h"

#include "link/BlockLink.h"
#include "link/LinkState.h"
#include "link/LinkTrace.h"

#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>

namespace {
// The trace a failing test prints: the last tries and port events.
constexpr std::size_t KeptTraceLines = 200;

// Serves both frameworks: a running QtTest function decides first, otherwise the running
// GoogleTest test's failures do.
bool CurrentTestFailed() {
    if (QTest::currentTestFunction())
        return QTest::currentTestFailed();
    return ::testing::UnitTest::GetInstance()->current_test_info() && ::testing::Test::HasFailure();
}
} // namespace

SimulatedBlock::SimulatedBlock(const sim::SimOptions& options) {
    started_ = block.Start(dir.path(), 1, options);
    ResetLinkState();
    ResetExchangeBuffers();
    LinkHooks().ErrorBox = [this](const char* text, const char* caption) {
        boxes.push_back(std::string(caption) + ": " + text);
    };
    LinkHooks().ErrorBoxWithDetails = [this](const char* text, const char* caption,
                                             const char* details) {
        boxes.push_back(std::string(caption) + ": " + text);
        boxDetails.push_back(details);
    };
    LinkHooks().ShowPopUp = [this] { popUps.push_back(ComErrorText); };
    LinkHooks().ClosePopUp = {};
    LinkHooks().Trace = [this](const TTryTrace& tried) { KeepTrace("link: " + TraceLine(tried)); };
    LinkHooks().PortTrace = [this](const std::string& event) { KeepTrace("port: " + event); };
}

void SimulatedBlock::KeepTrace(const std::string& line) {
    trace.push_back(line);
    // Only the latest KeptTraceLines entries are kept: the 201st line drops the oldest.
    if (trace.size() > KeptTraceLines)
        trace.pop_front();
}

SimulatedBlock::~SimulatedBlock() {
    if (CurrentTestFailed()) {
        std::fprintf(stderr, "The link's last %zu events:\n", trace.size());
        for (const std::string& line : trace)
            std::fprintf(stderr, "  %s\n", line.c_str());
    }
    ResetLinkState();
    // Default hooks replace the lambdas that captured this, so none of them outlives the object.
    LinkHooks() = TLinkHooks();
    block.Stop();
}
