// The port doctor over a fake machine: /dev, /dev/serial/by-id, /sys and
// /proc built in a temporary folder, so no real device is looked at.
#include "TempWorkDir.h"
#include "tools/CliArgs.h"
#include "tools/PortDoctor.h"
#include "tools/PortLinker.h"
#include "tools/PortReport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef QB_CLI_PATH
#error "QB_CLI_PATH names the built quenbor-cli"
#endif

namespace fs = std::filesystem;
using platform::TAccess;

namespace {

// The by-id name of the first USB serial adapter; it leads to ttyUSB0, and COM1 is linked to it.
constexpr const char* FtdiById = "usb-FTDI_Cable_A1-if00-port0";
// A by-id name whose target, ttyUSB7, has no device file, standing for an adapter that was
// unplugged.
constexpr const char* GoneById = "usb-Gone_Adapter-if00";
// The id that both the group and the user are set to when a test running as root drops to an
// ordinary user.
constexpr uid_t NobodyId = 65534;
// Time the built command-line program gets to finish each run, in milliseconds.
constexpr int FinishMs = 60000;

// The stream is a temporary closed at the end of its statement, so the text is on disk before the
// mode is set; the mode is set explicitly because the umask may trim it when the file is created.
void WriteFile(const std::string& path, const std::string& text, fs::perms mode = fs::perms(0666)) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
    fs::permissions(path, mode);
}

// create_symlink stores the target as given, so a relative target resolves from the link's own
// folder; it throws if path already exists.
void Link(const std::string& target, const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    fs::create_symlink(target, path);
}

// Every path below dir with what a link there says, to see that nothing
// changed.
std::vector<std::string> Tree(const std::string& dir) {
    std::vector<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        entries.push_back(e.path().string() +
                          (e.is_symlink() ? " -> " + fs::read_symlink(e.path()).string() : ""));
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A machine with an FTDI adapter known by its by-id name (latency 16 ms,
// linked as COM1), a second FTDI adapter without one held by minicom
// (latency 1 ms, COM2), a CDC ACM adapter held by the modem manager, a by-id
// name whose adapter is gone, and the built-in ttyS0, held by a getty.
class FakeMachine : public ::testing::Test {
protected:
    void SetUp() override {
        // Lets other users into the temporary folder, so the child that becomes nobody can reach
        // the fake machine.
        fs::permissions(dir.path(), fs::perms(0755)); // for the test as another user
        // canonical resolves any link in the temporary path, so the paths built here compare equal
        // to those the scanner reports.
        at = fs::canonical(dir.path()).string() + "/machine";
        roots.Dev = at + "/dev";
        roots.SerialById = at + "/dev/serial/by-id";
        roots.Sys = at + "/sys";
        roots.Proc = at + "/proc";
        // Empty regular files stand in for device nodes.
        for (const char* tty : {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0"})
            WriteFile(roots.Dev + "/" + tty, "");
        // Seen from dev/serial/by-id, ../../ttyUSB0 resolves to dev/ttyUSB0.
        Link("../../ttyUSB0", roots.SerialById + "/" + FtdiById);
        Link("../../ttyUSB7", roots.SerialById + "/" + GoneById);
        for (const char* tty : {"ttyUSB0", "ttyUSB1"}) {
            // Four .. steps from sys/class/tty/NAME/device reach sys; the target is never created,
            // and the expected driver is only the link's last component.
            Link("../../../../bus/usb-serial/drivers/ftdi_sio",
                 roots.Sys + "/class/tty/" + tty + "/device/driver");
        }
        // Six .. steps climb above sys to a target that exists nowhere; the expected driver is
        // still just the last component. ttyS0 gets no driver link.
        Link("../../../../../../bus/usb/drivers/cdc_acm",
             roots.Sys + "/class/tty/ttyACM0/device/driver");
        // Only the two usb-serial devices have a latency file; the other adapters report -1.
        WriteFile(roots.Sys + "/bus/usb-serial/devices/ttyUSB0/latency_timer", "16\n");
        WriteFile(roots.Sys + "/bus/usb-serial/devices/ttyUSB1/latency_timer", "1\n");
        // pid 1 holds ttyS0, 812 holds ttyACM0 and 900 holds ttyUSB1, each through a link in its
        // fd folder.
        Program("1", "agetty", {"ttyS0"});
        Program("812", "ModemManager", {"ttyACM0"});
        Program("900", "minicom", {"ttyUSB1"});
        Link("900", roots.Proc + "/self");
        // The dosdevices links are made in the working folder, the one the report later gives as
        // Folder: COM1 goes through the by-id name, COM2 straight to a device, COM3 to a path that
        // does not exist.
        Link(roots.SerialById + "/" + FtdiById, "dosdevices/com1");
        Link(roots.Dev + "/ttyUSB1", "dosdevices/com2");
        Link("/nonexistent/ttyUSB9", "dosdevices/com3");
    }

    // A running program: its name, and file 3 onwards open on these devices.
    void Program(const std::string& pid, const std::string& name,
                 const std::vector<std::string>& ttys) {
        const std::string p = roots.Proc + "/" + pid;
        WriteFile(p + "/comm", name + "\n");
        fs::create_directories(p + "/fd");
        // fd 0 leads outside the fake dev, so it matches no adapter; the devices start at fd 3.
        Link("/dev/pts/0", p + "/fd/0");
        int fd = 3;
        for (const std::string& tty : ttys)
            Link(roots.Dev + "/" + tty, p + "/fd/" + std::to_string(fd++));
    }

    // The report's Folder is expected to be this folder's canonical path, where the relative
    // dosdevices paths land.
    TempWorkDir dir;
    // Every path the scanner reports begins with this prefix.
    std::string at; // the fake machine's root
    // Dev, SerialById, Sys and Proc all lie inside at and are handed to the scanner and linker in
    // place of the real roots.
    platform::TScanRoots roots;
};

// Runs check as an ordinary user: as root, in a child process that has
// become nobody (root may read and write anything); otherwise right here.
// Returns what check returns (0 to 255).
int AsOrdinaryUser(const std::function<int()>& check) {
    // Without root, check already runs as an ordinary user.
    if (geteuid() != 0)
        return check();
    // The child runs check on its own copy of the fixture and reports only through its exit
    // status, which holds 0 to 255.
    const pid_t child = fork();
    if (child == 0) {
        // Groups go first and the user id last, because once setuid leaves root the process can no
        // longer change its groups or gid; any failure exits 255.
        if (setgroups(0, nullptr) != 0 || setgid(NobodyId) != 0 || setuid(NobodyId) != 0)
            _exit(255);
        // _exit ends the child without running the exit handlers or static destructors of the
        // copied test program.
        _exit(check());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal also counts as 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// Holders become "pid name" strings, such as "900" followed by its name, for whole-vector
// comparison.
std::vector<std::string> Pids(const std::vector<TProgram>& programs) {
    std::vector<std::string> pids;
    for (const TProgram& p : programs)
        pids.push_back(p.Pid + " " + p.Name);
    return pids;
}

} // namespace

// By-id names come first, then devices with no by-id name, so ttyUSB0 appears only under its by-id
// name, and the built-in ttyS0 is no adapter. The gone name has no device, driver or latency and
// Unknown access; Ports lists the COM numbers whose links reach the device, COM1 through the by-id
// name and COM2 directly.
TEST_F(FakeMachine, EveryAdapterWithWhatStandsInItsWay) {
    struct Row {
        std::string name, device, driver;
        std::vector<std::string> holders;
        int latency;
        std::vector<int> ports;
    };
    const Row expected[] = {
        {"/dev/serial/by-id/" + std::string(FtdiById), "/dev/ttyUSB0", "ftdi_sio", {}, 16, {1}},
        {"/dev/serial/by-id/" + std::string(GoneById), "", "", {}, -1, {}},
        {"/dev/ttyACM0", "/dev/ttyACM0", "cdc_acm", {"812 ModemManager"}, -1, {}},
        {"/dev/ttyUSB1", "/dev/ttyUSB1", "ftdi_sio", {"900 minicom"}, 1, {2}},
    };
    const TPortReport report = ExaminePorts(roots);
    ASSERT_EQ(report.Adapters.size(), std::size(expected));
    for (std::size_t i = 0; i < report.Adapters.size(); ++i) {
        const TAdapterRow& got = report.Adapters[i];
        const Row& want = expected[i];
        SCOPED_TRACE(want.name);
        // Expected paths are relative to the fake root, hence the at prefix; an empty device stays
        // empty.
        EXPECT_EQ(got.Name, at + want.name);
        EXPECT_EQ(got.Device, want.device.empty() ? "" : at + want.device);
        EXPECT_EQ(got.Driver, want.driver);
        EXPECT_EQ(Pids(got.Holders), want.holders);
        EXPECT_EQ(got.LatencyMs, want.latency);
        EXPECT_EQ(got.Ports, want.ports);
        // Every existing device file here is 0666, so access is Granted for each real device.
        EXPECT_EQ(got.Access, want.device.empty() ? TAccess::Unknown : TAccess::Granted);
    }
    // The holder of ttyACM0 is also listed as a running modem manager.
    EXPECT_EQ(Pids(report.ModemManagers), std::vector<std::string>{"812 ModemManager"});
    // Every fd folder is readable here, so no holder is hidden.
    EXPECT_TRUE(report.AllProgramsSeen);
    EXPECT_EQ(report.Folder, fs::canonical(dir.path()).string());
    // Six entries, COM1 to COM6, whether linked or not; COM3 keeps its target as written and has
    // no resolved path, and COM4 does not exist.
    ASSERT_EQ(report.ComLinks.size(), 6u);
    EXPECT_EQ(report.ComLinks[2].Link.target, "/nonexistent/ttyUSB9");
    EXPECT_EQ(report.ComLinks[2].Link.resolved, "");
    EXPECT_FALSE(report.ComLinks[3].Link.exists);
}

TEST_F(FakeMachine, AnOrdinaryUserIsToldWhatIsClosedToHim) {
    // Mode none closes ttyUSB0 to an ordinary user and hides the fd folder of pid 812.
    fs::permissions(roots.Dev + "/ttyUSB0", fs::perms::none);
    fs::permissions(roots.Proc + "/812/fd", fs::perms::none);
    // The findings come back as bits of the exit status, since the check may run in another
    // process; 0 means the adapter count was wrong.
    enum { Usb0Denied = 1, Usb1Granted = 2, NotAllSeen = 4, ModemHolderUnseen = 8 };
    const int seen = AsOrdinaryUser([this] {
        const TPortReport r = ExaminePorts(roots);
        if (r.Adapters.size() != 4)
            return 0;
        // Adapter 0 is the by-id name of ttyUSB0, 2 is ttyACM0 and 3 is ttyUSB1, in the order of
        // the previous test.
        return (r.Adapters[0].Access == TAccess::Denied ? Usb0Denied : 0) |
               (r.Adapters[3].Access == TAccess::Granted ? Usb1Granted : 0) |
               (!r.AllProgramsSeen ? NotAllSeen : 0) |
               (r.Adapters[2].Holders.empty() ? ModemHolderUnseen : 0);
    });
    EXPECT_EQ(seen, Usb0Denied | Usb1Granted | NotAllSeen | ModemHolderUnseen);
}

// A report built by hand, with no scan; default roots put the real sys path into the latency
// advice.
TEST(PortReport, TableLinksAndAdvice) {
    platform::TScanRoots roots;
    TPortReport report;
    report.Folder = "/home/tech/.local/share/quenbor";
    TAdapterRow ftdi;
    ftdi.Name = "/dev/serial/by-id/usb-FTDI_A1-if00-port0";
    ftdi.Device = "/dev/ttyUSB0";
    ftdi.Kernel = "ttyUSB0";
    ftdi.Driver = "ftdi_sio";
    ftdi.Access = TAccess::Denied;
    ftdi.LatencyMs = 16;
    ftdi.Ports = {1, 4};
    TAdapterRow acm;
    acm.Name = acm.Device = "/dev/ttyACM0";
    acm.Kernel = "ttyACM0";
    acm.Access = TAccess::Granted;
    acm.Holders = {{"812", "ModemManager"}};
    report.Adapters = {ftdi, acm};
    report.ModemManagers = {{"812", "ModemManager"}};
    // Each COM link holds its path, whether it exists, whether it is a link, its target and where
    // it resolves; COM5 and COM6 keep the defaults and print as not linked.
    for (int n = 1; n <= 6; ++n)
        report.ComLinks.push_back(
            {n, {"dosdevices/com" + std::to_string(n), false, false, "", ""}});
    report.ComLinks[0].Link = {"dosdevices/com1", true, true, ftdi.Name, "/dev/ttyUSB0"};
    report.ComLinks[1].Link = {"dosdevices/com2", true, true, "/dev/ttyUSB9", ""};
    // Existing but not a link, so only that is said, whatever it resolves to.
    report.ComLinks[2].Link = {"dosdevices/com3", true, false, "", "/x/dosdevices/com3"};
    // When target and resolved path agree, only the target is printed.
    report.ComLinks[3].Link = {"dosdevices/com4", true, true, "/dev/ttyUSB0", "/dev/ttyUSB0"};

    // Each column is as wide as its longest entry or header plus two blanks: the 40-byte adapter
    // name then two, "ftdi_sio" then two, "?" for the missing driver then nine. A missing latency
    // or port list prints -, and denied access prints no. Advice goes adapter by adapter (access,
    // latency above 1 ms, holder), then the modem manager, then the broken COM2 link; COM4 also
    // leads to ttyUSB0, so that adapter lists COM1, COM4.
    EXPECT_EQ(
        FormatPortReport(report, roots),
        "Serial adapters:\n"
        "ADAPTER                                   DEVICE        DRIVER    OPEN  HELD BY     "
        "            LATENCY  PORT\n"
        "/dev/serial/by-id/usb-FTDI_A1-if00-port0  /dev/ttyUSB0  ftdi_sio  no    -           "
        "            16 ms    COM1, COM4\n"
        "/dev/ttyACM0                              /dev/ttyACM0  ?         yes   ModemManager "
        "(pid 812)  -        -\n"
        "\n"
        "Modem manager: running: ModemManager (pid 812)\n"
        "\n"
        "Ports of /home/tech/.local/share/quenbor:\n"
        "COM1  dosdevices/com1 -> /dev/serial/by-id/usb-FTDI_A1-if00-port0 = /dev/ttyUSB0\n"
        "COM2  dosdevices/com2 -> /dev/ttyUSB9: leads nowhere\n"
        "COM3  dosdevices/com3 is not a link\n"
        "COM4  dosdevices/com4 -> /dev/ttyUSB0\n"
        "COM5  not linked\n"
        "COM6  not linked\n"
        "\n"
        "What to do:\n"
        "- /dev/ttyUSB0: this user may not open it. Serial devices belong to the group dialout: "
        "sudo usermod -aG dialout $USER, then log out and in again.\n"
        "- /dev/ttyUSB0: the latency timer is 16 ms; above 1 ms the block's reply cannot arrive "
        "within the 5 ms wait. Until the adapter is unplugged: echo 1 | sudo tee "
        "/sys/bus/usb-serial/devices/ttyUSB0/latency_timer. For good: the udev rule in "
        "/usr/share/doc/quenbor-cli/examples/99-quenbor-ftdi-latency.rules.\n"
        "- /dev/ttyACM0: another program has it open; the port cannot be opened until it lets "
        "go: ModemManager (pid 812).\n"
        "- A modem manager is running: it may open a ttyACM adapter for a while when it is "
        "plugged in, and the port is busy meanwhile. Wait a few seconds, stop it (sudo "
        "systemctl stop ModemManager), or mark the adapter with ENV{ID_MM_DEVICE_IGNORE}=\"1\" "
        "in a udev rule.\n"
        "- COM2: dosdevices/com2 leads nowhere: plug the adapter in, or link the port again: "
        "quenbor-cli ports link COM2 DEVICE\n");
}

// With nothing found, the adapter table says none, no COM line is printed for an empty ComLinks,
// and the one advice is to plug an adapter in.
TEST(PortReport, NothingPluggedNothingLinked) {
    TPortReport report;
    report.Folder = "/w";
    EXPECT_EQ(FormatPortReport(report, {}),
              "Serial adapters:\n"
              "  none\n"
              "\n"
              "Modem manager: not running\n"
              "\n"
              "Ports of /w:\n"
              "\n"
              "What to do:\n"
              "- No serial adapter found: plug the adapter in; it shows as /dev/ttyUSB* or "
              "/dev/ttyACM*.\n");
}

TEST_F(FakeMachine, LinkPrefersTheByIdNameAndNeverTakesABuiltInPort) {
    // A dev link that leads to the built-in port, and a regular file where a COM5 link would be.
    Link(roots.Dev + "/ttyS0", roots.Dev + "/console-line");
    WriteFile("dosdevices/com5", "not a link");
    const std::string byId = roots.SerialById + "/" + FtdiById;
    struct Case {
        const char* name;
        int com;
        std::string device;
        TLinkResult result;
        std::string target; // what dosdevices/comN says afterwards ("" = nothing there)
    };
    // Cases run in order on the same folder, so COM4 and COM6 are each linked twice, the second
    // time over the link the first made; COM3 starts as the link to the missing path.
    const Case cases[] = {
        {"device with a by-id name", 4, roots.Dev + "/ttyUSB0", TLinkResult::Linked, byId},
        {"bare kernel name", 4, "ttyUSB0", TLinkResult::Linked, byId},
        {"by-id name as given", 6, byId, TLinkResult::Linked, byId},
        {"no by-id name: the device", 6, "ttyUSB1", TLinkResult::Linked, roots.Dev + "/ttyUSB1"},
        {"replaces a broken link", 3, "ttyACM0", TLinkResult::Linked, roots.Dev + "/ttyACM0"},
        {"built-in port", 2, "ttyS0", TLinkResult::BuiltIn, ""},
        {"built-in port behind a link", 2, roots.Dev + "/console-line", TLinkResult::BuiltIn, ""},
        {"no such device", 2, "ttyUSB7", TLinkResult::NoDevice, ""},
        {"anything but a link stays", 5, "ttyUSB0", TLinkResult::CannotWrite, ""},
    };
    // COM2 is removed so each refused case can be seen to leave nothing behind.
    fs::remove("dosdevices/com2");
    const std::vector<std::string> machine = Tree(at);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TComLinkMade made;
        EXPECT_EQ(LinkComPort(roots, c.com, c.device, made), c.result);
        const std::string link = "dosdevices/com" + std::to_string(c.com);
        std::error_code ec;
        // read_symlink with an error code returns an empty path where there is no link, which
        // matches an expected "".
        EXPECT_EQ(fs::read_symlink(link, ec).string(), c.target);
        if (c.result == TLinkResult::Linked) {
            // The link made must resolve to the device the linker reports.
            EXPECT_EQ(made.Device, fs::canonical(link).string());
        }
    }
    std::string kept;
    std::getline(std::ifstream("dosdevices/com5"), kept);
    EXPECT_EQ(kept, "not a link");
    // The fake machine is unchanged, and dosdevices holds exactly five entries, so no temporary
    // link is left.
    EXPECT_EQ(Tree(at), machine);             // nothing written outside dosdevices/
    EXPECT_EQ(Tree("dosdevices").size(), 5u); // com1, com3, com4, com5, com6: no leftovers
}

// LinkComIndex counts from 0 (COM2 gives 1, com6 gives 5), and the port name is matched regardless
// of case; COM7 is refused, as are ports with --port or a live option.
TEST(PortsArgs, Forms) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        bool ok;
        bool link;
        int comIndex;
        const char* device;
    };
    const Case cases[] = {
        {"report", {"ports"}, true, false, 0, ""},
        {"link", {"ports", "link", "COM2", "/dev/ttyUSB0"}, true, true, 1, "/dev/ttyUSB0"},
        {"link, lower case", {"ports", "link", "com6", "ttyACM0"}, true, true, 5, "ttyACM0"},
        {"link without device", {"ports", "link", "COM1"}, false, false, 0, ""},
        {"COM7", {"ports", "link", "COM7", "ttyUSB0"}, false, false, 0, ""},
        {"not link", {"ports", "make", "COM1", "ttyUSB0"}, false, false, 0, ""},
        {"--port", {"--port", "COM1", "ports"}, false, false, 0, ""},
        {"live option", {"ports", "--period", "50"}, false, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCliOptions o;
        std::string error;
        // On a wrong verdict the parser's error is printed with the failure.
        ASSERT_EQ(ParseCliArguments(c.words, o, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(o.Command, TCliCommand::Ports);
        EXPECT_EQ(o.PortsLink, c.link);
        EXPECT_EQ(o.LinkComIndex, c.comIndex);
        EXPECT_EQ(o.LinkDevice, c.device);
    }
}

// The built program finds the fake machine through its environment.
TEST_F(FakeMachine, ProgramLooksWhereTheEnvironmentSays) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUENBOR_DEV_ROOT", QString::fromStdString(roots.Dev));
    env.insert("QUENBOR_SYS_ROOT", QString::fromStdString(roots.Sys));
    env.insert("QUENBOR_PROC_ROOT", QString::fromStdString(roots.Proc));
    p.setProcessEnvironment(env);
    p.start(QB_CLI_PATH, {"ports"});
    // waitForFinished returns false if the program is still running after FinishMs.
    ASSERT_TRUE(p.waitForFinished(FinishMs));
    EXPECT_EQ(p.exitCode(), 0);
    const std::string out = p.readAllStandardOutput().toStdString();
    EXPECT_NE(out.find(roots.SerialById + "/" + FtdiById + "  " + roots.Dev + "/ttyUSB0  ftdi_sio"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("COM1  dosdevices/com1 -> " + roots.SerialById), std::string::npos) << out;
    // The built-in ttyS0 appears nowhere in the report.
    EXPECT_EQ(out.find("ttyS0"), std::string::npos) << out;

    // Linking a built-in port ends with exit code 3 and a message on standard error; the first run
    // has finished, so p can be started again.
    p.start(QB_CLI_PATH, {"ports", "link", "COM2", "ttyS0"});
    ASSERT_TRUE(p.waitForFinished(FinishMs));
    EXPECT_EQ(p.exitCode(), 3);
    EXPECT_NE(p.readAllStandardError().indexOf("built-in serial port"), -1);
}
