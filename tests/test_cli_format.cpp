// What quenbor-cli writes besides the recording: the working times and
// faults as the windows show them, and the cycle statistics.
#include "link/CommandSet.h"
#include "present/InformChart.h"
#include "record/BlockText.h"
#include "tools/LiveStats.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Each case is a count of working-time units given as hours at 1/16 h per unit, paired with the
// text WorkTimeText must produce. For instance, 25 units are 1.5625 h, which is 93.75 minutes and
// is shown as "1h 34m". The table also pins two in-between cases: 2 units (7.5 minutes) must read
// "0h 7m", and 1 unit (3.75 minutes) must read "0h 4m". The last case is the largest unsigned
// 16-bit count.
TEST(CliFormat, WorkingTimesInHoursAndMinutes) {
    struct Case {
        const char* name;
        float hours;
        const char* text;
    };
    const Case cases[] = {
        {"0 units", 0.0f, "0h 0m"},      {"1 unit", 0.0625f, "0h 4m"},
        {"2 units", 0.125f, "0h 7m"},    {"3 units", 0.1875f, "0h 11m"},
        {"7 units", 0.4375f, "0h 26m"},  {"8 units", 0.5f, "0h 30m"},
        {"15 units", 0.9375f, "0h 56m"}, {"25 units", 1.5625f, "1h 34m"},
        {"160 units", 10.0f, "10h 0m"},  {"65535 units", 4095.9375f, "4095h 56m"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags a failure with the case name, because every case in the loop reports
        // from the same EXPECT line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WorkTimeText(c.hours), c.text);
    }

    // Whole is 16 units (1 h), while the three modes add up to 24 units. For that case the
    // expected text pins the fifth line at 0 h rather than a negative value.
    TWorkingTimes more; // the three modes add up to more than the whole
    more.Whole = 16;
    more.NearIdle = 8;
    more.PartialLoads = 8;
    more.MaximumLoads = 8;
    EXPECT_EQ(TimesText(more), "Whole working time: 1 h (1h 0m)\n"
                               "Turnovers close to idle: 0.5 h (0h 30m)\n"
                               "The Mode of partial loads: 0.5 h (0h 30m)\n"
                               "The Mode of maximum loads: 0.5 h (0h 30m)\n"
                               "High turnovers and small loads: 0 h (0h 0m)\n");
}

TEST(CliFormat, IdentificationAndRackZero) {
    TIdentification id;
    id.ProgramVersion = 0x0102;
    id.CalibrateVersion = 0;
    id.RevisionCode = 0xFFFF;
    id.ApplicationIdentifier = 7;
    // The program version 0x0102 prints as decimal 258, and 0xFFFF prints as 65535, so words are
    // written unsigned in base ten. The rack-zero word 0x000F is shown as 0. Together with the
    // 0x0123 → 18 case among the command-set checks, this fits dropping the low four bits.
    EXPECT_EQ(IdentText(id, 0x000F), "Program version: 258\n"
                                     "Calibrate version: 0\n"
                                     "Revision code: 65535\n"
                                     "Application identifier: 7\n"
                                     "Rack zero position: 0\n");
}

TEST(CliFormat, FaultLines) {
    TResponseBuffer reply;
    // A reply with no fault bit set yields an empty string, with no header and no blank line.
    EXPECT_EQ(FaultsText(reply), "");
    // The fault bytes hold one bit per fault, lowest bit first, so the fault number is byte index
    // × 8 + bit. Byte 1 bit 6 is fault 14, byte 3 bit 2 is fault 26, and byte 15 bit 7 is fault
    // 127.
    reply[PayloadOffset + 1] = 0x40;  // fault 14: an empty row
    reply[PayloadOffset + 3] = 0x04;  // fault 26: a Cyrillic letter in its name
    reply[PayloadOffset + 15] = 0x80; // fault 127: code 0, no reason
    // Each set fault gives one line of four tab-separated fields: number, code, name and reason.
    // The name and reason stay empty when there is none, and a name may carry non-ASCII UTF-8
    // bytes.
    EXPECT_EQ(FaultsText(reply),
              "14\t0\t\t\n"
              "26\t187\tHiFMS\xD1\x81 (FMS current too high)\t"
              "Actuator coil Y20, C-15012, 31409 short circuit\n"
              "127\t0\tUgMn_s (Decrease of timig injection, overload current)\t\n");
}

TEST(CliFormat, CycleStatistics) {
    using us = std::chrono::microseconds;
    struct Run {
        int64_t cycleUs;
        int times;
    };
    struct Case {
        const char* name;
        std::vector<Run> cycles;
        double median;
        double percentile99;
    };
    // NearestRankMs picks the sorted sample at rank ceil(p × n). With ten cycles sorted as
    // 15,15,15,16,16,16,16,17,17,40, rank 5 gives 16 and rank 10 gives 40. For a million cycles,
    // rank 990000 is the first of the 10001 slow ones, so it gives 60.83. Values are stored at a
    // resolution that grows with size and are rounded down: 10 µs near 16 ms, 0.16 ms near a
    // second, and 10.24 ms near 50 s (50030 ms → 4885 × 10.24 = 50022.40). An hour reads as
    // 2684026.88 ms, the top of the range. With no cycles, both results are 0.
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"ten whole milliseconds",
         {{17000, 1},
          {15000, 1},
          {16000, 1},
          {40000, 1},
          {16000, 1},
          {15000, 1},
          {16000, 1},
          {17000, 1},
          {16000, 1},
          {15000, 1}},
         16,
         40},
        {"10 us apart at the 5 ms period", {{15734, 50}, {15741, 49}, {15759, 1}}, 15.73, 15.74},
        {"one late in a hundred", {{15700, 99}, {40000, 1}}, 15.70, 15.70},
        {"two late in a hundred", {{15700, 98}, {40000, 2}}, 15.70, 40.00},
        {"a million cycles at 5 ms and 50 ms", {{15700, 989999}, {60830, 10001}}, 15.70, 60.83},
        {"a second: to 0.16 ms", {{1000123, 3}}, 1000.00, 1000.00},
        {"50 seconds: to 10.24 ms", {{50012345, 2}, {50030000, 1}}, 50012.16, 50022.40},
        {"beyond 44 minutes", {{3600000000, 1}}, 2684026.88, 2684026.88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCycleTimes times;
        for (const Run& run : c.cycles)
            for (int i = 0; i < run.times; ++i)
                times.Add(us(run.cycleUs));
        // EXPECT_DOUBLE_EQ can compare exactly because the results are those stored bin values,
        // not averages.
        EXPECT_DOUBLE_EQ(times.NearestRankMs(0.5), c.median);
        EXPECT_DOUBLE_EQ(times.NearestRankMs(0.99), c.percentile99);
    }

    TLiveStats s;
    s.Polls = 11;
    s.Lines = 9;
    s.FailedExchanges = 2;
    s.Retries = 21;
    for (int ms : {17, 15, 16, 40, 16, 15, 16, 17, 16, 15})
        s.Cycles.Add(std::chrono::milliseconds(ms));
    // StatsText prints the four counters, then the median and 99th percentile with two decimals
    // and the number of cycles behind them.
    EXPECT_EQ(StatsText(s), "polls 11, lines 9, failed exchanges 2, retries 21\n"
                            "cycle time median 16.00 ms, 99th percentile 40.00 ms (10 cycles)\n");
    // A fresh TLiveStats with no cycles prints a fixed line in place of the times.
    EXPECT_EQ(
        StatsText(TLiveStats()),
        "polls 0, lines 0, failed exchanges 0, retries 0\ncycle time: fewer than two polls\n");
}
