#pragma once

#include "link/HostLoop.h"
#include "link/LinkPort.h"
#include "platform/SerialDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Serial port component: owns one serial port, applies the line settings,
// moves blocks of bytes with millisecond time-outs, purges the queues,
// reports the modem lines, and can poll the port on the host's thread (a
// timer the host lends it) and hand what arrives to OnReceiveData (raw) or
// OnReceivePacket (fixed-size packets).

enum TBaudRate : uint8_t {
    brCustom,
    br110,
    br300,
    br600,
    br1200,
    br2400,
    br4800,
    br9600,
    br14400,
    br19200,
    br38400,
    br56000,
    br57600,
    br115200,
    br128000,
    br256000
};

enum TDataBits : uint8_t { db5BITS, db6BITS, db7BITS, db8BITS };
enum TStopBits : uint8_t { sb1BITS, sb1HALFBITS, sb2BITS };
enum TParity : uint8_t { ptNONE, ptODD, ptEVEN, ptMARK, ptSPACE };
enum THwFlowControl : uint8_t { hfNONE, hfNONERTSON, hfRTSCTS };
enum TSwFlowControl : uint8_t { sfNONE, sfXONXOFF };
enum TPacketMode : uint8_t { pmDiscard, pmPass };
enum TLineStatus : uint8_t { lsCTS, lsDSR, lsRING, lsCD };

// A set of TLineStatus values.
class TLineStatusSet {
public:
    constexpr TLineStatusSet() = default;
    constexpr bool Contains(TLineStatus s) const { return (bits_ & Bit(s)) != 0; }
    constexpr void Include(TLineStatus s) { bits_ = uint8_t(bits_ | Bit(s)); }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr bool operator==(TLineStatusSet other) const { return bits_ == other.bits_; }

private:
    static constexpr uint8_t Bit(TLineStatus s) { return uint8_t(1u << s); }
    uint8_t bits_ = 0;
};

// The device-control settings ApplyCOMSettings builds and hands to the line.
using TDeviceControl = platform::LineSettings;

class TCommPortDriver;
// DataPtr / Packet points into the component's receive buffer and is valid
// only during the call.
using TReceiveDataEvent =
    std::function<void(TCommPortDriver* Sender, void* DataPtr, uint32_t DataSize)>;
using TReceivePacketEvent =
    std::function<void(TCommPortDriver* Sender, void* Packet, uint32_t DataSize)>;

// The rate of a TBaudRate (0 for brCustom).
uint32_t BaudRateOf(TBaudRate rate);
// Milliseconds to receive count bytes at 10 bits per byte, rounded to the
// nearest integer; 0 for brCustom, whose rate is not known.
int DelayForRX(TBaudRate rate, uint32_t count);

class TCommPortDriver : public TLinkPort {
public:
    // Handle values for SetHandle.
    static constexpr uint32_t kInvalidHandle = 0xFFFFFFFFu;
    static constexpr uint32_t kDetachHandle = 0xFFFFFFFEu; // forget without closing

    static constexpr uint32_t kMinBufSize = 128;
    static constexpr uint32_t kMaxBufSize = 8192;
    static constexpr uint16_t kMinPollingDelay = 5;

    // Defaults of the properties.
    static constexpr TPortNumber kDefaultPort = pnCOM2;
    static constexpr TBaudRate kDefaultBaudRate = br9600;
    static constexpr uint32_t kDefaultBufSize = 2048;
    static constexpr uint16_t kDefaultPollingDelay = 50;
    static constexpr uint16_t kDefaultOutputTimeout = 500;
    static constexpr uint32_t kDefaultInputTimeout = 200;
    static constexpr int16_t kNoPackets = -1;
    static constexpr int32_t kNoPacketTimeout = -1;

    // Results on a closed port.
    static constexpr uint32_t kClosedCountRX = 65535;
    static constexpr uint16_t kClosedOutFreeSpace = 0xFFFF;

    // Polls on the host's thread by a timer the host makes.
    explicit TCommPortDriver(THostLoop& host = LinkHost());
    ~TCommPortDriver() override;
    TCommPortDriver(const TCommPortDriver&) = delete;
    TCommPortDriver& operator=(const TCommPortDriver&) = delete;

    // Properties.
    TPortNumber Port() const { return port_; }
    const std::string& PortName() const override { return portName_; }
    TBaudRate BaudRate() const { return baudRate_; }
    uint32_t BaudRateValue() const { return baudRateValue_; }
    TDataBits DataBits() const { return dataBits_; }
    TStopBits StopBits() const { return stopBits_; }
    TParity Parity() const { return parity_; }
    THwFlowControl HwFlow() const { return hwFlow_; }
    TSwFlowControl SwFlow() const { return swFlow_; }
    uint32_t InBufSize() const { return inBufSize_; }
    uint32_t OutBufSize() const { return outBufSize_; }
    int16_t PacketSize() const { return packetSize_; }
    int32_t PacketTimeout() const { return packetTimeout_; }
    TPacketMode PacketMode() const { return packetMode_; }
    uint16_t PollingDelay() const { return pollingDelay_; }
    bool EnableDTROnOpen() const { return enableDTROnOpen_; }
    uint16_t OutputTimeout() const { return outputTimeout_; }
    uint32_t InputTimeout() const { return inputTimeout_; }
    bool CheckLineStatus() const { return checkLineStatus_; }

    TReceiveDataEvent OnReceiveData;
    TReceivePacketEvent OnReceivePacket;

    void SetPort(TPortNumber port) override;
    void SetPortName(const std::string& name);
    void SetBaudRate(TBaudRate rate);
    void SetBaudRateValue(uint32_t rate) override;
    void SetDataBits(TDataBits bits);
    void SetStopBits(TStopBits bits);
    void SetParity(TParity parity);
    void SetHwFlowControl(THwFlowControl flow);
    void SetSwFlowControl(TSwFlowControl flow);
    void SetHwFlow(THwFlowControl flow) { SetHwFlowControl(flow); }
    void SetSwFlow(TSwFlowControl flow) { SetSwFlowControl(flow); }
    void SetInBufSize(uint32_t size);
    void SetOutBufSize(uint32_t size);
    void SetPacketSize(int16_t size);
    void SetPacketTimeout(int32_t ms);
    void SetPacketMode(TPacketMode mode) { packetMode_ = mode; }
    void SetPollingDelay(uint16_t ms);
    void SetEnableDTROnOpen(bool on) { enableDTROnOpen_ = on; }
    void SetOutputTimeout(uint16_t ms) { outputTimeout_ = ms; }
    void SetInputTimeout(uint32_t ms) { inputTimeout_ = ms; }
    void SetCheckLineStatus(bool on) { checkLineStatus_ = on; }

    // Port.
    bool Connect() override;
    void Disconnect() override;
    bool Connected() const override { return device_.IsOpen(); }
    // The open line has hung up: its device is gone or its far end closed.
    bool LineHungUp() override { return Connected() && device_.HungUp(); }
    uint32_t Handle() const;
    void SetHandle(uint32_t handle);
    // The settings ApplyCOMSettings hands to the line for the properties now.
    TDeviceControl BuildDeviceControl() const;
    bool ApplyCOMSettings();
    TLineStatusSet GetLineStatus();

    // Polling.
    bool IsPolling() const { return pollingPause_ < 1; }
    void PausePolling() override { ++pollingPause_; }
    // Ends one pause; the polling timer runs again once no pause is left.
    void ContinuePolling();
    // One poll of the input queue (run by the polling timer).
    void TimerWndProc();

    // Queues and transfer.
    bool FlushBuffers(bool input, bool output) override;
    uint32_t CountRX();
    uint16_t OutFreeSpace();
    uint32_t SendDataEx(const void* data, uint32_t size, uint32_t timeout);
    uint32_t SendData(const void* data, uint32_t size) override {
        return SendDataEx(data, size, outputTimeout_);
    }
    bool SendByte(unsigned char value) { return SendData(&value, 1) == 1; }
    bool SendChar(char value) { return SendData(&value, 1) == 1; }
    bool SendString(const std::string& text);
    bool SendZString(const char* text);
    uint32_t ReadData(void* buffer, uint32_t size) override;
    bool ReadByte(unsigned char& value) { return ReadData(&value, 1) == 1; }
    bool ReadChar(char& value) { return ReadData(&value, 1) == 1; }
    void ToggleDTR(bool on);
    void ToggleRTS(bool on);

    // The system's error code of the last failed port call.
    int LastSystemError() const { return device_.LastError(); }
    // Why the last Connect failed (kind None after a successful one).
    const platform::OpenFailure& LastOpenFailure() const override { return openFailure_; }

private:
    void StartPolling();
    void StopPolling();
    uint32_t ReadIntoBuffer(uint32_t count);
    void PollPackets(uint32_t avail);
    void CheckPacketTimeout(uint32_t avail);

    platform::SerialDevice device_;
    platform::OpenFailure openFailure_;
    std::unique_ptr<THostTimer> pollTimer_;
    std::vector<uint8_t> buffer_;
    bool packetStarted_ = false;
    uint32_t packetStart_ = 0;
    int32_t pollingPause_ = 0;

    TPortNumber port_ = kDefaultPort;
    std::string portName_;
    TBaudRate baudRate_ = kDefaultBaudRate;
    uint32_t baudRateValue_;
    TDataBits dataBits_ = db8BITS;
    TStopBits stopBits_ = sb1BITS;
    TParity parity_ = ptNONE;
    THwFlowControl hwFlow_ = hfNONERTSON;
    TSwFlowControl swFlow_ = sfNONE;
    uint32_t inBufSize_ = kDefaultBufSize;
    uint32_t outBufSize_ = kDefaultBufSize;
    int16_t packetSize_ = kNoPackets;
    int32_t packetTimeout_ = kNoPacketTimeout;
    TPacketMode packetMode_ = pmDiscard;
    uint16_t pollingDelay_ = kDefaultPollingDelay;
    bool enableDTROnOpen_ = true;
    uint16_t outputTimeout_ = kDefaultOutputTimeout;
    uint32_t inputTimeout_ = kDefaultInputTimeout;
    bool checkLineStatus_ = false;
};
