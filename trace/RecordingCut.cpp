/*
 * Writes the span of a loaded recording between two times back out as a recording file. WriteCut
 * finds the span's rows with RowsBetween and writes, in order: the version line, the file's
 * leading info lines, a cut line, the header with each name passed through Field, and the rows. A
 * single lambda with two forward-only cursors slips the data's marks and the file's own gaps in
 * among the rows, and the trailer lines close the file.
 */
#include "trace/RecordingCut.h"

#include "trace/RecordingFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr std::size_t NumberBufferSize = 128; // the widest float in plain notation fits

void WriteNumber(std::ostream& out, float value) {
    char text[NumberBufferSize];
    // With fixed format and no precision, to_chars gives the shortest digits that read back as the
    // same float; a failed conversion writes nothing for the field.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    out.write(text, ec == std::errc() ? end - text : 0);
}

// A header field as CSV writes it: quoted only when it holds a separator or quote.
std::string Field(const std::string& text) {
    // Example: rpm_x [1/min] goes out as is; a name such as a,b goes out as "a,b", with each quote
    // inside doubled, which the parser's Unquote undoes.
    if (text.find_first_of(",\";\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void WriteInfo(std::ostream& out, const TInfoLine& line) {
    out << recfmt::Comment << ' ' << line.key;
    if (!line.text.empty())
        out << ' ' << line.text;
    out << '\n';
}

} // namespace

std::size_t WriteCut(const TRecording& recording, double fromMs, double toMs, std::ostream& out) {
    // Either order of the two times gives the same cut.
    if (fromMs > toMs)
        std::swap(fromMs, toMs);
    const TTraceData& data = recording.data;
    std::size_t begin = 0;
    std::size_t end = 0;
    data.RowsBetween(fromMs, toMs, begin, end);

    // The cut is written in this program's format, whatever the file was.
    out << recfmt::VersionLine << recfmt::KnownVersion << '\n';
    for (const TInfoLine& line : recording.info)
        WriteInfo(out, line);
    out << recfmt::Comment << ' ' << recfmt::CutKey << ' ' << std::llround(fromMs) << ' '
        << std::llround(toMs) << '\n';
    out << recfmt::TimeColumn;
    for (const std::string& name : recording.names)
        out << recfmt::Separator << Field(name);
    out << '\n';

    // Marks and gaps go before the first row at or after their time.
    std::vector<TMark> marks;
    // Only marks and file gaps that start inside [fromMs, toMs] are kept; gaps the data detected
    // itself are not written, since only recording.fileGaps is read.
    for (const TMark& m : data.Marks())
        if (m.ms >= fromMs && m.ms <= toMs)
            marks.push_back(m);
    std::vector<TGap> gaps;
    for (const TGap& g : recording.fileGaps)
        if (g.from >= fromMs && g.from <= toMs)
            gaps.push_back(g);
    auto byMs = [](const auto& a, const auto& b) { return a.ms < b.ms; };
    std::stable_sort(marks.begin(), marks.end(), byMs);
    std::stable_sort(gaps.begin(), gaps.end(),
                     [](const TGap& a, const TGap& b) { return a.from < b.from; });
    std::size_t nextMark = 0;
    std::size_t nextGap = 0;
    // Writes every not yet written gap and then every mark whose time is at most ms; the cursors
    // only move forward, so each note is written once.
    auto notesUpTo = [&](double ms) {
        for (; nextGap < gaps.size() && gaps[nextGap].from <= ms; ++nextGap)
            out << recfmt::Comment << ' ' << recfmt::GapKey << ' ' << gaps[nextGap].from << ' '
                << gaps[nextGap].to << (gaps[nextGap].reason.empty() ? "" : " ")
                << gaps[nextGap].reason << '\n';
        for (; nextMark < marks.size() && marks[nextMark].ms <= ms; ++nextMark)
            out << recfmt::Comment << ' ' << recfmt::MarkKey << ' ' << marks[nextMark].number << ' '
                << marks[nextMark].ms << (marks[nextMark].note.empty() ? "" : " ")
                << marks[nextMark].note << '\n';
    };
    for (std::size_t i = begin; i < end; ++i) {
        // Times are whole milliseconds, so this writes the notes timed before the row: with rows
        // at 990 and 1000 and a mark at 995, the mark lands between them.
        notesUpTo(static_cast<double>(data.Times()[i]) - 1);
        out << data.Times()[i];
        for (std::size_t c = 0; c < data.ChannelCount(); ++c) {
            out << recfmt::Separator;
            WriteNumber(out, data.Values(c)[i]);
        }
        out << '\n';
    }
    // Notes after the last row, up to toMs, still go out before the trailer.
    notesUpTo(toMs);
    for (const TInfoLine& line : recording.trailer)
        WriteInfo(out, line);
    return end - begin;
}
