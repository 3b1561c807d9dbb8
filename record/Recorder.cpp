/*
 * Records on two threads. The polling thread's calls copy each row into the pre-roll ring and,
 * while recording, into the lock-free row queue. They also push commands (the header, "#" lines,
 * stop) under the mutex, each tagged with the queue head at that moment. The writer thread wakes
 * on wake_ or every FlushMs, merges rows and commands in that order into one buffer, writes it in
 * one call, and syncs at most every SyncMs. Recording ids tie commands and failures to one
 * recording, so the lines of a failed recording are dropped and its failure is reported once.
 */
#include "record/Recorder.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* DiskTooSlow = "the disk was too slow: rows were dropped";
// Gaps kept for the pre-roll at the most; older ones go first.
constexpr std::size_t RecentGapsMax = 256;

} // namespace

// The queue has room for the whole pre-roll plus at least one backlog row; negative option values
// count as 0.
TRecorder::TRecorder(TRecordChannels channels, const TRecorderOptions& options)
    : channels_(std::move(channels)), options_(options),
      ring_(std::size_t(std::max(options.PrerollRows, 0))),
      queue_(std::size_t(std::max(options.PrerollRows, 0) + std::max(options.BacklogRows, 1))) {
    writer_ = std::thread([this] { WriterLoop(); });
}

// quit_ is set under the mutex so the writer's wait predicate cannot miss it. The writer leaves
// only once every command and row has been drained.
TRecorder::~TRecorder() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    writer_.join();
}

// The ring takes every row, even while recording, so a recording started right after a Stop still
// has its pre-roll.
void TRecorder::Add(const TRecordRow& row) {
    ring_.Add(row);
    if (Recording())
        HandOver(row);
}

// The loss state goes into Push, so the first row accepted after drops can carry AfterLoss and the
// start of the loss. lostFromMs_ is set only on the first drop of a run.
void TRecorder::HandOver(const TRecordRow& row) {
    if (!queue_.Push(row, losing_, lostFromMs_)) {
        ++dropped_;
        if (!losing_)
            lostFromMs_ = row.TimeMs;
        losing_ = true;
        return;
    }
    losing_ = false;
    // The empty lock makes sure the writer is either waiting or has not yet checked its predicate,
    // so this notify cannot fall between its check and its wait.
    if (options_.FlushMs <= 0) {
        { std::lock_guard<std::mutex> lock(mutex_); }
        wake_.notify_one();
    }
}

bool TRecorder::Start(std::unique_ptr<platform::TRecordFile> file, const TRecordStart& start,
                      int64_t nowMs) {
    if (!file || Recording())
        return false; // a failed recording counts as ended
    recording_ = true;
    // A new id makes the writer ignore any leftover commands of an earlier recording.
    ++id_;
    marks_ = 0;
    losing_ = false;

    // The origin becomes the oldest kept row at or after fromMs: at now 100000 with PrerollMs
    // 60000 and the oldest row at 52000, the origin is 52000 and the line reads "# preroll 48000".
    const int64_t fromMs = nowMs - options_.PrerollMs;
    originMs_ = nowMs;
    ring_.ForEachSince(fromMs,
                       [&](const TRecordRow& row) { originMs_ = std::min(originMs_, row.TimeMs); });

    TCommand command;
    command.What = TCommand::Kind::Start;
    command.File = std::move(file);
    // Queued before the pre-roll rows, so its AtRow lies ahead of them and the header comes first
    // in the file.
    command.Text = options_.Meta ? MetaHeaderText(start, channels_) : CsvHeader(channels_) + "\n";
    command.OriginMs = originMs_;
    Queue(std::move(command));

    // The pre-roll, with the gaps in it before the rows that ended them.
    auto gap = recentGaps_.begin();
    // The iterator is kept between calls, so each gap is written once, just before the first row
    // at or after its end; gaps that ended before the origin are skipped.
    auto gapsUntil = [&](int64_t ms) {
        for (; gap != recentGaps_.end() && gap->ToMs <= ms; ++gap)
            if (gap->ToMs >= originMs_)
                QueueLine(GapLine(gap->FromMs - originMs_, gap->ToMs - originMs_, gap->Reason));
    };
    ring_.ForEachSince(fromMs, [&](const TRecordRow& row) {
        gapsUntil(row.TimeMs);
        HandOver(row);
    });
    // The gaps ending after the last pre-roll row but by now still go before the "# preroll" line.
    gapsUntil(nowMs);
    QueueLine(PrerollLine(nowMs - originMs_));
    wake_.notify_one();
    return true;
}

int TRecorder::Mark(const std::string& note, int64_t nowMs) {
    if (!Recording())
        return 0;
    ++marks_;
    QueueLine(MarkLine(marks_, nowMs - originMs_, note));
    wake_.notify_one();
    return marks_;
}

// Gaps are kept whether or not a recording runs. Those that ended more than PrerollMs before this
// gap's end are dropped, and no more than RecentGapsMax are kept; front() is safe because a gap
// was just pushed.
void TRecorder::Gap(int64_t fromMs, int64_t toMs, const std::string& reason) {
    if (Recording())
        QueueLine(GapLine(fromMs - originMs_, toMs - originMs_, reason));
    recentGaps_.push_back({fromMs, toMs, reason});
    while (recentGaps_.size() > RecentGapsMax ||
           recentGaps_.front().ToMs < toMs - options_.PrerollMs)
        recentGaps_.pop_front();
}

// This checks recording_, not Recording(), so a failed recording is still closed on the polling
// side. The writer ignores its Stop because the file is gone.
void TRecorder::Stop(const TRecordEnd& end) {
    if (!recording_)
        return;
    recording_ = false;
    TCommand command;
    command.What = TCommand::Kind::Stop;
    command.Text = options_.Meta ? EndText(end) : std::string();
    Queue(std::move(command));
    wake_.notify_one();
}

bool TRecorder::Recording() const {
    return recording_ && failedId_.load(std::memory_order_acquire) != id_;
}

// reportedId_ makes each failed id report once. failure_ is read under the mutex because the
// writer fills it in.
bool TRecorder::TakeFailure(TRecordFailure& failure) {
    const int failed = failedId_.load(std::memory_order_acquire);
    if (failed == 0 || failed == reportedId_)
        return false;
    reportedId_ = failed;
    std::lock_guard<std::mutex> lock(mutex_);
    failure = failure_;
    return true;
}

// The targets are snapshotted before flushNow_ is set. flushNow_ wakes the writer at once instead
// of letting it sleep up to FlushMs.
bool TRecorder::WaitWritten(int timeoutMs) {
    const uint64_t rows = queue_.Head();
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t commands = commandsQueued_;
    flushNow_ = true;
    wake_.notify_one();
    return written_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return rowsDone_ >= rows && commandsDone_ >= commands; });
}

void TRecorder::Queue(TCommand command) {
    // The command applies after every row pushed so far and before any row pushed later.
    command.AtRow = queue_.Head();
    command.Id = id_;
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back(std::move(command));
    ++commandsQueued_;
}

void TRecorder::QueueLine(std::string line) {
    if (!options_.Meta)
        return;
    TCommand command;
    command.Text = std::move(line) + "\n";
    Queue(std::move(command));
}

// --- the writer thread ---------------------------------------------------

void TRecorder::WriterLoop() {
    lastSync_ = Clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // With a positive FlushMs the wait ends at the latest after that time; commands, quit,
        // WaitWritten and, with FlushMs at 0 or below, new rows wake it earlier.
        const auto flushAt = Clock::now() + std::chrono::milliseconds(options_.FlushMs);
        wake_.wait_until(lock, flushAt, [&] {
            return quit_ || flushNow_ || !commands_.empty() ||
                   (options_.FlushMs <= 0 && queue_.Head() != tail_);
        });
        // quit is read before the drain, so the loop ends only after a pass that started with quit
        // set finds nothing left.
        const bool quit = quit_;
        flushNow_ = false;
        lock.unlock();

        Drain();
        WriteOut();
        const auto now = Clock::now();
        // A sync happens only when something was written since the last one and SyncMs has passed.
        if (file_ && unsynced_ && now - lastSync_ >= std::chrono::milliseconds(options_.SyncMs)) {
            lastSync_ = now;
            unsynced_ = false;
            if (!file_->Sync())
                Fail(file_->LastError());
        }

        lock.lock();
        // Published under the mutex for WaitWritten's predicate.
        rowsDone_ = tail_;
        written_.notify_all();
        if (quit && commands_.empty() && queue_.Head() == tail_)
            break;
    }
    lock.unlock();
    // Destroyed while recording: what came is kept, on the disk, without "# end".
    if (file_ && !file_->Sync())
        Fail(file_->LastError());
    if (file_ && !file_->Close())
        Fail(file_->LastError());
    file_.reset();
}

// Takes the rows and commands handed over so far, in their order, into the
// buffer: a command goes after the rows that came before it.
void TRecorder::Drain() {
    for (;;) {
        TCommand command;
        bool have = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A command is due once all the rows before its AtRow are taken.
            if (!commands_.empty() && commands_.front().AtRow <= tail_) {
                command = std::move(commands_.front());
                commands_.pop_front();
                have = true;
            }
        }
        if (have) {
            Apply(command);
            std::lock_guard<std::mutex> lock(mutex_);
            ++commandsDone_;
            continue;
        }
        // Otherwise the rows are taken up to the next command's position, or to the queue head.
        uint64_t until = queue_.Head();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!commands_.empty())
                until = std::min(until, commands_.front().AtRow);
        }
        if (tail_ >= until)
            return;
        const int count = int(channels_.size());
        for (; tail_ < until; ++tail_) {
            // Rows are consumed even with no open file, so their slots are still released.
            if (!file_)
                continue;
            const TQueuedRow& q = queue_.At(tail_);
            // A row that follows dropped rows is preceded by a gap line, timed from the file's own
            // origin.
            if (q.AfterLoss && options_.Meta)
                buffer_ += GapLine(q.LostFromMs - fileOriginMs_, q.Row.TimeMs - fileOriginMs_,
                                   DiskTooSlow) +
                           "\n";
            AppendCsvRow(buffer_, q.Row.TimeMs - fileOriginMs_, q.Row, count);
            buffer_ += '\n';
        }
        // Release hands the slots back to the polling thread.
        queue_.Release(tail_);
    }
}

void TRecorder::Apply(TCommand& command) {
    switch (command.What) {
    case TCommand::Kind::Start:
        file_ = std::move(command.File);
        fileId_ = command.Id;
        fileOriginMs_ = command.OriginMs;
        buffer_ = std::move(command.Text);
        lastSync_ = Clock::now();
        break;
    case TCommand::Kind::Line:
        // Lines of a recording other than the open file, such as one that failed, are discarded.
        if (file_ && command.Id == fileId_)
            buffer_ += command.Text;
        break;
    case TCommand::Kind::Stop:
        if (!file_ || command.Id != fileId_)
            break;
        // The end text is written, synced and closed at once rather than waiting for the next
        // flush.
        buffer_ += command.Text;
        WriteOut();
        if (file_ && !file_->Sync())
            Fail(file_->LastError());
        if (file_ && !file_->Close())
            Fail(file_->LastError());
        file_.reset();
        break;
    }
}

// One write for everything gathered: whole lines only.
void TRecorder::WriteOut() {
    // Without a file, the buffered text is discarded.
    if (!file_) {
        buffer_.clear();
        return;
    }
    if (!buffer_.empty()) {
        if (!file_->Write(buffer_.data(), buffer_.size())) {
            buffer_.clear();
            Fail(file_->LastError());
            return;
        }
        unsynced_ = true;
        buffer_.clear();
    }
    // A file that vanished is detected after every write pass, even one with nothing to write.
    if (!file_->StillThere())
        Fail(file_->LastError());
}

// Stores the reason under the mutex, then closes and drops the file so the rest of this recording
// is ignored. Storing fileId_ with release pairs with the polling thread's acquire loads in
// Recording and TakeFailure. The notice runs on the writer thread with the mutex not held.
void TRecorder::Fail(int error) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_.File = file_ ? file_->Name() : std::string();
        failure_.Error = error;
        failure_.Reason = platform::RecordErrorText(error);
    }
    if (file_)
        file_->Close();
    file_.reset();
    failedId_.store(fileId_, std::memory_order_release);
    if (notice_)
        notice_();
}
