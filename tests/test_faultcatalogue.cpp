// The fault catalogue: texts letter for letter, the empty rows, and the
// pairing of the too-low/too-high rows and of the not-operating/overload rows.
#include "catalogue/FaultCatalogue.h"

#include <cctype>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// One expected catalogue entry; name and reason are compared with EXPECT_STREQ, so every byte
// counts, doubled and trailing blanks included.
struct Row {
    int index;
    int32_t code;
    const char* name;
    const char* reason;
};

// A sample of filled rows from every block of the catalogue; rows 126 and 127 show that a filled
// row may still have code 0, so a zero code alone never marks an empty row.
const Row SpotRows[] = {
    {0, 21, "LoEct (ECT sensor, value too low)", "Sensor B16 short circuit, plug, C-60114, A5-9"},
    {2, 31, "LoLPS (Low pressure oil in greasing system)", ""},
    {4, 23, "LoPed1 (Pedal#1, value too low)",
     "Sensor B13-1 short circuit or  B13-3 open, C-60111, A5-12"},
    {7, 37, "LoUgol (Timing injection too low)", "Sensor B99-B short circuit, B99-C open,"},
    {10, 188, "LoFMSc (FMS current too low)", "Actuatorcoil Y20, C-15012,31409, A5-17,3"},
    {11, 172, "LoEGVc (EGR walve current too low)", "Walve coil Y22, C-31411,15012, A5-4 "},
    {13, 162, "LoVTGc ()", ""},
    {17, 18, "HiACT (ACT sensor value too high)", "Sensor B17 open: plug C-60115, A5-27"},
    {20, 24, "HiPed1 (Pedal#1 value too high )", "Sensor B13-5 short circuit"},
    {22, 36, "HiRpos (FMS position value too high)", "Sensor B14-B open, B14-A open "},
    {23, 38, "HiUgol (Timing injection too high)", "Sensor B99-B open, B99-A open "},
    {26, 187,
     "HiFMS\xF1"
     " (FMS current too high)",
     "Actuator coil Y20, C-15012, 31409 short circuit"},
    {27, 171, "HiEGVc (FMS current too high)", "Walve coil Y22, C-15012, 31411 short circuit"},
    {29, 161, "HiVTGc ()", ""},
    {32, 54, "BadSta (No signal from starter)", "Connection from starter to the ECU broken"},
    {34, 55, "NoPuls (No speed signel during crank)", "Engine speed sensor B15, connector"},
    {36, 56, "SRpos (Invalid calibration)", "Calibration prcedure not done or out of limits"},
    {38, 29, "PedS (Pedal sensor not valid)", "One channel of pedal sensor failed or blocked"},
    {96, 99, "FMSpwn (Failure in FMS circuit)", "Main relay or ECU fault"},
    {97, 192, "EGTpwn ()", ""},
    {98, 191, "EGVpwn (Failure im EGV circuit)", "Open or shorted connection C-31411-01"},
    {112, 182, "GlowLo (Breakage in circuits of a control lamp)", "C-31615-01 open or blown lamp"},
    {116, 195, "GPR_o (Glow plug relay not operating)", "C-31555-01 open or relay coil / plug "},
    {119, 42, "UgMn_o (Decrease of timig injection not operating)", ""},
    {120, 181, "GlowLs (Glow lamp - overload current )", "C-31615-01 short circuit to Vpwr"},
    {122, 177, "MR_s (Main relais - overload current)", "C-31558-01 short circuit to Vpwr"},
    {123, 167, "FPR_s (Fuel pump relay, overload curren)", "C-31554-01 short circuit to Vpwr "},
    {126, 0, "UgPl_s (Increase of timig injection, overload current)", ""},
    {127, 0, "UgMn_s (Decrease of timig injection, overload current)", ""},
};

// The unused indexes are 14, 15, 30, 31, 39 to 95 and 100 to 111, 73 in all; 38 and 96 sit just
// outside two of the ranges and appear in SpotRows as filled rows.
bool IsEmptyIndex(int i) {
    return i == 14 || i == 15 || i == 30 || i == 31 || (i >= 39 && i <= 95) ||
           (i >= 100 && i <= 111);
}

// Only this row holds a byte outside printable ASCII, in its name at offset 5.
constexpr int Row26 = 26;
// Kept unsigned because plain char may be signed, where the byte would read as a negative number
// and never equal 0xF1.
constexpr unsigned char CyrillicSmallEs = 0xF1;

// The short name: the text before the first blank.
std::string ShortName(int index) {
    // If the name has no blank, find returns npos and substr keeps the whole name; an empty row
    // gives an empty string.
    const std::string name = FaultCatalogue[index].Name;
    return name.substr(0, name.find(' '));
}

// Each byte goes through unsigned char before std::tolower, since a negative value such as a
// signed 0xF1 is undefined input there.
std::string Lowered(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// Each sampled row must match in code, name and reason; SCOPED_TRACE puts the row index on any
// failure.
TEST(FaultCatalogue, SpotRowsLetterForLetter) {
    for (const Row& r : SpotRows) {
        SCOPED_TRACE(r.index);
        const TFaultDef& def = FaultCatalogue[r.index];
        EXPECT_EQ(def.Code, r.code);
        EXPECT_STREQ(def.Name, r.name);
        EXPECT_STREQ(def.Reason, r.reason);
    }
}

// Empty rows must be wholly blank; other rows only need a non-empty name, since a filled row's
// code may be 0 and its reason may be empty (row 2).
TEST(FaultCatalogue, EmptyRowsAreExactlyTheUnusedIndexes) {
    for (int i = 0; i < FaultCount; ++i) {
        SCOPED_TRACE(i);
        const TFaultDef& def = FaultCatalogue[i];
        if (IsEmptyIndex(i)) {
            EXPECT_EQ(def.Code, 0);
            EXPECT_STREQ(def.Name, "");
            EXPECT_STREQ(def.Reason, "");
        } else {
            EXPECT_GT(std::strlen(def.Name), 0u);
        }
    }
}

TEST(FaultCatalogue, Row26NameHoldsTheCyrillicEs) {
    const char* name = FaultCatalogue[Row26].Name;
    // 29 = 5 for "HiFMS" + 1 for the special byte + 23 for " (FMS current too high)"; the ASSERT
    // stops the test before name[5] is read on a shorter string.
    ASSERT_EQ(std::strlen(name), 29u);
    EXPECT_EQ(std::string(name, 5), "HiFMS");
    EXPECT_EQ(static_cast<unsigned char>(name[5]), CyrillicSmallEs);
    // The byte is not the Latin c that the pairing test later puts in its place.
    EXPECT_NE(name[5], 'c');
    EXPECT_STREQ(name + 6, " (FMS current too high)");
}

TEST(FaultCatalogue, TextsArePrintableAsciiButForRow26) {
    for (int i = 0; i < FaultCount; ++i) {
        for (const char* text : {FaultCatalogue[i].Name, FaultCatalogue[i].Reason}) {
            for (const char* p = text; *p; ++p) {
                const auto c = static_cast<unsigned char>(*p);
                // text is compared as a pointer, so only byte 5 of row 26's name is skipped, never
                // a byte of its reason.
                if (i == Row26 && text == FaultCatalogue[i].Name && p - text == 5)
                    continue;
                EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "row " << i << " byte " << (p - text);
            }
        }
    }
}

TEST(FaultCatalogue, TooHighRowsPairWithTooLowRows) {
    // Rows 0 to 13 pair with rows 16 to 29; 14, 15, 30 and 31 are empty, so k stops at 13. Example
    // k = 4: "LoPed1" and "HiPed1" both lower to "ped1".
    for (int k = 0; k <= 13; ++k) {
        SCOPED_TRACE(k);
        const std::string low = ShortName(k);
        std::string high = ShortName(16 + k);
        // Row 26's short name is "HiFMS" plus the 0xF1 byte, six bytes, so back() is that byte;
        // with c in its place it pairs with "LoFMSc" from row 10.
        if (16 + k == Row26)
            high.back() = 'c'; // the Cyrillic es stands for the Latin c here
        // Keeps substr and the prefix checks away from an empty or too short name.
        ASSERT_GT(low.size(), 2u);
        EXPECT_EQ(low.substr(0, 2), "Lo");
        EXPECT_EQ(high.substr(0, 2), "Hi");
        // the same signal, though a few names differ in letter case
        EXPECT_EQ(Lowered(low.substr(2)), Lowered(high.substr(2)));
    }
}

TEST(FaultCatalogue, OverloadRowsPairWithNotOperatingRows) {
    // Rows 112 to 119 pair with rows 120 to 127, the first ending in o, the second in s. Example k
    // = 7: "UgMn_o" and "UgMn_s" both become "UgMn_" after pop_back.
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        std::string notOperating = ShortName(112 + k);
        std::string overload = ShortName(120 + k);
        // Keeps back() and pop_back() off an empty string, where both are undefined.
        ASSERT_GT(notOperating.size(), 1u);
        EXPECT_EQ(notOperating.back(), 'o');
        EXPECT_EQ(overload.back(), 's');
        notOperating.pop_back();
        overload.pop_back();
        EXPECT_EQ(notOperating, overload);
    }
}
