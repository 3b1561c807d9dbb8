#pragma once

#include "trace/MinMaxPyramid.h"
#include "trace/MinMaxReduce.h"
#include "trace/TraceTypes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Samples of several channels taken at the same moments, kept as columns of
// numbers (one time column, one value column per channel) with a min/max
// pyramid beside each value column, and the marks and gaps. A recording is
// read into one; a live window appends to one as replies come, with a
// capacity past which the oldest rows go. They go without a pause: a second
// set of columns takes the rows to keep, a few with every row appended, and
// takes the first set's place once it has them all.
class TTraceData {
public:
    TTraceData() = default;
    explicit TTraceData(std::size_t channels) { Reset(channels); }

    void Reset(std::size_t channels);
    void Reserve(std::size_t rows);
    // Keeps at least `rows` rows and at most a quarter more (0: no limit);
    // the oldest go first.
    void SetCapacity(std::size_t rows);

    // One row: ms must not go back, values holds one value per channel.
    // False (and nothing stored) otherwise.
    bool Append(int64_t ms, const float* values);
    void AddMark(TMark mark);
    // A gap that starts after every gap so far costs no sorting (a live window).
    void AddGap(TGap gap);
    void AddGaps(std::vector<TGap> gaps);
    // Adds the gaps that the sample times show (steps far above the typical one).
    void AddDetectedGaps();

    std::size_t ChannelCount() const { return channels_.size(); }
    std::size_t Size() const { return ms_.size(); }
    bool Empty() const { return ms_.empty(); }
    int64_t FirstMs() const { return ms_.empty() ? 0 : ms_.front(); }
    int64_t LastMs() const { return ms_.empty() ? 0 : ms_.back(); }
    // How far the data reaches: the newest sample, or the end of a gap
    // after it (a live line that stopped answering still moves on in time).
    int64_t EndMs() const { return gaps_.empty() ? LastMs() : std::max(LastMs(), gaps_.back().to); }
    const std::vector<int64_t>& Times() const { return ms_; }
    const std::vector<float>& Values(std::size_t channel) const {
        return channels_[channel].values;
    }
    const std::vector<TMark>& Marks() const { return marks_; }
    // Sorted by start, disjoint.
    const std::vector<TGap>& Gaps() const { return gaps_; }

    // Min/max per pixel column from the pyramid; `rows` from ColumnRows(Times(), grid)
    // when several channels are reduced on the same grid.
    TReduction Reduce(std::size_t channel, const TColumnGrid& grid) const;
    TReduction Reduce(std::size_t channel, const TColumnGrid& grid,
                      const std::vector<std::size_t>& rows) const;
    // Extremes of rows [first, last) of a channel; false for an empty range.
    bool RangeMinMax(std::size_t channel, std::size_t first, std::size_t last, float& min,
                     float& max) const;
    // The row whose time is nearest to ms (the earlier one on a tie); the
    // data must not be empty.
    std::size_t NearestRow(double ms) const;
    // Rows with first <= time <= last, as [begin, end).
    void RowsBetween(double first, double last, std::size_t& begin, std::size_t& end) const;
    // Memory held by the columns and pyramids, in bytes.
    std::size_t Bytes() const;

private:
    struct Channel {
        std::vector<float> values;
        TMinMaxPyramid pyramid;
    };
    void DropOldest(std::size_t rows);
    // Past the capacity: the rows to keep, a few more of them, into the
    // second set of columns, which takes the place of the first when full.
    void MoveOn();
    // Marks and gaps that end before the oldest row go.
    void ForgetBeforeFirstRow();

    std::vector<int64_t> ms_;
    std::vector<Channel> channels_;
    std::vector<TMark> marks_;
    std::vector<TGap> gaps_;
    std::size_t capacity_ = 0;
    // The second set of columns while it takes the rows from nextFrom_ on.
    bool moving_ = false;
    std::size_t nextFrom_ = 0;
    std::vector<int64_t> nextMs_;
    std::vector<Channel> next_;
};
