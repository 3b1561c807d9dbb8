/*
 * Computes the working-time chart. The four time words become hours, and the rest is derived from
 * them. Bars are scaled so that the longest one is TallestBar pixels. Each bar's top, height,
 * shadow and time field position follow from the scale, and each time gets its "%dh %dm" text.
 */
#include "present/InformChart.h"

#include <algorithm>
#include <cstdio>

using namespace informchart;

namespace {

constexpr double MinuteRounding = 0.005;
constexpr double Hundred = 100;
constexpr double MinutesPerHundredth = 0.6;
constexpr float NoTime = 0.0f;
constexpr float UnitScaleHours = 1.0f; // the divisor when every mode is zero

float Hours(uint16_t sixteenths) {
    return sixteenths * HoursPerWorkingTimeUnit;
}

} // namespace

std::string WorkTimeText(float hours) {
    const double time = hours;
    // Truncation toward zero: 2.5 h gives whole 2 and minutes (0.5 + 0.005) x 100 x 0.6 = 30.3,
    // truncated to 30, so "2h 30m".
    const int whole = static_cast<int>(time);
    const int minutes =
        static_cast<int>((time - whole + MinuteRounding) * Hundred * MinutesPerHundredth);
    char text[32];
    std::snprintf(text, sizeof text, "%dh %dm", whole, minutes);
    return text;
}

TWorkHours WorkingHours(const TWorkingTimes& times) {
    TWorkHours h{};
    h[Whole] = Hours(times.Whole);
    h[NearIdle] = Hours(times.NearIdle);
    h[PartialLoads] = Hours(times.PartialLoads);
    h[MaximumLoads] = Hours(times.MaximumLoads);
    h[Rest] = h[Whole] - h[NearIdle] - h[PartialLoads] - h[MaximumLoads];
    // The modes can add up to more than the whole time, so the difference is clamped to 0.
    if (h[Rest] < NoTime)
        h[Rest] = NoTime;
    return h;
}

TInformChart ComputeInformChart(const TWorkingTimes& times) {
    TInformChart c;
    const TWorkHours h = WorkingHours(times);
    std::copy(h.begin(), h.end(), c.WorkHours);

    float largest = NoTime;
    // The scale is taken over the four bars only; the whole time has no bar.
    for (int k = FirstBarTime; k < TimeCount; ++k)
        if (h[k] > largest)
            largest = h[k];
    // All bars zero: the divisor becomes 1 h, so every bar has height 0 instead of the division
    // making infinity.
    if (largest == NoTime)
        largest = UnitScaleHours;
    // One single-precision division: the quotient rounded once to a float.
    c.BarScale = float(TallestBar) / largest;

    for (int b = 0; b < BarCount; ++b) {
        // With a largest bar of 10 h the scale is 20 px/h; a 5 h bar gives product 100, top 130,
        // height 100, shadow top 126, and time field top 122 + 130 - 5 - 17 = 230.
        const double product = double(c.BarScale) * double(h[b + FirstBarTime]);
        c.BarTop[b] = static_cast<int>(BarBase - product);
        c.BarHeight[b] = BarBase - c.BarTop[b];
        c.ShadowTop[b] = c.BarTop[b] - ShadowRise;
        c.TimeFieldTop[b] = ChartTop + c.BarTop[b] - TimeFieldGap - TimeFieldHeight;
    }
    for (int k = 0; k < TimeCount; ++k)
        c.TimeText[k] = WorkTimeText(h[k]);
    return c;
}
