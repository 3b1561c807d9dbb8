#pragma once
// What every benchmark against the block starts with: an offscreen
// application, a temporary folder with blocksim serving COM1 in it, and the
// link's message boxes counted instead of shown.

#include "bench/BlockSimProcess.h"
#include "link/LinkState.h"
#include "tests/support/TempWorkDir.h"

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace bench {

// Call before the application object exists.
inline void UseOffscreenDisplay() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The first command-line argument as a positive count, or the default.
inline int CountArgument(int argc, char** argv, int fallback) {
    return argc > 1 && argv[1][0] != '-' ? std::max(1, std::atoi(argv[1])) : fallback;
}

// True when a command-line argument equals flag (e.g. "--report").
inline bool HasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == flag)
            return true;
    return false;
}

struct BenchLine {
    TempWorkDir dir;
    BlockSimProcess block;
    int boxes = 0;

    bool Start(bool moving = false) {
        if (!block.Start(dir.path(), moving))
            return false;
        LinkHooks().ErrorBox = [this](const char*, const char*) { ++boxes; };
        ResetLinkState();
        return true;
    }
    ~BenchLine() { LinkHooks().ErrorBox = {}; }
};

} // namespace bench
