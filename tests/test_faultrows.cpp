// The rows of the errors window without widgets: row texts and the fault
// index behind each row.
#include "present/FaultRows.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace {

// Value-initialised, so every flag not listed stays 0; a repeated index just sets the same flag
// again.
TErrorBits Bits(std::initializer_list<int> set) {
    TErrorBits bits{};
    for (int i : set)
        bits[size_t(i)] = 1;
    return bits;
}

} // namespace

// Rows list the set flags in rising order, so row r is the index of the r-th set flag counting
// from 0; a negative row or one past the last flag gives -1. Example: {0, 1, 127}, row 2 is 127.
TEST(FaultRows, FaultIndexOfEachRow) {
    struct Case {
        const char* name;
        TErrorBits bits;
        int row;
        int index;
    };
    const Case cases[] = {
        {"3 and 20, row 0", Bits({3, 20}), 0, 3},
        {"3 and 20, row 1", Bits({3, 20}), 1, 20},
        {"3 and 20, row 2 past the end", Bits({3, 20}), 2, -1},
        {"3 and 20, row -1", Bits({3, 20}), -1, -1},
        {"127 alone", Bits({127}), 0, 127},
        {"0, 1, 127: last row", Bits({0, 1, 127}), 2, 127},
        {"no flag", Bits({}), 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FaultIndexOfRow(c.bits, c.row), c.index) << c.name;
}

TEST(FaultRows, RowTextIsCodeThreeBlanksName) {
    EXPECT_EQ(FaultRowText(0), "21   LoEct (ECT sensor, value too low)");
    // Index 14 is an empty row, so only code 0 and three blanks remain; 128 lies past the
    // catalogue and gives an empty text.
    EXPECT_EQ(FaultRowText(14), "0   ");
    EXPECT_EQ(FaultRowText(127), "0   UgMn_s (Decrease of timig injection, overload current)");
    EXPECT_EQ(FaultRowText(26), "187   HiFMS\xF1 (FMS current too high)"); // Windows-1251 byte
    EXPECT_EQ(FaultRowText(128), "");
}

// Flag k is bit k % 8 of payload byte k / 8, low bit first: 0x40 in byte 1 is bit 6, 8 + 6 = 14;
// 0x80 in byte 15 is 120 + 7 = 127.
TEST(FaultRows, DecodesTheFaultBytesOfARead) {
    TResponseBuffer buffer;
    buffer[PayloadOffset + 0] = 0x05;  // faults 0 and 2
    buffer[PayloadOffset + 1] = 0x40;  // fault 14
    buffer[PayloadOffset + 15] = 0x80; // fault 127
    EXPECT_EQ(DecodeErrorBits(buffer), Bits({0, 2, 14, 127}));
}
