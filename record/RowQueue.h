#pragma once

#include "record/RecordRow.h"

#include <atomic>
#include <cstdint>
#include <vector>

// Rows on their way from the polling thread to the writer: a ring of fixed
// slots with one producer and one consumer, lock-free. A full queue takes
// nothing (the producer notes the loss, see TQueuedRow), so the producer
// never waits for the disk.
struct TQueuedRow {
    TRecordRow Row;
    bool AfterLoss = false; // rows before this one were dropped, since LostFromMs
    int64_t LostFromMs = 0;
};

class TRowQueue {
public:
    explicit TRowQueue(std::size_t capacity) : slots_(capacity ? capacity : 1) {}

    // Producer: false when the queue is full.
    bool Push(const TRecordRow& row, bool afterLoss, int64_t lostFromMs) {
        const uint64_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) >= slots_.size())
            return false;
        TQueuedRow& slot = slots_[head % slots_.size()];
        slot.Row = row;
        slot.AfterLoss = afterLoss;
        slot.LostFromMs = lostFromMs;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    // Rows pushed so far (on the producer: exact; on the consumer: those it
    // may read).
    uint64_t Head() const { return head_.load(std::memory_order_acquire); }

    // Consumer: the row with sequence number seq, tail <= seq < Head().
    const TQueuedRow& At(uint64_t seq) const { return slots_[seq % slots_.size()]; }
    // Consumer: the rows before seq may be overwritten.
    void Release(uint64_t seq) { tail_.store(seq, std::memory_order_release); }

private:
    std::vector<TQueuedRow> slots_;
    alignas(64) std::atomic<uint64_t> head_{0};
    alignas(64) std::atomic<uint64_t> tail_{0};
};
