// libFuzzer target: the recording reader on any file contents.
//
// The input is the file. Reading it in pieces cut anywhere must give what
// reading it whole gives; what is read must hold its promises (times never
// go back, every value finite, one value per channel and row, the skipped
// lines counted and listed up to the cap); min/max per pixel column from the
// pyramid must equal looking at every sample; and the whole file written as
// a cut must read back to the same rows, bit for bit.
#include "trace/CursorStats.h"
#include "trace/MinMaxReduce.h"
#include "trace/RecordingCut.h"
#include "trace/RecordingParser.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr int GridColumns = 37;
constexpr std::size_t MaxPiece = 17;

void Check(bool ok) {
    if (!ok)
        std::abort();
}

bool SameRows(const TTraceData& a, const TTraceData& b) {
    if (a.Size() != b.Size() || a.ChannelCount() != b.ChannelCount() || a.Times() != b.Times())
        return false;
    for (std::size_t c = 0; c < a.ChannelCount(); ++c)
        if (std::memcmp(a.Values(c).data(), b.Values(c).data(), a.Size() * sizeof(float)) != 0)
            return false;
    return true;
}

bool SameColumns(const TReduction& a, const TReduction& b) {
    if (a.columns.size() != b.columns.size() || a.hasBefore != b.hasBefore ||
        a.hasAfter != b.hasAfter)
        return false;
    for (std::size_t i = 0; i < a.columns.size(); ++i) {
        const TColumn& x = a.columns[i];
        const TColumn& y = b.columns[i];
        if (x.hasSamples != y.hasSamples || x.inGap != y.inGap || x.joinPrevious != y.joinPrevious)
            return false;
        if (x.hasSamples &&
            (x.min != y.min || x.max != y.max || x.first != y.first || x.last != y.last))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TRecording whole;
    const TLoadReport report = ParseRecording(text, whole);

    // In pieces whose sizes the input picks.
    TRecording pieces;
    TRecordingParser parser(pieces);
    for (std::size_t at = 0, k = 0; at < size; ++k) {
        const std::size_t piece = 1 + (size > 0 ? data[k % size] % MaxPiece : 0);
        parser.Feed(text.substr(at, piece));
        at += piece;
    }
    parser.Finish();
    Check(parser.Report().refused == report.refused);
    Check(parser.Report().reason == report.reason);
    Check(parser.Report().skippedCount == report.skippedCount);
    Check(SameRows(pieces.data, whole.data));

    Check(report.skipped.size() <= SkippedLinesListed);
    Check(report.skipped.size() <= report.skippedCount);
    Check(report.skippedCount <= report.lines);
    if (report.refused) {
        Check(!report.reason.empty() && whole.data.Empty());
        return 0;
    }
    const TTraceData& trace = whole.data;
    Check(!trace.Empty() && trace.ChannelCount() == whole.names.size());
    for (std::size_t i = 1; i < trace.Size(); ++i)
        Check(trace.Times()[i - 1] <= trace.Times()[i]);
    for (std::size_t c = 0; c < trace.ChannelCount(); ++c) {
        Check(trace.Values(c).size() == trace.Size());
        for (float v : trace.Values(c))
            Check(std::isfinite(v));
    }
    for (std::size_t g = 1; g < trace.Gaps().size(); ++g)
        Check(trace.Gaps()[g - 1].to < trace.Gaps()[g].from);

    const TColumnGrid grid{static_cast<double>(trace.FirstMs()) - 1,
                           static_cast<double>(trace.LastMs()) + 1, GridColumns};
    for (std::size_t c = 0; c < trace.ChannelCount(); ++c)
        Check(SameColumns(trace.Reduce(c, grid),
                          ReduceMinMax(trace.Times(), trace.Values(c), trace.Gaps(), grid)));
    TCursorStats stats;
    Check(CursorStats(trace, 0, trace.FirstMs(), trace.LastMs(), stats));
    Check(stats.count == trace.Size());

    std::ostringstream cut;
    Check(WriteCut(whole, trace.FirstMs(), trace.LastMs(), cut) == trace.Size());
    TRecording back;
    const TLoadReport again = ParseRecording(cut.str(), back);
    Check(!again.refused && again.skippedCount == 0);
    Check(back.names == whole.names);
    Check(SameRows(back.data, trace));
    return 0;
}
