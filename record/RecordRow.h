#pragma once

#include "catalogue/ParameterCatalogue.h"
#include "link/CommandSet.h"

#include <cstdint>
#include <vector>

// One answered poll as a recording keeps it: fixed size, so rows are
// copied, never allocated.

// Channels beside the operation time, one per measurement slot 1..15.
constexpr int RecordChannelsMax = MeasurementSlots - 1;

struct TRecordRow {
    int64_t TimeMs = 0;                    // the caller's monotonic milliseconds
    uint16_t Words[MeasurementSlots] = {}; // the raw words of slots 0..15
    float Values[RecordChannelsMax] = {};  // channels 1..n, decoded
    float OperationTime = 0;               // slot 0, in seconds
};

// The channels of a recording, in slot order: what each one is, where it is
// read and how it is decoded.
using TRecordChannels = std::vector<TParameterDef>;

// The row of a read live data reply: every word, and the channels decoded
// as the live data window decodes them.
TRecordRow MakeRecordRow(int64_t timeMs, const TResponseBuffer& reply,
                         const TRecordChannels& channels);
