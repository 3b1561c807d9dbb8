/*
 * Formats TLiveStats as two lines for standard error. Ms uses to_chars with two decimals, which
 * always writes a point whatever the locale; for example 4.996 gives "5.00".
 */
#include "tools/LiveStats.h"

#include <charconv>

namespace {

constexpr int MsDecimals = 2;
constexpr std::size_t NumberBufferSize = 32;
std::string Ms(double value) {
    char text[NumberBufferSize];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, MsDecimals);
    // "?" shows only if the number does not fit in the buffer.
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

} // namespace

std::string StatsText(const TLiveStats& s) {
    std::string text = "polls " + std::to_string(s.Polls) + ", lines " + std::to_string(s.Lines) +
                       ", failed exchanges " + std::to_string(s.FailedExchanges) + ", retries " +
                       std::to_string(s.Retries) +
                       (s.Reopens > 0 ? ", port found again " + std::to_string(s.Reopens) : "") +
                       "\n";
    // A cycle is measured only from the second poll on, so zero or one poll leaves Cycles empty.
    if (s.Cycles.Count() == 0)
        return text + "cycle time: fewer than two polls\n";
    return text + "cycle time median " + Ms(s.Cycles.NearestRankMs(MedianShare)) +
           " ms, 99th percentile " + Ms(s.Cycles.NearestRankMs(Percentile99Share)) + " ms (" +
           std::to_string(s.Cycles.Count()) + " cycles)\n";
}
