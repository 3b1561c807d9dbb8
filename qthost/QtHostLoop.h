#pragma once

#include "link/HostLoop.h"

// The host loop of the windowed program: Qt's event loop of the
// application's thread (the window thread). Posted calls are queued to it,
// timers are precise QTimers there.
class TQtHostLoop final : public THostLoop {
public:
    void Post(std::function<void()> call) override;
    std::unique_ptr<THostTimer> MakeTimer(std::function<void()> onTimeout) override;
};

// The one Qt host of the process. Needs the application object; a call
// posted while there is none is dropped.
TQtHostLoop& QtHostLoop();
