// The live data window against an independent far end that hands its
// replies over in 4-byte chunks at the line rate, as USB adapters do
// (bench/chunk_peer.py, written apart from the project's simulator), beside
// a minimal raw client on the same peer: write the request, read the 40
// bytes as they arrive (poll()), wait 5 ms, again. Both poll at the 5 ms
// period; the window with 15 channels and moving values.
//
//   bench_chunkpeer [seconds] [--report]
//
// Targets: the window makes >= 0.97 of the raw client's polls per second,
// with a processor share <= 3 % (under Xvfb; offscreen when no display).
#include "app/MainForm.h"
#include "bench/BenchLine.h"
#include "bench/BlockSimProcess.h"
#include "bench/EventLoop.h"
#include "link/BlockLink.h"
#include "link/CPDrv.h"
#include "link/LinkState.h"
#include "screens/BlockDataForm.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"
#include "tests/support/TempWorkDir.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int DefaultSeconds = 10;
constexpr int Channels = 15;
constexpr int FastestPeriodIndex = 0; // 5 ms
constexpr int PeriodMs = 5;
constexpr int LineBytes = 40;
constexpr int QuietMs = 5; // the raw client's silence time-out, as the link's
constexpr int SettleMs = 500;
constexpr int Rounds = 3;
constexpr double TargetShare = 0.97;
constexpr double TargetCpuShare = 0.03;
const unsigned char Request[] = {0x09, 0x84, 0x00, 0x00, 0x0F, 0x9C};

// The peer in its own process, serving dosdevices/com1 in the folder.
class ChunkPeer {
public:
    bool Start(const std::string& folder) {
        int out[2];
        if (::pipe(out) != 0)
            return false;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            const std::string script = std::string(QB_SOURCE_DIR) + "/bench/chunk_peer.py";
            ::execl("/usr/bin/python3", "python3", script.c_str(), folder.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
        // The slave's path, a whole line, once the peer serves.
        std::string line;
        char c = 0;
        while (line.find('\n') == std::string::npos && ::read(out_, &c, 1) == 1)
            line += c;
        return pid_ > 0 && !line.empty();
    }
    ~ChunkPeer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

void SleepMs(int ms) {
    timespec t{0, long(ms) * 1000000L};
    while (::nanosleep(&t, &t) != 0) {
    }
}

// The raw client's polls per second over the given time.
double RawPollsPerSecond(const std::string& path, int seconds) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return 0;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, B38400);
    ::tcsetattr(fd, TCSANOW, &t);
    long polls = 0;
    const double start = bench::WallSeconds();
    while (bench::WallSeconds() - start < seconds) {
        ::tcflush(fd, TCIFLUSH);
        if (::write(fd, Request, sizeof Request) != ssize_t(sizeof Request))
            break;
        unsigned char reply[LineBytes];
        int got = 0;
        while (got < LineBytes) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, QuietMs) <= 0)
                break;
            const ssize_t n = ::read(fd, reply + got, size_t(LineBytes - got));
            if (n <= 0)
                break;
            got += int(n);
        }
        polls += got == LineBytes ? 1 : 0;
        SleepMs(PeriodMs);
    }
    const double rate = double(polls) / (bench::WallSeconds() - start);
    ::close(fd);
    return rate;
}

} // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenDisplay();
    QApplication app(argc, argv);
    const int seconds = bench::CountArgument(argc, argv, DefaultSeconds);
    const bool report = bench::HasFlag(argc, argv, "--report");

    TempWorkDir dir;
    ChunkPeer peer;
    if (!peer.Start(dir.path())) {
        std::fprintf(stderr, "the chunk peer did not start (needs /usr/bin/python3)\n");
        return 2;
    }
    const std::string port = dir.path() + "/dosdevices/com1";

    int boxes = 0;
    LinkHooks().ErrorBox = [&boxes](const char*, const char*) { ++boxes; };
    ResetReceiveSettings();
    ResetChannelSlots();
    MainForm = new TMainForm(nullptr); // reads the store file: the settings come after
    ReceiveSettings.PeriodIndex = FastestPeriodIndex;
    ReceiveSettings.ChannelCount = Channels;
    for (int k = 0; k < Channels; ++k)
        ReceiveSettings.ChannelParam[k] = k;
    MainForm->MakeMassiv();
    MainForm->MakeLiveDataWindow();
    long answered = 0;
    long failed = 0;
    QObject::connect(BlockDataForm, &TBlockDataForm::Polled,
                     [&](const TLivePoll& poll) { (poll.Answered ? answered : failed) += 1; });

    // The two take turns on the same peer, so that a busy machine weighs on
    // both alike.
    double rawPolls = 0, rawWall = 0, ourPolls = 0, ourWall = 0, ourCpu = 0;
    long failedTotal = 0;
    const int roundSeconds = std::max(1, seconds / Rounds);
    for (int round = 0; round < Rounds; ++round) {
        const double r0 = bench::WallSeconds();
        rawPolls += RawPollsPerSecond(port, roundSeconds) * roundSeconds;
        rawWall += bench::WallSeconds() - r0;

        if (!BlockDataForm->SetCommPort()) {
            std::fprintf(stderr, "cannot open COM1 in %s\n", dir.path().c_str());
            return 2;
        }
        BlockDataForm->open();
        bench::RunEventLoop(SettleMs);
        answered = failed = 0;
        const double cpu0 = bench::ProcessCpuSeconds();
        const double t0 = bench::WallSeconds();
        bench::RunEventLoop(roundSeconds * 1000);
        const double wall = bench::WallSeconds() - t0;
        ourCpu += bench::ProcessCpuSeconds() - cpu0;
        ourWall += wall;
        ourPolls += double(answered);
        failedTotal += failed;
        BlockDataForm->reject();
        MainForm->CommPort->Disconnect();
    }
    delete MainForm;
    MainForm = nullptr;
    LinkHooks() = TLinkHooks();

    const double raw = rawPolls / rawWall;
    const double ours = ourPolls / ourWall;
    const double cpuShare = ourCpu / ourWall;
    const long failed_ = failedTotal;
    const double share = raw > 0 ? ours / raw : 0;
    std::printf("Live data window against an independent peer that replies in 4-byte chunks "
                "(%s, %d channels, 5 ms, values moving, %d s each)\n",
                qPrintable(QGuiApplication::platformName()), Channels, seconds);
    std::printf("  raw client (poll(), 5 ms wait)  %6.1f polls/s\n", raw);
    std::printf("  live data window                %6.1f polls/s  %.3f of the raw client %s, "
                "%ld failed polls, %d boxes\n",
                ours, share, bench::Verdict(share >= TargetShare), failed_, boxes);
    std::printf("  processor share of the window   %6.2f %% %s\n", cpuShare * 100,
                bench::Verdict(cpuShare <= TargetCpuShare));
    if (report)
        std::printf(
            "REPORT chunk_raw_polls=%.2f chunk_ours_polls=%.2f chunk_share=%.4f chunk_cpu=%.4f "
            "chunk_failed=%ld\n",
            raw, ours, share, cpuShare, failed_);
    return 0;
}
