// The program's folder: --folder DIR and --user-folder taken from the
// arguments, the folder made and entered, and the built program keeping its
// store file and port links there.
#include "PtyPair.h"
#include "TempWorkDir.h"
#include "settings/DataFolder.h"
#include "settings/StoreFile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifndef QB_PROGRAM_PATH
#error "QB_PROGRAM_PATH names the built quenbor"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int WaitMs = 60000; // generous: a loaded machine
constexpr int PollMs = 20;

struct Parsed {
    bool ok = false;
    TDataFolder folder;
    std::vector<std::string> rest;
    std::string error;
};

Parsed Take(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = int(words.size());
    Parsed p;
    p.ok = TakeFolderOption(argc, argv.data(), p.folder, p.error);
    for (int i = 0; i < argc; ++i)
        p.rest.push_back(argv[i]);
    return p;
}

// Restores an environment variable when the test ends.
class EnvVar {
public:
    explicit EnvVar(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) {
            had_ = true;
            old_ = v;
        }
    }
    ~EnvVar() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    void Set(const std::string& value) const { setenv(name_, value.c_str(), 1); }
    void Unset() const { unsetenv(name_); }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > WaitMs)
            return false;
        QThread::msleep(PollMs);
    }
    return true;
}

std::string LinkText(const std::string& path) {
    std::error_code ec;
    return fs::read_symlink(path, ec).string();
}

// Whether the process has path open (one of /proc/PID/fd/N leads there).
bool Holds(qint64 pid, const std::string& path) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        if (LinkText(fd.path().string()) == path)
            return true;
    return false;
}

void StartProgram(QProcess& p, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QB_PROGRAM_PATH, args);
    ASSERT_TRUE(p.waitForStarted(WaitMs));
}

// Whether the process catches SIGTERM yet (the SigCgt mask of its status):
// from then on SIGTERM ends it as Exit does.
bool CatchesTerm(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string key = "SigCgt:";
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, key.size(), key) == 0)
            return (std::stoull(line.substr(key.size()), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// Ends the program as a desktop session would; it saves its settings first.
void Stop(QProcess& p) {
    EXPECT_TRUE(WaitFor([&] { return CatchesTerm(p.processId()); }));
    ::kill(pid_t(p.processId()), SIGTERM);
    EXPECT_TRUE(p.waitForFinished(WaitMs));
}

} // namespace

TEST(DataFolder, OptionTakenOutOfTheArguments) {
    using C = TFolderChoice;
    struct Case {
        const char* name;
        std::vector<std::string> words;
        bool ok;
        TFolderChoice choice;
        const char* dir;
        std::vector<std::string> rest;
    };
    const Case cases[] = {
        {"none", {"quenbor"}, true, C::Current, "", {"quenbor"}},
        {"--folder DIR", {"quenbor", "--folder", "/w/a"}, true, C::Given, "/w/a", {"quenbor"}},
        {"--folder=DIR", {"quenbor", "--folder=rel/b"}, true, C::Given, "rel/b", {"quenbor"}},
        {"--user-folder", {"quenbor", "--user-folder"}, true, C::User, "", {"quenbor"}},
        {"other words stay, in order",
         {"quenbor", "-style", "fusion", "--folder", "/w", "run.csv"},
         true,
         C::Given,
         "/w",
         {"quenbor", "-style", "fusion", "run.csv"}},
        {"--folder without folder", {"quenbor", "--folder"}, false, C::Current, "", {}},
        {"--folder= empty", {"quenbor", "--folder="}, false, C::Current, "", {}},
        {"two folders", {"quenbor", "--user-folder", "--folder", "/w"}, false, C::Current, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = Take(c.words);
        ASSERT_EQ(p.ok, c.ok) << p.error;
        if (!c.ok) {
            EXPECT_NE(p.error.find("--folder"), std::string::npos) << p.error;
            continue;
        }
        EXPECT_EQ(p.folder.Choice, c.choice);
        EXPECT_EQ(p.folder.Dir, c.dir);
        EXPECT_EQ(p.rest, c.rest);
    }
}

TEST(DataFolder, UserFolderIsBelowTheDataHome) {
    TempWorkDir dir;
    const EnvVar dataHome("XDG_DATA_HOME");
    const EnvVar home("HOME");
    struct Case {
        const char* name;
        const char* dataHome; // nullptr: unset
        const char* home;
        std::string made; // below the test folder
    };
    const Case cases[] = {
        {"XDG_DATA_HOME", "/xdg", "/home", "/xdg/quenbor"},
        {"relative XDG_DATA_HOME is ignored", "xdg", "/home", "/home/.local/share/quenbor"},
        {"no XDG_DATA_HOME", nullptr, "/home2", "/home2/.local/share/quenbor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dataHome)
            dataHome.Set(c.dataHome[0] == '/' ? dir.path() + c.dataHome : c.dataHome);
        else
            dataHome.Unset();
        home.Set(dir.path() + c.home);
        TDataFolder folder;
        folder.Choice = TFolderChoice::User;
        std::string error;
        ASSERT_TRUE(EnterDataFolder(folder, error)) << error;
        EXPECT_EQ(fs::current_path(), fs::path(dir.path() + c.made));
    }
    dataHome.Unset();
    home.Unset();
    TDataFolder folder;
    folder.Choice = TFolderChoice::User;
    std::string error;
    EXPECT_FALSE(EnterDataFolder(folder, error));
    EXPECT_NE(error.find("XDG_DATA_HOME nor HOME"), std::string::npos) << error;
}

// A missing folder is made, parents and all, and the program works in it:
// its current folder is there (recordings/ included), and its settings are
// written there when it ends.
TEST(DataFolder, ProgramMakesTheFolderAndKeepsItsFilesThere) {
    TempWorkDir dir;
    const std::string folder = dir.path() + "/data/quenbor";
    QProcess p;
    StartProgram(p, {"--folder", QString::fromStdString(folder)});
    const std::string cwd = "/proc/" + std::to_string(p.processId()) + "/cwd";
    EXPECT_TRUE(WaitFor([&] { return LinkText(cwd) == folder; })) << LinkText(cwd);
    Stop(p);
    EXPECT_TRUE(fs::is_regular_file(folder + "/" + StoreFileName));
    EXPECT_FALSE(fs::exists(dir.file(StoreFileName)));
}

// An existing folder's dosdevices/com1 is the port the program opens.
TEST(DataFolder, ProgramOpensThePortLinkedInItsFolder) {
    TempWorkDir dir;
    PtyPair line;
    ASSERT_TRUE(line.ok());
    const std::string folder = dir.path() + "/shop";
    fs::create_directories(folder + "/dosdevices");
    fs::create_symlink(line.slavePath(), folder + "/dosdevices/com1");
    QProcess p;
    StartProgram(p, {"--folder=" + QString::fromStdString(folder)});
    EXPECT_TRUE(WaitFor([&] { return Holds(p.processId(), line.slavePath()); }));
    Stop(p);
    EXPECT_TRUE(fs::is_regular_file(folder + "/" + StoreFileName));
}

// A folder that cannot be made: the reason on standard error, a failure
// code, and no window (there is no display here to show one).
TEST(DataFolder, FolderThatCannotBeMade) {
    TempWorkDir dir;
    std::ofstream(dir.file("plain")) << "a file, not a folder";
    const std::string folder = dir.path() + "/plain/quenbor";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* display : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(display);
    p.setProcessEnvironment(env);
    p.start(QB_PROGRAM_PATH, {"--folder", QString::fromStdString(folder)});
    ASSERT_TRUE(p.waitForFinished(WaitMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(p.readAllStandardError().toStdString(),
              "quenbor: cannot use the folder " + folder + " (at " + dir.path() +
                  "/plain): something other than a folder is there\n");
}
