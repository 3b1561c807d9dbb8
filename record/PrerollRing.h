#pragma once

#include "record/RecordRow.h"

#include <cstddef>
#include <vector>

// The last rows polled, recording or not, kept on the polling thread so a
// recording can begin with what happened before the key was pressed. Its
// slots are allocated once; adding a row copies it over the oldest.
class TPrerollRing {
public:
    explicit TPrerollRing(std::size_t capacity) : rows_(capacity) {}

    void Add(const TRecordRow& row) {
        if (rows_.empty())
            return;
        rows_[next_] = row;
        next_ = (next_ + 1) % rows_.size();
        if (count_ < rows_.size())
            ++count_;
    }

    // Calls take(row) for every kept row with TimeMs >= fromMs, oldest first.
    template <class Take> void ForEachSince(int64_t fromMs, Take take) const {
        if (count_ == 0)
            return;
        const std::size_t oldest = (next_ + rows_.size() - count_) % rows_.size();
        for (std::size_t i = 0; i < count_; ++i) {
            const TRecordRow& row = rows_[(oldest + i) % rows_.size()];
            if (row.TimeMs >= fromMs)
                take(row);
        }
    }

private:
    std::vector<TRecordRow> rows_;
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};
