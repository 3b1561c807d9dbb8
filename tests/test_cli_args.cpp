// The command line of quenbor-cli: what each form of words gives, and what
// is refused with which reason.
#include "tools/ChannelNames.h"
#include "tools/CliArgs.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// Runs the parser on the given words and records a failed parse as a test failure that prints the
// parser's error text. It still returns the options, so the caller's checks run and report on
// whatever was filled in.
TCliOptions Parsed(const Words& words) {
    TCliOptions o;
    std::string error;
    EXPECT_TRUE(ParseCliArguments(words, o, error)) << error;
    return o;
}

} // namespace

// Clear indexes keep their given order and any duplicates: "3" appears twice in the result. The
// bounds 0 and 127 are accepted, while 128 is refused in the failure table.
TEST(CliArgs, CommandsAndTheirArguments) {
    struct Case {
        const char* name;
        Words words;
        TCliCommand command;
        bool clearAll;
        std::vector<int> clearIndexes;
    };
    // The "--help" case shows that help takes priority even over an unknown command and a
    // "--period" with no value after it, neither of which gets reported.
    const Case cases[] = {
        {"ident", {"ident"}, TCliCommand::Ident, false, {}},
        {"times", {"times"}, TCliCommand::Times, false, {}},
        {"faults", {"faults"}, TCliCommand::Faults, false, {}},
        {"clear all", {"clear", "all"}, TCliCommand::Clear, true, {}},
        {"clear 3 0 127 3",
         {"clear", "3", "0", "127", "3"},
         TCliCommand::Clear,
         false,
         {3, 0, 127, 3}},
        {"live", {"live"}, TCliCommand::Live, false, {}},
        {"--help wins over anything",
         {"bogus", "--help", "--period"},
         TCliCommand::Help,
         false,
         {}},
        {"-h", {"-h"}, TCliCommand::Help, false, {}},
    };
    // All cases share one loop, so SCOPED_TRACE adds the case name to any failure message to show
    // which row failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCliOptions o = Parsed(c.words);
        EXPECT_EQ(o.Command, c.command);
        EXPECT_EQ(o.ClearAll, c.clearAll);
        EXPECT_EQ(o.ClearIndexes, c.clearIndexes);
    }
}

// Without "--port" the port comes from the store file. "COMn" in either letter case maps to index
// n-1, so COM1 gives 0 and com6 gives 5. A word that is not COM followed by a digit, such as COMX
// or a device path, is kept as written as a Path, and its ComIndex stays 0.
TEST(CliArgs, PortForms) {
    struct Case {
        const char* name;
        Words words;
        TPortSource source;
        int comIndex;
        std::string path;
    };
    const Case cases[] = {
        {"none: the store file's", {"ident"}, TPortSource::StoreFile, 0, ""},
        {"COM1", {"--port", "COM1", "ident"}, TPortSource::ComIndex, 0, ""},
        {"com6 after the command", {"ident", "--port", "com6"}, TPortSource::ComIndex, 5, ""},
        {"a device path",
         {"--port", "/dev/ttyUSB0", "ident"},
         TPortSource::Path,
         0,
         "/dev/ttyUSB0"},
        {"a relative path",
         {"--port", "dosdevices/com9", "ident"},
         TPortSource::Path,
         0,
         "dosdevices/com9"},
        {"COMX is a path", {"--port", "COMX", "ident"}, TPortSource::Path, 0, "COMX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCliOptions o = Parsed(c.words);
        EXPECT_EQ(o.Port.Source, c.source);
        EXPECT_EQ(o.Port.ComIndex, c.comIndex);
        EXPECT_EQ(o.Port.Path, c.path);
    }
    // Options are accepted before or after the command. A missing "--timeout" leaves TimeoutMs at
    // 0 instead of choosing a default.
    EXPECT_EQ(Parsed({"--timeout", "50", "ident"}).TimeoutMs, 50);
    EXPECT_EQ(Parsed({"ident"}).TimeoutMs, 0);
}

TEST(CliArgs, LiveOptions) {
    const TCliOptions o = Parsed({"live", "--period", "25", "--channels", "RPM_X,ect,ADC15,ect",
                                  "--seconds", "0.5", "--output", "run.csv", "--stats"});
    EXPECT_EQ(o.Command, TCliCommand::Live);
    EXPECT_EQ(o.PeriodMs, 25);
    EXPECT_TRUE(o.HasChannels);
    // Each channel name becomes its row, matched without regard to case, keeping list order and
    // duplicates. RPM_X gives 0, ect gives 4 both times, and ADC15 gives 49.
    EXPECT_EQ(o.ChannelRows, (std::vector<int>{0, 4, 49, 4}));
    EXPECT_EQ(o.Seconds, 0.5);
    // Giving "--seconds" leaves Count at 0, because the two options exclude each other.
    EXPECT_EQ(o.Count, 0);
    EXPECT_EQ(o.Output, "run.csv");
    EXPECT_TRUE(o.Stats);
    EXPECT_FALSE(o.Meta); // scripts that read the CSV alone keep their files
    EXPECT_TRUE(Parsed({"live", "--meta"}).Meta);

    // Both ends of the period range, 5 and 50000, are accepted, and a single poll is a valid
    // count. Leaving out "--channels" leaves HasChannels false.
    const TCliOptions bounds = Parsed({"live", "--period", "50000", "--count", "1"});
    EXPECT_EQ(bounds.PeriodMs, 50000);
    EXPECT_EQ(bounds.Count, 1);
    EXPECT_FALSE(bounds.HasChannels);
    EXPECT_EQ(Parsed({"live", "--period", "5"}).PeriodMs, 5);
    EXPECT_EQ(Parsed({"live"}).PeriodMs, 0); // the store file's
}

TEST(CliArgs, WrongUsageIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        Words words;
        const char* reason; // a part of the error text
    };
    // Each reason is a substring of the error text. Numbers must be plain: "1e2", "nan" and "1,5"
    // are refused. "-1" is read as an unknown option, not as a negative index. Sixteen channels
    // are refused even when every one is the same valid name.
    const Case cases[] = {
        {"nothing", {}, "no command"},
        {"unknown command", {"bogus"}, "unknown command 'bogus'"},
        {"unknown option", {"ident", "--fast"}, "unknown option '--fast'"},
        {"clear without what", {"clear"}, "clear needs"},
        {"clear 128", {"clear", "128"}, "not '128'"},
        {"clear -1", {"clear", "-1"}, "unknown option '-1'"},
        {"clear all and an index", {"clear", "all", "3"}, "not 'all'"},
        {"ident with an argument", {"ident", "3"}, "ident takes no argument '3'"},
        {"period 4", {"live", "--period", "4"}, "--period takes milliseconds from 5 to 50000"},
        {"timeout 0", {"--timeout", "0", "ident"}, "--timeout takes milliseconds from 1 to 1000"},
        {"period 50001", {"live", "--period", "50001"}, "not '50001'"},
        {"period 1e2", {"live", "--period", "1e2"}, "not '1e2'"},
        {"period without value", {"live", "--period"}, "--period needs a value"},
        {"count 0", {"live", "--count", "0"}, "--count takes a number of polls above 0"},
        {"seconds 0", {"live", "--seconds", "0"}, "--seconds takes a number of seconds above 0"},
        {"seconds with a comma", {"live", "--seconds", "1,5"}, "not '1,5'"},
        {"seconds nan", {"live", "--seconds", "nan"}, "not 'nan'"},
        {"seconds and count", {"live", "--seconds", "1", "--count", "3"}, "exclude each other"},
        {"stats on ident", {"ident", "--stats"}, "--stats belongs to live"},
        {"meta on faults", {"faults", "--meta"}, "--meta belongs to live"},
        {"channels on faults", {"faults", "--channels", "ect"}, "--channels belongs to live"},
        {"COM7", {"--port", "COM7", "ident"}, "--port takes COM1 to COM6"},
        {"COM0", {"--port", "COM0", "ident"}, "not 'COM0'"},
        {"unknown channel", {"live", "--channels", "rpm_x,nope"}, "unknown channel 'nope'"},
        {"empty channel", {"live", "--channels", "rpm_x,,ect"}, "an empty channel name"},
        {"16 channels",
         {"live", "--channels", "ect,ect,ect,ect,ect,ect,ect,ect,ect,ect,ect,ect,ect,ect,ect,ect"},
         "at most 15 channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCliOptions o;
        o.PeriodMs = 77; // untouched on failure
        std::string error;
        EXPECT_FALSE(ParseCliArguments(c.words, o, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A failed parse leaves the options object untouched, shown by the sentinel period of 77
        // surviving.
        EXPECT_EQ(o.PeriodMs, 77);
    }
}

// Calls the name lookup directly, without going through the command line. An unknown name gets an
// error that lists every valid channel name, from rpm_x through ADC15.
TEST(CliArgs, AnUnknownChannelListsEveryValidName) {
    std::vector<int> rows;
    std::string error;
    EXPECT_FALSE(ChannelRowsFromNames("rpm", rows, error));
    EXPECT_NE(error.find("the channels are: rpm_x cmd beta map ect act vpwr"), std::string::npos)
        << error;
    EXPECT_NE(error.find("ADC14 ADC15"), std::string::npos) << error;
    // Lookup ignores case, and rows follow the given order: adc15 gives 49, then Tisi_Start gives
    // 21.
    EXPECT_TRUE(ChannelRowsFromNames("adc15,Tisi_Start", rows, error));
    EXPECT_EQ(rows, (std::vector<int>{49, 21}));
}
