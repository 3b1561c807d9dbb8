// The text of a recording: the CSV body that quenbor-cli has always
// written, and the "#" lines around it, as the viewer reads them.
#include "record/RecordFormat.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A signed channel whose texts hold Windows-1251 bytes: a degree sign and a
// Cyrillic letter.
const TParameterDef Coolant = {0xF6BE,
                               1.0f,
                               "Coolant \xF1",
                               "ect",
                               "\xB0"
                               "C",
                               1};
// The last field 0 prints as unsigned in the header, and Coolant's 1 prints as signed; the divisor
// 256 turns raw words into fractions, e.g. 0x0280 = 640 becomes 2.5.
const TParameterDef Fuel = {0xF6C4, 256.0f, "Injected fuel amount", "beta", "mm3", 0};

// Fills the first two channel values and the operation time; CsvRow is told separately how many
// channels to print.
TRecordRow Row(float coolant, float fuel, float operationTime) {
    TRecordRow row;
    row.Values[0] = coolant;
    row.Values[1] = fuel;
    row.OperationTime = operationTime;
    return row;
}

} // namespace

// FullPrecision writes the shortest decimal that reads back as the same float rather than a fixed
// count of digits: a third needs eight digits, while 0.125 keeps all three decimals instead of
// being rounded.
TEST(RecordFormat, FullPrecisionReadsBackAsTheSameFloat) {
    struct Case {
        const char* name;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {"whole", 850.0f, "850"},
        {"negative", -10.0f, "-10"},
        {"a half", 2.5f, "2.5"},
        {"0x0020 / 256 is not rounded to 0.13", 0.125f, "0.125"},
        {"1 / 1024", 1.0f / 1024.0f, "0.0009765625"},
        {"one operation time count", 0.005f, "0.005"},
        {"a third", 1.0f / 3.0f, "0.33333334"},
        {"largest word", 65535.0f, "65535"},
        {"zero", 0.0f, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FullPrecision(c.value), c.text);
    }
}

TEST(RecordFormat, CsvFieldsAndHeader) {
    // A field is quoted only when it holds a comma or a quote, and each inner quote is doubled.
    EXPECT_EQ(CsvField("rpm_x [1/min]"), "rpm_x [1/min]");
    EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
    EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    // The header is "ms", then "short name [unit]" for each channel, then the operation time
    // column; the unit's single byte comes out as two UTF-8 bytes.
    EXPECT_EQ(CsvHeader({Coolant, Fuel}), "ms,ect [\xC2\xB0"
                                          "C],beta [mm3],Operation time [sec]");
    // With no channels only the two fixed columns remain.
    EXPECT_EQ(CsvHeader({}), "ms,Operation time [sec]");
}

TEST(RecordFormat, Lines) {
    TRecordEnd end;
    end.Polls = 12000;
    end.FailedExchanges = 3;
    end.Retries = 21;
    end.MedianMs = 15.7;
    end.P99Ms = 40;
    end.FaultsRead = true;
    end.Faults = {3, 26, 200};
    TRecordEnd unread = end;
    unread.FaultsRead = false;

    struct Case {
        const char* name;
        std::string text;
        const char* expected;
    };
    // The first CsvRow argument is the ms column and the last is the channel count, so with 0
    // channels only time and operation time are written. A newline in a mark's note becomes a
    // space. The end line prints latencies with two decimals and one "fault-end" line per listed
    // fault, yet code 200 gets no line. Unread faults give a single "not read" line. OneLine joins
    // lines with "; " and drops the final newline.
    const Case cases[] = {
        {"a row", CsvRow(17, Row(-10, 1.5f, 13), 2), "17,-10,1.5,13"},
        {"a row of no channels", CsvRow(0, Row(1, 2, 0.005f), 0), "0,0.005"},
        {"the pre-roll", PrerollLine(60000), "# preroll 60000"},
        {"a mark", MarkLine(2, 61234, "smoke at idle"), "# mark 2 61234 smoke at idle"},
        {"a mark's note stays on its line", MarkLine(1, 5, "one\ntwo"), "# mark 1 5 one two"},
        {"a gap", GapLine(1500, 4250, "Data not coming from the electronic block."),
         "# gap 1500 4250 Data not coming from the electronic block."},
        {"the end, fault names in UTF-8", EndText(end),
         "# end polls=12000 failed=3 retries=21 median_ms=15.70 p99_ms=40.00\n"
         "# fault-end 3 13 LoMap (MAP sensor, value too low)\n"
         "# fault-end 26 187 HiFMS\xD1\x81 (FMS current too high)\n"},
        {"the end when the faults could not be read", EndText(unread),
         "# end polls=12000 failed=3 retries=21 median_ms=15.70 p99_ms=40.00\n"
         "# faults-end not read\n"},
        {"labelled lines as one", OneLine("Program version: 412\nRack zero position: 18\n"),
         "Program version: 412; Rack zero position: 18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST(RecordFormat, LocalTimeAndFileName) {
    struct Case {
        const char* name;
        platform::TLocalTime time;
        const char* iso;
        const char* file;
    };
    // The last TLocalTime field is the offset from UTC in minutes: 60 gives +01:00 and -210 gives
    // -03:30. The file name keeps only the local date and time, with "_" and "-" in place of "T"
    // and ":".
    const Case cases[] = {
        {"an hour east",
         {2026, 12, 13, 14, 5, 33, 60},
         "2026-12-13T14:05:33+01:00",
         "2026-12-13_14-05-33.csv"},
        {"UTC", {2027, 1, 2, 3, 4, 5, 0}, "2027-01-02T03:04:05+00:00", "2027-01-02_03-04-05.csv"},
        {"west, half an hour",
         {2026, 7, 1, 23, 59, 59, -210},
         "2026-07-01T23:59:59-03:30",
         "2026-07-01_23-59-59.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsoLocalTime(c.time), c.iso);
        EXPECT_EQ(RecordingFileName(c.time), c.file);
    }
}

TEST(RecordFormat, HeaderNamesTheBlockAndTheChannels) {
    TRecordStart start;
    start.Program = "quenbor 1.0";
    start.Start = {2026, 12, 13, 14, 5, 33, 60};
    start.Port = "COM1 -> /dev/ttyUSB0";
    start.PeriodMs = 5;
    start.Block.IdentRead = true;
    start.Block.Ident = "Program version: 412\nRack zero position: 18\n";
    start.Block.FaultsRead = true;
    start.Block.Faults = {0, 26};
    // Expected order: format line, program, start with offset, port, period, the ident joined onto
    // one line, a times line (not read here), channels numbered from 1 with texts in UTF-8, one
    // line per fault, and the CSV header last.
    EXPECT_EQ(MetaHeaderText(start, {Coolant, Fuel}),
              "# quenbor recording 1\n"
              "# program quenbor 1.0\n"
              "# start 2026-12-13T14:05:33+01:00\n"
              "# port COM1 -> /dev/ttyUSB0\n"
              "# period 5 ms\n"
              "# ident Program version: 412; Rack zero position: 18\n"
              "# times not read\n"
              "# channel 1 ect | Coolant \xD1\x81 | \xC2\xB0"
              "C | address 0xF6BE | divisor 1 | signed\n"
              "# channel 2 beta | Injected fuel amount | mm3 | address 0xF6C4 | divisor 256 | "
              "unsigned\n"
              "# fault 0 21 LoEct (ECT sensor, value too low)\n"
              "# fault 26 187 HiFMS\xD1\x81 (FMS current too high)\n"
              "ms,ect [\xC2\xB0"
              "C],beta [mm3],Operation time [sec]\n");

    // A block that answered nothing: ident, times and faults each get a "not read" line, and with
    // no channels the CSV header follows at once.
    start.Block = TBlockState();
    const std::string unanswered = MetaHeaderText(start, {});
    EXPECT_NE(unanswered.find("# ident not read\n# times not read\n# faults not read\n"
                              "ms,Operation time [sec]\n"),
              std::string::npos)
        << unanswered;
}

TEST(RecordFormat, RowOfALiveDataReply) {
    TResponseBuffer reply;
    // Words are little-endian: 0x28, 0x0A is 0x0A28 = 2600.
    const uint8_t payload[] = {0x28, 0x0A, 0xF6, 0xFF, 0x80, 0x02}; // 2600, 0xFFF6, 0x0280
    for (std::size_t i = 0; i < sizeof payload; ++i)
        reply[PayloadOffset + i] = payload[i];
    // The first word is the operation time and the rest follow the channels in order: 2600 × 0.005
    // s gives 13, 0xFFF6 read as signed gives -10, and 0x0280 / 256 gives 2.5.
    const TRecordRow row = MakeRecordRow(42, reply, {Coolant, Fuel});
    EXPECT_EQ(row.TimeMs, 42);
    EXPECT_EQ(row.Words[0], 2600);
    EXPECT_EQ(row.Words[1], 0xFFF6);
    EXPECT_EQ(row.Words[2], 0x0280);
    EXPECT_EQ(CsvRow(row.TimeMs, row, 2), "42,-10,2.5,13");
}
