/*
 * Builds each piece of a recording's text: the "# " information lines, the CSV header and rows,
 * and the mark, gap, pre-roll and end lines. Numbers go through std::to_chars, which ignores the
 * locale, so the decimal separator stays a point. Catalogue texts are converted from CP1251 to
 * UTF-8. Free texts pass through Flat, so a name or note holding a line break cannot split a "# "
 * line. MetaHeaderText opens a recording with the information lines and the CSV header, and
 * EndText closes it with the counts and the stored faults.
 */
#include "record/RecordFormat.h"

#include "catalogue/Cp1251.h"
#include "catalogue/FaultCatalogue.h"
#include "platform/PortLink.h"
#include "platform/PortName.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* TimeColumn = "ms";
constexpr const char* OperationTimeColumn = "Operation time [sec]";
constexpr const char* Comment = "# ";
constexpr const char* NotRead = "not read";
constexpr const char* LeadsNowhere = "nothing";
constexpr const char* LineBreaks = "\r\n";
constexpr const char* LineJoint = "; ";
constexpr std::size_t NumberBufferSize = 128; // the widest float in plain notation fits
constexpr std::size_t StampBufferSize = 64;
constexpr int MsDecimals = 2;
constexpr int MinutesPerHour = 60;

// Fixed format without a precision gives the shortest round-tripping digits and no exponent; if
// the conversion fails, "nan" still fills the field, so the column count stays right.
void AppendFloat(std::string& out, float value) {
    char text[NumberBufferSize];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (ec != std::errc())
        out += "nan";
    else
        out.append(text, end);
}

// Always two decimals, so 3.5 becomes "3.50".
std::string Ms(double value) {
    char text[NumberBufferSize];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, MsDecimals);
    return ec == std::errc() ? std::string(text, end) : std::string("nan");
}

// A text that must stay on its line: line breaks become blanks.
std::string Flat(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

// At least four upper-case hex digits, so 0x1A becomes "0x001A".
std::string Hex4(int32_t value) {
    char text[StampBufferSize];
    std::snprintf(text, sizeof text, "0x%04X", unsigned(value));
    return text;
}

// Indexes outside the catalogue are skipped. Each kept fault gives a line such as "# fault 3
// <code> <name>".
std::string FaultLines(const char* key, const std::vector<int>& faults) {
    std::string text;
    for (int index : faults) {
        if (index < 0 || index >= FaultCount)
            continue;
        const TFaultDef& f = FaultCatalogue[index];
        text += Comment + std::string(key) + " " + std::to_string(index) + " " +
                std::to_string(f.Code) + " " + Flat(Cp1251ToUtf8(f.Name)) + "\n";
    }
    return text;
}

std::string InfoLine(const char* key, const std::string& rest) {
    return Comment + std::string(key) + " " + Flat(rest) + "\n";
}

} // namespace

std::string FullPrecision(float value) {
    std::string text;
    AppendFloat(text, value);
    return text;
}

// Quoting only when needed leaves plain fields untouched; a"b,c becomes "a""b,c".
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string CsvHeader(const TRecordChannels& channels) {
    std::string line = TimeColumn;
    for (const TParameterDef& c : channels)
        line += "," + CsvField(Cp1251ToUtf8(c.ShortName) + " [" + Cp1251ToUtf8(c.Unit) + "]");
    return line + "," + CsvField(OperationTimeColumn);
}

// If the millisecond conversion fails, the field is left empty. At most RecordChannelsMax values
// are written even when count is larger, and no "\n" is added; the caller appends it.
void AppendCsvRow(std::string& out, int64_t ms, const TRecordRow& row, int count) {
    char text[NumberBufferSize];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, ms);
    out.append(text, ec == std::errc() ? end : text);
    for (int r = 0; r < count && r < RecordChannelsMax; ++r) {
        out += ',';
        AppendFloat(out, row.Values[r]);
    }
    out += ',';
    AppendFloat(out, row.OperationTime);
}

std::string CsvRow(int64_t ms, const TRecordRow& row, int count) {
    std::string line;
    AppendCsvRow(line, ms, row, count);
    return line;
}

// The offset is made absolute before splitting it into hours and minutes, so the minutes never
// come out negative: an offset of -90 gives "-01:30".
std::string IsoLocalTime(const platform::TLocalTime& t) {
    const int offset = std::abs(t.UtcOffsetMinutes);
    char text[StampBufferSize];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.Year, t.Month,
                  t.Day, t.Hour, t.Minute, t.Second, t.UtcOffsetMinutes < 0 ? '-' : '+',
                  offset / MinutesPerHour, offset % MinutesPerHour);
    return text;
}

// The same stamp as IsoLocalTime but with no colons and no offset, joined by "_" and "-".
std::string RecordingFileName(const platform::TLocalTime& t) {
    char text[StampBufferSize];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", t.Year, t.Month, t.Day,
                  t.Hour, t.Minute, t.Second);
    return text + std::string(RecordingSuffix);
}

// A COM name is reported as the device its link resolves to; any other name is resolved by
// std::filesystem::canonical, which follows symbolic links. An empty resolution or an error (for
// example a missing path) yields "nothing".
std::string PortDescription(const std::string& portName) {
    unsigned number = 0;
    if (platform::ParseComPortName(portName, number)) {
        const platform::PortLink link = platform::QueryPortLink(number);
        return "COM" + std::to_string(number) + " -> " +
               (link.resolved.empty() ? std::string(LeadsNowhere) : link.resolved);
    }
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(portName, ec);
    return portName + " -> " + (ec ? std::string(LeadsNowhere) : resolved.string());
}

// OneLine flattens the identification and the times so each stays on one "# " line. Channels are
// numbered from 1 in slot order. When the faults were read but none is stored, no fault line
// appears at all, which differs from the "faults not read" line.
std::string MetaHeaderText(const TRecordStart& start, const TRecordChannels& channels) {
    const TBlockState& block = start.Block;
    std::string text =
        Comment + std::string("quenbor recording ") + std::to_string(RecordFormatVersion) + "\n" +
        InfoLine("program", start.Program) + InfoLine("start", IsoLocalTime(start.Start)) +
        InfoLine("port", start.Port) + InfoLine("period", std::to_string(start.PeriodMs) + " ms") +
        InfoLine("ident", block.IdentRead ? OneLine(block.Ident) : NotRead) +
        InfoLine("times", block.TimesRead ? OneLine(block.Times) : NotRead);
    for (std::size_t k = 0; k < channels.size(); ++k) {
        const TParameterDef& c = channels[k];
        text += InfoLine("channel", std::to_string(k + 1) + " " + Cp1251ToUtf8(c.ShortName) +
                                        " | " + Cp1251ToUtf8(c.Name) + " | " +
                                        Cp1251ToUtf8(c.Unit) + " | address " + Hex4(c.Address) +
                                        " | divisor " + FullPrecision(c.Divisor) + " | " +
                                        (c.IsSigned ? "signed" : "unsigned"));
    }
    text += block.FaultsRead ? FaultLines("fault", block.Faults) : InfoLine("faults", NotRead);
    return text + CsvHeader(channels) + "\n";
}

std::string PrerollLine(int64_t ms) {
    return Comment + std::string("preroll ") + std::to_string(ms);
}

std::string MarkLine(int number, int64_t ms, const std::string& note) {
    return Comment + std::string("mark ") + std::to_string(number) + " " + std::to_string(ms) +
           " " + Flat(note);
}

std::string GapLine(int64_t fromMs, int64_t toMs, const std::string& reason) {
    return Comment + std::string("gap ") + std::to_string(fromMs) + " " + std::to_string(toMs) +
           " " + Flat(reason);
}

// The counts come first; then there is one "# fault-end" line per stored fault, or a single
// "faults-end not read" line.
std::string EndText(const TRecordEnd& end) {
    std::string text = Comment + std::string("end polls=") + std::to_string(end.Polls) +
                       " failed=" + std::to_string(end.FailedExchanges) +
                       " retries=" + std::to_string(end.Retries) +
                       " median_ms=" + Ms(end.MedianMs) + " p99_ms=" + Ms(end.P99Ms) + "\n";
    return text +
           (end.FaultsRead ? FaultLines("fault-end", end.Faults) : InfoLine("faults-end", NotRead));
}

// Empty pieces are skipped, so "\r\n" pairs and blank lines add no empty item: "a\r\n\r\nb\n"
// becomes "a; b".
std::string OneLine(const std::string& text) {
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t stop = text.find_first_of(LineBreaks, at);
        const std::string part =
            text.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
        if (!part.empty())
            line += (line.empty() ? "" : LineJoint) + part;
        if (stop == std::string::npos)
            break;
        at = stop + 1;
    }
    return line;
}
