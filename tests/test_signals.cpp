// SIGTERM, SIGHUP, SIGINT and SIGQUIT sent to the real program (offscreen)
// with its port open on a simulated block: it ends as on Exit (store file
// written anew, line settings put back) and then by the same signal,
// without a core image.
#include "ForeignLine.h"
#include "SimulatedBlock.h"
#include "settings/StoreFile.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int StartTimeoutMs = 20000;
constexpr int EndTimeoutMs = 20000;
constexpr int PollMs = 20;

// The program in the build tree: <build>/tests/test_signals -> <build>/quenbor.
std::string ProgramPath() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "quenbor";
    std::string dir(self, size_t(n));
    dir = dir.substr(0, dir.rfind('/'));
    dir = dir.substr(0, dir.rfind('/'));
    return dir + "/quenbor";
}

// Starts the program in the current folder, offscreen, its output into a
// log there. Everything the child needs is made before the fork: the
// simulator's thread runs in this process.
pid_t StartProgram(const std::string& path) {
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Core images allowed, so that a program that leaves one shows it.
        rlimit core{};
        if (::getrlimit(RLIMIT_CORE, &core) == 0) {
            core.rlim_cur = core.rlim_max;
            ::setrlimit(RLIMIT_CORE, &core);
        }
        const int log = ::open("quenbor.log", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (log >= 0) {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        ::execve(path.c_str(), argv, envp.data());
        ::_exit(127);
    }
    return pid;
}

// Waits for the child to end; its wait status, or -1 after the time-out.
int WaitForEnd(pid_t pid, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += PollMs) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

TEST(Signals, EndTheProgramAsExitDoes) {
    const std::string program = ProgramPath();
    ASSERT_EQ(::access(program.c_str(), X_OK), 0) << program << " is not built";

    for (int signo : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signo));
        sim::SimOptions options;
        options.paced = false;
        SimulatedBlock line(options);
        ASSERT_TRUE(line.started());

        const ForeignLine found(line.block.SlavePath());
        ASSERT_TRUE(found.ok());
        const int fd = found.fd();

        // Settings of an earlier run; saving writes a new file over them.
        const std::vector<char> stored = {3, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
        {
            std::ofstream out(StoreFileName, std::ios::binary);
            out.write(stored.data(), std::streamsize(stored.size()));
        }
        const ino_t oldFile = Inode(StoreFileName);

        const pid_t pid = StartProgram(program);
        ASSERT_GT(pid, 0);
        // The port is open once the program has set the line to 38400 baud.
        termios t{};
        for (int waited = 0; waited < StartTimeoutMs; waited += PollMs) {
            if (tcgetattr(fd, &t) == 0 && cfgetospeed(&t) == B38400)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
        }
        EXPECT_EQ(cfgetospeed(&t), speed_t(B38400)) << "the program did not open its port";
        EXPECT_EQ(t.c_lflag & ICANON, 0u);

        ASSERT_EQ(::kill(pid, signo), 0);
        const int status = WaitForEnd(pid, EndTimeoutMs);
        ASSERT_NE(status, -1) << "the program did not end";
        EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), signo);
            EXPECT_FALSE(WCOREDUMP(status));
        }

        // Settings saved the safe way: a new 72-byte file renamed over the old.
        const std::vector<char> saved = FileBytes(StoreFileName);
        EXPECT_EQ(saved.size(), StoreFileSize);
        EXPECT_NE(Inode(StoreFileName), oldFile);
        if (saved.size() >= stored.size()) {
            EXPECT_EQ(std::vector<char>(saved.begin(), saved.begin() + long(stored.size())),
                      stored);
        }

        EXPECT_EQ(found.Difference(), "") << "the line is not as it was found";
    }
}
