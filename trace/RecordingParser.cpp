/*
 * Turns a recording's bytes into a TRecording and a load report, piece by piece. Feed cuts pieces
 * into lines, keeps an unfinished line in pending_, drops whatever passes MaxLineBytes, and hands
 * each line to Line. Line steps through Start, Info, Rows and Refused, sending lines to InfoLine
 * and HeaderLine before the header and to CommentRow and DataRow after it. After the header, bad
 * rows are only counted through Skip; before it, trouble refuses the whole file through Refuse.
 * Finish must follow the last Feed.
 */
#include "trace/RecordingParser.h"

#include "trace/RecordingFormat.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
// Room for the rows is taken after this many, with this much to spare.
constexpr std::size_t ReserveAfterRows = 1000;
constexpr double ReserveRoom = 1.05;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Splits at the separator; a field in double quotes may hold the separator
// (quotes are left on the field, Unquote takes them off).
void SplitFields(std::string_view line, char separator, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (ch == separator && !quoted) {
            fields.emplace_back(line.data() + start, i - start);
            start = i + 1;
        } else if (ch == '"') {
            // A doubled quote inside a quoted field toggles twice and stays quoted: in "a""b",c
            // the split falls at the comma after the closing quote.
            quoted = !quoted;
        }
    }
    fields.emplace_back(line.data() + start, line.size() - start);
}

std::string Unquote(std::string_view field) {
    field = Trim(field);
    if (field.size() < 2 || field.front() != '"' || field.back() != '"')
        return std::string(field);
    std::string text;
    // Copies the inner text, taking one quote for each doubled one: "a""b" becomes a"b.
    for (std::size_t i = 1; i + 1 < field.size(); ++i) {
        text += field[i];
        if (field[i] == '"' && field[i + 1] == '"')
            ++i;
    }
    return text;
}

// A number in point or comma decimal form, surrounding blanks and quotes
// allowed; false unless the whole field is one finite number.
template <class Number> bool ParseNumber(std::string_view field, Number& value) {
    // The recorder's form first: a plain number with a point.
    {
        const char* end = field.data() + field.size();
        // The fast path takes the field untouched; from_chars accepts no leading '+' and no
        // blanks, so " +1,5" falls through to the slow path.
        const auto [stop, ec] = std::from_chars(field.data(), end, value);
        if (ec == std::errc() && stop == end && !field.empty())
            return std::isfinite(value);
    }
    field = Trim(field);
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = Trim(field.substr(1, field.size() - 2));
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    if (field.empty() || field.size() > recfmt::MaxNumberChars)
        return false;
    // The field fits, since its length was checked above; every comma becomes a point, so -1,5,
    // quoted or not, reads as -1.5.
    char text[recfmt::MaxNumberChars];
    std::memcpy(text, field.data(), field.size());
    for (std::size_t i = 0; i < field.size(); ++i)
        if (text[i] == ',')
            text[i] = '.';
    const char* end = text + field.size();
    const auto [stop, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && stop == end && std::isfinite(value);
}

bool ParseMs(std::string_view field, int64_t& ms) {
    // The recorder's form: a whole number.
    const char* end = field.data() + field.size();
    const auto [stop, ec] = std::from_chars(field.data(), end, ms);
    if (ec == std::errc() && stop == end && !field.empty())
        return std::fabs(static_cast<double>(ms)) <= recfmt::MaxMs;
    // Other forms go through ParseNumber as a double; MaxMs keeps llround inside int64_t, and
    // 1234,6 rounds to 1235.
    double value = 0;
    if (!ParseNumber(field, value) || std::fabs(value) > recfmt::MaxMs)
        return false;
    ms = std::llround(value);
    return true;
}

// "# key rest" split after the '#'.
TInfoLine SplitInfo(std::string_view line) {
    // Example: "#  mark 3 1200 start" gives key mark and text "3 1200 start"; a line holding only
    // '#' gives an empty key and text.
    line.remove_prefix(1);
    line = Trim(line);
    const std::size_t blank = line.find_first_of(" \t");
    if (blank == std::string_view::npos)
        return {std::string(line), {}};
    return {std::string(line.substr(0, blank)), std::string(Trim(line.substr(blank + 1)))};
}

std::string LineWord(std::size_t n) {
    return n == 1 ? "line" : "lines";
}

} // namespace

std::string SkippedLinesText(const TLoadReport& report) {
    // Example: 15 skipped lines of 400 list the first 12 with their reasons and end with "and 3
    // more".
    if (report.skippedCount == 0)
        return {};
    std::string text = "Skipped " + std::to_string(report.skippedCount) + " " +
                       LineWord(report.skippedCount) + " of " + std::to_string(report.lines) + ":";
    for (const TSkippedLine& s : report.skipped)
        text += "\nline " + std::to_string(s.line) + ": " + s.reason;
    if (report.skippedCount > report.skipped.size())
        text += "\nand " + std::to_string(report.skippedCount - report.skipped.size()) + " more";
    return text;
}

TRecordingParser::TRecordingParser(TRecording& out) : out_(out) {
    // Whatever out held before is replaced by an empty recording.
    out_ = TRecording{};
}

bool TRecordingParser::Feed(std::string_view piece) {
    fedBytes_ += piece.size();
    // Once the file is refused, the rest of this piece is left unread, though fedBytes_ already
    // counts it.
    while (state_ != State::Refused && !piece.empty()) {
        const std::size_t end = piece.find('\n');
        const std::string_view part = piece.substr(0, end);
        // pending_ never grows past MaxLineBytes: once a line would, what was held is dropped and
        // only the line's end is waited for, so memory stays bounded.
        if (!overlong_ && pending_.size() + part.size() > recfmt::MaxLineBytes) {
            overlong_ = true;
            pending_.clear();
        }
        if (end == std::string_view::npos) {
            if (!overlong_)
                pending_.append(part);
            break;
        }
        piece.remove_prefix(end + 1);
        // An overlong line reaches Line empty; Line reads overlong_ itself, which is why the flag
        // is cleared only after the call.
        if (overlong_)
            Line({}, true);
        else if (pending_.empty())
            Line(part, true);
        else {
            pending_.append(part);
            Line(pending_, true);
            pending_.clear();
        }
        overlong_ = false;
    }
    const std::size_t rows = out_.data.Size();
    // Reserves once, scaling the rows so far by expected over fed bytes: 1000 rows after 50000 of
    // 10000000 bytes reserve 1000 * 200 * 1.05 = 210000 rows.
    if (!reserved_ && expectedBytes_ > fedBytes_ && rows >= ReserveAfterRows) {
        reserved_ = true;
        out_.data.Reserve(static_cast<std::size_t>(static_cast<double>(rows) * expectedBytes_ /
                                                   fedBytes_ * ReserveRoom));
    }
    return state_ != State::Refused;
}

void TRecordingParser::Finish() {
    // A last line with no line end goes in with ended false, so a data row there is skipped as cut
    // short, while a trailing # line still counts; the flags are reset only after Line has read
    // them.
    if (state_ != State::Refused && (overlong_ || !pending_.empty()))
        Line(pending_, false);
    pending_.clear();
    overlong_ = false;
    // Each state short of Rows names what the file lacked, and a header with no row appended is
    // refused too.
    if (state_ == State::Start)
        Refuse("The file is empty.");
    else if (state_ == State::Info)
        Refuse("This is not a recording: it has no header line \"ms,...\".");
    else if (state_ == State::Rows && out_.data.Empty())
        Refuse("The recording holds no rows of data.");
    if (state_ == State::Refused)
        return;
    // Gaps are added only for an accepted file, the file's own before the detected ones.
    out_.data.AddGaps(out_.fileGaps);
    out_.data.AddDetectedGaps();
}

void TRecordingParser::Skip(std::string reason) {
    ++report_.skippedCount;
    // Every skip is counted, but only the first SkippedLinesListed keep their line number and
    // reason.
    if (report_.skipped.size() < SkippedLinesListed)
        report_.skipped.push_back({lineNo_, std::move(reason)});
}

void TRecordingParser::Refuse(std::string reason) {
    state_ = State::Refused;
    report_.refused = true;
    report_.reason = std::move(reason);
    out_.data.Reset(0);
}

void TRecordingParser::Line(std::string_view line, bool ended) {
    ++lineNo_;
    report_.lines = lineNo_;
    const bool overlong = overlong_;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (lineNo_ == 1 && line.substr(0, Utf8Bom.size()) == Utf8Bom)
        line.remove_prefix(Utf8Bom.size());
    // Before the header, an overlong line or one holding a NUL byte refuses the file; from the
    // header on, an overlong line is only skipped as a bad row.
    if (state_ != State::Rows) {
        if (overlong || line.find('\0') != std::string_view::npos)
            Refuse("This is not a recording: line " + std::to_string(lineNo_) +
                   (overlong ? " is longer than " + std::to_string(recfmt::MaxLineBytes) + " bytes."
                             : " holds binary data."));
        else if (line.empty())
            return;
        else if (line.front() == recfmt::Comment)
            InfoLine(line);
        else
            HeaderLine(line);
        return;
    }
    if (overlong) {
        Skip("longer than " + std::to_string(recfmt::MaxLineBytes) + " bytes");
        return;
    }
    // Lines of only blanks and tabs are numbered but neither parsed nor counted as skipped.
    if (Trim(line).empty())
        return;
    if (line.front() == recfmt::Comment)
        CommentRow(line);
    else
        DataRow(line, ended);
}

void TRecordingParser::InfoLine(std::string_view line) {
    const std::string_view versionLine = recfmt::VersionLine;
    // The version line is recognised only while no other # line has come, so a later one is kept
    // as an ordinary info line.
    if (state_ == State::Start && line.substr(0, versionLine.size()) == versionLine) {
        int version = 0;
        // The version is read as an int, so 1.0 fails and refuses the file like an unknown format.
        if (!ParseNumber(line.substr(versionLine.size()), version) || version < 1) {
            Refuse("Unknown recording format \"" + std::string(line.substr(0, 80)) + "\".");
            return;
        }
        if (version > recfmt::KnownVersion) {
            Refuse("The recording is of format version " + std::to_string(version) +
                   "; this program reads version " + std::to_string(recfmt::KnownVersion) +
                   " and older.");
            return;
        }
        out_.version = version;
    } else {
        out_.info.push_back(SplitInfo(line));
    }
    state_ = State::Info;
}

void TRecordingParser::HeaderLine(std::string_view line) {
    // A spreadsheet's re-save separates the fields by ';'.
    separator_ =
        line.find(recfmt::SpreadsheetSeparator) != std::string_view::npos &&
                Trim(line.substr(0, line.find(recfmt::SpreadsheetSeparator))) == recfmt::TimeColumn
            ? recfmt::SpreadsheetSeparator
            : recfmt::Separator;
    SplitFields(line, separator_, fields_);
    // fields_[0] always exists, since SplitFields adds at least one field; a lone ms with no
    // channel is refused.
    if (Unquote(fields_[0]) != recfmt::TimeColumn || fields_.size() < 2) {
        Refuse("This is not a recording: line " + std::to_string(lineNo_) +
               " is not the header line \"ms,...\".");
        return;
    }
    if (fields_.size() - 1 > recfmt::MaxChannels) {
        Refuse("The recording has " + std::to_string(fields_.size() - 1) + " columns; at most " +
               std::to_string(recfmt::MaxChannels) + " are read.");
        return;
    }
    for (std::size_t i = 1; i < fields_.size(); ++i)
        out_.names.push_back(Unquote(fields_[i]));
    // The data gets one column per name, and row_ is sized once and reused for every row.
    out_.data.Reset(out_.names.size());
    row_.resize(out_.names.size());
    state_ = State::Rows;
}

void TRecordingParser::CommentRow(std::string_view line) {
    TInfoLine info = SplitInfo(line);
    // Marks and gaps are parsed only after the header; # lines with other keys go to the trailer,
    // and marks before the header stay in info.
    if (info.key == recfmt::MarkKey) {
        // "# mark <N> <ms> <note>"
        SplitFields(info.text, ' ', fields_);
        TMark mark;
        int64_t number = 0;
        if (fields_.size() < 2 || !ParseMs(fields_[0], number) || !ParseMs(fields_[1], mark.ms)) {
            Skip("a mark without its number and time");
            return;
        }
        mark.number = static_cast<long>(number);
        // The views in fields_ point into info.text, so the note is the rest after the second
        // field: "3 1200 valve open" gives number 3, ms 1200 and note "valve open".
        const std::size_t noteAt = fields_[1].data() + fields_[1].size() - info.text.data();
        mark.note = std::string(Trim(std::string_view(info.text).substr(noteAt)));
        out_.data.AddMark(std::move(mark));
    } else if (info.key == recfmt::GapKey) {
        // "# gap <from ms> <to ms> <reason>"
        SplitFields(info.text, ' ', fields_);
        TGap gap;
        if (fields_.size() < 2 || !ParseMs(fields_[0], gap.from) || !ParseMs(fields_[1], gap.to)) {
            Skip("a gap without its two times");
            return;
        }
        // The reason is found the same way as a mark's note: everything after the second time,
        // trimmed.
        const std::size_t reasonAt = fields_[1].data() + fields_[1].size() - info.text.data();
        gap.reason = std::string(Trim(std::string_view(info.text).substr(reasonAt)));
        out_.fileGaps.push_back(std::move(gap));
    } else {
        out_.trailer.push_back(std::move(info));
    }
}

void TRecordingParser::DataRow(std::string_view line, bool ended) {
    SplitFields(line, separator_, fields_);
    const std::size_t expected = row_.size() + 1;
    if (!ended) {
        Skip("cut short: the file ends inside it");
        return;
    }
    // Example: with two channels a row needs three fields, so "10,1.5" is skipped as too few
    // fields (2 of 3).
    if (fields_.size() != expected) {
        Skip((fields_.size() < expected ? "too few fields (" : "too many fields (") +
             std::to_string(fields_.size()) + " of " + std::to_string(expected) + ")");
        return;
    }
    int64_t ms = 0;
    if (!ParseMs(fields_[0], ms)) {
        Skip("field 1 (ms) is not a number");
        return;
    }
    // Reasons count fields from 1, so channel i is field i + 2.
    for (std::size_t i = 0; i < row_.size(); ++i)
        if (!ParseNumber(fields_[i + 1], row_[i])) {
            Skip("field " + std::to_string(i + 2) + " is not a number");
            return;
        }
    if (!out_.data.Append(ms, row_.data()))
        Skip("its time goes back");
}

TLoadReport ParseRecording(std::string_view text, TRecording& out) {
    // The text goes in as a single piece with no ExpectBytes, so no room is reserved ahead.
    TRecordingParser parser(out);
    parser.Feed(text);
    parser.Finish();
    return parser.Report();
}
