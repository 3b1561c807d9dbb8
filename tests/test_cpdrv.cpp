// The serial port component over real pseudo-terminals: properties and their
// setter rules, opening and closing, settings on the line, reading and
// sending with time-outs, polling with raw and packet events.
#include "link/CPDrv.h"

#include "platform/Tick.h"
#include "platform/TtyLinux.h"

#include "tests/support/PtyPair.h"
#include "tests/support/TempWorkDir.h"

#include <QCoreApplication>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using platform::TickCount;

namespace {

// This is the name the fixture's port reports; SetUp links COM port 1 to the pseudo-terminal.
const std::string kCom1 = "\\\\.\\COM1";

// Returns consecutive byte values that wrap past 255, so any slice of a stream equals
// Bytes(length, offset).
std::vector<uint8_t> Bytes(size_t n, uint8_t first = 0) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(first + i);
    return v;
}

// Runs the event loop until done() or the time is up.
bool PumpUntil(const std::function<bool()>& done, uint32_t ms) {
    // Subtracting unsigned tick counts keeps the elapsed time right across a wrap of TickCount.
    // Each pass lets queued events, including the port's polling timer, run for up to 5 ms.
    const uint32_t start = TickCount();
    while (!done()) {
        if (TickCount() - start > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A component on COM1, which is linked to a fresh pseudo-terminal.
class PortTest : public testing::Test {
protected:
    // SetUp links the COM1 name to the pseudo-terminal's slave side inside a fresh work directory,
    // so the COMn form of the name resolves to it. The port is pointed at COM1 but not opened.
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(dir.linkComPort(1, pty.slavePath()));
        port.SetPort(pnCOM1);
    }
    // Reads the settings back through the port's own handle, which is only a real descriptor after
    // Connect.
    termios LineTermios() {
        termios t{};
        EXPECT_EQ(tcgetattr(int(port.Handle()), &t), 0);
        return t;
    }
    uint32_t LineRate() {
        uint32_t rate = 0;
        EXPECT_TRUE(platform::GetTtyRate(int(port.Handle()), rate));
        return rate;
    }
    // Members are destroyed in reverse order, so the port closes before the pseudo-terminal and
    // the directory go away.
    TempWorkDir dir;
    PtyPair pty;
    TCommPortDriver port;
};

// --- free functions and enumerations -------------------------------------------

static_assert(brCustom == 0 && br9600 == 7 && br38400 == 10 && br256000 == 15);
// These ordinals are pinned because the checks below loop over them as integers and build port
// numbers as pnCOM1 + n.
static_assert(pnCustom == 0 && pnCOM1 == 1 && pnCOM16 == 16 && pnCOM1 + 2 == pnCOM3);
static_assert(db5BITS == 0 && db8BITS == 3 && sb2BITS == 2 && ptSPACE == 4);
static_assert(hfRTSCTS == 2 && sfXONXOFF == 1 && pmPass == 1 && lsCD == 3);

// The table index equals the enum ordinal. brCustom maps to 0 because it names no fixed rate.
TEST(BaudRateOfTest, TableOfRates) {
    const uint32_t expected[] = {0,     110,   300,   600,   1200,  2400,   4800,   9600,
                                 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
    for (int r = brCustom; r <= br256000; ++r)
        EXPECT_EQ(BaudRateOf(TBaudRate(r)), expected[r]) << "ordinal " << r;
}

// Each row fits ten bits per byte, rounded to the nearest millisecond. For example, 34 bytes at
// 38400 are 340 bits, or 8.85 ms, which gives 9, and 11 bytes at 110 give exactly 1000 ms.
// brCustom, with no table rate, gives 0.
TEST(DelayForRXTest, TableOfDelays) {
    struct Row {
        TBaudRate rate;
        uint32_t count;
        int ms;
    };
    const Row rows[] = {
        {br9600, 10, 10},         {br38400, 34, 9},     // 8.85 rounds up
        {br38400, 40, 10},        {br38400, 1, 0},      // 0.26 rounds down
        {br110, 11, 1000},        {br115200, 1000, 87}, // 86.8
        {br256000, 0, 0},         {brCustom, 10, 0},    // no known rate
        {br300, 100000, 3333333},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DelayForRX(row.rate, row.count), row.ms)
            << "rate " << BaudRateOf(row.rate) << ", " << row.count << " bytes";
}

// --- properties ------------------------------------------------------------

TEST(PropertyTest, Defaults) {
    // A default port is closed, yet IsPolling is already true, so pausing is kept apart from the
    // connection.
    TCommPortDriver p;
    EXPECT_EQ(p.Port(), pnCOM2);
    EXPECT_EQ(p.PortName(), "\\\\.\\COM2");
    EXPECT_EQ(p.BaudRate(), br9600);
    EXPECT_EQ(p.BaudRateValue(), 9600u);
    EXPECT_EQ(p.DataBits(), db8BITS);
    EXPECT_EQ(p.StopBits(), sb1BITS);
    EXPECT_EQ(p.Parity(), ptNONE);
    EXPECT_EQ(p.HwFlow(), hfNONERTSON);
    EXPECT_EQ(p.SwFlow(), sfNONE);
    EXPECT_EQ(p.InBufSize(), 2048u);
    EXPECT_EQ(p.OutBufSize(), 2048u);
    EXPECT_EQ(p.PacketSize(), -1);
    EXPECT_EQ(p.PacketTimeout(), -1);
    EXPECT_EQ(p.PacketMode(), pmDiscard);
    EXPECT_EQ(p.PollingDelay(), 50);
    EXPECT_TRUE(p.EnableDTROnOpen());
    EXPECT_EQ(p.OutputTimeout(), 500);
    EXPECT_EQ(p.InputTimeout(), 200u);
    EXPECT_FALSE(p.CheckLineStatus());
    EXPECT_FALSE(p.OnReceiveData);
    EXPECT_FALSE(p.OnReceivePacket);
    EXPECT_FALSE(p.Connected());
    EXPECT_TRUE(p.IsPolling());
    EXPECT_EQ(p.Handle(), TCommPortDriver::kInvalidHandle);
}

// Each row applies setters to a fresh port, then reads one property as int64_t so that every row
// shares one type and compares it with expected.
struct SetterRow {
    const char* label;
    std::function<void(TCommPortDriver&)> act;
    std::function<int64_t(const TCommPortDriver&)> read;
    int64_t expected;
};

// Without PrintTo, gtest would print a row as raw bytes, since std::function has no printer. This
// prints the label instead.
void PrintTo(const SetterRow& row, std::ostream* os) {
    *os << row.label;
}

class SetterTest : public testing::TestWithParam<SetterRow> {};

TEST_P(SetterTest, StoresByItsRule) {
    TCommPortDriver p;
    GetParam().act(p);
    EXPECT_EQ(GetParam().read(p), GetParam().expected);
}

auto InBuf = [](const TCommPortDriver& p) { return int64_t(p.InBufSize()); };
auto OutBuf = [](const TCommPortDriver& p) { return int64_t(p.OutBufSize()); };
auto PacketSz = [](const TCommPortDriver& p) { return int64_t(p.PacketSize()); };
auto PacketTo = [](const TCommPortDriver& p) { return int64_t(p.PacketTimeout()); };
auto Delay = [](const TCommPortDriver& p) { return int64_t(p.PollingDelay()); };
auto Rate = [](const TCommPortDriver& p) { return int64_t(p.BaudRateValue()); };
auto RateEnum = [](const TCommPortDriver& p) { return int64_t(p.BaudRate()); };
auto PortNo = [](const TCommPortDriver& p) { return int64_t(p.Port()); };

// The table pins these rules: both buffers are clamped to 128..8192; a packet size of zero or
// below means packets are off (-1); a packet larger than the receive buffer raises the buffer,
// with both capped at 8192; a port name set by text turns the number into pnCustom; and a raw rate
// turns the enum into brCustom.
INSTANTIATE_TEST_SUITE_P(
    Rules, SetterTest,
    testing::Values(
        SetterRow{"inBufBelowMin", [](auto& p) { p.SetInBufSize(100); }, InBuf, 128},
        SetterRow{"inBufAboveMax", [](auto& p) { p.SetInBufSize(10000); }, InBuf, 8192},
        SetterRow{"outBufBelowMin", [](auto& p) { p.SetOutBufSize(100); }, OutBuf, 128},
        SetterRow{"outBufAboveMax", [](auto& p) { p.SetOutBufSize(10000); }, OutBuf, 8192},
        SetterRow{"outBufInRange", [](auto& p) { p.SetOutBufSize(128); }, OutBuf, 128},
        SetterRow{"packetZero", [](auto& p) { p.SetPacketSize(0); }, PacketSz, -1},
        SetterRow{"packetNegative", [](auto& p) { p.SetPacketSize(-7); }, PacketSz, -1},
        SetterRow{"packetFits", [](auto& p) { p.SetPacketSize(100); }, PacketSz, 100},
        SetterRow{"packetFitsLeavesBuffer", [](auto& p) { p.SetPacketSize(100); }, InBuf, 2048},
        SetterRow{"packetRaisesBuffer", [](auto& p) { p.SetPacketSize(4000); }, InBuf, 4000},
        SetterRow{"packetAboveLargestBuffer", [](auto& p) { p.SetPacketSize(9000); }, PacketSz,
                  8192},
        SetterRow{"smallerBufferKeepsPacket",
                  [](auto& p) {
                      // The 4000-byte packet first raises the buffer to 4000, so the later request
                      // for 128 leaves it at 4000. The receive buffer is not set below the packet
                      // size.
                      p.SetPacketSize(4000);
                      p.SetInBufSize(128);
                  },
                  InBuf, 4000},
        SetterRow{"pollingBelowMin", [](auto& p) { p.SetPollingDelay(2); }, Delay, 5},
        SetterRow{"timeoutBelowDelay",
                  [](auto& p) {
                      // A timeout of 3 ms under a 5 ms delay becomes 7 ms. With 20 kept at delay 5
                      // and 70 after delay 50, the expectations fit a floor of 1.4 × the polling
                      // delay.
                      p.SetPollingDelay(5);
                      p.SetPacketTimeout(3);
                  },
                  PacketTo, 7},
        SetterRow{"timeoutAboveDelay",
                  [](auto& p) {
                      p.SetPollingDelay(5);
                      p.SetPacketTimeout(20);
                  },
                  PacketTo, 20},
        SetterRow{"timeoutZero", [](auto& p) { p.SetPacketTimeout(0); }, PacketTo, -1},
        SetterRow{"delayReappliesTimeout",
                  [](auto& p) {
                      // The requested 20 ms is checked again against each new delay, so raising
                      // the delay to 50 lifts the timeout to 70.
                      p.SetPollingDelay(5);
                      p.SetPacketTimeout(20);
                      p.SetPollingDelay(50);
                  },
                  PacketTo, 70},
        SetterRow{"portNumber", [](auto& p) { p.SetPort(pnCOM3); }, PortNo, pnCOM3},
        SetterRow{"portNameMakesCustom", [](auto& p) { p.SetPortName("/dev/x"); }, PortNo,
                  pnCustom},
        SetterRow{"rateFromTable", [](auto& p) { p.SetBaudRate(br38400); }, Rate, 38400},
        SetterRow{"rateValueMakesCustom", [](auto& p) { p.SetBaudRateValue(38400); }, RateEnum,
                  brCustom},
        SetterRow{"customKeepsValue",
                  [](auto& p) {
                      // Choosing brCustom does not reset the rate value, so the 250000 set earlier
                      // survives.
                      p.SetBaudRateValue(250000);
                      p.SetBaudRate(brCustom);
                  },
                  Rate, 250000}),
    [](const auto& info) { return std::string(info.param.label); });

// SetPort writes "\\.\COMn" from the number, and pnCOM1 + index counts on consecutive ordinals.
// pnCustom keeps the last name, while SetPortName replaces it with any path.
TEST(PortNameTest, FollowsPortNumber) {
    TCommPortDriver p;
    p.SetPort(pnCOM3);
    EXPECT_EQ(p.PortName(), "\\\\.\\COM3");
    p.SetPort(pnCOM1 + 15);
    EXPECT_EQ(p.PortName(), "\\\\.\\COM16");
    const uint8_t index = 5; // a settings index, as stored
    p.SetPort(pnCOM1 + index);
    EXPECT_EQ(p.PortName(), "\\\\.\\COM6");
    p.SetPort(pnCOM1 + 1u);
    EXPECT_EQ(p.Port(), pnCOM2);
    p.SetPort(pnCustom);
    EXPECT_EQ(p.PortName(), "\\\\.\\COM2") << "pnCustom keeps the name";
    p.SetPortName("/dev/ttyUSB0");
    EXPECT_EQ(p.PortName(), "/dev/ttyUSB0");
}

// The XON and XOFF limits are a quarter of the receive buffer: 2048 → 512, 128 → 32, 8192 → 2048.
// RTS/CTS swaps RtsEnable for RtsHandshake plus CTS output flow, and hfNONE with DTR off leaves
// only Binary. The parity codes are none 0, even 2 and mark 3; the stop-bit codes are 1 → 0, 1.5 →
// 1 and 2 → 2.
TEST(DeviceControlTest, BuiltFromProperties) {
    namespace F = platform::LineFlag;
    struct Row {
        const char* label;
        std::function<void(TCommPortDriver&)> act;
        uint32_t flags;
        uint16_t limit;
        uint8_t byteSize, parity, stopBits;
    };
    const Row rows[] = {
        {"defaults", [](auto&) {}, F::Binary | F::DtrEnable | F::RtsEnable, 512, 8, 0, 0},
        {"noDtrNoRts",
         [](auto& p) {
             p.SetEnableDTROnOpen(false);
             p.SetHwFlowControl(hfNONE);
         },
         F::Binary, 512, 8, 0, 0},
        {"rtsCts", [](auto& p) { p.SetHwFlowControl(hfRTSCTS); },
         F::Binary | F::DtrEnable | F::OutxCtsFlow | F::RtsHandshake, 512, 8, 0, 0},
        {"xonXoff", [](auto& p) { p.SetSwFlowControl(sfXONXOFF); },
         F::Binary | F::DtrEnable | F::RtsEnable | F::OutX | F::InX, 512, 8, 0, 0},
        {"smallBuffer", [](auto& p) { p.SetInBufSize(128); },
         F::Binary | F::DtrEnable | F::RtsEnable, 32, 8, 0, 0},
        {"largestBuffer", [](auto& p) { p.SetInBufSize(8192); },
         F::Binary | F::DtrEnable | F::RtsEnable, 2048, 8, 0, 0},
        {"format",
         [](auto& p) {
             p.SetDataBits(db7BITS);
             p.SetParity(ptEVEN);
             p.SetStopBits(sb2BITS);
         },
         F::Binary | F::DtrEnable | F::RtsEnable, 512, 7, 2, 2},
        {"fiveMarkOneHalf",
         [](auto& p) {
             p.SetDataBits(db5BITS);
             p.SetParity(ptMARK);
             p.SetStopBits(sb1HALFBITS);
         },
         F::Binary | F::DtrEnable | F::RtsEnable, 512, 5, 3, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        TCommPortDriver p;
        // Every row starts at 38400 to show that the raw value reaches baudRate whatever the row
        // changes.
        p.SetBaudRateValue(38400);
        row.act(p);
        const TDeviceControl d = p.BuildDeviceControl();
        EXPECT_EQ(d.baudRate, 38400u);
        EXPECT_EQ(d.flags, row.flags);
        EXPECT_EQ(d.xonLimit, row.limit);
        EXPECT_EQ(d.xoffLimit, row.limit);
        EXPECT_EQ(d.byteSize, row.byteSize);
        EXPECT_EQ(d.parity, row.parity);
        EXPECT_EQ(d.stopBits, row.stopBits);
        EXPECT_EQ(d.xonChar, 0x11);
        EXPECT_EQ(d.xoffChar, 0x13);
    }
}

// --- a closed port --------------------------------------------------------------

TEST(ClosedPortTest, EveryOperationGivesItsClosedResult) {
    // On a closed port, CountRX and OutFreeSpace report 65535 rather than 0, and sends and reads
    // give 0 or false. The DTR and RTS toggles, a timer tick and Disconnect must simply return.
    TCommPortDriver p;
    uint8_t buf[4] = {1, 2, 3, 4};
    unsigned char byte = 0;
    char ch = 0;
    EXPECT_FALSE(p.ApplyCOMSettings());
    EXPECT_FALSE(p.FlushBuffers(true, true));
    EXPECT_EQ(p.CountRX(), 65535u);
    EXPECT_EQ(p.OutFreeSpace(), 0xFFFF);
    EXPECT_EQ(p.SendDataEx(buf, 4, 10), 0u);
    EXPECT_EQ(p.SendData(buf, 4), 0u);
    EXPECT_FALSE(p.SendByte(1));
    EXPECT_FALSE(p.SendChar('a'));
    EXPECT_FALSE(p.SendString("abc"));
    EXPECT_FALSE(p.SendZString("abc"));
    EXPECT_EQ(p.ReadData(buf, 4), 0u);
    EXPECT_FALSE(p.ReadByte(byte));
    EXPECT_FALSE(p.ReadChar(ch));
    EXPECT_TRUE(p.GetLineStatus().Empty());
    p.ToggleDTR(true);
    p.ToggleRTS(false);
    p.TimerWndProc();
    p.Disconnect();
    EXPECT_FALSE(p.Connected());
    EXPECT_TRUE(p.IsPolling()) << "ReadData on a closed port must not leave polling paused";
}

// --- opening and closing ------------------------------------------------------

TEST_F(PortTest, ConnectDisconnectReconnect) {
    // A second Connect while open reports true. After Disconnect the handle is back to
    // kInvalidHandle, and the port can connect again.
    ASSERT_TRUE(port.Connect());
    EXPECT_TRUE(port.Connected());
    EXPECT_TRUE(port.Connect()) << "already connected";
    port.Disconnect();
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.Handle(), TCommPortDriver::kInvalidHandle);
    EXPECT_TRUE(port.Connect());
}

TEST_F(PortTest, MissingDeviceGivesFalse) {
    struct Row {
        const char* label;
        std::function<void(TCommPortDriver&)> name;
    };
    // Each row is one way a name can fail: COM2 has no link in the work directory, COM3 links to a
    // file that was never created, and the third is a path that does not exist. Every row must
    // leave the port closed.
    const Row rows[] = {
        {"noDosDevicesLink", [](auto& p) { p.SetPort(pnCOM2); }},
        {"linkToNothing",
         [this](auto& p) {
             ASSERT_TRUE(dir.linkComPort(3, dir.file("gone")));
             p.SetPort(pnCOM3);
         }},
        {"missingPath", [this](auto& p) { p.SetPortName(dir.file("ttyNone")); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        TCommPortDriver p;
        row.name(p);
        EXPECT_FALSE(p.Connect());
        EXPECT_FALSE(p.Connected());
    }
}

// While one driver holds the slave, opening it again is refused both by path and through the COM1
// link. Once the holder disconnects, the other driver gets the line.
TEST_F(PortTest, SecondConnectToHeldDeviceFails) {
    ASSERT_TRUE(port.Connect());
    TCommPortDriver other;
    other.SetPortName(pty.slavePath());
    EXPECT_FALSE(other.Connect());
    {
        TCommPortDriver sameName;
        sameName.SetPort(pnCOM1);
        EXPECT_FALSE(sameName.Connect());
    }
    port.Disconnect();
    EXPECT_TRUE(other.Connect()) << "the line is free once the holder let go";
}

TEST_F(PortTest, DestructionFreesTheLine) {
    {
        // Going out of scope without Disconnect must be enough to release the line for the
        // fixture's port.
        TCommPortDriver first;
        first.SetPort(pnCOM1);
        ASSERT_TRUE(first.Connect());
    }
    EXPECT_TRUE(port.Connect());
}

TEST_F(PortTest, RateZeroFailsConnectAndClosesAgain) {
    // A raw rate of 0 fails Connect. The 9600 connect that follows shows the failed attempt kept
    // nothing open.
    port.SetBaudRateValue(0);
    EXPECT_FALSE(port.Connect());
    EXPECT_FALSE(port.Connected());
    port.SetBaudRate(br9600);
    EXPECT_TRUE(port.Connect()) << "the failed attempt left nothing held";
}

// SetHandle takes an outside descriptor as the connection, and setting the same value again
// changes nothing. kDetachHandle drops the descriptor but leaves it open, while kInvalidHandle
// closes it. fcntl F_GETFD returns -1 once the descriptor is closed.
TEST_F(PortTest, SetHandleAdoptsAndForgets) {
    const int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    port.SetHandle(uint32_t(fd));
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(port.Handle(), uint32_t(fd));
    port.SetHandle(uint32_t(fd)); // same handle: nothing
    EXPECT_TRUE(port.Connected());
    port.SetHandle(TCommPortDriver::kDetachHandle);
    EXPECT_FALSE(port.Connected());
    EXPECT_NE(fcntl(fd, F_GETFD), -1) << "a forgotten handle stays open";
    port.SetHandle(uint32_t(fd));
    port.SetHandle(TCommPortDriver::kInvalidHandle);
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "setting the invalid handle closes the adopted one";
}

TEST_F(PortTest, DisconnectRestoresTheLine) {
    // Give the line settings of its own, distinct from what Connect applies.
    const int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The line is set to canonical mode, echo and 1200 baud before Connect. Connect switches
    // ICANON off, and reopening after Disconnect must find the earlier settings again.
    termios before{};
    ASSERT_EQ(tcgetattr(fd, &before), 0);
    before.c_lflag |= ICANON | ECHO;
    cfsetospeed(&before, B1200);
    cfsetispeed(&before, B1200);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &before), 0);
    ::close(fd);

    ASSERT_TRUE(port.Connect());
    EXPECT_EQ(LineTermios().c_lflag & ICANON, 0u);
    port.Disconnect();

    const int again = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(again, 0);
    termios after{};
    ASSERT_EQ(tcgetattr(again, &after), 0);
    ::close(again);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO));
    EXPECT_EQ(cfgetospeed(&after), speed_t(B1200));
}

TEST_F(PortTest, DisconnectPutsBackACustomRate) {
    const int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // 12345 has no termios constant, so it goes through platform::SetTtyRate. Disconnect must put
    // this rate back, not merely the nearest standard one.
    ASSERT_TRUE(platform::SetTtyRate(fd, 12345));

    port.SetBaudRateValue(38400);
    ASSERT_TRUE(port.Connect());
    EXPECT_EQ(LineRate(), 38400u);
    port.Disconnect();

    uint32_t rate = 0;
    EXPECT_TRUE(platform::GetTtyRate(fd, rate));
    EXPECT_EQ(rate, 12345u);
    ::close(fd);
}

// --- settings on the line ---------------------------------------------------

// The rate code of a line at a rate without a termios constant (BOTHER).
constexpr speed_t kCustomSpeed = 0010000;

// The cflagSet bits must be on and the cflagClear bits off, and likewise for iflag; a zero mask
// checks nothing.
struct LineRow {
    const char* label;
    std::function<void(TCommPortDriver&)> act;
    uint32_t rate;
    speed_t speed; // what termios tools read as the line's rate
    tcflag_t cflagSet, cflagClear, iflagSet, iflagClear;
};

void PrintTo(const LineRow& row, std::ostream* os) {
    *os << row.label;
}

class LineSettingsTest : public PortTest, public testing::WithParamInterface<LineRow> {};

TEST_P(LineSettingsTest, ReachTheLine) {
    const auto& row = GetParam();
    row.act(port);
    ASSERT_TRUE(port.Connect());
    const termios t = LineTermios();
    EXPECT_EQ(LineRate(), row.rate);
    EXPECT_EQ(cfgetospeed(&t), row.speed);
    EXPECT_EQ(t.c_cflag & row.cflagSet, row.cflagSet);
    EXPECT_EQ(t.c_cflag & row.cflagClear, 0u);
    EXPECT_EQ(t.c_iflag & row.iflagSet, row.iflagSet);
    EXPECT_EQ(t.c_iflag & row.iflagClear, 0u);
    // Raw: no echo, no line editing, no signals, no output processing.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INPCK), 0u);
}

// blockLink is 38400 8N1 with neither hardware nor software flow. 56000 comes from the table, but
// termios has no B56000 constant, so the line reports the custom speed code just as 250000 does.
INSTANTIATE_TEST_SUITE_P(
    Table, LineSettingsTest,
    testing::Values(LineRow{"blockLink", [](auto& p) { p.SetBaudRateValue(38400); }, 38400, B38400,
                            CS8, CSTOPB | PARENB | CRTSCTS, 0, IXON | IXOFF},
                    LineRow{"defaultRate", [](auto&) {}, 9600, B9600, CS8, CSTOPB | CRTSCTS, 0, 0},
                    LineRow{"tableRate", [](auto& p) { p.SetBaudRate(br115200); }, 115200, B115200,
                            0, 0, 0, 0},
                    LineRow{"nonStandardTableRate", [](auto& p) { p.SetBaudRate(br56000); }, 56000,
                            kCustomSpeed, 0, 0, 0, 0},
                    LineRow{"customRate", [](auto& p) { p.SetBaudRateValue(250000); }, 250000,
                            kCustomSpeed, 0, 0, 0, 0},
                    LineRow{"twoStopBits", [](auto& p) { p.SetStopBits(sb2BITS); }, 9600, B9600,
                            CSTOPB, 0, 0, 0},
                    LineRow{"rtsCts", [](auto& p) { p.SetHwFlowControl(hfRTSCTS); }, 9600, B9600,
                            CRTSCTS, 0, 0, 0},
                    LineRow{"xonXoff", [](auto& p) { p.SetSwFlowControl(sfXONXOFF); }, 9600, B9600,
                            0, CRTSCTS, IXON | IXOFF, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// Setters called on an open port reach the line at once. XON/XOFF also loads 0x11 and 0x13 as the
// start and stop characters.
TEST_F(PortTest, SettingsChangedWhileOpenAreReapplied) {
    ASSERT_TRUE(port.Connect());
    port.SetBaudRateValue(38400);
    EXPECT_EQ(LineRate(), 38400u);
    port.SetStopBits(sb2BITS);
    EXPECT_NE(LineTermios().c_cflag & CSTOPB, 0u);
    port.SetSwFlowControl(sfXONXOFF);
    EXPECT_NE(LineTermios().c_iflag & IXON, 0u);
    const termios t = LineTermios();
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
}

// While the port is open, the port name and both buffer sizes ignore setters. A packet size is
// checked against the open port's 1024-byte receive buffer, so 2000 is refused and PacketSize
// stays -1, while 1000 fits.
TEST_F(PortTest, PortAndBuffersAreFixedWhileOpen) {
    port.SetInBufSize(1024);
    port.SetOutBufSize(256);
    ASSERT_TRUE(port.Connect());
    port.SetPort(pnCOM3);
    EXPECT_EQ(port.Port(), pnCOM1);
    EXPECT_EQ(port.PortName(), kCom1);
    port.SetPortName("/dev/other");
    EXPECT_EQ(port.PortName(), kCom1);
    port.SetInBufSize(4096);
    EXPECT_EQ(port.InBufSize(), 1024u);
    port.SetOutBufSize(4096);
    EXPECT_EQ(port.OutBufSize(), 256u);
    port.SetPacketSize(2000); // cannot fit the open port's receive buffer
    EXPECT_EQ(port.PacketSize(), -1);
    port.SetPacketSize(1000);
    EXPECT_EQ(port.PacketSize(), 1000);
    port.SetPollingDelay(20); // may change while open
    EXPECT_EQ(port.PollingDelay(), 20);
}

// --- reading ------------------------------------------------------------------

class ReadTest : public PortTest {
protected:
    // Every read test starts with the port open at 38400.
    void SetUp() override {
        PortTest::SetUp();
        port.SetBaudRateValue(38400);
        ASSERT_TRUE(port.Connect());
    }
    // Writes the pieces from the far end, pauseMs apart, on a thread.
    void SendLater(std::vector<std::vector<uint8_t>> pieces, uint32_t pauseMs) {
        // The thread holds its own copy of the pieces and sleeps pauseMs before each one, the
        // first included.
        feeder = std::thread([this, pieces, pauseMs] {
            for (const auto& piece : pieces) {
                platform::SleepMs(pauseMs);
                pty.write(piece);
            }
        });
    }
    // Joins a feeder that is still running, because destroying a joinable std::thread calls
    // std::terminate.
    void TearDown() override {
        if (feeder.joinable())
            feeder.join();
    }
    std::thread feeder;
};

TEST_F(ReadTest, CollectsBytesArrivingInPieces) {
    port.SetInputTimeout(200);
    // The four pieces arrive 3 ms apart, well inside the 200 ms of allowed silence, so a single
    // ReadData gathers all 40 bytes in order.
    SendLater({Bytes(6, 0), Bytes(2, 6), Bytes(20, 8), Bytes(12, 28)}, 3);
    std::vector<uint8_t> got(40);
    EXPECT_EQ(port.ReadData(got.data(), 40), 40u);
    EXPECT_EQ(got, Bytes(40));
    EXPECT_TRUE(port.IsPolling()) << "polling continues after the read";
}

TEST_F(ReadTest, ReturnsPartialCountOnceInputTimeoutPassed) {
    port.SetInputTimeout(30);
    SendLater({Bytes(12)}, 0);
    // Joining first puts all 12 bytes in the queue before the read. ReadData must then return 12
    // only after more than 30 ms of silence, and the upper bound allows for scheduling.
    feeder.join();
    std::vector<uint8_t> got(40);
    const uint64_t start = platform::Ticks().NowUs();
    EXPECT_EQ(port.ReadData(got.data(), 40), 12u);
    const uint64_t tookUs = platform::Ticks().NowUs() - start;
    EXPECT_GT(tookUs, 30000u) << "more than the time-out of silence";
    EXPECT_LT(tookUs, 1000000u);
    got.resize(12);
    EXPECT_EQ(got, Bytes(12));
}

TEST_F(ReadTest, SilenceGivesZeroJustAfterTheTimeout) {
    port.SetInputTimeout(5);
    uint8_t buf[40];
    const uint64_t start = platform::Ticks().NowUs();
    EXPECT_EQ(port.ReadData(buf, sizeof buf), 0u);
    const uint64_t tookUs = platform::Ticks().NowUs() - start;
    EXPECT_GT(tookUs, 5000u) << "more than the time-out of silence";
    EXPECT_LT(tookUs, 500000u);
}

TEST_F(ReadTest, HangUpEndsTheReadAtOnce) {
    port.SetInputTimeout(5000);
    // Three bytes come in, then the far end hangs up. The read returns those 3 long before its
    // 5000 ms timeout, and a further read returns 0 at once.
    feeder = std::thread([this] {
        pty.write(Bytes(3));
        platform::SleepMs(50);
        pty.hangUp();
    });
    uint8_t buf[40];
    const uint32_t start = TickCount();
    const uint32_t got = port.ReadData(buf, sizeof buf);
    EXPECT_LT(TickCount() - start, 2500u) << "a hang-up must not wait out the time-out";
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(port.ReadData(buf, sizeof buf), 0u) << "and a read on the dead line ends at once";
}

TEST_F(ReadTest, FlushDropsQueuedInput) {
    port.PausePolling(); // the polling timer must not take the bytes first
    ASSERT_TRUE(pty.write(Bytes(10)));
    // With polling paused, the ten bytes stay queued until FlushBuffers drops them. The read
    // afterwards sees only the four bytes written later.
    ASSERT_TRUE(PumpUntil([this] { return port.CountRX() == 10; }, 2000));
    EXPECT_TRUE(port.FlushBuffers(true, false));
    EXPECT_EQ(port.CountRX(), 0u);
    port.SetInputTimeout(5);
    uint8_t buf[10];
    EXPECT_EQ(port.ReadData(buf, sizeof buf), 0u);
    ASSERT_TRUE(pty.write(Bytes(4, 0x20)));
    port.SetInputTimeout(200);
    EXPECT_EQ(port.ReadData(buf, 4), 4u);
    EXPECT_EQ(buf[0], 0x20) << "only what came after the flush";
}

TEST_F(ReadTest, ReadByteAndChar) {
    ASSERT_TRUE(pty.write({0x41, 0x42}));
    unsigned char b = 0;
    char c = 0;
    // ReadByte and ReadChar each take one byte, 0x41 and then 0x42 ('B'). With the queue empty and
    // a 5 ms timeout, ReadByte returns false.
    EXPECT_TRUE(port.ReadByte(b));
    EXPECT_TRUE(port.ReadChar(c));
    EXPECT_EQ(b, 0x41);
    EXPECT_EQ(c, 'B');
    port.SetInputTimeout(5);
    EXPECT_FALSE(port.ReadByte(b));
}

// --- sending ------------------------------------------------------------------

TEST_F(ReadTest, SendWithZeroTimeoutSendsTheFrame) {
    port.SetOutBufSize(128); // ignored while open; the block link's value
    // An output timeout of 0 still sends the whole 6-byte frame.
    port.SetOutputTimeout(0);
    const std::vector<uint8_t> frame = {0x09, 0x84, 0x00, 0x00, 0x0F, 0x9C};
    EXPECT_EQ(port.SendData(frame.data(), 6), 6u);
    EXPECT_EQ(pty.read(6, 1000), frame);
}

TEST_F(ReadTest, SendWrappers) {
    EXPECT_TRUE(port.SendByte(0x01));
    EXPECT_TRUE(port.SendChar('x'));
    // std::string sends its embedded NUL, giving 4 bytes, while SendZString stops at the
    // terminator. A null pointer returns false and sends nothing, which the 8 bytes read at the
    // far end confirm.
    EXPECT_TRUE(port.SendString(std::string("ab\0c", 4)));
    EXPECT_TRUE(port.SendZString("yz"));
    EXPECT_FALSE(port.SendZString(nullptr));
    EXPECT_EQ(pty.read(8, 1000), (std::vector<uint8_t>{0x01, 'x', 'a', 'b', 0, 'c', 'y', 'z'}));
}

TEST_F(ReadTest, LargeSendGoesThroughAsTheFarEndReads) {
    const std::vector<uint8_t> data = Bytes(20000);
    std::vector<uint8_t> received;
    // The far end reads on a thread; without a reader, 20000 bytes would fill the
    // pseudo-terminal's queue before SendDataEx could finish.
    feeder = std::thread([this, &received] { received = pty.read(20000, 5000); });
    EXPECT_EQ(port.SendDataEx(data.data(), uint32_t(data.size()), 2000), data.size());
    feeder.join();
    EXPECT_EQ(received, data);
}

TEST_F(ReadTest, SendStopsWhenNobodyReads) {
    // The pseudo-terminal's queue fills up; the send gives up after the
    // time-out with what went through.
    const std::vector<uint8_t> data = Bytes(1 << 20);
    const uint64_t start = platform::Ticks().NowUs();
    // The time-out measures time without progress, so the send must return after more than 50 ms
    // with a partial count, well short of 2 s.
    const uint32_t sent = port.SendDataEx(data.data(), uint32_t(data.size()), 50);
    const uint64_t tookUs = platform::Ticks().NowUs() - start;
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, data.size());
    EXPECT_GT(tookUs, 50000u) << "more than the time-out without progress";
    EXPECT_LT(tookUs, 2000000u);
}

TEST_F(ReadTest, SendOnHungUpLineEndsAtOnce) {
    pty.hangUp();
    uint8_t frame[6] = {};
    const uint32_t start = TickCount();
    // After a hang-up, SendDataEx returns 0 long before its 5000 ms time-out.
    EXPECT_EQ(port.SendDataEx(frame, 6, 5000), 0u);
    EXPECT_LT(TickCount() - start, 2500u);
}

TEST_F(ReadTest, LineStatusCheckStopsSendingWithoutModemLines) {
    // A pseudo-terminal has no modem lines: the status is empty.
    EXPECT_TRUE(port.GetLineStatus().Empty());
    // With line-status checking on and no modem lines present, nothing is sent, even with a zero
    // time-out.
    port.SetCheckLineStatus(true);
    uint8_t frame[6] = {};
    EXPECT_EQ(port.SendDataEx(frame, 6, 0), 0u);
}

TEST_F(ReadTest, OutFreeSpaceIsTheOutputBuffer) {
    // Nothing is queued right after Connect, so the free space equals the output buffer size.
    EXPECT_EQ(port.OutFreeSpace(), port.OutBufSize());
}

// --- polling ------------------------------------------------------------------

class PollTest : public PortTest {
protected:
    void SetUp() override {
        PortTest::SetUp();
        // Polling runs at the 5 ms minimum. The handlers collect raw bytes and packets and check
        // that the sender is this port.
        port.SetPollingDelay(5);
        port.OnReceiveData = [this](TCommPortDriver* sender, void* data, uint32_t size) {
            EXPECT_EQ(sender, &port);
            auto* b = static_cast<uint8_t*>(data);
            raw.insert(raw.end(), b, b + size);
        };
        port.OnReceivePacket = [this](TCommPortDriver* sender, void* data, uint32_t size) {
            EXPECT_EQ(sender, &port);
            auto* b = static_cast<uint8_t*>(data);
            packets.emplace_back(b, b + size);
        };
    }
    // Waits until the input queue holds n bytes, without running the poll.
    void AwaitQueued(uint32_t n) {
        // The loop sleeps instead of pumping events, so the polling timer cannot take the bytes.
        // The test then calls TimerWndProc by hand to choose when each poll happens.
        const uint32_t start = TickCount();
        while (port.CountRX() < n && TickCount() - start < 2000)
            platform::SleepMs(1);
        ASSERT_EQ(port.CountRX(), n);
    }
    std::vector<uint8_t> raw;
    std::vector<std::vector<uint8_t>> packets;
};

TEST_F(PollTest, TimerDeliversRawData) {
    ASSERT_TRUE(port.Connect());
    ASSERT_TRUE(pty.write(Bytes(5, 0x30)));
    EXPECT_TRUE(PumpUntil([this] { return raw.size() >= 5; }, 3000));
    EXPECT_EQ(raw, Bytes(5, 0x30));
    EXPECT_TRUE(packets.empty());
}

TEST_F(PollTest, NothingWhilePaused) {
    ASSERT_TRUE(port.Connect());
    port.PausePolling();
    // Pauses are counted, so two pauses need two ContinuePolling calls before data flows again.
    port.PausePolling();
    EXPECT_FALSE(port.IsPolling());
    ASSERT_TRUE(pty.write(Bytes(5)));
    AwaitQueued(5);
    // With a condition that is never true, PumpUntil simply runs the event loop for the given
    // time.
    PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(raw.empty());
    port.ContinuePolling();
    PumpUntil([] { return false; }, 50);
    EXPECT_TRUE(raw.empty()) << "pauses nest";
    port.ContinuePolling();
    EXPECT_TRUE(PumpUntil([this] { return raw.size() >= 5; }, 3000));
}

TEST_F(PollTest, PauseOutlivesTheConnection) {
    // A pause taken before Connect still holds once the port is open.
    port.PausePolling();
    ASSERT_TRUE(port.Connect());
    ASSERT_TRUE(pty.write(Bytes(5)));
    AwaitQueued(5);
    PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(raw.empty());
}

TEST_F(PollTest, FullPacketsAreDeliveredInOrder) {
    port.SetPacketSize(4);
    ASSERT_TRUE(port.Connect());
    ASSERT_TRUE(pty.write(Bytes(10)));
    AwaitQueued(10);
    // Ten queued bytes with a packet size of 4 give two packets, bytes 0-3 and 4-7, in one poll.
    // Two bytes stay queued, and the raw handler is not called while packets are on.
    port.TimerWndProc();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0], Bytes(4, 0));
    EXPECT_EQ(packets[1], Bytes(4, 4));
    EXPECT_EQ(port.CountRX(), 2u) << "the partial packet waits";
    EXPECT_TRUE(raw.empty());
}

TEST_F(PollTest, PartialPacketWaitsWithoutTimeout) {
    port.SetPacketSize(4);
    ASSERT_TRUE(port.Connect());
    ASSERT_TRUE(pty.write(Bytes(3)));
    AwaitQueued(3);
    // With no packet timeout (-1), the three partial bytes stay queued across polls 30 ms apart.
    port.TimerWndProc();
    platform::SleepMs(30);
    port.TimerWndProc();
    EXPECT_TRUE(packets.empty());
    EXPECT_EQ(port.CountRX(), 3u);
}

struct TimeoutRow {
    const char* label;
    TPacketMode mode;
    bool delivered;
};

void PrintTo(const TimeoutRow& row, std::ostream* os) {
    *os << row.label;
}

class PacketTimeoutTest : public PollTest, public testing::WithParamInterface<TimeoutRow> {};

TEST_P(PacketTimeoutTest, IncompletePacketAfterTimeout) {
    port.SetPacketSize(4);
    // 20 ms is above the 7 ms floor for a 5 ms delay, so it is kept as given.
    port.SetPacketTimeout(20);
    port.SetPacketMode(GetParam().mode);
    ASSERT_TRUE(port.Connect());
    // Two full packets and a partial one: the partial one is timed from the
    // poll that found it.
    ASSERT_TRUE(pty.write(Bytes(10)));
    AwaitQueued(10);
    // The first poll delivers two packets and starts timing the two leftover bytes. The second
    // poll, right after, is within 20 ms. After 40 ms the third poll either passes bytes 8 and 9
    // as a short packet (pmPass) or drops them (pmDiscard).
    port.TimerWndProc();
    ASSERT_EQ(packets.size(), 2u);
    port.TimerWndProc(); // well inside the time-out: still waiting
    EXPECT_EQ(packets.size(), 2u);
    platform::SleepMs(40);
    port.TimerWndProc();
    EXPECT_EQ(port.CountRX(), 0u) << "the incomplete packet leaves the queue either way";
    if (GetParam().delivered) {
        ASSERT_EQ(packets.size(), 3u);
        EXPECT_EQ(packets[2], Bytes(2, 8));
    } else {
        EXPECT_EQ(packets.size(), 2u);
    }
    // The next packet starts clean.
    ASSERT_TRUE(pty.write(Bytes(4, 0x50)));
    AwaitQueued(4);
    // The four new bytes make one whole packet, so no stale leftover joins them.
    port.TimerWndProc();
    EXPECT_EQ(packets.back(), Bytes(4, 0x50));
}

INSTANTIATE_TEST_SUITE_P(Modes, PacketTimeoutTest,
                         testing::Values(TimeoutRow{"pass", pmPass, true},
                                         TimeoutRow{"discard", pmDiscard, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PollTest, HandlerMayDisconnect) {
    port.SetPacketSize(2);
    // The handler disconnects during the first of three available packets. TimerWndProc must then
    // stop delivering, so exactly one packet arrives and the port stays closed.
    port.OnReceivePacket = [this](TCommPortDriver*, void*, uint32_t) {
        packets.emplace_back();
        port.Disconnect();
    };
    ASSERT_TRUE(port.Connect());
    ASSERT_TRUE(pty.write(Bytes(6)));
    AwaitQueued(6);
    port.TimerWndProc();
    EXPECT_EQ(packets.size(), 1u);
    EXPECT_FALSE(port.Connected());
}

} // namespace
