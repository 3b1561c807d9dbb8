/*
 * Checks and builds request frames and computes reply checksums; both checksums are plain byte
 * sums kept to 8 bits.
 */
#include "sim/BlockWire.h"

#include <algorithm>

namespace sim {

bool IsRefusalCode(uint8_t status) {
    return std::find(RefusalCodes.begin(), RefusalCodes.end(), status) != RefusalCodes.end();
}

uint8_t FrameChecksum(const uint8_t* frame) {
    unsigned sum = 0;
    // The checksum byte itself is skipped: 9 + 0x80 + 0 + 0 + 0 = 137 gives checksum 0x89.
    for (size_t i = 0; i + 1 < FrameSize; ++i)
        sum += frame[i];
    return uint8_t(sum);
}

bool FrameChecksumOk(const FrameBytes& frame) {
    // A correct sum is not enough; byte 0 must also be the start byte.
    return frame[0] == StartByte && FrameChecksum(frame.data()) == frame[FrameSize - 1];
}

FrameBytes MakeFrame(uint8_t command, uint8_t p1, uint8_t p2, uint8_t p3) {
    FrameBytes f{StartByte, command, p1, p2, p3, 0};
    f[FrameSize - 1] = FrameChecksum(f.data());
    return f;
}

uint8_t ReplyChecksum(uint8_t status, const uint8_t* payload, size_t payloadSize) {
    unsigned sum = status;
    for (size_t i = 0; i < payloadSize; ++i)
        sum += payload[i];
    return uint8_t(sum);
}

} // namespace sim
