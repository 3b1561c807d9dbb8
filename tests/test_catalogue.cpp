// The parameter catalogue and the channel slots built from it.
#include "catalogue/Cp1251.h"
#include "catalogue/ParameterCatalogue.h"
#include "settings/ChannelSlots.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// One expected catalogue row, compared field by field; row is the index into ParameterCatalogue.
struct Row {
    int row;
    const char* name;
    const char* shortName;
    const char* unit; // single-byte text, degree sign 0xB0
    int32_t address;
    float divisor;
    uint8_t isSigned;
};

// Rows checked letter for letter, spread over the catalogue, including the first and last ADC
// rows, 34 and 49.
const Row SpotRows[] = {
    {0, "Routine engine speed", "rpm_x", "1/min", 0xF6DC, 1, 0},
    {1, "Command", "cmd", "1-5", 0xF6D2, 256, 0},
    {4, "Engine coolant temperature", "ect",
     "\xB0"
     "C",
     0xF6BE, 1, 1},
    {7, "Fuel consumption", "fuel", "l/hr", 0xF6D0, 1024, 0},
    {11, "Calculated beta from TBGOVT", "betacal", "mm3", 0xF6C6, 256, 1},
    {17, "Derivative engine speed", "d_rpm", "1/sec", 0xF6E0, 2, 1},
    {20, "Mode of background sequenzer", "mode", "..", 0xF8E8, 1, 0},
    {23, "Engine hours", "engine_timer", "hr", 0xF698, 16, 0},
    {26, "Rack position error", "rperr", "mm", 0xF89A, 256, 1},
    {27, "Rack integrator", "sum", "A", 0xF894, 64, 1},
    {31, "var. turbo command", "vtg_on", "cnts", 0xF696, 1, 0},
    {32, "Real fuel angle", "ugpos", "\xB0", 0xF6EC, 256, 1},
    {33, "Calculated fuel angle", "ugcom", "\xB0", 0xF6EE, 256, 1},
    {34, "ADC chanel 0", "ect_ADC", "cnts", 0xF660, 16, 0},
    {48, "ADC chanel 14", "ADC14", "cnts", 0xF67C, 16, 0},
    {49, "ADC chanel 15", "ADC15", "cnts", 0xF67E, 16, 0},
};

} // namespace

TEST(ParameterCatalogue, SpotRowsLetterForLetter) {
    for (const Row& r : SpotRows) {
        // Names the row in any failure, since one loop checks all of them.
        SCOPED_TRACE(r.row);
        const TParameterDef& def = ParameterCatalogue[r.row];
        EXPECT_STREQ(def.Name, r.name);
        EXPECT_STREQ(def.ShortName, r.shortName);
        EXPECT_STREQ(def.Unit, r.unit);
        EXPECT_EQ(def.Address, r.address);
        EXPECT_EQ(def.Divisor, r.divisor);
        EXPECT_EQ(def.IsSigned, r.isSigned);
    }
}

TEST(ParameterCatalogue, AdcRowsFollowTheirRule) {
    for (int n = 0; n < 16; ++n) {
        const TParameterDef& def = ParameterCatalogue[34 + n];
        EXPECT_EQ(def.Name, "ADC chanel " + std::to_string(n));
        // Channel n sits at 0xF660 + 2n: channel 15 at 0xF67E, the address SpotRows gives row 49.
        EXPECT_EQ(def.Address, 0xF660 + 2 * n);
        EXPECT_EQ(def.Divisor, 16.0f);
        EXPECT_EQ(def.IsSigned, 0);
        EXPECT_STREQ(def.Unit, "cnts");
    }
}

TEST(ParameterCatalogue, EveryRowIsComplete) {
    for (const TParameterDef& def : ParameterCatalogue) {
        EXPECT_GT(std::strlen(def.Name), 0u);
        EXPECT_GT(std::strlen(def.ShortName), 0u);
        EXPECT_GT(std::strlen(def.Unit), 0u);
        // Every address must lie in the block's 0xF000 to 0xFFFF range.
        EXPECT_GE(def.Address, 0xF000);
        EXPECT_LE(def.Address, 0xFFFF);
        // every divisor is a power of two from 1 to 1024
        const int d = int(def.Divisor);
        // d & (d - 1) clears the lowest set bit, so it is zero only for powers of two: 256 & 255 =
        // 0, but 24 & 23 = 16.
        EXPECT_TRUE(d >= 1 && d <= 1024 && (d & (d - 1)) == 0) << def.Name;
    }
}

TEST(ParameterCatalogue, DegreeSignBecomesUnicodeOnlyForDisplay) {
    // The single-byte degree sign from row 4 comes out as two UTF-8 bytes, and plain ASCII passes
    // through unchanged.
    EXPECT_EQ(Cp1251ToUtf8(ParameterCatalogue[4].Unit), "\xC2\xB0"
                                                        "C");
    EXPECT_EQ(Cp1251ToUtf8("HiFMS\xF1"), "HiFMS\xD1\x81"); // Cyrillic small es
    EXPECT_EQ(Cp1251ToUtf8("rpm_x"), "rpm_x");
}

TEST(ChannelSlots, FillsActiveSlotsWithReferencesAndLeavesTheRest) {
    TChannelSlot slots[MaxChannels];
    TReceiveSettings s;
    SetDefaultSettings(s);
    // A first fill with the defaults gives every slot a known row, so the second fill can be
    // checked for what it leaves alone.
    FillChannelSlots(s, slots); // every slot from rows 0..14

    s.ChannelCount = 3;
    s.ChannelParam[0] = 49;
    s.ChannelParam[1] = 4;
    s.ChannelParam[2] = 0;
    s.ChannelParam[3] = 20; // beyond the count: not used
    FillChannelSlots(s, slots);

    // Slot 0 comes from row 49: address 0xF67E, divisor 16, unsigned, as SpotRows lists it.
    EXPECT_EQ(slots[0].Address, 0xF67E);
    EXPECT_EQ(slots[0].Divisor, 16.0f);
    EXPECT_EQ(slots[0].IsSigned, 0);
    EXPECT_EQ(slots[0].Name, ParameterCatalogue[49].Name); // the same text, not a copy
    EXPECT_EQ(slots[0].ShortName, ParameterCatalogue[49].ShortName);
    EXPECT_EQ(slots[0].Unit, ParameterCatalogue[49].Unit);
    // Slot 1 comes from row 4, the signed ect; slot 2 from row 0.
    EXPECT_EQ(slots[1].IsSigned, 1);
    EXPECT_EQ(slots[1].Address, 0xF6BE);
    EXPECT_EQ(slots[2].Address, 0xF6DC);
    // Slots from ChannelCount on keep the default fill, in which slot k held row k;
    // ChannelParam[3] = 20 must not have reached slot 3.
    for (int k = 3; k < MaxChannels; ++k)
        EXPECT_EQ(slots[k].Name, ParameterCatalogue[k].Name) << "slot " << k << " changed";
}
