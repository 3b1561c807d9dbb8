#include "SimulatedBlock.h"

#include "link/BlockLink.h"
#include "link/COMErrorForm.h"
#include "link/ErrorBox.h"

SimulatedBlock::SimulatedBlock(const sim::SimOptions& options) {
    started_ = block.Start(dir.path(), 1, options);
    ResetLinkState();
    ResetExchangeBuffers();
    SetErrorBoxHandler([this](const char* text, const char* caption) {
        boxes.push_back(std::string(caption) + ": " + text);
    });
}

SimulatedBlock::~SimulatedBlock() {
    SetErrorBoxHandler({});
    ResetLinkState();
    block.Stop();
}
