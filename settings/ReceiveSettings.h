#pragma once

#include <cstdint>

// What controls how live data is received: port, polling period, channel
// count and the catalogue row of each channel. Kept in the store file.
constexpr int PeriodCount = 12;
constexpr int PortCount = 6;
constexpr int MaxChannels = 15;

struct TReceiveSettings {
    int32_t PeriodIndex = 0;             // index into InputPeriods
    int32_t PortIndex = 0;               // 0 = COM1 .. 5 = COM6
    int32_t ChannelCount = 0;            // active channels, 1..15
    int32_t ChannelParam[MaxChannels]{}; // catalogue row of each channel
};

// The one settings record of the program (all zero until read).
extern TReceiveSettings ReceiveSettings;

// Polling periods in milliseconds, indexed by PeriodIndex.
extern const int32_t InputPeriods[PeriodCount];

// Number of catalogue rows offered for each channel; set by the main window.
extern int32_t ParamChoiceCount;

// Default settings: 1000 ms, COM1, 15 channels showing rows 0..14.
constexpr int32_t DefaultPeriodIndex = 8;
constexpr int32_t DefaultPortIndex = 0;
constexpr int32_t DefaultChannelCount = MaxChannels;
void SetDefaultSettings(TReceiveSettings& s);

// Puts every field that lies outside its range back to its default, so that
// no value read from a file can index a table out of bounds. ChannelCount 0
// is kept: it is what a file that ends before that field gives.
void ClampSettings(TReceiveSettings& s);

// Test hook: all settings back to zero and ParamChoiceCount to 0.
void ResetReceiveSettings();
