/*
 * Holds the global settings record and period table, and keeps each settings index within its
 * table. SetDefaultSettings writes every field, while ClampSettings resets only the fields that
 * are out of range.
 */
#include "settings/ReceiveSettings.h"

#include "catalogue/ParameterCatalogue.h"

TReceiveSettings ReceiveSettings;

// DefaultPeriodIndex 8 selects 1000 ms in this table.
const int32_t InputPeriods[PeriodCount] = {5,   10,  25,   50,   100,   200,
                                           300, 500, 1000, 5000, 10000, 50000};

int32_t ParamChoiceCount = 0;

namespace {

bool InRange(int32_t v, int32_t lo, int32_t hi) {
    return v >= lo && v <= hi;
}

} // namespace

void SetDefaultSettings(TReceiveSettings& s) {
    s.PeriodIndex = DefaultPeriodIndex;
    s.PortIndex = DefaultPortIndex;
    s.ChannelCount = DefaultChannelCount;
    for (int k = 0; k < MaxChannels; ++k)
        s.ChannelParam[k] = k;
}

void ClampSettings(TReceiveSettings& s) {
    if (!InRange(s.PeriodIndex, 0, PeriodCount - 1))
        s.PeriodIndex = DefaultPeriodIndex;
    if (!InRange(s.PortIndex, 0, PortCount - 1))
        s.PortIndex = DefaultPortIndex;
    // The range includes 0, so a record whose channel count was never read keeps zero channels.
    if (!InRange(s.ChannelCount, 0, MaxChannels))
        s.ChannelCount = DefaultChannelCount;
    for (int k = 0; k < MaxChannels; ++k)
        if (!InRange(s.ChannelParam[k], 0, ParameterCount - 1))
            s.ChannelParam[k] = k;
}

void ResetReceiveSettings() {
    ReceiveSettings = TReceiveSettings{};
    ParamChoiceCount = 0;
}
