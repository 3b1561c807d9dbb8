// Reading recording files: the forms the recorder, the command-line tool and
// a spreadsheet write, and the bad lines and files a viewer meets.
#include "trace/RecordingCut.h"
#include "trace/RecordingHeader.h"
#include "trace/RecordingParser.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Rows as "ms:v1/v2/..." so that a table row shows them at a glance.
std::string RowsOf(const TTraceData& data) {
    // Rows are joined with a space and channel values with "/", so two rows of two channels read
    // "0:803.5/61.72 16:-0.25/61.73". The loop runs over every channel in data, so a row string
    // also shows how many columns the header gave.
    std::ostringstream s;
    for (std::size_t i = 0; i < data.Size(); ++i) {
        s << (i ? " " : "") << data.Times()[i] << ":";
        for (std::size_t c = 0; c < data.ChannelCount(); ++c)
            s << (c ? "/" : "") << data.Values(c)[i];
    }
    return s.str();
}

// Each skipped line is written as its line number and reason, joined by "; ", so an empty string
// means no line was skipped.
std::string SkippedOf(const TLoadReport& report) {
    std::string s;
    for (const TSkippedLine& l : report.skipped)
        s += (s.empty() ? "" : "; ") + std::to_string(l.line) + " " + l.reason;
    return s;
}

// Laid out as the recorder writes it: # lines for program, ident, channels and faults come before
// the header line, a mark and a gap sit among the rows, and the end and fault-end lines follow the
// last row. The degree sign stands in a literal of its own because a hex escape takes every hex
// digit after it and would swallow the 'C'.
const char* const RecorderFile = "# quenbor recording 1\n"
                                 "# program quenbor 1.4\n"
                                 "# ident 4711 12 3 99\n"
                                 "# channel rpm_x [1/min] Engine speed\n"
                                 "# channel ect [\xC2\xB0"
                                 "C] Coolant temperature\n"
                                 "# fault 3 E03 Rail pressure low\n"
                                 "ms,rpm_x [1/min],ect [\xC2\xB0"
                                 "C],Operation time [sec]\n"
                                 "0,803.5,-12.25,61.72\n"
                                 "15,804,-12.5,61.73\n"
                                 "# mark 1 20 injector check\n"
                                 "30,805.25,-12.75,61.8\n"
                                 "# gap 30 500 Data not coming from the electronic block.\n"
                                 "500,900,-13,62\n"
                                 "# end polls=4 failed=1 retries=10 median_ms=15 p99_ms=470\n"
                                 "# fault-end 3 E03 Rail pressure low\n";

} // namespace

// Each case parses a whole text in one call and compares rows and skipped lines; no case may be
// refused, so these are forms that load, at most dropping single lines.
TEST(RecordingParser, ReadsTheFormsItMeets) {
    struct Case {
        const char* name;
        std::string text;
        std::string rows;
        std::string skipped;
    };
    // The command-line tool writes the header line and rows only, with no # lines.
    const std::string cli =
        "ms,rpm_x [1/min],Operation time [sec]\n0,803.5,61.72\n16,-0.25,61.73\n";
    const Case cases[] = {
        {"command-line tool file, no # lines", cli, "0:803.5/61.72 16:-0.25/61.73", ""},
        {"Windows line ends",
         "ms,rpm_x [1/min],Operation time [sec]\r\n0,803.5,61.72\r\n16,-0.25,61.73\r\n",
         "0:803.5/61.72 16:-0.25/61.73", ""},
        {"spreadsheet: ';' and decimal comma",
         "ms;rpm_x [1/min];Operation time [sec]\r\n0;803,5;61,72\r\n16;-0,25;61,73\r\n",
         "0:803.5/61.72 16:-0.25/61.73", ""},
        {"quoted decimal comma in a comma file", "ms,a [x],b [y]\n0,\"803,5\",1\n", "0:803.5/1",
         ""},
        {"byte order mark, blanks, plus sign", "\xEF\xBB\xBFms, a [x]\n 5 , +1.5 \n", "5:1.5", ""},
        {"too few and too many fields", "ms,a [x],b [y]\n0,1,2\n10,1\n20,1,2,3\n30,3,4\n",
         "0:1/2 30:3/4", "3 too few fields (2 of 3); 4 too many fields (4 of 3)"},
        {"a field that is no number", "ms,a [x]\n0,1\n10,abc\n20,1.5x\n30,nan\n40,2\n", "0:1 40:2",
         "3 field 2 is not a number; 4 field 2 is not a number; 5 field 2 is not a number"},
        {"time that is no number or goes back", "ms,a [x]\n0,1\nx,2\n20,3\n10,4\n30,5\n",
         "0:1 20:3 30:5", "3 field 1 (ms) is not a number; 5 its time goes back"},
        {"truncated last line", "ms,a [x],b [y]\n0,1,2\n10,1,2", "0:1/2",
         "3 cut short: the file ends inside it"},
        {"binary junk among the rows",
         std::string("ms,a [x]\n0,1\n\x01\xFF\x00\x7F,\x80\n5,2\n", 24), "0:1 5:2",
         "3 field 1 (ms) is not a number"},
        {"blank lines are no data", "ms,a [x]\n\n0,1\n\n", "0:1", ""},
    };
    // A fresh TRecording per case keeps rows from one case out of the next.
    for (const Case& c : cases) {
        TRecording rec;
        const TLoadReport report = ParseRecording(c.text, rec);
        // The reason is printed only when a case is wrongly refused, to show why.
        EXPECT_FALSE(report.refused) << c.name << ": " << report.reason;
        EXPECT_EQ(RowsOf(rec.data), c.rows) << c.name;
        EXPECT_EQ(SkippedOf(report), c.skipped) << c.name;
    }
}

// Each refusal must give the exact reason text and leave no rows in the recording.
TEST(RecordingParser, RefusesWhatIsNoRecordingWithTheReason) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    // "ms\n0\n" is refused like a text without a header, since its first line is not of the form
    // "ms,...". The enormous line has no newline and is 200000 bytes against the 65536 limit named
    // in its reason. The binary text is given length 8 so its NUL bytes stay in it.
    const Case cases[] = {
        {"empty", "", "The file is empty."},
        {"newer format", "# quenbor recording 2\nms,a [x]\n0,1\n",
         "The recording is of format version 2; this program reads version 1 and older."},
        {"format not a number", "# quenbor recording x1\nms,a [x]\n0,1\n",
         "Unknown recording format \"# quenbor recording x1\"."},
        {"only # lines", "# program quenbor\n# start today\n",
         "This is not a recording: it has no header line \"ms,...\"."},
        {"text without header", "hello,world\n1,2\n",
         "This is not a recording: line 1 is not the header line \"ms,...\"."},
        {"binary",
         std::string("\x7F"
                     "ELF\x02\x01\x00\x00",
                     8),
         "This is not a recording: line 1 holds binary data."},
        {"one enormous line", std::string(200000, 'x'),
         "This is not a recording: line 1 is longer than 65536 bytes."},
        {"header without rows", "ms,a [x]\n", "The recording holds no rows of data."},
        {"header alone", "ms\n0\n",
         "This is not a recording: line 1 is not the header line \"ms,...\"."},
    };
    for (const Case& c : cases) {
        TRecording rec;
        const TLoadReport report = ParseRecording(c.text, rec);
        EXPECT_TRUE(report.refused) << c.name;
        EXPECT_EQ(report.reason, c.reason) << c.name;
        EXPECT_TRUE(rec.data.Empty()) << c.name;
    }
}

TEST(RecordingParser, KeepsTheHashLinesMarksAndGaps) {
    TRecording rec;
    // The recorder file must load with no skipped lines, so every # line in it, before, among and
    // after the rows, is understood.
    const TLoadReport report = ParseRecording(RecorderFile, rec);
    ASSERT_FALSE(report.refused) << report.reason;
    EXPECT_EQ(report.skippedCount, 0u) << SkippedOf(report);
    // The version comes from the "# quenbor recording 1" line.
    EXPECT_EQ(rec.version, 1);
    // Names are the header fields after "ms", units included; the descriptions from "# channel"
    // lines are not part of them.
    EXPECT_EQ(rec.names, (std::vector<std::string>{"rpm_x [1/min]",
                                                   "ect [\xC2\xB0"
                                                   "C]",
                                                   "Operation time [sec]"}));
    // "# mark 1 20 injector check" gives number 1, time 20 ms and the rest of the line as its
    // note.
    ASSERT_EQ(rec.data.Marks().size(), 1u);
    EXPECT_EQ(rec.data.Marks()[0].number, 1);
    EXPECT_EQ(rec.data.Marks()[0].ms, 20);
    EXPECT_EQ(rec.data.Marks()[0].note, "injector check");
    // "# gap 30 500 ..." gives a gap from 30 to 500 ms.
    ASSERT_EQ(rec.data.Gaps().size(), 1u);
    EXPECT_EQ(rec.data.Gaps()[0].from, 30);
    EXPECT_EQ(rec.data.Gaps()[0].to, 500);
    // Each kind of # line gets a label, and a fault line before the rows ("fault") and after them
    // ("fault-end") are told apart as start and end. The recording, mark and gap lines are not
    // listed.
    EXPECT_EQ(HeaderText(HeaderGroups(rec)),
              "Program: quenbor 1.4\n"
              "Identification: 4711 12 3 99\n"
              "Channels: rpm_x [1/min] Engine speed\n"
              "Channels: ect [\xC2\xB0"
              "C] Coolant temperature\n"
              "Faults at start: 3 E03 Rail pressure low\n"
              "Statistics: polls=4 failed=1 retries=10 median_ms=15 p99_ms=470\n"
              "Faults at end: 3 E03 Rail pressure low\n");
}

// Pieces of 1, 2, 7 and 64 bytes must give the same rows as one call, so the parser has to carry a
// partial line, even half of the two-byte degree sign, over to the next Feed until its newline
// comes.
TEST(RecordingParser, PiecesCutAnywhereReadAsTheWhole) {
    const std::string text = RecorderFile;
    TRecording whole;
    ParseRecording(text, whole);
    for (std::size_t size : {1u, 2u, 7u, 64u}) {
        TRecording rec;
        TRecordingParser parser(rec);
        for (std::size_t at = 0; at < text.size(); at += size)
            parser.Feed(std::string_view(text).substr(at, size));
        // Finish ends the input after the last Feed; the parsed rows are checked only after it has
        // been called.
        parser.Finish();
        EXPECT_EQ(RowsOf(rec.data), RowsOf(whole.data)) << "pieces of " << size;
        EXPECT_EQ(rec.data.Marks().size(), 1u) << "pieces of " << size;
        EXPECT_EQ(parser.Report().skippedCount, 0u) << "pieces of " << size;
    }
}

TEST(RecordingParser, OneMessageNamesTheSkippedLinesUpToACap) {
    // The header, one good row and 20 lines of "bad" make 22 lines; each "bad" has 1 field of 2.
    std::string text = "ms,a [x]\n0,1\n";
    for (int i = 0; i < 20; ++i)
        text += "bad\n";
    TRecording rec;
    const TLoadReport report = ParseRecording(text, rec);
    const std::string message = SkippedLinesText(report);
    EXPECT_EQ(report.skippedCount, 20u);
    EXPECT_NE(message.find("Skipped 20 lines of 22:"), std::string::npos) << message;
    EXPECT_NE(message.find("line 3: too few fields (1 of 2)"), std::string::npos) << message;
    EXPECT_NE(message.find("line 14: "), std::string::npos) << message;
    EXPECT_EQ(message.find("line 15: "), std::string::npos) << message;
    EXPECT_NE(message.find("and 8 more"), std::string::npos) << message;
}

TEST(RecordingParser, StepsFarAboveTheTypicalOneAreGaps) {
    // Steps between rows are 16, 15, 16, 15, 238, 16, 15 and 16 ms; only the 238 ms step from 62
    // to 300 stands far above the rest and becomes the one gap.
    std::string text = "ms,a [x]\n";
    for (int ms : {0, 16, 31, 47, 62, 300, 316, 331, 347})
        text += std::to_string(ms) + ",1\n";
    TRecording rec;
    ParseRecording(text, rec);
    ASSERT_EQ(rec.data.Gaps().size(), 1u);
    EXPECT_EQ(rec.data.Gaps()[0].from, 62);
    EXPECT_EQ(rec.data.Gaps()[0].to, 300);
}

TEST(RecordingCut, TheSpanBetweenCursorsReadsBackWithItsHashLines) {
    TRecording rec;
    ParseRecording(RecorderFile, rec);
    std::ostringstream out;
    // The cursors come in as 500 then 10 and the cut line is written "10 500", smaller first. The
    // span holds the rows at 15, 30 and 500, so 3 are written and row 0 is left out. The # lines
    // before the header are copied, "# cut 10 500" is added after them, the mark and gap inside
    // the span stay, and the end and fault-end lines follow.
    EXPECT_EQ(WriteCut(rec, 500, 10, out), 3u);
    EXPECT_EQ(out.str(), "# quenbor recording 1\n"
                         "# program quenbor 1.4\n"
                         "# ident 4711 12 3 99\n"
                         "# channel rpm_x [1/min] Engine speed\n"
                         "# channel ect [\xC2\xB0"
                         "C] Coolant temperature\n"
                         "# fault 3 E03 Rail pressure low\n"
                         "# cut 10 500\n"
                         "ms,rpm_x [1/min],ect [\xC2\xB0"
                         "C],Operation time [sec]\n"
                         "15,804,-12.5,61.73\n"
                         "# mark 1 20 injector check\n"
                         "30,805.25,-12.75,61.8\n"
                         "# gap 30 500 Data not coming from the electronic block.\n"
                         "500,900,-13,62\n"
                         "# end polls=4 failed=1 retries=10 median_ms=15 p99_ms=470\n"
                         "# fault-end 3 E03 Rail pressure low\n");
    TRecording back;
    // The cut must load as a recording in its own right, with exactly its three rows.
    const TLoadReport report = ParseRecording(out.str(), back);
    EXPECT_FALSE(report.refused);
    EXPECT_EQ(RowsOf(back.data), "15:804/-12.5/61.73 30:805.25/-12.75/61.8 500:900/-13/62");
}
