#pragma once

#include "link/CommandSet.h"

#include <array>
#include <string>

// The arithmetic of the information window's working-time chart, without
// widgets: the five times in hours, the scale, the bars' tops and heights,
// their shadows, the places of the bar time fields, and the texts.
namespace informchart {

// Index of each time in WorkHours.
constexpr int Whole = 0;
constexpr int NearIdle = 1;
constexpr int PartialLoads = 2;
constexpr int MaximumLoads = 3;
constexpr int Rest = 4; // high turnovers and small loads: whole minus the three modes
constexpr int TimeCount = 5;

// The four bars show WorkHours[1] to [4]; bar b shows WorkHours[b + 1].
constexpr int BarCount = 4;
constexpr int FirstBarTime = NearIdle;

// Geometry, in pixels. Bar tops are in the chart panel; the bar time fields
// are placed in the window.
constexpr int BarBase = 230;    // top of the base line: the bars' bottom
constexpr int TallestBar = 200; // height of the longest bar
constexpr int ShadowRise = 4;   // a shadow stands this much above its bar
constexpr int ChartTop = 122;   // top of the chart panel in the window
constexpr int TimeFieldGap = 5; // between a bar time field and its bar
constexpr int TimeFieldHeight = 17;

} // namespace informchart

// The five times in hours, in the order above: the four words in sixteenths
// of an hour, and the rest (whole minus the three modes, never below 0).
using TWorkHours = std::array<float, informchart::TimeCount>;
TWorkHours WorkingHours(const TWorkingTimes& times);

struct TInformChart {
    float WorkHours[informchart::TimeCount] = {};
    float BarScale = 0; // pixels per hour
    int BarTop[informchart::BarCount] = {};
    int BarHeight[informchart::BarCount] = {};
    int ShadowTop[informchart::BarCount] = {};
    int TimeFieldTop[informchart::BarCount] = {};
    std::string TimeText[informchart::TimeCount];
};

// Everything the chart shows for one read working times reply. The times
// are single precision as the block's sixteenths give them; the scale is
// rounded to single precision before it multiplies; the tops are taken in
// double precision and truncated toward zero.
TInformChart ComputeInformChart(const TWorkingTimes& times);

// "%dh %dm": whole hours, and the minutes as (fraction + 0.005) x 100 x 0.6,
// both truncated toward zero.
std::string WorkTimeText(float hours);
