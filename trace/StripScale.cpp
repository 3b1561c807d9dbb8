#include "trace/StripScale.h"

#include <algorithm>
#include <cmath>

namespace {

// Intervals the scale's ends are rounded to.
constexpr int ScaleSteps = 20;
// A flat line gets this much room around it (absolute, and relative to it).
constexpr double FlatRoomAbsolute = 0.5;
constexpr double FlatRoomRelative = 0.05;

// Fits [low, high] with the margins below and above, as shares of its span.
TScaleRange Fit(double low, double high, double marginBelow = ScaleMargin,
                double marginAbove = ScaleMargin) {
    double span = high - low;
    if (span <= 0) {
        const double room = std::max(FlatRoomAbsolute, std::fabs(low) * FlatRoomRelative);
        low -= room;
        high += room;
        span = high - low;
    } else {
        low -= span * marginBelow;
        high += span * marginAbove;
        span = high - low;
    }
    const double step = RoundStep(span, ScaleSteps);
    return {std::floor(low / step) * step, std::ceil(high / step) * step, true};
}

} // namespace

double RoundStep(double span, int steps) {
    const double raw = span / steps;
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw)
            return m * power;
    return 10 * power;
}

TScaleRange NextScale(const TScaleRange& now, double low, double high) {
    if (!std::isfinite(low) || !std::isfinite(high) || low > high)
        return now;
    if (!now.valid)
        return Fit(low, high);
    if (low < now.low || high > now.high)
        return Fit(low, high, low < now.low ? ScaleGrowMargin : ScaleMargin,
                   high > now.high ? ScaleGrowMargin : ScaleMargin);
    const double shown = now.high - now.low;
    if (high - low < ScaleShrinkShare * shown && shown > 0) {
        // Fit when the values are not a flat line that is already well framed.
        const TScaleRange fitted = Fit(low, high);
        if (fitted.high - fitted.low < ScaleShrinkShare * shown)
            return fitted;
    }
    return now;
}
