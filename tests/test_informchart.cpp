// The working-time chart of the information window: times, scale, bar tops
// and heights, shadows, bar time field places and texts.
#include "present/InformChart.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace {

using Four = std::array<int, 4>;
using Five = std::array<std::string, 5>;

// One chart case: the five raw words and the layout the chart must build from them.
struct ChartCase {
    const char* name;
    TWorkingTimes words; // whole, near idle, partial, maximum, rack zero
    float restHours;
    float barScale;
    Four tops; // Shape1 (idle), Shape2 (partial), Shape3 (maximum), Shape4 (rest)
    Four heights;
    Four shadowTops;
    Four timeFieldTops; // EngineTime1 to EngineTime4, in the window
    Five texts;         // EngineTime0 to EngineTime4
};

// In every case, height is hours × BarScale rounded up, top = 230 − height, shadow top = top − 4,
// field top = top + 100. First case: 10 h whole, 2, 3 and 1 h in the modes, rest 10 − 6 = 4 h;
// scale 200 / 4 = 50, so the idle bar is 100 high with top 130. Rest is 0 when the modes exceed
// the whole, and the scale is 200 over the largest bar's hours, 200 when all are zero; 2 × 66.67 =
// 133.3 gives 134.
const ChartCase ChartCases[] = {
    {"160 32 48 16",
     {160, 32, 48, 16, 0},
     4.0f,
     50.0f,
     {130, 80, 180, 30},
     {100, 150, 50, 200},
     {126, 76, 176, 26},
     {230, 180, 280, 130},
     {"10h 0m", "2h 0m", "3h 0m", "1h 0m", "4h 0m"}},
    {"all zero",
     {0, 0, 0, 0, 0},
     0.0f,
     200.0f,
     {230, 230, 230, 230},
     {0, 0, 0, 0},
     {226, 226, 226, 226},
     {330, 330, 330, 330},
     {"0h 0m", "0h 0m", "0h 0m", "0h 0m", "0h 0m"}},
    {"modes above the whole: 16 32 48 16",
     {16, 32, 48, 16, 0},
     0.0f,
     66.666664f,
     {96, 30, 163, 230},
     {134, 200, 67, 0},
     {92, 26, 159, 226},
     {196, 130, 263, 330},
     {"1h 0m", "2h 0m", "3h 0m", "1h 0m", "0h 0m"}},
    {"largest 31/16 h: 31 0 0 0",
     {31, 0, 0, 0, 0},
     1.9375f,
     103.225807f,
     {230, 230, 230, 29},
     {0, 0, 0, 201},
     {226, 226, 226, 25},
     {330, 330, 330, 129},
     {"1h 56m", "0h 0m", "0h 0m", "0h 0m", "1h 56m"}},
    {"largest word: 65535 65535 0 0",
     {65535, 65535, 0, 0, 0},
     0.0f,
     0.0488288701f,
     {30, 230, 230, 230},
     {200, 0, 0, 0},
     {26, 226, 226, 226},
     {130, 330, 330, 330},
     {"4095h 56m", "4095h 56m", "0h 0m", "0h 0m", "0h 0m"}},
    {"simulator's defaults: 19752 4800 9760 3200",
     {19752, 4800, 9760, 3200, 0},
     124.5f,
     0.327868849f,
     {131, 30, 164, 189},
     {99, 200, 66, 41},
     {127, 26, 160, 185},
     {231, 130, 264, 289},
     {"1234h 30m", "300h 0m", "610h 0m", "200h 0m", "124h 30m"}},
};

} // namespace

TEST(InformChart, BarsShadowsFieldsAndTextsFollowTheWords) {
    for (const ChartCase& c : ChartCases) {
        SCOPED_TRACE(c.name);
        const TInformChart chart = ComputeInformChart(c.words);
        // Exact float comparisons hold here because every word is a whole number of sixteenths,
        // which a float stores exactly at these sizes.
        EXPECT_EQ(chart.WorkHours[informchart::Rest], c.restHours);
        EXPECT_EQ(chart.BarScale, c.barScale);
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(chart.BarTop[b], c.tops[b]) << "bar " << b;
            EXPECT_EQ(chart.BarHeight[b], c.heights[b]) << "bar " << b;
            EXPECT_EQ(chart.ShadowTop[b], c.shadowTops[b]) << "bar " << b;
            EXPECT_EQ(chart.TimeFieldTop[b], c.timeFieldTops[b]) << "bar " << b;
        }
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(chart.TimeText[k], c.texts[k]) << "time " << k;
    }
}

TEST(InformChart, TimesAreTheWordsInSixteenthsOfAnHour) {
    // The fifth word is nonzero, yet the four times come out as in the first chart case.
    const TInformChart chart = ComputeInformChart({160, 32, 48, 16, 0x0123});
    EXPECT_EQ(chart.WorkHours[informchart::Whole], 10.0f);
    EXPECT_EQ(chart.WorkHours[informchart::NearIdle], 2.0f);
    EXPECT_EQ(chart.WorkHours[informchart::PartialLoads], 3.0f);
    EXPECT_EQ(chart.WorkHours[informchart::MaximumLoads], 1.0f);
}

TEST(InformChart, EverySixteenthOfAnHourHasItsMinutes) {
    // A sixteenth is 3.75 minutes; the expected minutes take 3.75 to 4 but 7.5 to 7, 22.5 to 22
    // and 37.5 to 37.
    const int minutes[16] = {0, 4, 7, 11, 15, 19, 22, 26, 30, 34, 37, 41, 45, 49, 52, 56};
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(WorkTimeText(r * 0.0625f), "0h " + std::to_string(minutes[r]) + "m") << r;
        // At 1000 h a float still keeps every sixteenth exactly, so the minutes must match those
        // at 0 h.
        EXPECT_EQ(WorkTimeText(1000 + r * 0.0625f), "1000h " + std::to_string(minutes[r]) + "m")
            << r;
    }
    // 25/16 = 1.5625 h: 0.5625 × 60 = 33.75 minutes, shown as 34.
    EXPECT_EQ(WorkTimeText(25 * 0.0625f), "1h 34m");
    EXPECT_EQ(WorkTimeText(160 * 0.0625f), "10h 0m");
}
