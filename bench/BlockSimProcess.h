#pragma once
// Helpers shared by the benchmarks: the simulated block as a separate
// process (build/sim/tool/blocksim), so that its pacing thread competes for
// the processor like a real line's far end and not inside the measured
// process; and small statistics.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

constexpr double LinkBaud = 38400.0;
constexpr double BitsPerByte = 10.0;
constexpr double MsPerSecond = 1000.0;
constexpr double UsPerSecond = 1000000.0;

// Line time of count bytes at the link rate, in milliseconds.
inline double LineTimeMs(int count) {
    return count * BitsPerByte * MsPerSecond / LinkBaud;
}

// The simulator next to the benchmark in the build tree:
// <build>/bench/bench_x -> <build>/sim/tool/blocksim.
inline std::string BlockSimPath() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "sim/tool/blocksim";
    std::string dir(self, size_t(n));
    dir = dir.substr(0, dir.rfind('/'));
    dir = dir.substr(0, dir.rfind('/'));
    return dir + "/sim/tool/blocksim";
}

// blocksim serving COM1 in a folder, paced, with the engine frozen (or
// moving, as on a running engine) and every frame logged (--verbose) into a
// file in that folder.
class BlockSimProcess {
public:
    BlockSimProcess() = default;
    ~BlockSimProcess() { Stop(); }
    BlockSimProcess(const BlockSimProcess&) = delete;
    BlockSimProcess& operator=(const BlockSimProcess&) = delete;

    // Starts the simulator and waits until it serves (it prints its path).
    bool Start(const std::string& folder, bool moving = false) {
        log_ = folder + "/blocksim.log";
        const std::string exe = BlockSimPath();
        int out[2];
        if (::pipe(out) != 0)
            return false;
        pid_ = ::fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            const int err = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out[1], STDOUT_FILENO);
            if (err >= 0)
                ::dup2(err, STDERR_FILENO);
            ::close(out[0]);
            std::vector<const char*> args = {exe.c_str(), "--folder",     folder.c_str(), "--com",
                                             "1",         "--print-path", "--verbose"};
            if (!moving)
                args.push_back("--frozen");
            args.push_back(nullptr);
            ::execv(exe.c_str(), const_cast<char* const*>(args.data()));
            ::_exit(127);
        }
        ::close(out[1]);
        // One line (the slave path) once serving; end of file if it failed.
        char c = 0;
        std::string line;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        slave_ = line;
        if (line.empty()) {
            std::fprintf(stderr, "blocksim did not start (%s)\n", exe.c_str());
            Stop();
            return false;
        }
        return true;
    }

    void Stop() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

    // Current size of the frame log, to mark the start of an interval.
    long LogSize() const {
        FILE* f = std::fopen(log_.c_str(), "r");
        if (!f)
            return 0;
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fclose(f);
        return size;
    }

    // Frames logged between two log sizes whose text starts with prefix
    // (e.g. "frame 09 84" for live data polls).
    int CountFrames(long from, long to, const char* prefix) const {
        FILE* f = std::fopen(log_.c_str(), "r");
        if (!f)
            return 0;
        std::fseek(f, from, SEEK_SET);
        const std::string want = prefix;
        int count = 0;
        char line[512];
        while (std::ftell(f) < to && std::fgets(line, sizeof line, f))
            if (std::string(line).compare(0, want.size(), want) == 0)
                ++count;
        std::fclose(f);
        return count;
    }

    // The pseudo-terminal the simulator serves.
    const std::string& SlavePath() const { return slave_; }

private:
    pid_t pid_ = -1;
    std::string log_;
    std::string slave_;
};

// The simulator's own shortest exchange, in ms: the first byte back leaves
// its fixed turnaround after the request arrived, every further byte one
// line time later (sim::SimOptions holds both).
inline double SimMinimumMs(int lineBytes, double turnaroundUs, int baud) {
    return turnaroundUs / 1000.0 + (lineBytes - 1) * BitsPerByte * MsPerSecond / baud;
}

// Peak resident memory of a process ("self" or a pid), in kB (VmHWM).
inline long PeakResidentKb(const std::string& pid = "self") {
    FILE* f = std::fopen(("/proc/" + pid + "/status").c_str(), "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    std::fclose(f);
    return kb;
}

// Processor time of another process so far (user and system), in seconds.
inline double OtherProcessCpuSeconds(long pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f)
        return 0;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')'); // after the command name
    unsigned long utime = 0, stime = 0;
    if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                          &stime) != 2)
        return 0;
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// Value at share p (0..1) of sorted values.
inline double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[i];
}

// Processor time this whole process spent in the kernel, in seconds.
inline double ProcessSystemCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / UsPerSecond;
}

// Processor time of this whole process (all threads), in seconds.
inline double ProcessCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / UsPerSecond; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

inline double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

inline const char* Verdict(bool met) {
    return met ? "ok" : "MISSED";
}

// The same as a mark behind a figure: nothing, or " MISSED".
inline const char* Mark(bool met) {
    return met ? "" : " MISSED";
}

} // namespace bench
