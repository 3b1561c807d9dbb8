#pragma once

#include "platform/OpenFailure.h"

#include <cstdint>
#include <string>
#include <type_traits>

// pnCOMk has ordinal k.
enum TPortNumber : uint8_t {
    pnCustom,
    pnCOM1,
    pnCOM2,
    pnCOM3,
    pnCOM4,
    pnCOM5,
    pnCOM6,
    pnCOM7,
    pnCOM8,
    pnCOM9,
    pnCOM10,
    pnCOM11,
    pnCOM12,
    pnCOM13,
    pnCOM14,
    pnCOM15,
    pnCOM16
};

// Port arithmetic as callers write it: pnCOM1 + n, for any integer n.
template <class N, class = std::enable_if_t<std::is_integral_v<N>>>
constexpr TPortNumber operator+(TPortNumber port, N offset) {
    return TPortNumber(int(port) + int(offset));
}

// What the block link uses of a serial port, and nothing more: the seam
// between the exchange's rules and the device. The port component is the
// real one; the tests' scripted port hands each try the bytes it plans.
class TLinkPort {
public:
    virtual ~TLinkPort() = default;

    virtual void SetPort(TPortNumber port) = 0;
    virtual void SetBaudRateValue(uint32_t rate) = 0;
    // The port's own polling stays off: every byte is read by the exchange.
    virtual void PausePolling() = 0;
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;
    // The open line has hung up: its device is gone or its far end closed.
    virtual bool LineHungUp() = 0;
    virtual bool FlushBuffers(bool input, bool output) = 0;
    // Bytes the line took (0 when it took none).
    virtual uint32_t SendData(const void* data, uint32_t size) = 0;
    // Bytes read: all that were wanted, or what came before the line fell
    // silent for longer than the input time-out.
    virtual uint32_t ReadData(void* buffer, uint32_t size) = 0;
    // Why the last Connect failed.
    virtual const platform::OpenFailure& LastOpenFailure() const = 0;
    // The name the port opens ("\\.\COM1", or a device's path).
    virtual const std::string& PortName() const = 0;
};
