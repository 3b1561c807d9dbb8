/*
 * Stores rows of times and channel values with a min/max pyramid per channel, bounds them by a
 * capacity and answers range queries. Append feeds each pyramid row by row. Past the capacity,
 * MoveOn copies the rows to keep into a second column set, a few per append, then swaps it in.
 * DropOldest and that swap both end in ForgetBeforeFirstRow, which drops older marks and gaps.
 * AddGap and AddGaps keep the gaps sorted and disjoint.
 */
#include "trace/TraceData.h"

#include "trace/TimeGaps.h"

#include <algorithm>

namespace {

// Fanout to the fourth power: the rows in one block of the pyramid's fourth level, the unit
// DropOldest drops in.
constexpr std::size_t DropBlock = TMinMaxPyramid::Fanout * TMinMaxPyramid::Fanout *
                                  TMinMaxPyramid::Fanout * TMinMaxPyramid::Fanout;
// Past the capacity by an eighth, the oldest eighth goes: the rows after it
// move to the second set of columns this many with every row appended, so
// it has them all after about a fifteenth of the capacity more rows.
constexpr std::size_t MoveShare = 8;
// Each append brings one row in and moves sixteen, so the copy gains fifteen rows per append. With
// a capacity of 8000, moving starts at 9000 rows and copies from row 1000 on, so it catches up
// after about 534 appends.
constexpr std::size_t RowsMovedPerAppend = 16;

} // namespace

void TTraceData::Reset(std::size_t channels) {
    moving_ = false;
    ms_.clear();
    channels_.assign(channels, Channel{});
    marks_.clear();
    gaps_.clear();
}

void TTraceData::Reserve(std::size_t rows) {
    ms_.reserve(rows);
    for (Channel& c : channels_)
        c.values.reserve(rows);
}

void TTraceData::SetCapacity(std::size_t rows) {
    capacity_ = rows;
    moving_ = false;
    // A smaller capacity takes effect at once rather than through the gradual move, which the line
    // above cancelled.
    if (capacity_ != 0 && ms_.size() > capacity_)
        DropOldest(ms_.size() - capacity_);
}

bool TTraceData::Append(int64_t ms, const float* values) {
    // Times must not decrease, since NearestRow and RowsBetween search ms_ by bisection; an equal
    // time is accepted.
    if (!ms_.empty() && ms < ms_.back())
        return false;
    ms_.push_back(ms);
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        channels_[c].values.push_back(values[c]);
        channels_[c].pyramid.Appended(channels_[c].values);
    }
    if (capacity_ != 0)
        MoveOn();
    return true;
}

void TTraceData::MoveOn() {
    if (!moving_) {
        if (ms_.size() < capacity_ + capacity_ / MoveShare)
            return;
        moving_ = true;
        // Rows before nextFrom_ are the oldest eighth and are never copied; at least one, so a
        // capacity under eight still drops something.
        nextFrom_ = std::max<std::size_t>(1, capacity_ / MoveShare);
        nextMs_.clear();
        nextMs_.reserve(ms_.capacity());
        next_.resize(channels_.size());
        for (Channel& c : next_) {
            c.values.clear();
            c.values.reserve(ms_.capacity());
            c.pyramid.Clear();
        }
    }
    // Resumes where the last call stopped; rows appended meanwhile lie past the old end and are
    // copied too, since `to` follows ms_.size().
    const std::size_t from = nextFrom_ + nextMs_.size();
    const std::size_t to = std::min(ms_.size(), from + RowsMovedPerAppend);
    nextMs_.insert(nextMs_.end(), ms_.begin() + static_cast<std::ptrdiff_t>(from),
                   ms_.begin() + static_cast<std::ptrdiff_t>(to));
    for (std::size_t c = 0; c < channels_.size(); ++c)
        for (std::size_t row = from; row < to; ++row) {
            next_[c].values.push_back(channels_[c].values[row]);
            next_[c].pyramid.Appended(next_[c].values);
        }
    if (to < ms_.size())
        return;
    // The old columns go to next_, whose storage the next move clears and reuses.
    ms_.swap(nextMs_);
    channels_.swap(next_);
    moving_ = false;
    ForgetBeforeFirstRow();
}

void TTraceData::DropOldest(std::size_t rows) {
    rows = std::min(rows, ms_.size());
    // Whole blocks of the pyramid's fourth level: its levels up to there
    // lose their first blocks instead of being built again.
    if (rows >= DropBlock)
        rows -= rows % DropBlock;
    ms_.erase(ms_.begin(), ms_.begin() + rows);
    for (Channel& c : channels_) {
        c.values.erase(c.values.begin(), c.values.begin() + rows);
        c.pyramid.DroppedFront(c.values, rows);
    }
    ForgetBeforeFirstRow();
}

void TTraceData::ForgetBeforeFirstRow() {
    if (ms_.empty())
        return;
    const int64_t first = ms_.front();
    marks_.erase(std::remove_if(marks_.begin(), marks_.end(),
                                [first](const TMark& m) { return m.ms < first; }),
                 marks_.end());
    // A gap ending exactly at the first time stays, since its closing poll is that row.
    gaps_.erase(
        std::remove_if(gaps_.begin(), gaps_.end(), [first](const TGap& g) { return g.to < first; }),
        gaps_.end());
}

void TTraceData::AddMark(TMark mark) {
    marks_.push_back(std::move(mark));
}

void TTraceData::AddGap(TGap gap) {
    // Only a well-formed gap that starts strictly after the last end is appended as is; one that
    // touches, overlaps or comes earlier goes through the merge.
    if (gap.from <= gap.to && (gaps_.empty() || gap.from > gaps_.back().to)) {
        gaps_.push_back(std::move(gap));
        return;
    }
    AddGaps({std::move(gap)});
}

void TTraceData::AddGaps(std::vector<TGap> gaps) {
    gaps_.insert(gaps_.end(), std::make_move_iterator(gaps.begin()),
                 std::make_move_iterator(gaps.end()));
    MergeGaps(gaps_);
}

void TTraceData::AddDetectedGaps() {
    AddGaps(DetectGaps(ms_));
}

TReduction TTraceData::Reduce(std::size_t channel, const TColumnGrid& grid) const {
    return Reduce(channel, grid, ColumnRows(ms_, grid));
}

TReduction TTraceData::Reduce(std::size_t channel, const TColumnGrid& grid,
                              const std::vector<std::size_t>& rows) const {
    const Channel& c = channels_[channel];
    return ReduceMinMaxByRanges(ms_, c.values, gaps_, grid, rows,
                                [&c](std::size_t first, std::size_t last, float& min, float& max) {
                                    c.pyramid.RangeMinMax(c.values, first, last, min, max);
                                });
}

bool TTraceData::RangeMinMax(std::size_t channel, std::size_t first, std::size_t last, float& min,
                             float& max) const {
    const Channel& c = channels_[channel];
    return c.pyramid.RangeMinMax(c.values, first, last, min, max);
}

std::size_t TTraceData::NearestRow(double ms) const {
    const auto after = std::lower_bound(
        ms_.begin(), ms_.end(), ms, [](int64_t m, double v) { return static_cast<double>(m) < v; });
    if (after == ms_.begin())
        return 0;
    if (after == ms_.end())
        return ms_.size() - 1;
    const auto before = after - 1;
    // A tie picks the earlier row because the comparison is strict; a time before the first or
    // after the last clamps to that end.
    return static_cast<double>(*after) - ms < ms - static_cast<double>(*before)
               ? after - ms_.begin()
               : before - ms_.begin();
}

void TTraceData::RowsBetween(double first, double last, std::size_t& begin,
                             std::size_t& end) const {
    auto less = [](int64_t m, double v) { return static_cast<double>(m) < v; };
    auto greater = [](double v, int64_t m) { return v < static_cast<double>(m); };
    begin = std::lower_bound(ms_.begin(), ms_.end(), first, less) - ms_.begin();
    end = std::upper_bound(ms_.begin(), ms_.end(), last, greater) - ms_.begin();
    end = std::max(begin, end);
}

std::size_t TTraceData::Bytes() const {
    std::size_t bytes = ms_.capacity() * sizeof(int64_t);
    bytes += nextMs_.capacity() * sizeof(int64_t);
    // The second set counts even when no move runs, as its columns keep their reserved storage
    // after a swap.
    for (const std::vector<Channel>* set : {&channels_, &next_})
        for (const Channel& c : *set)
            bytes += c.values.capacity() * sizeof(float) + c.pyramid.Bytes();
    return bytes;
}
