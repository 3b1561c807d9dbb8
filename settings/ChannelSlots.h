#pragma once

#include "catalogue/ParameterCatalogue.h"
#include "settings/ReceiveSettings.h"

#include <cstdint>
#include <vector>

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

// The first count slots as the catalogue rows they hold (count is kept to
// 0..MaxChannels): the channels a recording of the live values names.
std::vector<TParameterDef> ChannelDefs(int count);

// Test hook: every slot back to its empty state.
void ResetChannelSlots();
