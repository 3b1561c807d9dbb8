// The recording core's writer: the pre-roll, a disk that blocks, a disk
// that fails or fills, a file that vanishes, and a recording killed with
// SIGKILL. A file in memory stands in for the disk where the disk's own
// behaviour is not the point; real files are used where it is.
#include "TempWorkDir.h"
#include "record/Recorder.h"
#include "record/RecordingFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Upper bound for every wait in these tests, so a slow machine does not fail them while a hung
// recorder still ends the test.
constexpr int GenerousMs = 60000; // a loaded machine
// Used as a gap reason; it appears verbatim after the two times in a "# gap" line.
constexpr const char* LostLink = "Data not coming from the electronic block.";

const TParameterDef Coolant = {0xF6BE,
                               1.0f,
                               "Engine coolant temperature",
                               "ect",
                               "\xB0"
                               "C",
                               1};
const TParameterDef Fuel = {0xF6C4, 256.0f, "Injected fuel amount", "beta", "mm3", 0};

// A disk in memory whose writes can be held at a gate, fail past a size,
// or fail to sync.
struct TDisk {
    // Guards every field below; the recorder's writer thread and the test thread both touch them.
    std::mutex mutex;
    // Notified when the gate opens or closes and when a write arrives at the gate.
    std::condition_variable changed;
    std::string text;
    bool gateOpen = true;
    int held = 0; // writes waiting at the gate
    // npos means no limit; otherwise a write that would take text past room bytes fails whole, so
    // text never ends in the middle of a write.
    std::size_t room = std::string::npos;
    // Makes every Sync report EIO.
    bool syncFails = false;

    void SetGate(bool open) {
        std::lock_guard<std::mutex> lock(mutex);
        gateOpen = open;
        changed.notify_all();
    }
    // Returns false if no write reached the gate within GenerousMs.
    bool WaitHeld() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(GenerousMs),
                                [&] { return held > 0; });
    }
    std::string Text() {
        std::lock_guard<std::mutex> lock(mutex);
        return text;
    }
    int Held() {
        std::lock_guard<std::mutex> lock(mutex);
        return held;
    }
};

class TMemoryFile : public platform::TRecordFile {
public:
    explicit TMemoryFile(std::shared_ptr<TDisk> disk) : disk_(std::move(disk)) {}
    // The write counts itself as held before waiting, so WaitHeld sees it even though the wait
    // releases the mutex; with the gate open the count drops again at once.
    bool Write(const char* data, std::size_t size) override {
        std::unique_lock<std::mutex> lock(disk_->mutex);
        ++disk_->held;
        disk_->changed.notify_all();
        disk_->changed.wait(lock, [&] { return disk_->gateOpen; });
        --disk_->held;
        // A write that does not fit appends nothing and reports ENOSPC, which the recorder turns
        // into "No space left on device".
        if (disk_->room != std::string::npos && disk_->text.size() + size > disk_->room) {
            error_ = ENOSPC;
            return false;
        }
        disk_->text.append(data, size);
        return true;
    }
    bool Sync() override {
        // error_ is reset on success, so LastError describes only the latest call.
        error_ = disk_->syncFails ? EIO : 0;
        return !disk_->syncFails;
    }
    // An in-memory file cannot vanish, so the removed-file case uses a real file instead.
    bool StillThere() override { return true; }
    bool Close() override { return true; }
    int LastError() const override { return error_; }
    const std::string& Name() const override { return name_; }

private:
    std::shared_ptr<TDisk> disk_;
    // The name a failure reports for in-memory files, checked against failure.File.
    std::string name_ = "recordings/memory.csv";
    int error_ = 0;
};

// Each call gives a new file writing into the shared disk, so the test can still read the text
// after the recorder owns the file.
std::unique_ptr<platform::TRecordFile> OnDisk(const std::shared_ptr<TDisk>& disk) {
    return std::make_unique<TMemoryFile>(disk);
}

// Only the time and the first channel are set; the other values stay at defaults that print as 0.
TRecordRow Row(int64_t ms, float coolant) {
    TRecordRow row;
    row.TimeMs = ms;
    row.Values[0] = coolant;
    return row;
}

TRecordStart StartInfo() {
    TRecordStart start;
    start.Program = "test";
    start.PeriodMs = 100;
    return start;
}

// A final line without a newline still counts, and a trailing newline adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines after the CSV header.
std::vector<std::string> Body(const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    std::size_t at = 0;
    while (at < lines.size() && lines[at].rfind("ms,", 0) != 0)
        ++at;
    // When there is no "ms," line, at equals the size and the result is empty.
    return std::vector<std::string>(lines.begin() + std::min(at + 1, lines.size()), lines.end());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every line is a "#" line or a record of fields numbers of digits, sign and
// point; the last one may be cut only when the text does not end in "\n".
void ExpectWholeLines(const std::string& text, std::size_t fields) {
    const std::vector<std::string> lines = Lines(text);
    // With no final newline the last line may have been cut by a failed or killed write, so it is
    // left unchecked.
    const std::size_t whole =
        !text.empty() && text.back() == '\n' ? lines.size() : lines.size() - 1;
    for (std::size_t i = 0; i < whole; ++i) {
        const std::string& line = lines[i];
        // Header lines and the CSV header are not records.
        if (line.rfind("# ", 0) == 0 || line.rfind("ms,", 0) == 0)
            continue;
        // With fields 4, a record such as "12,-0.33333334,0.14285715,0" must have three commas.
        EXPECT_EQ(std::size_t(std::count(line.begin(), line.end(), ',')), fields - 1)
            << "line " << i << ": " << line;
        EXPECT_EQ(line.find_first_not_of("0123456789-.,"), std::string::npos) << line;
    }
}

} // namespace

TEST(Recorder, AFileBeginsWithTheLastMinuteAndTheGapsInIt) {
    // Default options: the pre-roll keeps the last minute before the key time given to Start.
    TRecorder recorder({Coolant});
    // A row every 100 ms for 100 s, the link lost twice: at 10.0..10.5 s
    // (more than a minute before the key) and at 49.0..50.5 s.
    for (int64_t ms = 0; ms <= 100000; ms += 100) {
        // Rows 10100..10400 and 49100..50400 are missing: 4 and 14 rows.
        if ((ms > 10000 && ms < 10500) || (ms > 49000 && ms < 50500))
            continue;
        // A gap is reported when the link comes back, just before the first row after it.
        if (ms == 10500)
            recorder.Gap(10100, 10500, LostLink);
        if (ms == 50500)
            recorder.Gap(49100, 50500, LostLink);
        recorder.Add(Row(ms, float(ms / 100)));
    }
    auto disk = std::make_shared<TDisk>();
    // Key 100000 with a minute of pre-roll keeps rows from 40000 on; file time counts from the
    // oldest kept row, so 40000 becomes 0 and 100000 becomes 60000.
    ASSERT_TRUE(recorder.Start(OnDisk(disk), StartInfo(), 100000));
    EXPECT_TRUE(recorder.Recording());
    recorder.Add(Row(100100, 1001));
    // Mark numbers start at 1 in each recording.
    EXPECT_EQ(recorder.Mark("smoke", 100150), 1);
    recorder.Add(Row(100200, 1002));
    // Stop returns without waiting for the disk; WaitWritten waits for the writer to finish.
    recorder.Stop(TRecordEnd());
    ASSERT_TRUE(recorder.WaitWritten(GenerousMs));

    const std::vector<std::string> body = Body(disk->Text());
    // 40.0 s .. 100.0 s is file time 0 .. 60000; 14 rows were not answered.
    const std::size_t prerollRows = 601 - 14;
    // 587 rows, the one gap inside the window, the preroll line, two live rows, the mark, and two
    // end lines.
    ASSERT_EQ(body.size(), prerollRows + 1 + 1 + 2 + 1 + 2); // gap, preroll, rows, mark, end
    EXPECT_EQ(body[0], "0,400,0");
    const auto gap =
        std::find(body.begin(), body.end(), "# gap 9100 10500 " + std::string(LostLink));
    ASSERT_NE(gap, body.end());
    // The gap stays between the rows it was reported among, 49000 and 50500, shifted by 40000 to
    // 9000 and 10500.
    EXPECT_EQ(*(gap - 1), "9000,490,0");
    EXPECT_EQ(*(gap + 1), "10500,505,0");
    // The gap line earlier in the body puts 59900 at index prerollRows - 1; the preroll line
    // carries the key's file time, 60000, and the live rows and the mark at 100150 continue on the
    // same clock.
    EXPECT_EQ(std::vector<std::string>(body.begin() + prerollRows - 1,
                                       body.end() - 2), // after the gap line
              (std::vector<std::string>{"59900,999,0", "60000,1000,0", "# preroll 60000",
                                        "60100,1001,0", "# mark 1 60150 smoke", "60200,1002,0"}));
    // polls=0 comes from the default TRecordEnd.
    EXPECT_EQ(body[body.size() - 2].rfind("# end polls=0 ", 0), 0u);
}

TEST(Recorder, APrerollRingKeepsItsNewestRows) {
    TRecorderOptions options;
    // A row-count limit on the ring, here smaller than a minute's worth of these 5 ms rows.
    options.PrerollRows = 50;
    TRecorder recorder({Coolant}, options);
    for (int64_t ms = 0; ms < 1000; ms += 5)
        recorder.Add(Row(ms, float(ms)));
    auto disk = std::make_shared<TDisk>();
    ASSERT_TRUE(recorder.Start(OnDisk(disk), StartInfo(), 1000));
    recorder.Stop(TRecordEnd());
    ASSERT_TRUE(recorder.WaitWritten(GenerousMs));
    const std::vector<std::string> body = Body(disk->Text());
    // 50 rows, the preroll line, and two end lines.
    ASSERT_EQ(body.size(), 50u + 1 + 2);
    // Rows 750..995 are kept; 750 is file time 0, so 995 becomes 245 and the key 1000 becomes 250.
    EXPECT_EQ(body[0], "0,750,0"); // 200 rows added, the last 50 kept
    EXPECT_EQ(body[49], "245,995,0");
    EXPECT_EQ(body[50], "# preroll 250");
}

TEST(Recorder, ASlowDiskNeverHoldsUpThePollingThread) {
    auto disk = std::make_shared<TDisk>();
    disk->SetGate(false);
    TRecorder recorder({Coolant});
    // Starts with an empty ring; the writer's first write blocks at the closed gate.
    ASSERT_TRUE(recorder.Start(OnDisk(disk), StartInfo(), 0));
    ASSERT_TRUE(disk->WaitHeld()); // the writer is stuck in its first write

    constexpr int Rows = 3000;
    // The polling side on its own thread: 3000 rows, a mark and Stop must all return while the
    // writer is stuck.
    auto polling = std::async(std::launch::async, [&] {
        for (int i = 0; i < Rows; ++i)
            recorder.Add(Row(i * 5, float(i)));
        recorder.Mark("while the disk was stuck", Rows * 5);
        recorder.Stop(TRecordEnd());
    });
    const bool returned =
        polling.wait_for(std::chrono::milliseconds(GenerousMs)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the polling thread waited for the disk";
    // Still only one write at the gate and nothing written: everything else waits inside the
    // recorder.
    EXPECT_EQ(disk->Held(), 1);
    EXPECT_EQ(disk->Text(), "");

    disk->SetGate(true);
    polling.wait();
    ASSERT_TRUE(recorder.WaitWritten(GenerousMs));
    const std::vector<std::string> body = Body(disk->Text());
    // Once the gate opens all 3000 rows arrive, so the default backlog held them with none
    // dropped.
    ASSERT_EQ(body.size(), 1u + Rows + 1 + 2); // preroll, rows, mark, end
    EXPECT_EQ(body[0], "# preroll 0");
    // With an empty ring at key 0, file time equals row time: row 2999 is at 14995.
    EXPECT_EQ(body[Rows], "14995,2999,0");
    EXPECT_EQ(body[Rows + 1], "# mark 1 15000 while the disk was stuck");
}

TEST(Recorder, RowsTheWriterCannotTakeAreDroppedAndTheGapSaysSo) {
    TRecorderOptions options;
    options.PrerollRows = 0;
    // At most 4 rows wait for the writer; rows arriving while the queue is full are dropped.
    options.BacklogRows = 4;
    auto disk = std::make_shared<TDisk>();
    disk->SetGate(false);
    TRecorder recorder({Coolant}, options);
    ASSERT_TRUE(recorder.Start(OnDisk(disk), StartInfo(), 0));
    ASSERT_TRUE(disk->WaitHeld());
    // Rows 0..3 fill the queue; rows 4..9 are dropped.
    for (int ms = 0; ms < 10; ++ms)
        recorder.Add(Row(ms, float(ms)));
    disk->SetGate(true);
    ASSERT_TRUE(recorder.WaitWritten(GenerousMs));
    // The gap for dropped rows is written before the next row that gets through, spanning from the
    // first dropped row, 4, to this row, 10.
    recorder.Add(Row(10, 10));
    // Rows 4 through 9.
    EXPECT_EQ(recorder.DroppedRows(), 6);
    recorder.Stop(TRecordEnd());
    ASSERT_TRUE(recorder.WaitWritten(GenerousMs));

    const std::vector<std::string> body = Body(disk->Text());
    // The preroll line, four rows, the gap, row 10, and two end lines.
    ASSERT_EQ(body.size(), 1u + 4 + 1 + 1 + 2);
    EXPECT_EQ(std::vector<std::string>(body.begin(), body.begin() + 7),
              (std::vector<std::string>{"# preroll 0", "0,0,0", "1,1,0", "2,2,0", "3,3,0",
                                        "# gap 4 10 the disk was too slow: rows were dropped",
                                        "10,10,0"}));
}

TEST(Recorder, AFailureEndsTheRecordingOnceAndPollingGoesOn) {
    struct Case {
        const char* name;
        std::size_t room;
        bool syncFails;
        bool removeFile;
        const char* reason;
    };
    const Case cases[] = {
        {"the disk is full", 2000, false, false, "No space left on device"},
        {"the disk fails to sync", std::string::npos, true, false, "Input/output error"},
        {"the file is removed", std::string::npos, false, true, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkDir dir;
        TRecorderOptions options;
        // Flushing every 10 ms brings each failure to light soon after rows arrive.
        options.FlushMs = 10;
        options.SyncMs = 0;
        TRecorder recorder({Coolant, Fuel}, options);
        std::atomic<int> notices{0};
        // Counts failure notices; each case expects exactly one.
        recorder.SetFailureNotice([&] { ++notices; });

        auto disk = std::make_shared<TDisk>();
        disk->room = c.room;
        disk->syncFails = c.syncFails;
        std::unique_ptr<platform::TRecordFile> file = OnDisk(disk);
        std::string name = "recordings/memory.csv";
        // TMemoryFile::StillThere is always true, so a removal needs a real file in the temporary
        // folder.
        if (c.removeFile) {
            int error = 0;
            name = dir.file("run.csv");
            file = platform::CreateRecordFile(name, error);
            ASSERT_TRUE(file) << error;
        }
        ASSERT_TRUE(recorder.Start(std::move(file), StartInfo(), 0));
        // The header reaches the file before anything fails.
        ASSERT_TRUE(recorder.WaitWritten(GenerousMs));
        if (c.removeFile) {
            // Unlinked while the recording still has the file open.
            ASSERT_EQ(::unlink(name.c_str()), 0);
        }

        TRecordFailure failure;
        // One row per 5 ms of row time, waiting for the writer every 20 rows; the loop ends when
        // the failure stops the recording, or after 100000 ms of rows.
        for (int ms = 0; ms < 100000 && recorder.Recording(); ms += 5) {
            recorder.Add(Row(ms, 1));
            if (ms % 100 == 0)
                recorder.WaitWritten(GenerousMs);
        }
        EXPECT_FALSE(recorder.Recording());
        ASSERT_TRUE(recorder.TakeFailure(failure));
        EXPECT_EQ(failure.File, name);
        // The standard texts for ENOSPC, EIO and ENOENT.
        EXPECT_EQ(failure.Reason, c.reason);
        // A failure is handed out only once.
        EXPECT_FALSE(recorder.TakeFailure(failure)) << "reported twice";

        // Polling goes on; nothing more reaches the file.
        const std::string before = disk->Text();
        // Add still takes rows after the failure; they reach the next file through the pre-roll
        // ring only.
        for (int i = 0; i < 100; ++i)
            recorder.Add(Row(200000 + i, 1));
        // Mark returns 0 when nothing is recording.
        EXPECT_EQ(recorder.Mark("after", 300000), 0);
        // The next recording starts without a Stop of the failed one.
        auto next = std::make_shared<TDisk>();
        // With key 250000 the pre-roll is rows 200000..200099, so 200099 is file time 99 and the
        // key is 50000 after the oldest row.
        ASSERT_TRUE(recorder.Start(OnDisk(next), StartInfo(), 250000));
        recorder.Stop(TRecordEnd());
        ASSERT_TRUE(recorder.WaitWritten(GenerousMs));
        EXPECT_EQ(disk->Text(), before);
        EXPECT_EQ(next->Text().rfind("# quenbor recording 1\n", 0), 0u);
        // Four fields: ms, coolant 1, fuel 0, operation time 0.
        EXPECT_NE(next->Text().find("\n99,1,0,0\n# preroll 50000\n"), std::string::npos)
            << next->Text();
        // The failed file ends on a whole line or holds nothing.
        EXPECT_TRUE(before.empty() || before.back() == '\n');
        EXPECT_EQ(notices.load(), 1);
    }
}

// A real file on a file system that stops taking bytes part way through a
// write (the process's file size limit): the file ends after a whole line.
TEST(Recorder, AFileThatFillsUpEndsAfterAWholeLine) {
    TempWorkDir dir;
    constexpr rlim_t Limit = 4000;
    // A child process keeps the file size limit and the ignored signal away from the test runner.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{Limit, Limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        TRecorderOptions options;
        options.FlushMs = 20;
        TRecorder recorder({Coolant, Fuel}, options);
        int error = 0;
        // Thirds and sevenths print with many digits, so lines are long and the limit falls part
        // way through one.
        recorder.Start(platform::CreateRecordFile("full.csv", error), StartInfo(), 0);
        // One row per millisecond until the failure ends the recording, at most GenerousMs rows.
        for (int ms = 0; ms < GenerousMs && recorder.Recording(); ++ms) {
            TRecordRow row = Row(ms, -1.0f / 3);
            row.Values[1] = 1.0f / 7;
            recorder.Add(row);
            ::usleep(1000);
        }
        // Assertions in the child do not reach the parent, so the exit status carries the result;
        // _exit skips the runner's exit handling in the child.
        TRecordFailure failure;
        ::_exit(recorder.TakeFailure(failure) && failure.Error == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the recording did not fail with EFBIG";

    const std::string text = ReadFile("full.csv");
    // More than half the limit shows the recording got going; no more than the limit because the
    // system refused bytes past it.
    EXPECT_GT(text.size(), Limit / 2);
    EXPECT_LE(text.size(), Limit);
    ASSERT_FALSE(text.empty());
    // The limit cut a write, yet the file still ends on a whole line.
    EXPECT_EQ(text.back(), '\n');
    // ms, ect, beta and operation time.
    ExpectWholeLines(text, 4);
}

TEST(Recorder, ASigkilledRecordingKeepsItsHeaderAndWholeLines) {
    TempWorkDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TRecorderOptions options;
        options.FlushMs = 10;
        TRecorder recorder({Coolant, Fuel}, options);
        int error = 0;
        recorder.Start(platform::CreateRecordFile("killed.csv", error), StartInfo(), 0);
        // Runs until killed, adding a row every 200 µs so lines keep flowing.
        for (int64_t ms = 0;; ++ms) {
            TRecordRow row = Row(ms, -1.0f / 3);
            row.Values[1] = float(ms) / 7;
            recorder.Add(row);
            ::usleep(200);
        }
    }
    // Killed while rows are flowing: after the first few hundred lines.
    std::string text;
    // Reads the file every 10 ms, for up to GenerousMs ms, until it has 300 lines.
    for (int waited = 0; waited < GenerousMs; waited += 10) {
        text = ReadFile("killed.csv");
        if (std::count(text.begin(), text.end(), '\n') >= 300)
            break;
        ::usleep(10000);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));

    text = ReadFile("killed.csv");
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 300u);
    EXPECT_EQ(lines[0], "# quenbor recording 1");
    // The first ten lines are the header: format, program, start, port, period, ident, times, two
    // channels and faults, so index 7 is the first channel.
    const std::vector<std::string> header(lines.begin(), lines.begin() + 10);
    EXPECT_EQ(header[7], "# channel 1 ect | Engine coolant temperature | \xC2\xB0"
                         "C | address 0xF6BE | divisor 1 | signed");
    EXPECT_EQ(header[9], "# faults not read");
    // The CSV header comes straight after the header lines, then the preroll line for the empty
    // ring.
    EXPECT_EQ(lines[10], "ms,ect [\xC2\xB0"
                         "C],beta [mm3],Operation time [sec]");
    EXPECT_EQ(lines[11], "# preroll 0");
    // The kill may land in the middle of a write, so only a final line without a newline may be
    // cut.
    ExpectWholeLines(text, 4);
}

TEST(Recorder, ANewRecordingIsNamedByTheTimeAndNeverOverwritesOne) {
    TempWorkDir dir;
    // Offset 60 minutes; the name uses only the local date and time.
    const platform::TLocalTime time = {2026, 12, 13, 14, 5, 33, 60};
    TRecordFailure failure;
    std::vector<std::string> names;
    // Three recordings in the same second: the second and third get "_2" and "_3" instead of
    // replacing the first.
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<platform::TRecordFile> file =
            CreateRecording(RecordingsFolder, time, failure);
        ASSERT_TRUE(file) << failure.File << ": " << failure.Reason;
        names.push_back(file->Name());
        // Each file takes bytes, and the first is read back intact after the others were created.
        ASSERT_TRUE(file->Write("x\n", 2));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"recordings/2026-12-13_14-05-33.csv",
                                               "recordings/2026-12-13_14-05-33_2.csv",
                                               "recordings/2026-12-13_14-05-33_3.csv"}));
    EXPECT_EQ(ReadFile(names[0]), "x\n");

    { std::ofstream("blocked") << "a file where the folder should be\n"; }
    // A regular file named as the folder makes creation fail with ENOTDIR, and failure.File names
    // the folder.
    EXPECT_FALSE(CreateRecording("blocked", time, failure));
    EXPECT_EQ(failure.File, "blocked");
    EXPECT_EQ(failure.Reason, "Not a directory");
}
