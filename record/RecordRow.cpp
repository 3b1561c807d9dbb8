/*
 * Builds one fixed-size row from a live data reply. It keeps every raw word, decodes channel r
 * from slot r+1 with that channel's own sign and divisor, and turns slot 0 into the operation time
 * in seconds. Channels beyond RecordChannelsMax are ignored.
 */
#include "record/RecordRow.h"

#include <algorithm>

namespace {
constexpr int OperationTimeSlot = 0;
} // namespace

TRecordRow MakeRecordRow(int64_t timeMs, const TResponseBuffer& reply,
                         const TRecordChannels& channels) {
    TRecordRow row;
    row.TimeMs = timeMs;
    for (int s = 0; s < MeasurementSlots; ++s)
        row.Words[s] = LiveDataWord(reply, s);
    const int count = std::min(int(channels.size()), RecordChannelsMax);
    for (int r = 0; r < count; ++r)
        row.Values[r] =
            ChannelValue(row.Words[r + 1], channels[r].IsSigned != 0, channels[r].Divisor);
    row.OperationTime = OperationTimeSeconds(row.Words[OperationTimeSlot]);
    return row;
}
