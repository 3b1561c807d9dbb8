/*
 * Runs the simulated block on a single line thread behind a pseudo-terminal, while other threads
 * inspect and change it under mutex_. Serve loops: it flushes output bytes whose due time has
 * passed, then ppolls the master and a wake pipe until the next due byte, a partial-frame deadline
 * or IdleWait, then feeds input to the FrameReceiver. Each complete frame goes through
 * HandleFrame, which advances the engine, takes the next injected fault, plans the reply and
 * queues echo and reply bytes with per-byte due times. Input outside frames is counted and echoed
 * by HandleDropped. SendStray and HangUp reach the thread through the wake pipe and atomics.
 */
#include "sim/BlockSimulator.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace sim {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// At 38400 baud this gives 10 * 1e9 / 38400 = 260416 ns per byte in ByteTime.
constexpr long long BitsPerByte = 10; // start bit, 8 data bits, stop bit
constexpr long long NsPerSecond = 1000000000LL;
constexpr size_t ReadChunk = 4096;
// Output nobody reads (the slave's input queue is full) is dropped after
// this long, as a line would lose it.
constexpr milliseconds StaleOutput{1000};
// Sleep precision for pacing: the default 50 us timer slack is a fifth of
// a byte time.
constexpr unsigned long LineTimerSlackNs = 1000;
// Upper bound of one wait when nothing is scheduled; the wake pipe cuts it
// short whenever another thread has news.
constexpr milliseconds IdleWait{200};

} // namespace

bool BlockSimulator::Start(const std::string& folder, int comNumber, const Options& options) {
    // A running thread and the old line are released before any state is reset.
    Stop();
    options_ = options;
    // Fails before opening anything, since ByteTime divides by the baud rate.
    if (options_.baud <= 0)
        return false;
    if (!line_.Open())
        return false;
    if (comNumber > 0 && !line_.Publish(folder, comNumber)) {
        line_.Close();
        return false;
    }
    // Non-blocking, so Wake never stalls a caller and the drain loop in Serve ends once the pipe
    // is empty.
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        line_.Close();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        model_ = BlockModel();
        engine_ = EngineModel();
        faults_.clear();
        log_.clear();
        dropped_ = 0;
        strayToSend_.clear();
        slavePath_ = line_.SlavePath();
        linkPath_ = line_.LinkPath();
        started_ = Clock::now();
        // Advancing at time 0 puts engine values in memory before the first request.
        if (options_.engine)
            engine_.Advance(model_, 0);
    }
    // These members are touched without the lock because no line thread runs between Stop and the
    // std::thread created below.
    receiver_.Reset();
    out_.clear();
    lastDue_ = Clock::time_point{};
    stop_ = false;
    hangUpNow_ = false;
    hungUp_ = false;
    lineClosed_ = false;
    thread_ = std::thread(&BlockSimulator::Serve, this);
    return true;
}

void BlockSimulator::Stop() {
    if (thread_.joinable()) {
        stop_ = true;
        Wake();
        thread_.join();
    }
    line_.Close();
    // The pipe is closed only after the join, so the thread never polls a closed descriptor; -1
    // makes Wake a no-op and a repeated Stop harmless.
    for (int& fd : wakePipe_) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

std::string BlockSimulator::SlavePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slavePath_;
}

std::string BlockSimulator::LinkPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return linkPath_;
}

nanoseconds BlockSimulator::ByteTime() const {
    if (!options_.paced || options_.baud <= 0)
        return nanoseconds(0);
    return nanoseconds(BitsPerByte * NsPerSecond / options_.baud);
}

// Engine time is milliseconds since Start. Every caller shown holds mutex_. Word and Times advance
// the engine before reading, so they see current engine values.
void BlockSimulator::AdvanceEngine() const {
    if (options_.engine)
        engine_.Advance(model_,
                        uint64_t(duration_cast<milliseconds>(Clock::now() - started_).count()));
}

void BlockSimulator::SetWord(uint16_t address, uint16_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    model_.SetWord(address, value);
}

uint16_t BlockSimulator::Word(uint16_t address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    AdvanceEngine();
    return model_.Word(address);
}

void BlockSimulator::SetSlotAddress(int slot, uint16_t address) {
    std::lock_guard<std::mutex> lock(mutex_);
    model_.SetSlotAddress(slot, address);
}

std::vector<uint16_t> BlockSimulator::SlotAddresses() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint16_t> slots;
    for (int s = 0; s < SlotCount; ++s)
        slots.push_back(model_.SlotAddress(s));
    return slots;
}

void BlockSimulator::SetFault(int index, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    model_.SetFault(index, on);
}

bool BlockSimulator::Fault(int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return model_.Fault(index);
}

void BlockSimulator::ClearFaults() {
    std::lock_guard<std::mutex> lock(mutex_);
    model_.ClearFaults();
}

std::vector<int> BlockSimulator::StoredFaults() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int> stored;
    for (int i = 0; i < FaultCount; ++i)
        if (model_.Fault(i))
            stored.push_back(i);
    return stored;
}

void BlockSimulator::SetWorkingTimes(const WorkingTimes& times) {
    std::lock_guard<std::mutex> lock(mutex_);
    model_.SetTimes(times);
}

WorkingTimes BlockSimulator::Times() const {
    std::lock_guard<std::mutex> lock(mutex_);
    AdvanceEngine();
    return model_.Times();
}

void BlockSimulator::SetIdentification(const Identification& ident) {
    std::lock_guard<std::mutex> lock(mutex_);
    model_.SetIdent(ident);
}

Identification BlockSimulator::Ident() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return model_.Ident();
}

void BlockSimulator::SetRackZero(uint16_t word) {
    std::lock_guard<std::mutex> lock(mutex_);
    model_.SetRackZero(word);
}

uint16_t BlockSimulator::RackZero() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return model_.RackZero();
}

void BlockSimulator::ResetBlock() {
    std::lock_guard<std::mutex> lock(mutex_);
    model_.LoadDefaults();
}

void BlockSimulator::Inject(FaultMode mode, int frames) {
    LineFault fault;
    fault.mode = mode;
    fault.frames = frames;
    Inject(fault);
}

void BlockSimulator::Inject(const LineFault& fault) {
    // Rejects a zero count and any count below FaultForGood.
    if (fault.frames == 0 || fault.frames < FaultForGood)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back(fault);
}

void BlockSimulator::ClearInjected() {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
}

size_t BlockSimulator::InjectedPending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return faults_.size();
}

void BlockSimulator::SendStray(const std::vector<uint8_t>& bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        strayToSend_.insert(strayToSend_.end(), bytes.begin(), bytes.end());
    }
    Wake();
}

void BlockSimulator::HangUp() {
    hangUpNow_ = true;
    Wake();
}

std::vector<Frame> BlockSimulator::Frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

size_t BlockSimulator::FrameCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_.size();
}

void BlockSimulator::ClearLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
    dropped_ = 0;
}

size_t BlockSimulator::DroppedBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

bool BlockSimulator::WaitForFrames(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers spurious wake-ups; returns false if the timeout passes with fewer
    // frames. HandleFrame sends the notification.
    return framesChanged_.wait_for(lock, milliseconds(timeoutMs),
                                   [&] { return log_.size() >= count; });
}

void BlockSimulator::Wake() {
    if (wakePipe_[1] >= 0) {
        const uint8_t b = 1;
        // A full pipe already holds a wake-up; nothing is lost.
        [[maybe_unused]] ssize_t n = ::write(wakePipe_[1], &b, 1);
    }
}

// ---- line thread ----

void BlockSimulator::Serve() {
    ::prctl(PR_SET_TIMERSLACK, LineTimerSlackNs);
    while (!stop_) {
        if (hangUpNow_) {
            CloseLine();
            return;
        }
        // False means the master took no more bytes; the poll then waits for POLLOUT instead of
        // the front byte's due time, which is already past and would make the loop spin.
        const bool blocked = !FlushDue(Clock::now());

        Clock::time_point deadline = Clock::now() + IdleWait;
        if (!out_.empty() && !blocked)
            deadline = std::min(deadline, out_.front().due);
        // An incomplete frame gets its own deadline so it expires on time even when no more input
        // arrives.
        if (receiver_.HasPartial())
            deadline = std::min(deadline, receiver_.PartialDeadline());
        const auto wait = std::max(nanoseconds(0), deadline - Clock::now());
        // Splits the wait for ppoll: 1500000000 ns becomes 1 s and 500000000 ns.
        timespec ts{time_t(wait.count() / NsPerSecond), long(wait.count() % NsPerSecond)};

        pollfd fds[2] = {{line_.Master(), short(POLLIN | (blocked ? POLLOUT : 0)), 0},
                         {wakePipe_[0], POLLIN, 0}};
        const int r = ::ppoll(fds, 2, &ts, nullptr);
        // An interrupted poll just runs the loop again; any other error ends the thread.
        if (r < 0 && errno != EINTR)
            break;
        if (r > 0 && (fds[1].revents & POLLIN)) {
            uint8_t drain[64];
            // The pipe is drained fully so the next ppoll does not return at once for an old
            // wake-up.
            while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
            std::vector<uint8_t> stray;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // The swap takes every queued stray byte and leaves strayToSend_ empty for later
                // SendStray calls.
                stray.swap(strayToSend_);
            }
            if (!stray.empty())
                Queue(stray, Clock::now());
        }
        if (r > 0 && (fds[0].revents & POLLIN))
            ReadInput();
        // A planned hang-up during ReadInput ends the thread here, before anything touches the
        // closed line.
        if (hungUp_)
            return;
        std::vector<FrameReceiver::Event> expired;
        const auto now = Clock::now();
        // Expired partial frames count as dropped and are echoed like any other stray input.
        receiver_.Expire(now, expired);
        for (const auto& e : expired)
            HandleDropped(e.bytes, now);
    }
}

void BlockSimulator::ReadInput() {
    uint8_t buf[ReadChunk];
    // A failed or empty read is ignored; the next ppoll tries again.
    const ssize_t n = ::read(line_.Master(), buf, sizeof buf);
    if (n <= 0)
        return;
    const auto now = Clock::now();
    std::vector<FrameReceiver::Event> events;
    receiver_.Feed(buf, size_t(n), now, events);
    for (const auto& e : events) {
        if (e.isFrame) {
            FrameBytes frame;
            // The copy writes e.bytes.size() bytes, so frame events must be exactly FrameSize
            // bytes.
            std::copy(e.bytes.begin(), e.bytes.end(), frame.begin());
            HandleFrame(frame, now);
            // The rest of the chunk is not handled once the line has closed.
            if (hungUp_)
                return;
            continue;
        }
        HandleDropped(e.bytes, now);
    }
}

void BlockSimulator::HandleDropped(const std::vector<uint8_t>& bytes, Clock::time_point now) {
    bool dead = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped_ += bytes.size();
        // Only the front fault matters, the one the next frame would take; dropped input does not
        // use it up.
        dead = !faults_.empty() && faults_.front().mode == FaultMode::DeadLine;
    }
    // The line echoes whatever arrives, frame or not, unless it is dead.
    if (!dead)
        Queue(bytes, now + microseconds(options_.turnaroundUs));
}

LineFault BlockSimulator::TakeFault() {
    if (faults_.empty())
        return LineFault{};
    LineFault fault = faults_.front();
    // A FaultForGood fault never leaves the queue. A counted fault leaves when its count reaches
    // 0, so frames = 2 applies to two frames. The returned copy keeps the count before the
    // decrement.
    if (faults_.front().frames != FaultForGood && --faults_.front().frames <= 0)
        faults_.pop_front();
    return fault;
}

void BlockSimulator::HandleFrame(const FrameBytes& bytes, Clock::time_point now) {
    Frame logged;
    logged.bytes = bytes;
    logged.received = now;
    LinePlan plan;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        AdvanceEngine();
        const LineFault fault = TakeFault();
        // Answer runs whatever the fault is, so a clear or a slot bind takes effect even when the
        // planned reply differs.
        plan = PlanReply(fault, model_.Answer(bytes), noiseSeed_);
        logged.fault = fault.mode;
        logged.reply = plan.reply;
    }
    // Only a single-fault clear that gets a reply waits clearOneDelayMs more; a clear-all does
    // not.
    const bool clearsOne = bytes[1] == CmdFaults && bytes[2] == FaultsClear &&
                           bytes[3] != ClearAllFaults && !plan.reply.empty();
    if (clearsOne)
        plan.replyDelayMs += options_.clearOneDelayMs;

    if (plan.hangUp) {
        CloseLine();
    } else {
        auto at = now + microseconds(options_.turnaroundUs);
        if (plan.echo)
            Queue(std::vector<uint8_t>(bytes.begin(), bytes.end()), at);
        // The echo was queued first, so lastDue_ is its last byte and the reply starts
        // replyDelayMs after the echo ends, not after the turnaround alone.
        if (!plan.reply.empty())
            Queue(plan.reply, std::max(at, lastDue_) + milliseconds(plan.replyDelayMs));
        if (!plan.after.empty())
            Queue(plan.after, std::max(at, lastDue_) + milliseconds(plan.afterDelayMs));
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The frame is logged after its bytes are queued, so WaitForFrames callers find the reply
        // already planned; it is logged even after a hang-up.
        log_.push_back(logged);
    }
    framesChanged_.notify_all();
    // Called outside the lock, so the callback may call the public methods without deadlocking.
    if (options_.onFrame)
        options_.onFrame(logged);
}

void BlockSimulator::Queue(const std::vector<uint8_t>& bytes, Clock::time_point earliest) {
    const nanoseconds byteTime = ByteTime();
    for (uint8_t b : bytes) {
        // Each byte has its own due time on the monotonic clock, so sleep
        // errors never add up over a reply.
        const Clock::time_point due = std::max(earliest, lastDue_ + byteTime);
        out_.push_back(OutByte{b, due});
        lastDue_ = due;
        earliest = due;
    }
}

bool BlockSimulator::FlushDue(Clock::time_point now) {
    while (!out_.empty() && out_.front().due <= now) {
        // Write every byte already due in one go; the pty keeps their order.
        uint8_t batch[ReadChunk];
        size_t count = 0;
        // Collects up to ReadChunk consecutive bytes that are due, in queue order.
        while (count < out_.size() && count < sizeof batch && out_[count].due <= now)
            batch[count] = out_[count].byte, ++count;
        const ssize_t n = ::write(line_.Master(), batch, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A front byte that has been stuck longer than StaleOutput is discarded, one byte per
            // pass; otherwise the write is reported as blocked.
            if (now - out_.front().due > StaleOutput) {
                out_.pop_front();
                continue;
            }
            return false;
        }
        // On a partial write, only the bytes the pty took leave the queue.
        out_.erase(out_.begin(), out_.begin() + n);
    }
    return true;
}

void BlockSimulator::CloseLine() {
    // Marked first: whoever sees the hang-up on the slave sees the flag too.
    hungUp_ = true;
    line_.Close();
    // Set after Close, so LineClosed is true only once the descriptor is closed; pending output is
    // dropped because it can no longer be written.
    lineClosed_ = true;
    out_.clear();
}

} // namespace sim
