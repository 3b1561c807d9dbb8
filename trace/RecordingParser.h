#pragma once

#include "trace/Recording.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reads a recording from pieces of its bytes, cut anywhere, so that a big
// file is read once, piece by piece, with its progress known. Sound lines go
// into the recording, bad lines are left out and listed in the report, and a
// file that is no recording (or of a newer format) is refused with the
// reason. Bounded work per byte whatever the input.
class TRecordingParser {
public:
    explicit TRecordingParser(TRecording& out);

    // The file's size, when known: room for its rows is taken once, from
    // the bytes per row of its start, instead of growing the columns.
    void ExpectBytes(std::size_t total) { expectedBytes_ = total; }
    // False once the file is refused; further pieces are then ignored.
    bool Feed(std::string_view piece);
    // The end of the file: the last line (without a line end) and the checks
    // that need the whole file. The report is final afterwards.
    void Finish();

    const TLoadReport& Report() const { return report_; }

private:
    enum class State { Start, Info, Rows, Refused };

    void Line(std::string_view line, bool ended);
    void InfoLine(std::string_view line);
    void HeaderLine(std::string_view line);
    void CommentRow(std::string_view line);
    void DataRow(std::string_view line, bool ended);
    void Skip(std::string reason);
    void Refuse(std::string reason);

    TRecording& out_;
    TLoadReport report_;
    State state_ = State::Start;
    char separator_ = ',';
    std::string pending_;   // the start of a line cut by the end of a piece
    bool overlong_ = false; // the pending line passed the limit: its rest is dropped
    std::size_t lineNo_ = 0;
    std::size_t expectedBytes_ = 0;
    std::size_t fedBytes_ = 0;
    bool reserved_ = false;
    std::vector<std::string_view> fields_;
    std::vector<float> row_;
};

// The whole file at once (tests, fuzzing).
TLoadReport ParseRecording(std::string_view text, TRecording& out);
