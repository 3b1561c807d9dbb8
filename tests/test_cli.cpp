// quenbor-cli as a user runs it: the built program in its own process, in a
// temporary folder whose dosdevices/com1 is a simulated block.
#include "ForeignLine.h"
#include "SimulatedBlock.h"
#include "TraceReader.h"
#include "link/BlockLink.h"
#include "link/CPDrv.h"
#include "settings/StoreFile.h"
#include "sim/BlockSimulator.h"

#include <QProcess>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#ifndef QB_CLI_PATH
#error "QB_CLI_PATH names the built quenbor-cli"
#endif

namespace {

using sim::FaultMode;
using Frames = std::vector<std::vector<uint8_t>>;

// Bound for a process to start and to finish, and for the file and frame waits; a run that reaches
// it has hung.
constexpr int FinishMs = 60000;          // generous: a loaded machine
// In the recordings, 2600 words read as the 13 seconds the CSV rows expect.
constexpr int OperationTimeWords = 2600; // 13 seconds

struct CliRun {
    int exitCode = -1; // -1: did not end normally
    std::string out;
    std::string err;
};

// A loaded test machine can stall the simulator's thread past the line's
// 5 ms: every run waits as long as the window tests' ports do.
void Start(QProcess& p, const QStringList& args) {
    p.setProgram(QB_CLI_PATH);
    // The time-out option goes ahead of the caller's arguments, before the command.
    p.setArguments(QStringList{"--timeout", QString::number(TestInputTimeoutMs)} + args);
    p.start();
    // ASSERT_TRUE ends only Start, not the calling test.
    ASSERT_TRUE(p.waitForStarted(FinishMs));
}

CliRun Finish(QProcess& p) {
    CliRun r;
    // EXPECT rather than ASSERT, so a program that hangs still yields what it printed so far.
    EXPECT_TRUE(p.waitForFinished(FinishMs));
    // A crash or a kill leaves exitCode at -1, so a test expecting 0 fails on it.
    if (p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

CliRun RunCli(const QStringList& args) {
    QProcess p;
    Start(p, args);
    return Finish(p);
}

sim::LineFault Fault(FaultMode mode, int frames, uint8_t refusal = sim::RefusalChecksum) {
    sim::LineFault f;
    f.mode = mode;
    f.frames = frames;
    // Only the refusal case in this file passes its own code; the others take the default.
    f.refusalCode = refusal;
    return f;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Simulator options with engine and paced turned off; every test in this file starts its block
// with them.
sim::SimOptions Frozen() {
    sim::SimOptions o;
    o.engine = false;
    o.paced = false;
    return o;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps the single-byte and UTF-8 text as it is; a missing file gives an empty
    // string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    // getline drops an empty last piece: "a\nb\n" and "a\nb" both give two parts, while "a,,b"
    // split at commas gives three, the middle one empty.
    while (std::getline(in, part, by))
        parts.push_back(part);
    return parts;
}

// The lines of a CSV text that must end with a whole line.
std::vector<std::string> CsvLines(const std::string& text) {
    EXPECT_FALSE(text.empty());
    // Split hides a missing final newline, so a cut last line can only be caught here.
    EXPECT_EQ(text.back(), '\n') << "the last line is cut";
    return Split(text, '\n');
}

// A CSV record as numbers; every field must be a whole number.
std::vector<double> Numbers(const std::string& line) {
    std::vector<double> values;
    for (const std::string& field : Split(line, ',')) {
        std::size_t used = 0;
        // stod parses a prefix: for "12abc" used is 2, not 5, and the expectation flags it; an
        // empty or non-numeric field throws and fails the test.
        values.push_back(std::stod(field, &used));
        EXPECT_EQ(used, field.size()) << "field '" << field << "' of " << line;
    }
    return values;
}

// Bytes 1..4 (command and parameters) of every frame the block received.
Frames CommandsSent(const sim::BlockSimulator& block) {
    Frames sent;
    for (const sim::Frame& f : block.Frames())
        sent.push_back({f.bytes[1], f.bytes[2], f.bytes[3], f.bytes[4]});
    return sent;
}

void WriteStore(int32_t periodIndex, int32_t portIndex, std::vector<int32_t> params) {
    TReceiveSettings s;
    s.PeriodIndex = periodIndex;
    s.PortIndex = portIndex;
    // Only the listed channels are set; the other fields keep what TReceiveSettings starts with.
    s.ChannelCount = int32_t(params.size());
    for (std::size_t k = 0; k < params.size(); ++k)
        s.ChannelParam[k] = params[k];
    // StoreFileName is relative, so the file lands in the current folder, the test's temporary
    // one.
    ASSERT_TRUE(WriteStoreFile(StoreFileName, s));
}

// Waits until the file holds at least `lines` whole lines.
bool WaitForLines(const std::string& path, std::size_t lines) {
    // Polls every 10 ms; only the sleeps count towards FinishMs, not the reading.
    for (int waited = 0; waited < FinishMs; waited += 10) {
        const std::string text = ReadFile(path);
        // Counting newlines leaves out a line still being written.
        if (std::size_t(std::count(text.begin(), text.end(), '\n')) >= lines)
            return true;
        QThread::msleep(10);
    }
    return false;
}

} // namespace

TEST(Cli, EachCommandPrintsTheBlocksMemory) {
    // memory prepares the block, out is the exact standard output, sent is the command bytes of
    // every frame in order, and storedAfter is the faults the block holds after the run.
    struct Case {
        const char* name;
        QStringList args;
        std::function<void(sim::BlockSimulator&)> memory;
        std::string out;
        Frames sent;
        std::vector<int> storedAfter;
    };
    auto faults = [](std::vector<int> stored) {
        // Clears first, so only the listed faults are stored.
        return [stored](sim::BlockSimulator& b) {
            b.ClearFaults();
            for (int i : stored)
                b.SetFault(i, true);
        };
    };
    const std::string fault0 =
        "0\t21\tLoEct (ECT sensor, value too low)\tSensor B16 short circuit, plug, C-60114, A5-9\n";
    const Case cases[] = {
        {"ident",
         {"ident"},
         [](sim::BlockSimulator& b) {
             // The version word prints in decimal: 0x0102 is 258, and 0xFFFF is 65535.
             b.SetIdentification({0x0102, 0, 0xFFFF, 7});
             b.SetRackZero(0x0123);
         },
         "Program version: 258\nCalibrate version: 0\nRevision code: 65535\n"
         "Application identifier: 7\nRack zero position: 18\n",
         {{0x80, 0, 0, 0}, {0x81, 0, 0, 0}},
         {0, 3, 20}},
        {"times",
         {"times"},
         [](sim::BlockSimulator& b) {
             // The expected hours match each word divided by 16: 185 gives 11.5625 h, shown as 11h
             // 34m, and 48 gives 3 h.
             b.SetWorkingTimes({185, 25, 48, 16});
         },
         "Whole working time: 11.5625 h (11h 34m)\n"
         "Turnovers close to idle: 1.5625 h (1h 34m)\n"
         "The Mode of partial loads: 3 h (3h 0m)\n"
         "The Mode of maximum loads: 1 h (1h 0m)\n"
         "High turnovers and small loads: 6 h (6h 0m)\n",
         {{0x81, 0, 0, 0}},
         {0, 3, 20}},
        {"faults",
         {"faults"},
         faults({0, 14, 26, 127}),
         fault0 + "14\t0\t\t\n"
                  "26\t187\tHiFMS\xD1\x81 (FMS current too high)\t"
                  "Actuator coil Y20, C-15012, 31409 short circuit\n"
                  "127\t0\tUgMn_s (Decrease of timig injection, overload current)\t\n",
         {{0x83, 0, 0, 0}},
         {0, 14, 26, 127}},
        {"faults, none stored", {"faults"}, faults({}), "", {{0x83, 0, 0, 0}}, {}},
        {"clear all",
         {"clear", "all"},
         faults({0, 3, 20}),
         "",
         {{0x83, 1, 0xFF, 0}, {0x83, 0, 0, 0}},
         {}},
        {"clear 3 20",
         {"clear", "3", "20"},
         faults({0, 3, 20}),
         fault0,
         {{0x83, 1, 3, 0}, {0x83, 1, 20, 0}, {0x83, 0, 0, 0}},
         {0}},
    };
    // Each case gets a fresh block and temporary folder, so frames and stored faults never carry
    // over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedBlock line(Frozen());
        ASSERT_TRUE(line.started());
        c.memory(line.block);
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        // A successful command prints nothing on standard error.
        EXPECT_EQ(r.err, "");
        // Compared as a whole, so an extra or reordered frame fails as well.
        EXPECT_EQ(CommandsSent(line.block), c.sent);
        EXPECT_EQ(line.block.StoredFaults(), c.storedAfter);
    }
}

TEST(Cli, PortResolvesLikeTheProgram) {
    struct Case {
        const char* name;
        std::function<void(SimulatedBlock&)> prepare;
        QStringList args;
    };
    const Case cases[] = {
        {"no store file: COM1", [](SimulatedBlock&) {}, {"ident"}},
        {"--port COM2",
         [](SimulatedBlock& l) { l.dir.linkComPort(2, l.block.SlavePath()); },
         {"--port", "COM2", "ident"}},
        {"the store file's COM3",
         [](SimulatedBlock& l) {
             // Port index 2 names COM3; the com1 link is removed, so only the store file's choice
             // can reach the block.
             l.dir.linkComPort(3, l.block.SlavePath());
             std::filesystem::remove(l.block.LinkPath());
             WriteStore(8, 2, {0});
         },
         {"ident"}},
        {"a device path", [](SimulatedBlock&) {}, {"--port", "", "ident"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedBlock line(Frozen());
        ASSERT_TRUE(line.started());
        c.prepare(line);
        QStringList args = c.args;
        // An empty --port value becomes the simulator's device path, which is known only once the
        // block has started.
        if (args.size() > 1 && args[1].isEmpty())
            args[1] = QString::fromStdString(line.block.SlavePath());
        const CliRun r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // 412 is the program version the block reports when no test sets its identification.
        EXPECT_TRUE(Has(r.out, "Program version: 412")) << r.out;
    }
}

TEST(Cli, LiveCountRecordsTheBlocksValues) {
    SimulatedBlock line(Frozen());
    ASSERT_TRUE(line.started());
    sim::BlockSimulator& b = line.block;
    b.SetWord(0xF6B0, OperationTimeWords);
    b.SetWord(0xF6DC, 850);    // rpm_x
    b.SetWord(0xF6BE, 0xFFF6); // ect, signed: -10
    b.SetWord(0xF6C4, 0x0280); // beta / 256
    b.SetWord(0xF6D0, 1);      // fuel / 1024
    b.SetWord(0xF6E2, 0x0D80); // vpwr / 256
    b.SetWord(0xF6B8, 0x8000); // rpos, signed, but 0x8000 stays positive: 128

    const CliRun r = RunCli({"live", "--period", "5", "--channels", "rpm_x,ect,beta,fuel,vpwr,rpos",
                             "--count", "5", "--output", "run.csv", "--stats"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // --stats reports on standard error; the 5 polls equal the count asked for.
    EXPECT_TRUE(Has(r.err, "polls 5, lines 5, failed exchanges 0, retries 0")) << r.err;
    EXPECT_TRUE(Has(r.err, "cycle time median ")) << r.err;

    const std::vector<std::string> lines = CsvLines(ReadFile("run.csv"));
    // The header and one line per poll.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "ms,rpm_x [1/min],ect [\xC2\xB0"
                        "C],beta [mm3],fuel [l/hr],vpwr [V],rpos [mm],Operation time [sec]");
    double lastMs = -1;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<double> v = Numbers(lines[i]);
        ASSERT_EQ(v.size(), 8u) << lines[i];
        if (i == 1) {
            EXPECT_EQ(v[0], 0) << "the first poll is at 0 ms";
        }
        EXPECT_GT(v[0], lastMs);
        lastMs = v[0];
        // Each raw word divided as its channel says: 0x0280/256 = 2.5, 1/1024 = 0.0009765625,
        // 0x0D80/256 = 13.5, 0x8000/256 = 128, and 2600 words read as 13 s.
        EXPECT_EQ(std::vector<double>(v.begin() + 1, v.end()),
                  (std::vector<double>{850, -10, 2.5, 0.0009765625, 13.5, 128, 13}));
    }
    // The set-up of the live data window: slot 0 to the operation time
    // counter, slots 1..6 to the channels in order.
    const std::vector<uint16_t> bound = b.SlotAddresses();
    EXPECT_EQ(std::vector<uint16_t>(bound.begin(), bound.begin() + 7),
              (std::vector<uint16_t>{0xF6B0, 0xF6DC, 0xF6BE, 0xF6C4, 0xF6D0, 0xF6E2, 0xF6B8}));
    const Frames sent = CommandsSent(b);
    // Seven set-up frames, for slot 0 and the six channels, then the five polls.
    ASSERT_EQ(sent.size(), 7u + 5u);
    // Slot 0's set-up carries the address with its low byte first: 0xF6B0 goes out as 0xB0, 0xF6.
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{0x85, 0, 0xB0, 0xF6}));
    EXPECT_EQ(sent[7], (std::vector<uint8_t>{0x84, 0, 0, 15}));
}

TEST(Cli, LiveTakesChannelsPeriodAndPortFromTheStoreFileAndNeverWritesIt) {
    SimulatedBlock line(Frozen());
    ASSERT_TRUE(line.started());
    line.dir.linkComPort(2, line.block.SlavePath());
    WriteStore(4, 1, {3, 4}); // 100 ms, COM2, map and ect
    // Content and modification time are taken before the run, to prove afterwards that the file
    // was not written at all.
    const std::string before = ReadFile(StoreFileName);
    struct stat old {};
    ASSERT_EQ(::stat(StoreFileName, &old), 0);
    line.block.SetWord(0xF6B0, OperationTimeWords);
    line.block.SetWord(0xF6E4, 1013);
    line.block.SetWord(0xF6BE, 0xFFF6);

    const CliRun r = RunCli({"live", "--count", "3"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = CsvLines(r.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "ms,map [mBar],ect [\xC2\xB0"
                        "C],Operation time [sec]");
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(lines[i].find(',')), ",1013,-10,13");

    // 100 ms from the end of one poll to the start of the next, not the
    // default 1000 ms.
    std::vector<sim::BlockSimulator::Clock::time_point> polls;
    // Command byte 0x84 marks a poll; received is the time on the simulator's side.
    for (const sim::Frame& f : line.block.Frames())
        if (f.bytes[1] == 0x84)
            polls.push_back(f.received);
    ASSERT_EQ(polls.size(), 3u);
    for (std::size_t i = 1; i < polls.size(); ++i) {
        const auto gap = polls[i] - polls[i - 1];
        // The lower bound allows for the simulator's receipt lag; the upper bound of 900 ms tells
        // the stored 100 ms apart from the default 1000 ms.
        EXPECT_GE(gap, std::chrono::milliseconds(100 - ReceiptLagMs));
        EXPECT_LT(gap, std::chrono::milliseconds(900));
    }

    struct stat now {};
    ASSERT_EQ(::stat(StoreFileName, &now), 0);
    EXPECT_EQ(ReadFile(StoreFileName), before);
    // Equal to the nanosecond, so even rewriting the same bytes would fail.
    EXPECT_EQ(now.st_mtim.tv_sec, old.st_mtim.tv_sec);
    EXPECT_EQ(now.st_mtim.tv_nsec, old.st_mtim.tv_nsec);
}

TEST(Cli, StopSignalEndsTheRecordingWithAWholeLastLineAndTheLineAsItWas) {
    // A fresh block and folder for each signal.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        SimulatedBlock line(Frozen());
        ASSERT_TRUE(line.started());
        line.block.SetWord(0xF6DC, 850);
        // Opened before the program and kept open across the run; its settings are what the
        // program must put back on exit.
        const ForeignLine found(line.block.SlavePath());
        ASSERT_TRUE(found.ok());

        QProcess p;
        Start(p, {"live", "--period", "5", "--channels", "rpm_x,ect", "--output", "run.csv"});
        // The header and four rows, so the recording is well under way when the signal comes.
        ASSERT_TRUE(WaitForLines("run.csv", 5));
        ::kill(pid_t(p.processId()), signal);
        const CliRun r = Finish(p);
        // A stop signal is a normal end, with exit code 0.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(found.Difference(), "") << "the line is not as it was found";

        const std::vector<std::string> lines = CsvLines(ReadFile("run.csv"));
        ASSERT_GE(lines.size(), 5u);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::vector<double> v = Numbers(lines[i]);
            // ms, rpm_x, ect and operation time; a cut line would have fewer fields.
            ASSERT_EQ(v.size(), 4u) << lines[i];
            EXPECT_EQ(v[1], 850);
        }
    }
}

// The text depends on the verdicts of all ten tries, and a reply the
// machine holds up past the time-out changes one try's verdict: the run is
// traced, and the text printed is checked against the traced verdicts (the
// rule itself is pinned in test_linkrules), the fault against the verdict it
// gives, and the row's text whenever every try got that verdict.
TEST(Cli, ABlockThatDoesNotAnswerExits1WithThePopUpText) {
    using V = TReplyVerdict;
    struct Case {
        const char* name;
        std::vector<sim::LineFault> faults;
        QStringList args;
        V verdict;
        const char* text;
        const char* csv;           // the recording left behind, if any
        bool printsFaults = false; // the fresh reading after a clear
    };
    // A fault of mode None for one frame comes first, so the refusal starts only after one frame
    // was answered normally.
    const sim::LineFault good = Fault(FaultMode::None, 1);
    const Case cases[] = {
        {"silent",
         {Fault(FaultMode::SilentBlock, sim::FaultForGood)},
         {"ident"},
         V::NoData,
         "Data not coming from the electronic block.",
         nullptr},
        {"dead line",
         {Fault(FaultMode::DeadLine, sim::FaultForGood)},
         {"times"},
         V::NoData,
         "Data not coming from the electronic block.",
         nullptr},
        {"bad checksum",
         {Fault(FaultMode::BadChecksum, sim::FaultForGood)},
         {"faults"},
         V::Corrupted,
         "Control sum error.",
         nullptr},
        {"refusal after a good reply",
         {good, Fault(FaultMode::Refusal, sim::FaultForGood, 0x2F)},
         {"ident"},
         V::WrongStatus,
         "Incorrect command.",
         nullptr},
        {"clear not acknowledged",
         {Fault(FaultMode::SilentBlock, 10)},
         {"clear", "3"},
         V::NoData,
         "Data not coming from the electronic block.",
         nullptr,
         true},
        {"live",
         {Fault(FaultMode::SilentBlock, sim::FaultForGood)},
         {"live", "--period", "5", "--channels", "ect", "--count", "2", "--output", "run.csv"},
         V::NoData,
         "Data not coming from the electronic block.",
         "ms,ect [\xC2\xB0"
         "C],Operation time [sec]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedBlock line(Frozen());
        ASSERT_TRUE(line.started());
        for (const sim::LineFault& f : c.faults)
            line.block.Inject(f);
        // --trace goes before the command, so every try is printed on standard error.
        const CliRun r = RunCli(QStringList{"--trace"} + c.args);
        EXPECT_EQ(r.exitCode, 1);
        const TracedFailure failed = FirstFailedExchange(r.err);
        ASSERT_EQ(failed.Tries.size(), std::size_t(TBlockLink::Tries)) << r.err;
        const TracedTry& last = failed.Tries.back();
        // The expected text comes from the last traced try's flags and status, not from the case,
        // since the machine's timing can change a try's verdict.
        const std::string text = ErrorTextFor(last.Flags, last.Status);
        // The line after the tenth try is the error text, with the program's name in front.
        EXPECT_EQ(failed.NextLine, std::string("quenbor-cli: ") + text) << r.err;
        bool some = false, every = true;
        for (const TracedTry& t : failed.Tries) {
            some = some || t.Verdict == c.verdict;
            every = every && t.Verdict == c.verdict;
        }
        EXPECT_TRUE(some) << r.err;
        // The case's text is pinned only when all ten tries got the case's verdict.
        if (every) {
            EXPECT_EQ(text, c.text);
        }
        // Only the unacknowledged clear goes on to read the faults, whose first entry is LoEct.
        EXPECT_EQ(Has(r.out, "LoEct"), c.printsFaults) << r.out;
        if (c.csv) {
            EXPECT_EQ(ReadFile("run.csv"), c.csv);
        }
    }
}

TEST(Cli, APortThatCannotBeOpenedExits3AndSaysWhy) {
    struct Case {
        const char* name;
        QStringList args;
        std::function<void(SimulatedBlock&)> prepare;
        std::vector<std::string> lines; // on standard error; "SLAVE": the simulator's device
    };
    const Case cases[] = {
        {"COM4 without a link",
         {"--port", "COM4", "ident"},
         [](SimulatedBlock&) {},
         {"COM-port open error: Port COM4 does not exist or, is already used.",
          "dosdevices/com4: No such file or directory. Link the adapter there, in the folder "
          "the program starts from: mkdir -p dosdevices && ln -s /dev/ttyUSB0 dosdevices/com4"}},
        {"COM1 held by another program",
         {"ident"},
         [](SimulatedBlock&) {},
         {"COM-port open error: Port COM1 does not exist or, is already used.",
          "dosdevices/com1 \u2192 SLAVE: Device or resource busy. Another program holds the port "
          "(a modem manager may take ttyACM adapters)."}},
        {"COM2 leads to an adapter that is gone",
         {"--port", "COM2", "times"},
         [](SimulatedBlock& l) { l.dir.linkComPort(2, "/dev/ttyUSB-gone"); },
         {"COM-port open error: Port COM2 does not exist or, is already used.",
          "dosdevices/com2 \u2192 /dev/ttyUSB-gone: No such file or directory. The adapter is "
          "unplugged, or came back under another name; a link to its /dev/serial/by-id name "
          "keeps working."}},
        {"the store file's COM6",
         {"faults"},
         [](SimulatedBlock&) { WriteStore(8, 5, {0}); },
         {"COM-port open error: Port COM6 does not exist or, is already used.",
          "dosdevices/com6: No such file or directory."}},
        {"a path",
         {"--port", "no/such/tty", "times"},
         [](SimulatedBlock&) {},
         {"cannot open port no/such/tty: No such file or directory."}},
        {"live keeps an earlier recording",
         {"--port", "COM5", "live", "--output", "run.csv"},
         [](SimulatedBlock&) {},
         {"COM-port open error: Port COM5 does not exist or, is already used.",
          "dosdevices/com5: No such file or directory."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedBlock line(Frozen());
        ASSERT_TRUE(line.started());
        c.prepare(line);
        // Another program on COM1, as the windowed program holds it.
        TCommPortDriver other;
        // Held for every case, so only the cases that reach COM1 run into it.
        ApplyLinkPortDesign(other);
        ASSERT_TRUE(other.Connect());
        { std::ofstream("run.csv") << "earlier\n"; }
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 3);
        for (std::string text : c.lines) {
            const std::size_t slave = text.find("SLAVE");
            // SLAVE becomes the simulator's actual device path.
            if (slave != std::string::npos)
                text.replace(slave, 5, line.block.SlavePath());
            EXPECT_TRUE(Has(r.err, "quenbor-cli: " + text)) << r.err;
        }
        EXPECT_EQ(r.out, "");
        // Even the live case, whose output is run.csv, leaves the earlier recording untouched.
        EXPECT_EQ(ReadFile("run.csv"), "earlier\n");
    }
}

TEST(Cli, OutputThatCannotBeWrittenExits4AndSaysWhy) {
    const QStringList cases[] = {{"ident"}, {"times"}, {"faults"}, {"--help"}};
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        SimulatedBlock line(Frozen());
        ASSERT_TRUE(line.started());
        QProcess p;
        // /dev/full takes no byte: every write fails with no space left on the device.
        p.setStandardOutputFile("/dev/full"); // every write fails: no space left
        Start(p, args);
        const CliRun r = Finish(p);
        EXPECT_EQ(r.exitCode, 4);
        // The same exit code and exact message for each command, --help included.
        EXPECT_EQ(r.err, "quenbor-cli: cannot write the output: No space left on device\n");
    }
}

TEST(Cli, WrongUsageExits2WithTheUsage) {
    struct Case {
        const char* name;
        QStringList args;
        const char* text;
    };
    const Case cases[] = {
        {"nothing", {}, "no command"},
        {"unknown command", {"bogus"}, "unknown command 'bogus'"},
        {"clear without what", {"clear"}, "clear needs"},
        {"period too short", {"live", "--period", "4"}, "--period takes milliseconds"},
        {"COM7", {"--port", "COM7", "ident"}, "--port takes COM1 to COM6"},
        {"unknown channel",
         {"live", "--channels", "rpm_x,nope"},
         "the channels are: rpm_x cmd beta"},
    };
    TempWorkDir dir; // no port: usage is judged before any port is opened
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 2);
        // Every usage error prints the usage line together with its own reason.
        EXPECT_TRUE(Has(r.err, "usage: quenbor-cli [--port COMn|PATH] COMMAND")) << r.err;
        EXPECT_TRUE(Has(r.err, c.text)) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Asked for, the usage goes to standard output with exit code 0.
    const CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(Has(help.out, "usage: quenbor-cli")) << help.out;
    EXPECT_TRUE(Has(help.out, "quenbor-cli live --seconds 10 --output run.csv")) << help.out;
    EXPECT_EQ(help.err, "");
}

TEST(Cli, ALostLinkLeavesAGapAndNeverRepeatsAValue) {
    // Every poll the block receives moves rpm_x on by one, so a repeated
    // value in the recording could only be a stale one.
    std::atomic<sim::BlockSimulator*> block{nullptr};
    std::atomic<int> polls{0};
    sim::SimOptions options = Frozen();
    // rpm_x rises by one with each poll frame the block receives.
    options.onFrame = [&](const sim::Frame& f) {
        if (f.bytes[1] == 0x84 && block)
            block.load()->SetWord(0xF6DC, uint16_t(++polls));
    };
    SimulatedBlock line(options);
    ASSERT_TRUE(line.started());
    block = &line.block;

    constexpr int Polls = 40;
    constexpr int SetUpFrames = 2; // slot 0 and rpm_x
    constexpr int LostPolls = 2;   // ten tries each
    QProcess p;
    Start(p, {"live", "--period", "5", "--channels", "rpm_x", "--count", QString::number(Polls),
              "--output", "run.csv"});
    // The set-up frames and ten polls first, so the loss comes in the middle of the recording.
    ASSERT_TRUE(line.block.WaitForFrames(SetUpFrames + 10, FinishMs));
    // 2 × 10 = 20 silent frames: ten tries for each of the two lost polls.
    line.block.Inject(FaultMode::SilentBlock, LostPolls * 10);
    const CliRun r = Finish(p);
    EXPECT_EQ(r.exitCode, 0) << r.err; // the link was back at the end
    EXPECT_TRUE(Has(r.err, "Data not coming from the electronic block.")) << r.err;
    EXPECT_TRUE(Has(r.err, "The electronic block answers again.")) << r.err;

    // The reply to the poll that found the block back is not written: it
    // came before the channel set-up was sent again.
    const std::vector<std::string> lines = CsvLines(ReadFile("run.csv"));
    // 1 header + 40 polls − 2 lost − 1 reply before the new set-up = 38 lines.
    ASSERT_EQ(lines.size(), std::size_t(1 + Polls - LostPolls - 1));
    int gaps = 0;
    std::vector<double> previous;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<double> v = Numbers(lines[i]);
        ASSERT_EQ(v.size(), 3u);
        if (!previous.empty()) {
            EXPECT_GT(v[0], previous[0]) << "time";
            EXPECT_GT(v[1], previous[1]) << "a repeated value at line " << i;
            // A step above 2 × 10 + 1 = 21 counts as the gap; exactly one is expected.
            gaps += v[1] - previous[1] > LostPolls * 10 + 1 ? 1 : 0;
        }
        previous = v;
    }
    EXPECT_EQ(gaps, 1);

    // After the loss the channel set-up went out again before the next poll.
    const Frames sent = CommandsSent(line.block);
    std::size_t lastSilent = 0;
    const std::vector<sim::Frame> frames = line.block.Frames();
    // Index of the last frame the block left unanswered.
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i].fault == FaultMode::SilentBlock)
            lastSilent = i;
    ASSERT_GT(lastSilent, 0u);
    // Frames and sent hold one entry per received frame in the same order, so one index serves
    // both.
    ASSERT_GT(sent.size(), lastSilent + 4);
    EXPECT_EQ(sent[lastSilent + 1][0], 0x84); // the poll that found the block back
    // Slot 0 again (0xF6B0), then slot 1 to rpm_x (0xF6DC), before the next poll.
    EXPECT_EQ(sent[lastSilent + 2], (std::vector<uint8_t>{0x85, 0, 0xB0, 0xF6}));
    EXPECT_EQ(sent[lastSilent + 3], (std::vector<uint8_t>{0x85, 1, 0xDC, 0xF6}));
    EXPECT_EQ(sent[lastSilent + 4][0], 0x84);
}

TEST(Cli, LiveMetaWritesTheBlockAroundTheSameCsvAndTheGapOfALostLink) {
    SimulatedBlock line(Frozen());
    ASSERT_TRUE(line.started());
    line.block.SetWord(0xF6B0, OperationTimeWords);
    line.block.SetWord(0xF6DC, 850);
    constexpr int Polls = 30;
    QProcess p;
    Start(p, {"live", "--meta", "--period", "5", "--channels", "rpm_x", "--count",
              QString::number(Polls), "--output", "run.csv"});
    // The header's three reads and the two set-up frames, then some polls.
    ASSERT_TRUE(line.block.WaitForFrames(3 + 2 + 10, FinishMs));
    // Ten silent frames: the ten tries of one poll.
    line.block.Inject(FaultMode::SilentBlock, 10); // one poll lost
    const CliRun r = Finish(p);
    EXPECT_EQ(r.exitCode, 0) << r.err;

    const std::vector<std::string> lines = CsvLines(ReadFile("run.csv"));
    ASSERT_GT(lines.size(), 14u);
    // Format, program, start, port, period, ident, times, one channel, three faults, the CSV
    // header, preroll and the first row.
    const std::vector<std::string> head(lines.begin(), lines.begin() + 14);
    EXPECT_EQ(head[0], "# quenbor recording 1");
    EXPECT_EQ(head[1], "# program quenbor-cli 1.0");
    // Only the start line's opening is pinned; the rest is the clock's.
    EXPECT_EQ(head[2].rfind("# start 2", 0), 0u) << head[2];
    EXPECT_EQ(head[3], "# port COM1 -> " + line.block.SlavePath());
    EXPECT_EQ(head[4], "# period 5 ms");
    EXPECT_EQ(head[5], "# ident Program version: 412; Calibrate version: 37; Revision code: 3; "
                       "Application identifier: 1201; Rack zero position: 18");
    EXPECT_EQ(head[6].rfind("# times Whole working time: 1234.5 h (1234h 30m); ", 0), 0u)
        << head[6];
    EXPECT_EQ(head[7], "# channel 1 rpm_x | Routine engine speed | 1/min | address 0xF6DC | "
                       "divisor 1 | unsigned");
    EXPECT_EQ(head[8], "# fault 0 21 LoEct (ECT sensor, value too low)");
    EXPECT_EQ(head[9], "# fault 3 13 LoMap (MAP sensor, value too low)");
    EXPECT_EQ(head[10].rfind("# fault 20 24 ", 0), 0u) << head[10];
    EXPECT_EQ(head[11], "ms,rpm_x [1/min],Operation time [sec]");
    EXPECT_EQ(head[12], "# preroll 0");
    EXPECT_EQ(head[13], "0,850,13");

    // The rows, one "# gap" where the poll went unanswered, then the end.
    int rows = 0;
    std::size_t gapAt = 0;
    // From the first row on; comment lines other than the gap are skipped.
    for (std::size_t i = 13; i < lines.size(); ++i) {
        if (lines[i].rfind("# gap ", 0) == 0) {
            EXPECT_EQ(gapAt, 0u) << "a second gap";
            gapAt = i;
        } else if (lines[i][0] != '#') {
            EXPECT_EQ(lines[i].substr(lines[i].find(',')), ",850,13");
            ++rows;
        }
    }
    // The unanswered poll, and the one that found the block back (its reply
    // came before the channel set-up was sent again), have no row.
    EXPECT_EQ(rows, Polls - 2);
    ASSERT_GT(gapAt, 13u);
    // Split at spaces, fields 2 and 3 are times: the first lies after the row before the gap, the
    // second equals the ms of the row after it.
    const std::vector<std::string> gap = Split(lines[gapAt], ' ');
    ASSERT_GE(gap.size(), 5u);
    const double before = Numbers(lines[gapAt - 1])[0];
    const double after = Numbers(lines[gapAt + 1])[0];
    EXPECT_GT(std::stod(gap[2]), before);
    EXPECT_EQ(std::stod(gap[3]), after);
    EXPECT_TRUE(Has(lines[gapAt], " Data not coming from the electronic block.")) << lines[gapAt];

    // The end summary sits four lines before the last; the fault-end lines follow it.
    const std::size_t end = lines.size() - 4;
    // failed=1 for the one lost poll.
    EXPECT_EQ(lines[end].rfind("# end polls=" + std::to_string(Polls) + " failed=1 retries=", 0),
              0u)
        << lines[end];
    EXPECT_TRUE(Has(lines[end], " median_ms=")) << lines[end];
    EXPECT_EQ(lines[end + 1], "# fault-end 0 21 LoEct (ECT sensor, value too low)");
}

TEST(Cli, LiveOnAFullDiskExits4WithTheReason) {
    SimulatedBlock line(Frozen());
    ASSERT_TRUE(line.started());
    const CliRun r = RunCli({"live", "--period", "5", "--count", "3", "--output", "/dev/full"});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_TRUE(Has(r.err, "cannot write the recording: No space left on device")) << r.err;
    // The write failure stops the run before any exchange, so the block saw no frame.
    EXPECT_TRUE(line.block.Frames().empty()) << "polled without a file";
}

TEST(Cli, ARecordingGoesOnAcrossAPulledAdapter) {
    SimulatedBlock line(Frozen());
    ASSERT_TRUE(line.started());
    line.block.SetWord(0xF6DC, 850);
    QProcess p;
    Start(p, {"live", "--period", "5", "--channels", "rpm_x", "--output", "run.csv", "--stats"});
    ASSERT_TRUE(WaitForLines("run.csv", 5));

    // Pulled, then plugged back as another device under the same link.
    line.block.HangUp();
    // Up to about 2 s in 1 ms steps for the program to close its side of the line.
    for (int i = 0; i < 2000 && !line.block.LineClosed(); ++i)
        QThread::msleep(1);
    ASSERT_TRUE(line.block.LineClosed());
    const std::size_t before = CsvLines(ReadFile("run.csv")).size();
    // 300 ms without any device before the block comes back.
    QThread::msleep(300);
    line.block.Stop();
    // A fresh pseudo-terminal behind the same dosdevices/com1 link.
    ASSERT_TRUE(line.block.Start(line.dir.path(), 1, Frozen()));
    line.block.SetWord(0xF6DC, 900);
    // The recording goes on with the block's new values.
    bool goesOn = false;
    for (int waited = 0; waited < FinishMs && !goesOn; waited += 10) {
        const std::vector<std::string> lines = CsvLines(ReadFile("run.csv"));
        // More than five new lines, and the latest row already carries 900.
        goesOn = lines.size() > before + 5 && Numbers(lines.back()).at(1) == 900;
        QThread::msleep(10);
    }
    EXPECT_TRUE(goesOn);
    ::kill(pid_t(p.processId()), SIGTERM);
    const CliRun r = Finish(p);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r.err, "Fails to transfer the data to the electronic block.")) << r.err;
    // The stats report the port found again once.
    EXPECT_TRUE(Has(r.err, "port found again 1")) << r.err;

    // No old value after the pull: once the block is back (a fresh block,
    // its words as it starts, then 900), 850 never comes again.
    bool back = false;
    const std::vector<std::string> lines = CsvLines(ReadFile("run.csv"));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const double v = Numbers(lines[i]).at(1);
        if (back) {
            EXPECT_NE(v, 850) << "an old value at line " << i;
        }
        // back turns true at the first row that is not 850; rows before it are not checked.
        back = back || v != 850;
    }
}
