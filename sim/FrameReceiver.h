#pragma once

#include "sim/BlockWire.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace sim {

// Splits the bytes arriving from the line into request frames. A frame is a
// start byte followed by four bytes and their checksum; anything else is
// dropped one byte at a time until a valid frame lines up, so stray or
// garbled input never stalls the receiver. A partial frame that stays
// incomplete for longer than PartialFrameTimeout is dropped as well.
class FrameReceiver {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds PartialFrameTimeout{20};

    struct Event {
        bool isFrame = false;
        std::vector<uint8_t> bytes; // the frame (6 bytes) or the dropped bytes
    };

    // Takes bytes received at `now`; appends events in line order.
    void Feed(const uint8_t* data, size_t size, Clock::time_point now, std::vector<Event>& out);
    // Drops a partial frame that has waited too long.
    void Expire(Clock::time_point now, std::vector<Event>& out);
    // When a partial frame is waiting: the time at which it expires.
    bool HasPartial() const { return !buffer_.empty(); }
    Clock::time_point PartialDeadline() const { return lastByte_ + PartialFrameTimeout; }
    void Reset() { buffer_.clear(); }

private:
    void Scan(std::vector<Event>& out);
    static void AddDropped(std::vector<Event>& out, const uint8_t* data, size_t size);

    std::vector<uint8_t> buffer_;
    Clock::time_point lastByte_{};
};

} // namespace sim
