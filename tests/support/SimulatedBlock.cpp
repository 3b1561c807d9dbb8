#include "SimulatedBlock.h"

#include "link/BlockLink.h"
#include "link/LinkState.h"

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
}

SimulatedBlock::~SimulatedBlock() {
    ResetLinkState();
    LinkHooks() = TLinkHooks();
    block.Stop();
}
