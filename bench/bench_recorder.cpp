// What recording costs the polling thread: the time of each hand-over of a
// row (15 channels) to the recorder, recording off (the pre-roll alone) and
// on (pre-roll, queue, a writer thread writing to a real file in a
// temporary folder), and the time to start a recording whose pre-roll is
// full. Rows come every RowGapUs, faster than the 5 ms poll, so the writer
// works harder than it would.
//
//   bench_recorder [rows] [--report]     (default 60000 rows per case)
#include "record/Recorder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DefaultRows = 60000;
constexpr int Channels = RecordChannelsMax;
// Each Add is followed by a 100 us sleep, so the default 60000 rows take at least 6 s per case.
constexpr int RowGapUs = 100;
constexpr double Median = 0.5;
constexpr double Percentile99 = 0.99;
// The 99th percentile of Add with recording on is checked against this; the result is only
// printed, and the exit code stays 0.
constexpr double TargetUs = 20;
constexpr int WaitMs = 60000;

double Us(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Takes the values by copy so sorting leaves the caller's vector in order; index is share times
// size, rounded down and clamped to the last element (1000 values at 0.99 give index 990). An
// empty vector gives 0.
double Rank(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
}

// Times step by ShortestPeriodMs per row index, and values repeat every 1000 rows. The divisor c +
// 3 keeps channels apart and is never zero: row 1005 puts 5/3 in channel 0.
TRecordRow MovingRow(int i) {
    TRecordRow row;
    row.TimeMs = i * int64_t(ShortestPeriodMs);
    for (int c = 0; c < Channels; ++c)
        row.Values[c] = float(i % 1000) / float(c + 3);
    row.OperationTime = float(i) * 0.005f;
    return row;
}

// Each Add's time, rows paced RowGapUs apart.
std::vector<double> AddTimes(TRecorder& recorder, int rows, int first) {
    std::vector<double> times;
    times.reserve(std::size_t(rows));
    // The on-case passes first = rows, so its row times continue after the off-case instead of
    // restarting at 0.
    for (int i = first; i < first + rows; ++i) {
        const TRecordRow row = MovingRow(i);
        // Only the Add call is inside the timed span; building the row and the pacing sleep are
        // outside it.
        const Clock::time_point start = Clock::now();
        recorder.Add(row);
        times.push_back(Us(Clock::now() - start));
        std::this_thread::sleep_for(std::chrono::microseconds(RowGapUs));
    }
    return times;
}

void Print(const char* name, const std::vector<double>& t) {
    // max_element needs a non-empty vector; rows is at least 1, so each case has at least one
    // time.
    std::printf("%-34s median %6.2f us  99th %6.2f us  max %8.2f us  (%zu rows)\n", name,
                Rank(t, Median), Rank(t, Percentile99), *std::max_element(t.begin(), t.end()),
                t.size());
}

} // namespace

int main(int argc, char** argv) {
    int rows = DefaultRows;
    bool report = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--report") == 0)
            report = true;
        else
            rows = std::max(1, std::atoi(argv[i]));
    }
    char folder[] = "/tmp/bench_recorder.XXXXXX";
    // mkdtemp fills in the XXXXXX of folder in place, so folder names the created directory
    // afterwards.
    if (!::mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 0;
    }
    const std::string path = std::string(folder) + "/bench.csv";

    TRecordChannels channels;
    for (int c = 0; c < Channels; ++c)
        channels.push_back(ParameterCatalogue[c]);
    TRecorder recorder(channels);

    // Running the off-case before Start fills the pre-roll, so the timed Start below moves a full
    // pre-roll.
    const std::vector<double> off = AddTimes(recorder, rows, 0);
    int error = 0;
    const Clock::time_point startAt = Clock::now();
    // The last argument equals the TimeMs of the first on-case row, widened to 64 bits before the
    // multiply.
    const bool started = recorder.Start(platform::CreateRecordFile(path, error), TRecordStart(),
                                        int64_t(rows) * ShortestPeriodMs);
    const double startUs = Us(Clock::now() - startAt);
    if (!started) {
        std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(),
                     platform::RecordErrorText(error).c_str());
        return 0;
    }
    const std::vector<double> on = AddTimes(recorder, rows, rows);
    recorder.Stop(TRecordEnd());
    const bool written = recorder.WaitWritten(WaitMs);
    TRecordFailure failure;
    const bool failed = recorder.TakeFailure(failure);

    std::printf("recording core, %d channels, a row every %d us\n", Channels, RowGapUs);
    Print("Add, recording off (pre-roll)", off);
    Print("Add, recording on", on);
    std::printf("%-34s %.0f us (a full pre-roll of %d rows)\n", "Start", startUs,
                DefaultPrerollMs / ShortestPeriodMs);
    const double p99 = Rank(on, Percentile99);
    std::printf("target: 99th percentile <= %.0f us: %s; file %s%s\n", TargetUs,
                p99 <= TargetUs ? "ok" : "MISSED", written && !failed ? "written" : "NOT written",
                failed ? (": " + failure.Reason).c_str() : "");
    if (report)
        std::printf("REPORT rec_off_median_us=%.3f rec_on_median_us=%.3f rec_on_p99_us=%.3f "
                    "rec_on_max_us=%.1f rec_start_us=%.0f\n",
                    Rank(off, Median), Rank(on, Median), p99,
                    *std::max_element(on.begin(), on.end()), startUs);
    // The file goes first, because rmdir removes only an empty folder.
    std::remove(path.c_str());
    ::rmdir(folder);
    return 0;
}
