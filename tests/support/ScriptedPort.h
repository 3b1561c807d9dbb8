#pragma once

#include "link/LinkPort.h"
#include "platform/Tick.h"

#include <cstdint>
#include <string>
#include <vector>

// A port that hands each try the bytes planned for it: the first read after
// the n-th send gets Plan[n].reply, a read after that gets Plan[n].late (the
// bytes a slow far end sends after the try gave up), then nothing. With it
// the exchange's rules are checked exactly, with no line and no clock.
class ScriptedPort : public TLinkPort {
public:
    struct Try {
        std::vector<uint8_t> reply;
        std::vector<uint8_t> late;
    };
    std::vector<Try> Plan; // by send; sends beyond it read nothing

    // What the link did, in order: "open", "close", "flush", "send", "read".
    std::vector<std::string> Calls;
    std::vector<std::vector<uint8_t>> Sent;
    std::vector<bool> LateTaken; // by send: its late bytes were read away

    bool Open = true;
    bool HungUp = false;    // the line has hung up (the adapter pulled)
    bool OpenWorks = true;  // Connect succeeds
    int SendFailsFrom = -1; // sends from this index on take no byte
    int HangUpAtSend = -1;  // the line hangs up once this many sends went out
    TPortNumber Number = pnCustom;

    void SetPort(TPortNumber port) override { Number = port; }
    void SetBaudRateValue(uint32_t) override {}
    void PausePolling() override {}
    bool Connect() override;
    void Disconnect() override;
    bool Connected() const override { return Open; }
    bool LineHungUp() override { return Open && HungUp; }
    bool FlushBuffers(bool input, bool output) override;
    uint32_t SendData(const void* data, uint32_t size) override;
    uint32_t ReadData(void* buffer, uint32_t size) override;
    const platform::OpenFailure& LastOpenFailure() const override { return failure_; }
    const std::string& PortName() const override { return name_; }

    int Count(const std::string& call) const;

private:
    int readsSinceSend_ = 0;
    platform::OpenFailure failure_;
    std::string name_ = "scripted";
};

// A clock that moves only when the code under test sleeps, or when the test
// moves it; it keeps every sleep. In place while it lives.
class ScriptedTicks : public platform::TickSource {
public:
    ScriptedTicks() { platform::SetTickSource(this); }
    ~ScriptedTicks() override { platform::SetTickSource(nullptr); }
    ScriptedTicks(const ScriptedTicks&) = delete;
    ScriptedTicks& operator=(const ScriptedTicks&) = delete;

    uint64_t NowUs() override { return now_; }
    void SleepUs(uint64_t us) override {
        Sleeps.push_back(us);
        now_ += us;
    }
    void AdvanceMs(uint32_t ms) { now_ += uint64_t(ms) * 1000; }

    std::vector<uint64_t> Sleeps;

private:
    uint64_t now_ = 1000000;
};
