// A long recording from the live data window: the window polls the
// simulated block (its own process, paced, values moving) with 15 channels
// at 5 ms, starts a recording (Ctrl+R) once its minute of pre-roll is full,
// records for the given time and stops. Then the file is read back against
// every poll the block answered, as the window got it: each answered poll
// from the first row of the file to the stop must be one row, in order, with
// the same time and the same values; nothing else may be there. Also the
// polls the window made against the live data frames the block logged
// (retries), and the rows that went missing or came twice.
//
//   bench_longrecording [seconds] [--report]     (default 3600 s)
#include "bench/BenchLine.h"
#include "bench/EventLoop.h"
#include "bench/LiveDataWindow.h"
#include "link/CommandSet.h"
#include "screens/BlockDataForm.h"
#include "screens/LiveRecording.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int DefaultSeconds = 3600;
constexpr int Channels = 15;
constexpr int FastestPeriodIndex = 0;
constexpr int PrerollMs = 60 * 1000; // the recorder's minute before
constexpr int SettleMs = 1000;
constexpr int ProgressEveryS = 300;
constexpr int MostPollsPerSecond = 70; // at 5 ms the line allows about 65
constexpr int SpareSeconds = 60;       // the settling before the recording, and more
constexpr double Tolerance = 1e-5;     // relative, values written at full precision
constexpr char CommentMark = '#';

struct Poll {
    int64_t Ms;
    float Values[Channels + 1]; // the channels, then the operation time
};

bool Near(double got, double want) {
    return std::fabs(got - want) <= Tolerance * std::max(1.0, std::fabs(want));
}

struct Check {
    long Rows = 0;      // body rows in the file
    long Matched = 0;   // rows equal to their poll
    long Missing = 0;   // answered polls with no row
    long Extra = 0;     // rows with no poll (or a poll's row twice)
    long BadLines = 0;  // rows with the wrong number of fields
    bool Ended = false; // the file closes with "# end"
};

// Reads the recording's body and walks it against the answered polls: both
// are in time order, and the file's times count from its first row.
Check Compare(const std::string& path, const std::vector<Poll>& polls) {
    Check c;
    std::ifstream in(path);
    std::string line;
    bool header = true;
    std::vector<std::vector<double>> rows;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        if (line[0] == CommentMark) {
            c.Ended = c.Ended || line.rfind("# end", 0) == 0;
            continue;
        }
        if (header) { // the column names
            header = false;
            continue;
        }
        std::vector<double> fields;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, ','))
            fields.push_back(std::strtod(field.c_str(), nullptr));
        if (fields.size() != size_t(Channels + 2)) {
            ++c.BadLines;
            continue;
        }
        rows.push_back(std::move(fields));
    }
    c.Rows = long(rows.size());
    if (rows.empty())
        return c;
    // The poll of the first row: the last one whose values all match, at
    // or before the start of the recording's minute before.
    size_t p = 0;
    auto same = [&](const std::vector<double>& row, const Poll& poll) {
        for (int k = 0; k <= Channels; ++k)
            if (!Near(row[size_t(k) + 1], poll.Values[k]))
                return false;
        return true;
    };
    while (p < polls.size() && !same(rows[0], polls[p]))
        ++p;
    if (p == polls.size()) {
        c.Extra = c.Rows;
        return c;
    }
    const int64_t origin = polls[p].Ms - int64_t(rows[0][0]);
    size_t r = 0;
    while (r < rows.size() && p < polls.size()) {
        const int64_t ms = int64_t(rows[r][0]) + origin;
        if (ms == polls[p].Ms && same(rows[r], polls[p])) {
            ++c.Matched;
            ++r;
            ++p;
        } else if (ms > polls[p].Ms) {
            ++c.Missing;
            ++p;
        } else {
            ++c.Extra;
            ++r;
        }
    }
    c.Extra += long(rows.size() - r);
    return c;
}

} // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenDisplay();
    QApplication app(argc, argv);
    const int seconds = bench::CountArgument(argc, argv, DefaultSeconds);
    const bool report = bench::HasFlag(argc, argv, "--report");

    bench::BenchLine line;
    if (!line.Start(true))
        return 2;
    if (!bench::MakeLiveDataWindow(line, Channels))
        return 2;

    // Every answered poll, as the window got it.
    std::vector<Poll> polls;
    polls.reserve(size_t(seconds + PrerollMs / int(bench::MsPerSecond) + SpareSeconds) *
                  MostPollsPerSecond);
    long asked = 0;
    std::map<std::string, long> unanswered; // by what the pop-up says
    bool recording = false;
    QObject::connect(BlockDataForm, &TBlockDataForm::Polled, [&](const TLivePoll& poll) {
        if (!recording)
            return;
        ++asked;
        if (!poll.Answered) {
            ++unanswered[poll.Reason && *poll.Reason ? poll.Reason : "set-up sent again"];
            return;
        }
        Poll p{poll.Ms, {}};
        for (int k = 0; k < Channels; ++k) {
            const TChannelSlot& slot = ChannelSlots[k];
            p.Values[k] =
                ChannelValue(LiveDataWord(*poll.Reply, k + 1), slot.IsSigned != 0, slot.Divisor);
        }
        p.Values[Channels] = OperationTimeSeconds(LiveDataWord(*poll.Reply, 0));
        polls.push_back(p);
    });

    ReceiveSettings.PeriodIndex = FastestPeriodIndex;
    BlockDataForm->open();
    recording = true; // the minute before counts too
    const long logFrom = line.block.LogSize();
    bench::RunEventLoop(PrerollMs + SettleMs);
    BlockDataForm->LiveRecording->ToggleRecording();
    const double wall0 = bench::WallSeconds();
    const double cpu0 = bench::ProcessCpuSeconds();
    for (int done = 0; done < seconds; done += ProgressEveryS) {
        bench::RunEventLoop(std::min(ProgressEveryS, seconds - done) * int(bench::MsPerSecond));
        std::fprintf(stderr, "%d s recorded, %zu polls answered\n",
                     std::min(done + ProgressEveryS, seconds), polls.size());
    }
    const bool stillRecording = BlockDataForm->LiveRecording->Recording();
    BlockDataForm->LiveRecording->ToggleRecording(); // stops; the file gets its end
    recording = false;
    const double wall = bench::WallSeconds() - wall0;
    const double cpu = bench::ProcessCpuSeconds() - cpu0;
    const long frames = line.block.CountFrames(logFrom, line.block.LogSize(), "frame 09 84");
    const std::string file = BlockDataForm->LiveRecording->FileName();
    BlockDataForm->reject();

    const Check c = Compare(file, polls);
    const bool whole = stillRecording && c.Ended && c.Missing == 0 && c.Extra == 0 &&
                       c.BadLines == 0 && c.Matched == c.Rows;
    std::printf("Recording at 5 ms, 15 channels, values moving, %d s after a minute of "
                "pre-roll, blocksim in its own process, paced\n",
                seconds);
    std::printf("  polls %ld (answered %zu), live data frames the block logged %ld\n", asked,
                polls.size(), frames);
    std::printf("  rows in the file %ld: matched %ld, missing %ld, extra %ld, broken %ld, "
                "\"# end\" %s; %.1f polls/s, processor %.2f%%\n",
                c.Rows, c.Matched, c.Missing, c.Extra, c.BadLines, c.Ended ? "yes" : "no",
                double(polls.size()) / (wall + PrerollMs / bench::MsPerSecond), cpu / wall * 100);
    for (const auto& [reason, count] : unanswered)
        std::printf("  unanswered polls: %ld, %s\n", count, reason.c_str());
    std::printf("  every answered poll in the file: %s\n", whole ? "yes" : "NO (MISSED)");
    std::printf("  file: %s\n", file.c_str());
    if (report)
        std::printf("REPORT long_rows=%ld long_matched=%ld long_missing=%ld long_extra=%ld "
                    "long_broken=%ld long_ended=%d long_answered=%zu long_polls=%ld "
                    "long_frames=%ld long_whole=%d\n",
                    c.Rows, c.Matched, c.Missing, c.Extra, c.BadLines, c.Ended ? 1 : 0,
                    polls.size(), asked, frames, whole ? 1 : 0);
    return 0;
}
