#pragma once

#include <cstdint>

namespace platform {

// A moment on the tick source's clock by which a wait must end. Every
// blocking call of the link measures its time-outs with one of these, so
// the rule "more than N ms of silence" is written the same way everywhere.
class Deadline {
public:
    static Deadline InUs(uint64_t us);
    static Deadline InMs(uint32_t ms) { return InUs(uint64_t(ms) * UsPerMs); }

    bool Passed() const { return LeftUs() == 0; }
    // Microseconds still to go, 0 once the moment has come.
    uint64_t LeftUs() const;

    static constexpr uint64_t UsPerMs = 1000;

private:
    explicit Deadline(uint64_t atUs) : atUs_(atUs) {}
    uint64_t atUs_;
};

} // namespace platform
