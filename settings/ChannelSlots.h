#pragma once

#include "settings/ReceiveSettings.h"

#include <cstdint>

// One active channel of the live data window, filled from a catalogue row.
// The texts are references into the catalogue, not copies.
struct TChannelSlot {
    int32_t Address = 0;
    const char* Name = nullptr;
    const char* Unit = nullptr;
    float Divisor = 1.0f;
    const char* ShortName = nullptr;
    uint8_t IsSigned = 0;
};

// Slot k serves channel k + 1 of the live data window.
extern TChannelSlot ChannelSlots[MaxChannels];

// Fills slots 0 .. ChannelCount - 1 from the settings and the catalogue and
// leaves the others as they are.
void FillChannelSlots(const TReceiveSettings& s, TChannelSlot (&slots)[MaxChannels]);

// Test hook: every slot back to its empty state.
void ResetChannelSlots();
