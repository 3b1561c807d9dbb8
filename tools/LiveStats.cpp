#include "tools/LiveStats.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr double Median = 0.5;
constexpr double Percentile99 = 0.99;
constexpr int MsDecimals = 2;
constexpr std::size_t NumberBufferSize = 32;

std::string Ms(double value) {
    char text[NumberBufferSize];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, MsDecimals);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

} // namespace

double NearestRank(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(share * double(values.size()));
    const std::size_t at = rank < 1 ? 0 : std::min(values.size(), std::size_t(rank)) - 1;
    return values[at];
}

std::string StatsText(const TLiveStats& s) {
    std::string text = "polls " + std::to_string(s.Polls) + ", lines " + std::to_string(s.Lines) +
                       ", failed exchanges " + std::to_string(s.FailedExchanges) + ", retries " +
                       std::to_string(s.Retries) + "\n";
    if (s.CycleMs.empty())
        return text + "cycle time: fewer than two polls\n";
    return text + "cycle time median " + Ms(NearestRank(s.CycleMs, Median)) +
           " ms, 99th percentile " + Ms(NearestRank(s.CycleMs, Percentile99)) + " ms (" +
           std::to_string(s.CycleMs.size()) + " cycles)\n";
}
