#pragma once

#include "sim/BlockModel.h"
#include "sim/BlockWire.h"
#include "sim/EngineModel.h"
#include "sim/FrameReceiver.h"
#include "sim/LineFault.h"
#include "sim/PtyLine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// One request frame as the simulator received it, and what it sent back.
struct Frame {
    FrameBytes bytes{};
    FaultMode fault = FaultMode::None; // the injected fault applied to it
    std::vector<uint8_t> reply;        // bytes sent after the echo (without late stray bytes)
    std::chrono::steady_clock::time_point received;
};

struct SimOptions {
    bool paced = true;        // send each byte at the line rate
    int baud = 38400;         // 10 bits per byte
    bool engine = true;       // false: memory frozen, only the program changes it
    int turnaroundUs = 300;   // request received -> first echo byte (about one byte time)
    int clearOneDelayMs = 10; // the block's time to clear one fault before it answers
    std::function<void(const Frame&)> onFrame; // called on the line thread for every frame
};

// The electronic block on the far end of a pseudo-terminal. Its own thread
// serves the line: echoes what arrives, answers every valid frame from the
// block model, applies injected faults, paces what it sends. Every public
// method may be called from any thread.
class BlockSimulator {
public:
    using Options = SimOptions;
    using Clock = std::chrono::steady_clock;

    BlockSimulator() = default;
    ~BlockSimulator() { Stop(); }
    BlockSimulator(const BlockSimulator&) = delete;
    BlockSimulator& operator=(const BlockSimulator&) = delete;

    // Opens a fresh pseudo-terminal, links it as folder/dosdevices/com<N>
    // (no link when comNumber <= 0; an empty folder means the current one)
    // and starts serving. The block model starts from its defaults.
    bool Start(const std::string& folder, int comNumber, const Options& options = Options());
    // Stops serving, closes the line and removes the link. Safe to repeat.
    void Stop();
    bool Running() const { return thread_.joinable() && !hungUp_; }

    std::string SlavePath() const;
    std::string LinkPath() const;
    // Line time of one byte at the configured rate (0 when unpaced).
    std::chrono::nanoseconds ByteTime() const;

    // Block memory. With the engine on, the words it drives are rewritten
    // on every request; freeze it (Options::engine = false) to set exact words.
    void SetWord(uint16_t address, uint16_t value);
    uint16_t Word(uint16_t address) const;
    void SetSlotAddress(int slot, uint16_t address);
    std::vector<uint16_t> SlotAddresses() const;

    void SetFault(int index, bool on);
    bool Fault(int index) const;
    void ClearFaults();
    std::vector<int> StoredFaults() const; // indexes in ascending order

    void SetWorkingTimes(const WorkingTimes& times);
    WorkingTimes Times() const;
    void SetIdentification(const Identification& ident);
    Identification Ident() const;
    void SetRackZero(uint16_t word);
    uint16_t RackZero() const;
    void ResetBlock(); // back to the model's defaults

    // Queues a fault for the next frames; queued faults apply one after the
    // other, each to its number of frames (FaultForGood: every frame).
    void Inject(FaultMode mode, int frames = 1);
    void Inject(const LineFault& fault);
    void ClearInjected();
    size_t InjectedPending() const;
    // Sends bytes now, outside any exchange (paced like everything else).
    void SendStray(const std::vector<uint8_t>& bytes);
    // Closes the master side now.
    void HangUp();
    bool HungUp() const { return hungUp_; }
    // The master side is closed: the slave's next look sees the hang-up.
    bool LineClosed() const { return lineClosed_; }

    // Log of received frames (valid checksum only) and count of input bytes
    // that belonged to no frame.
    std::vector<Frame> Frames() const;
    size_t FrameCount() const;
    void ClearLog();
    size_t DroppedBytes() const;
    // Waits until at least `count` frames are in the log.
    bool WaitForFrames(size_t count, int timeoutMs) const;

private:
    struct OutByte {
        uint8_t byte;
        Clock::time_point due;
    };

    void Serve();
    void ReadInput();
    void HandleFrame(const FrameBytes& bytes, Clock::time_point now);
    void HandleDropped(const std::vector<uint8_t>& bytes, Clock::time_point now);
    LineFault TakeFault();
    void Queue(const std::vector<uint8_t>& bytes, Clock::time_point earliest);
    bool FlushDue(Clock::time_point now);
    void Wake();
    void CloseLine();
    void AdvanceEngine() const;

    PtyLine line_;
    Options options_;
    std::thread thread_;
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> hangUpNow_{false};
    std::atomic<bool> hungUp_{false};
    std::atomic<bool> lineClosed_{false};
    Clock::time_point started_;
    std::string slavePath_; // copies that outlive a hang-up
    std::string linkPath_;

    // Line thread only.
    FrameReceiver receiver_;
    std::deque<OutByte> out_;
    Clock::time_point lastDue_{};
    uint32_t noiseSeed_ = 1;

    // Shared, under mutex_.
    mutable std::mutex mutex_;
    mutable std::condition_variable framesChanged_;
    mutable BlockModel model_;
    mutable EngineModel engine_;
    std::deque<LineFault> faults_;
    std::vector<Frame> log_;
    size_t dropped_ = 0;
    std::vector<uint8_t> strayToSend_;
};

} // namespace sim
