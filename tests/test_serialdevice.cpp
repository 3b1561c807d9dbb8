// The serial device layer over real pseudo-terminals: port names, the
// termios mapping, exclusive opening, hang-up reporting.
#include "platform/PortName.h"
#include "platform/SerialDevice.h"
#include "platform/TermiosMap.h"
#include "platform/Tick.h"

#include "tests/support/PtyPair.h"
#include "tests/support/TempWorkDir.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace platform;

namespace {

// Label names the test instance, name is the input to ResolvePortName and path the result it must
// give.
struct NameRow {
    const char* label;
    std::string name;
    std::string path;
};

// Lets gtest show the label of a failing row instead of the bytes of the whole struct.
void PrintTo(const NameRow& row, std::ostream* os) {
    *os << row.label;
}

class PortNameTest : public testing::TestWithParam<NameRow> {};

TEST_P(PortNameTest, ResolvesToPath) {
    // In C++ source "\\\\.\\COM1" is \\.\COM1. A number from 1 up with no leading zero maps to
    // "dosdevices/comN" in lower case; zero, a leading zero, no number, trailing text, a bare COM1
    // and any path come back unchanged.
    EXPECT_EQ(ResolvePortName(GetParam().name), GetParam().path);
}

// The last argument names each instance after its label, so labels must be unique and usable as
// test names.
INSTANTIATE_TEST_SUITE_P(Names, PortNameTest,
                         testing::Values(NameRow{"com1", "\\\\.\\COM1", "dosdevices/com1"},
                                         NameRow{"com16", "\\\\.\\COM16", "dosdevices/com16"},
                                         NameRow{"lowerCase", "\\\\.\\com3", "dosdevices/com3"},
                                         NameRow{"zeroIsNoPort", "\\\\.\\COM0", "\\\\.\\COM0"},
                                         NameRow{"leadingZero", "\\\\.\\COM01", "\\\\.\\COM01"},
                                         NameRow{"noNumber", "\\\\.\\COM", "\\\\.\\COM"},
                                         NameRow{"trailingText", "\\\\.\\COM1x", "\\\\.\\COM1x"},
                                         NameRow{"bareCom", "COM1", "COM1"},
                                         NameRow{"devicePath", "/dev/ttyUSB0", "/dev/ttyUSB0"},
                                         NameRow{"relativePath", "dosdevices/com2",
                                                 "dosdevices/com2"}),
                         [](const auto& info) { return std::string(info.param.label); });

// --- termios mapping ---------------------------------------------------------

struct TermiosRow {
    const char* label;
    LineSettings settings;
    // A mask of zero checks nothing, so a row only states the bits that matter to it.
    tcflag_t cflagSet;   // must be set
    tcflag_t cflagClear; // must be clear
    tcflag_t iflagSet;
    tcflag_t iflagClear;
};

// 38400 baud, Binary always set; the XON and XOFF characters 0x11 and 0x13 are checked against
// VSTART and VSTOP.
LineSettings Line(uint8_t byteSize, uint8_t parity, uint8_t stopBits, uint32_t flags) {
    LineSettings s;
    s.baudRate = 38400;
    s.flags = LineFlag::Binary | flags;
    s.byteSize = byteSize;
    s.parity = parity;
    s.stopBits = stopBits;
    s.xonChar = 0x11;
    s.xoffChar = 0x13;
    return s;
}

void PrintTo(const TermiosRow& row, std::ostream* os) {
    *os << row.label;
}

class TermiosMapTest : public testing::TestWithParam<TermiosRow> {};

TEST_P(TermiosMapTest, FlagsFollowSettings) {
    const auto& row = GetParam();
    // The termios starts cooked and with every parity, size, stop and flow bit set, so each bit
    // the mapping must clear is really cleared rather than simply never set.
    termios t{};
    // Start from a cooked line with everything switched on that raw mode
    // must clear.
    t.c_iflag = ICRNL | IXON | ISTRIP | INPCK | IGNPAR;
    t.c_oflag = OPOST;
    t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    t.c_cflag = CS7 | PARENB | PARODD | CSTOPB | CRTSCTS;
    FillTermios(row.settings, t);
    EXPECT_EQ(t.c_cflag & row.cflagSet, row.cflagSet);
    EXPECT_EQ(t.c_cflag & row.cflagClear, 0u);
    EXPECT_EQ(t.c_iflag & row.iflagSet, row.iflagSet);
    EXPECT_EQ(t.c_iflag & row.iflagClear, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    // Input parity checking stays off in every row, even those with parity on.
    EXPECT_EQ(t.c_iflag & (ICRNL | ISTRIP | INPCK), 0u) << "no parity check, no translation";
    // Receiver on and modem control lines ignored, in every row.
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
}

// CMSPAR turns parity into mark or space parity: with PARODD it is mark, without it space.
constexpr tcflag_t kAllParity = PARENB | PARODD | CMSPAR;

// For five bits the row checks that every size bit other than CS5's is clear, which shows the size
// is CS5; 1.5 stop bits map to CSTOPB. RTS/CTS flags give CRTSCTS, OutX and InX give IXON and
// IXOFF.
INSTANTIATE_TEST_SUITE_P(
    Settings, TermiosMapTest,
    testing::Values(
        TermiosRow{"eightNoneOne", Line(8, kParityNone, kStopBits1, 0), CS8,
                   kAllParity | CSTOPB | CRTSCTS, 0, IXON | IXOFF},
        TermiosRow{"sevenEvenTwo", Line(7, kParityEven, kStopBits2, 0), CS7 | PARENB | CSTOPB,
                   PARODD | CMSPAR, 0, 0},
        TermiosRow{"sixOdd", Line(6, kParityOdd, kStopBits1, 0), CS6 | PARENB | PARODD, CMSPAR, 0,
                   0},
        TermiosRow{"fiveMarkOneHalf", Line(5, kParityMark, kStopBits1Half, 0),
                   PARENB | PARODD | CMSPAR | CSTOPB, CSIZE & ~CS5, 0, 0},
        TermiosRow{"space", Line(8, kParitySpace, kStopBits1, 0), CS8 | PARENB | CMSPAR, PARODD, 0,
                   0},
        TermiosRow{"rtsCts",
                   Line(8, kParityNone, kStopBits1, LineFlag::OutxCtsFlow | LineFlag::RtsHandshake),
                   CRTSCTS, 0, 0, IXON | IXOFF},
        TermiosRow{"xonXoff", Line(8, kParityNone, kStopBits1, LineFlag::OutX | LineFlag::InX), 0,
                   CRTSCTS, IXON | IXOFF, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// --- the device over a pseudo-terminal ---------------------------------------

class DeviceTest : public testing::Test {
protected:
    void SetUp() override {
        // Every test needs the pseudo-terminal and a dosdevices/com1 link to its slave, so
        // "\\.\COM1" opens the pty.
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(dir.linkComPort(1, pty.slavePath()));
    }
    // Members are destroyed in reverse order, so the pty is closed before the work directory goes
    // away.
    TempWorkDir dir;
    PtyPair pty;
};

TEST_F(DeviceTest, OpensThroughDosDevicesLinkAndOnlyOnce) {
    SerialDevice first, second;
    ASSERT_TRUE(first.Open("\\\\.\\COM1"));
    // A second opener is refused both through the link and through the slave's own path, and
    // LastError is then nonzero.
    EXPECT_FALSE(second.Open("\\\\.\\COM1")) << "a held line must refuse a second opener";
    EXPECT_FALSE(second.Open(pty.slavePath())) << "also under its real path";
    EXPECT_NE(second.LastError(), 0);
    first.Close();
    // After Close the same object that failed can open the line.
    EXPECT_TRUE(second.Open("\\\\.\\COM1")) << "closing gives the line free again";
}

TEST_F(DeviceTest, RefusesWhatIsNotThere) {
    SerialDevice dev;
    // A missing link, a missing file and a plain file are all refused, and the device stays closed
    // afterwards.
    EXPECT_FALSE(dev.Open("\\\\.\\COM2")) << "no dosdevices/com2 link";
    EXPECT_FALSE(dev.Open(dir.file("nothing")));
    std::FILE* f = std::fopen(dir.file("plain").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_FALSE(dev.Open(dir.file("plain"))) << "a plain file is no serial line";
    EXPECT_FALSE(dev.IsOpen());
}

TEST_F(DeviceTest, RejectsRateZero) {
    SerialDevice dev;
    ASSERT_TRUE(dev.Open("\\\\.\\COM1"));
    LineSettings s = Line(8, kParityNone, kStopBits1, 0);
    EXPECT_TRUE(dev.Apply(s));
    // Apply takes rate 38400 but refuses rate 0.
    s.baudRate = 0; // would hang the line up
    EXPECT_FALSE(dev.Apply(s));
}

TEST_F(DeviceTest, ReportsHangUpInsteadOfWaiting) {
    SerialDevice dev;
    ASSERT_TRUE(dev.Open("\\\\.\\COM1"));
    ASSERT_TRUE(dev.Apply(Line(8, kParityNone, kStopBits1, 0)));
    uint8_t byte = 0;
    // A silent line gives WouldBlock at once rather than waiting.
    EXPECT_EQ(dev.Read(&byte, 1).status, IoStatus::WouldBlock) << "silence is not the end";
    pty.hangUp();
    const uint32_t start = TickCount();
    // After the hang-up WaitReadable must return HungUp well before its 5000 ms deadline, under
    // 2500 ms; Read and Write then report HungUp too.
    EXPECT_EQ(dev.WaitReadable(platform::Deadline::InMs(5000)), WaitResult::HungUp);
    EXPECT_LT(TickCount() - start, 2500u);
    EXPECT_EQ(dev.Read(&byte, 1).status, IoStatus::HungUp);
    EXPECT_EQ(dev.Write(&byte, 1).status, IoStatus::HungUp);
}

TEST_F(DeviceTest, OpenFailureSaysWhyWhereItHappened) {
    struct Case {
        const char* name;
        // Each case builds its port name inside the loop, so the links it needs are made just
        // before the open.
        std::function<std::string()> make; // the port name to open
        OpenFailureKind kind;
        std::string path;
        std::function<std::string()> target;
        int error;
    };
    // A name with no link has no target, so the expected target is empty.
    auto none = [] { return std::string(); };
    auto slave = [this] { return pty.slavePath(); };
    const Case cases[] = {
        {"no link", [] { return std::string("\\\\.\\COM2"); }, OpenFailureKind::NoSuchPort,
         "dosdevices/com2", none, ENOENT},
        {"dangling link",
         [this] {
             // The link points at a file that is never created, so the open fails with ENOENT on a
             // link that does exist.
             dir.linkComPort(3, dir.file("gone"));
             return std::string("\\\\.\\COM3");
         },
         OpenFailureKind::DeviceGone, "dosdevices/com3", [this] { return dir.file("gone"); },
         ENOENT},
        {"held by another opener", [] { return std::string("\\\\.\\COM1"); },
         OpenFailureKind::HeldElsewhere, "dosdevices/com1", slave, EBUSY},
        {"no serial line",
         [this] {
             // An empty plain file behind the link fails with ENOTTY.
             std::fclose(std::fopen(dir.file("plain").c_str(), "w"));
             dir.linkComPort(4, dir.file("plain"));
             return std::string("\\\\.\\COM4");
         },
         OpenFailureKind::NotSerialLine, "dosdevices/com4", [this] { return dir.file("plain"); },
         ENOTTY},
    };
    // The holder keeps COM1 open through the whole table so the held case meets EBUSY; it is
    // closed only afterwards.
    SerialDevice holder;
    ASSERT_TRUE(holder.Open("\\\\.\\COM1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SerialDevice dev;
        EXPECT_FALSE(dev.Open(c.make()));
        const OpenFailure& f = dev.LastOpenFailure();
        EXPECT_EQ(f.kind, c.kind);
        // path is the dosdevices link that was opened; target is the file that link points to.
        EXPECT_EQ(f.path, c.path);
        EXPECT_EQ(f.target, c.target());
        EXPECT_EQ(f.error, c.error);
    }
    SerialDevice fine;
    holder.Close();
    ASSERT_TRUE(fine.Open("\\\\.\\COM1"));
    // A successful open reports a failure kind of None.
    EXPECT_EQ(fine.LastOpenFailure().kind, OpenFailureKind::None);
}

TEST_F(DeviceTest, RefusedAccessIsToldAsSuch) {
    // Root opens anything, so the refusal is classified as it would be met.
    const OpenFailure f = ExplainOpenFailure("dosdevices/com1", EACCES);
    EXPECT_EQ(f.kind, OpenFailureKind::NoPermission);
    EXPECT_EQ(f.target, pty.slavePath());
    EXPECT_EQ(ExplainOpenFailure("dosdevices/com1", EIO).kind, OpenFailureKind::DeviceGone);
}

TEST_F(DeviceTest, ReleaseKeepsHandleOpen) {
    SerialDevice dev;
    ASSERT_TRUE(dev.Open("\\\\.\\COM1"));
    // Release hands the descriptor out without closing it and leaves the device closed.
    const NativeHandle h = dev.Release();
    EXPECT_FALSE(dev.IsOpen());
    EXPECT_NE(fcntl(int(h), F_GETFD), -1) << "released handle must stay open";
    // After Adopt the device owns the descriptor again, so Close closes it and F_GETFD then fails.
    dev.Adopt(h);
    EXPECT_TRUE(dev.IsOpen());
    dev.Close();
    EXPECT_EQ(fcntl(int(h), F_GETFD), -1) << "an adopted handle is closed by Close";
}

} // namespace
