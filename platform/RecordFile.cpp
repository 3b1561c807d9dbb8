/*
 * Scans back to just past the last newline: "ab\ncd" with 5 written keeps 3.
 */
#include "platform/RecordFile.h"

namespace platform {

std::size_t WholeLineBytes(const char* data, std::size_t written) {
    std::size_t keep = written;
    while (keep > 0 && data[keep - 1] != '\n')
        --keep;
    return keep;
}

} // namespace platform
