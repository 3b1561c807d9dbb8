/*
 * Turns a byte stream into frame and dropped-bytes events. Feed first expires a stale partial
 * frame, then appends the new bytes and stamps lastByte_. Scan then consumes every complete or
 * discardable prefix of buffer_, leaving only the possible beginning of a frame waiting.
 */
#include "sim/FrameReceiver.h"

#include <algorithm>

namespace sim {

void FrameReceiver::AddDropped(std::vector<Event>& out, const uint8_t* data, size_t size) {
    if (size == 0)
        return;
    // Consecutive dropped bytes merge into one event until a frame event comes between them; this
    // includes a non-frame event already last in the caller's vector.
    if (out.empty() || out.back().isFrame)
        out.push_back(Event{});
    out.back().bytes.insert(out.back().bytes.end(), data, data + size);
}

void FrameReceiver::Feed(const uint8_t* data, size_t size, Clock::time_point now,
                         std::vector<Event>& out) {
    if (size == 0)
        return;
    Expire(now, out);
    buffer_.insert(buffer_.end(), data, data + size);
    lastByte_ = now;
    Scan(out);
}

void FrameReceiver::Expire(Clock::time_point now, std::vector<Event>& out) {
    if (buffer_.empty() || now < PartialDeadline())
        return;
    AddDropped(out, buffer_.data(), buffer_.size());
    buffer_.clear();
}

void FrameReceiver::Scan(std::vector<Event>& out) {
    size_t pos = 0;
    while (pos < buffer_.size()) {
        if (buffer_[pos] != StartByte) {
            auto next = std::find(buffer_.begin() + long(pos), buffer_.end(), StartByte);
            size_t to = size_t(next - buffer_.begin());
            AddDropped(out, buffer_.data() + pos, to - pos);
            pos = to;
            continue;
        }
        if (buffer_.size() - pos < FrameSize)
            break;
        FrameBytes frame;
        std::copy_n(buffer_.begin() + long(pos), FrameSize, frame.begin());
        // A bad checksum drops only the start byte, so a real frame that begins inside the
        // rejected six bytes is still found.
        if (FrameChecksumOk(frame)) {
            out.push_back(Event{true, std::vector<uint8_t>(frame.begin(), frame.end())});
            pos += FrameSize;
        } else {
            AddDropped(out, buffer_.data() + pos, 1);
            ++pos;
        }
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + long(pos));
}

} // namespace sim
