/*
 * Copies catalogue rows into the global channel slots by the settings' row numbers, and reads the
 * first slots back as parameter definitions for a recording.
 */
#include "settings/ChannelSlots.h"

#include <algorithm>

TChannelSlot ChannelSlots[MaxChannels];

void FillChannelSlots(const TReceiveSettings& s, TChannelSlot (&slots)[MaxChannels]) {
    // A count read outside 0..MaxChannels is held inside it, so the loop cannot run past the
    // slots.
    const int count =
        s.ChannelCount < 0 ? 0 : (s.ChannelCount > MaxChannels ? MaxChannels : s.ChannelCount);
    for (int k = 0; k < count; ++k) {
        const int r = s.ChannelParam[k];
        if (r < 0 || r >= ParameterCount)
            continue; // never index the catalogue out of bounds
        const TParameterDef& row = ParameterCatalogue[r];
        TChannelSlot& slot = slots[k];
        slot.Address = row.Address;
        slot.Name = row.Name;
        slot.Unit = row.Unit;
        slot.Divisor = row.Divisor;
        slot.ShortName = row.ShortName;
        slot.IsSigned = row.IsSigned;
    }
}

std::vector<TParameterDef> ChannelDefs(int count) {
    std::vector<TParameterDef> defs;
    // A slot never filled yields the TChannelSlot defaults: address 0, null texts, divisor 1.
    for (int r = 0; r < std::clamp(count, 0, MaxChannels); ++r) {
        const TChannelSlot& s = ChannelSlots[r];
        defs.push_back({s.Address, s.Divisor, s.Name, s.ShortName, s.Unit, s.IsSigned});
    }
    return defs;
}

void ResetChannelSlots() {
    for (TChannelSlot& slot : ChannelSlots)
        slot = TChannelSlot{};
}
