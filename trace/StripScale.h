#pragma once

// The value range a strip shows. It follows what is visible, with
// hysteresis: it grows at once when a value leaves it, with room to spare
// on that side (a value that climbs steadily would otherwise move the scale
// at every sample), but shrinks only when the visible values use less than
// a share of it. Both ends are round numbers.
struct TScaleRange {
    double low = 0;
    double high = 0;
    bool valid = false;
};

inline bool SameScale(const TScaleRange& a, const TScaleRange& b) {
    return a.valid == b.valid && a.low == b.low && a.high == b.high;
}

// Share of the range the visible values must fill before it shrinks.
constexpr double ScaleShrinkShare = 0.4;
// Room left above and below the visible values, as a share of their span.
constexpr double ScaleMargin = 0.05;
// Room left on a side a value has just left the range by.
constexpr double ScaleGrowMargin = 0.25;

// The range to show next for visible values between low and high, given
// the range shown now (invalid: none yet).
TScaleRange NextScale(const TScaleRange& now, double low, double high);

// A round step (1, 2 or 5 times a power of ten) of at least `span` / `steps`.
double RoundStep(double span, int steps);
