#pragma once

#include "platform/RecordFile.h"
#include "record/PrerollRing.h"
#include "record/RecordFormat.h"
#include "record/RowQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The shortest polling period the program offers; the pre-roll keeps room
// for a row of every such poll.
constexpr int ShortestPeriodMs = 5;
constexpr int DefaultPrerollMs = 60000;
constexpr int DefaultFlushMs = 1000;
constexpr int DefaultSyncMs = 10000;

struct TRecorderOptions {
    bool Meta = true;                 // write the "#" lines; false: the CSV alone
    int PrerollMs = DefaultPrerollMs; // how far back a recording begins
    int PrerollRows = DefaultPrerollMs / ShortestPeriodMs;
    int BacklogRows = DefaultPrerollMs / ShortestPeriodMs; // how far the writer may fall behind
    int FlushMs = DefaultFlushMs; // rows reach the file this often; 0: as soon as they come
    int SyncMs = DefaultSyncMs;   // and the disk this often
};

// Why a recording stopped by itself: the file and the system's reason.
struct TRecordFailure {
    std::string File;
    int Error = 0;
    std::string Reason; // "No space left on device"
};

// Records live data to a file, on a writer thread of its own. The polling
// thread hands over each answered poll with Add, recording or not; Start
// opens a recording that begins with the rows of the last PrerollMs, then
// goes on with every row added, marks and gaps in between, until Stop. No
// call of the polling thread waits for the disk: rows go through a
// lock-free queue, and the writer writes whole lines, one write per batch,
// about every FlushMs, and syncs about every SyncMs. A write, sync or a file
// that vanished ends the recording: what was written stays a file of whole
// lines, and the failure is reported once (TakeFailure, and the notice on
// the writer thread); polling and the pre-roll go on.
//
// Times are the caller's monotonic milliseconds; the file counts them from
// its first row (the oldest pre-roll row, or the start when there is none).
// Every call but the notice is made on one thread, the polling thread.
class TRecorder {
public:
    explicit TRecorder(TRecordChannels channels, const TRecorderOptions& options = {});
    // Ends a recording still open without "# end" (its rows are written and
    // synced), and waits for the writer.
    ~TRecorder();
    TRecorder(const TRecorder&) = delete;
    TRecorder& operator=(const TRecorder&) = delete;

    // Every answered poll.
    void Add(const TRecordRow& row);

    // Starts recording into file: the "#" header, the rows of the last
    // PrerollMs before nowMs, "# preroll", then the rows to come. False
    // without a file or while a recording runs.
    bool Start(std::unique_ptr<platform::TRecordFile> file, const TRecordStart& start,
               int64_t nowMs);
    // "# mark N ms note" before the next row; N counts from 1 in each
    // recording. 0 when not recording.
    int Mark(const std::string& note, int64_t nowMs);
    // The link was lost at fromMs and answered again at toMs: call it before
    // adding the row of toMs. Kept for the pre-roll when not recording.
    void Gap(int64_t fromMs, int64_t toMs, const std::string& reason);
    // Ends the recording with "# end" and closes its file; the writer does
    // it, so this returns at once.
    void Stop(const TRecordEnd& end);

    // Started, not stopped, and not failed.
    bool Recording() const;
    int Marks() const { return marks_; }
    // Rows the writer could not take (it had fallen BacklogRows behind).
    long DroppedRows() const { return dropped_; }
    // True once for each recording that failed, with why.
    bool TakeFailure(TRecordFailure& failure);
    // Called on the writer thread right after a failure (a window queues
    // its message box from here). Set it before Start.
    void SetFailureNotice(std::function<void()> notice) { notice_ = std::move(notice); }
    // Waits until everything handed over so far is written (and, after Stop,
    // the file closed). False when timeoutMs ran out first.
    bool WaitWritten(int timeoutMs);

private:
    struct TCommand {
        enum class Kind { Start, Line, Stop } What = Kind::Line;
        uint64_t AtRow = 0; // comes after this many rows of the queue
        int Id = 0;         // the recording it belongs to
        std::unique_ptr<platform::TRecordFile> File;
        std::string Text;
        int64_t OriginMs = 0;
    };
    struct TGapNote {
        int64_t FromMs;
        int64_t ToMs;
        std::string Reason;
    };

    void HandOver(const TRecordRow& row);
    void Queue(TCommand command);
    void QueueLine(std::string line);
    void WriterLoop();
    void Drain();
    void Apply(TCommand& command);
    void WriteOut();
    void Fail(int error);

    const TRecordChannels channels_;
    const TRecorderOptions options_;

    // The polling thread's side.
    TPrerollRing ring_;
    std::deque<TGapNote> recentGaps_;
    bool recording_ = false;
    int id_ = 0;
    int64_t originMs_ = 0;
    int marks_ = 0;
    bool losing_ = false; // the queue was full for the rows since lostFromMs_
    int64_t lostFromMs_ = 0;
    long dropped_ = 0;
    int reportedId_ = 0;

    // Between the two.
    TRowQueue queue_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::deque<TCommand> commands_;
    uint64_t commandsQueued_ = 0;
    uint64_t commandsDone_ = 0;
    uint64_t rowsDone_ = 0;
    bool flushNow_ = false;
    bool quit_ = false;
    std::atomic<int> failedId_{0};
    TRecordFailure failure_;
    std::function<void()> notice_;

    // The writer's side.
    std::unique_ptr<platform::TRecordFile> file_;
    int fileId_ = 0;
    int64_t fileOriginMs_ = 0;
    uint64_t tail_ = 0;
    std::string buffer_;
    bool unsynced_ = false;
    std::chrono::steady_clock::time_point lastSync_;

    std::thread writer_;
};
