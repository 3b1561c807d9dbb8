/*
 * Keeps each level's block minima and maxima in step with a series: Appended adds a block wherever
 * a new value completes one, DroppedFront trims or rebuilds after values leave the front, and
 * RangeMinMax reads unaligned range ends low and whole blocks higher up. Each level is built only
 * from the one below, so every change to the series must be reported, in order.
 */
#include "trace/MinMaxPyramid.h"

#include <algorithm>

void TMinMaxPyramid::Appended(const std::vector<float>& values) {
    std::size_t count = values.size();
    // Example: at 64 values level 0 gets its 8th block, a multiple of 8 again, so level 1 gets its
    // first block and the climb stops there.
    if (count == 0 || count % Fanout != 0)
        return;
    // A block of the finest level is complete; it may complete the blocks
    // of the levels above it in turn.
    const float* lows = values.data() + count - Fanout;
    const float* highs = lows;
    for (std::size_t level = 0;; ++level) {
        // A level is created the first time a block reaches it; levels emptied by Clear are
        // reused.
        if (levels_.size() == level)
            levels_.emplace_back();
        Level& up = levels_[level];
        up.min.push_back(*std::min_element(lows, lows + Fanout));
        up.max.push_back(*std::max_element(highs, highs + Fanout));
        count = up.min.size();
        if (count % Fanout != 0)
            return;
        lows = up.min.data() + count - Fanout;
        highs = up.max.data() + count - Fanout;
    }
}

void TMinMaxPyramid::Clear() {
    // Empty levels stay: Appended fills them again from the bottom up.
    for (Level& l : levels_) {
        l.min.clear();
        l.max.clear();
    }
}

void TMinMaxPyramid::Rebuild(const std::vector<float>& values) {
    BuildFrom(values, 0);
}

// Example: dropping 64 values removes 8 blocks from level 0 and 1 from level 1; 64 is no multiple
// of 512, so level 2 and up are rebuilt from level 1.
void TMinMaxPyramid::DroppedFront(const std::vector<float>& values, std::size_t count) {
    std::size_t block = Fanout;
    for (std::size_t level = 0; level < levels_.size(); ++level, block *= Fanout) {
        if (count % block != 0) {
            BuildFrom(values, level);
            return;
        }
        Level& l = levels_[level];
        // Clamped because a level may hold fewer blocks than the drop spans.
        const std::size_t blocks = std::min(count / block, l.min.size());
        l.min.erase(l.min.begin(), l.min.begin() + blocks);
        l.max.erase(l.max.begin(), l.max.begin() + blocks);
    }
    // A level may have become due at the top, or the top ones empty.
    BuildFrom(values, levels_.size());
}

void TMinMaxPyramid::BuildFrom(const std::vector<float>& values, std::size_t from) {
    // Levels from `from` up are cut, then empty ones below them, so building restarts from the
    // highest filled level, or from the values.
    levels_.resize(std::min(from, levels_.size()));
    while (!levels_.empty() && levels_.back().min.empty())
        levels_.pop_back();
    const std::vector<float>* lows = levels_.empty() ? &values : &levels_.back().min;
    const std::vector<float>* highs = levels_.empty() ? &values : &levels_.back().max;
    // Stops once a level has fewer than 8 entries; up to 7 trailing entries of each level belong
    // to no block above.
    while (lows->size() >= Fanout) {
        Level up;
        const std::size_t blocks = lows->size() / Fanout;
        up.min.resize(blocks);
        up.max.resize(blocks);
        for (std::size_t b = 0; b < blocks; ++b) {
            const auto lo = lows->begin() + b * Fanout;
            const auto hi = highs->begin() + b * Fanout;
            up.min[b] = *std::min_element(lo, lo + Fanout);
            up.max[b] = *std::max_element(hi, hi + Fanout);
        }
        levels_.push_back(std::move(up));
        lows = &levels_.back().min;
        highs = &levels_.back().max;
    }
}

bool TMinMaxPyramid::RangeMinMax(const std::vector<float>& values, std::size_t first,
                                 std::size_t last, float& min, float& max) const {
    last = std::min(last, values.size());
    if (first >= last)
        return false;
    min = values[first];
    max = values[first];
    const std::vector<float>* lows = &values;
    const std::vector<float>* highs = &values;
    auto take = [&](std::size_t i) {
        min = std::min(min, (*lows)[i]);
        max = std::max(max, (*highs)[i]);
    };
    // Climb while the range still spans whole blocks of the next level: the
    // unaligned ends are taken at this level, the middle one level up.
    for (std::size_t level = 0;; ++level) {
        // Example: first 3, last 40: values 3 to 7 are taken singly, then first and last become 1
        // and 5, and level 0 blocks 1 to 4 cover values 8 to 39.
        if (level < levels_.size() && last - first >= 2 * Fanout) {
            while (first % Fanout != 0)
                take(first++);
            while (last % Fanout != 0)
                take(--last);
            first /= Fanout;
            last /= Fanout;
            lows = &levels_[level].min;
            highs = &levels_[level].max;
            continue;
        }
        for (std::size_t i = first; i < last; ++i)
            take(i);
        return true;
    }
}

std::size_t TMinMaxPyramid::Bytes() const {
    std::size_t bytes = 0;
    // Counts capacity, so memory kept by Clear is included.
    for (const Level& l : levels_)
        bytes += (l.min.capacity() + l.max.capacity()) * sizeof(float);
    return bytes;
}
