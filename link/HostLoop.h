#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// What the thread that owns the link's components lends them: a way to run
// a call on that thread, and a repeating timer there. The windowed program
// lends its window thread's event loop, the command-line tool its own loop
// (TLoopHost). The threaded timer's ticks and the port component's idle
// polling both run on the host's thread.

// A repeating timer on the host's thread. Stopped when made and when freed.
class THostTimer {
public:
    virtual ~THostTimer() = default;
    // (Re)starts: the callback runs every intervalMs on the host's thread.
    virtual void Start(uint32_t intervalMs) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
};

class THostLoop {
public:
    virtual ~THostLoop() = default;
    // Runs the call on the host's thread once control is back in its loop;
    // callable from any thread, returns at once.
    virtual void Post(std::function<void()> call) = 0;
    // A timer whose callback runs on the host's thread.
    virtual std::unique_ptr<THostTimer> MakeTimer(std::function<void()> onTimeout) = 0;
};

// The host the link's components take when none is given: the one put in
// place with SetLinkHost, else the standard loop of the thread that first
// asked (StandardLinkHost).
THostLoop& LinkHost();
// Puts a host in place for components made from now on; nullptr goes back
// to the standard loop. The host must outlive them.
void SetLinkHost(THostLoop* host);
