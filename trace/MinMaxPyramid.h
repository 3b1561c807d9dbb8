#pragma once

#include <cstddef>
#include <vector>

// Minimum and maximum of blocks of samples at growing sizes (8, 64, 512...),
// kept beside a series of values so that the extremes of any index range
// cost a few dozen steps however long the range. Grows with the series, one
// value at a time.
class TMinMaxPyramid {
public:
    static constexpr std::size_t Fanout = 8;

    // Call after `values` has grown by one value.
    void Appended(const std::vector<float>& values);
    // Empty, as for no values, keeping the memory for the next ones.
    void Clear();
    // Rebuilds every level from `values` (after values were dropped).
    void Rebuild(const std::vector<float>& values);
    // After the first `count` values were dropped: the levels whose blocks
    // the drop leaves whole lose their first blocks, and only the levels
    // above build again (drop a multiple of a big block and that is cheap).
    void DroppedFront(const std::vector<float>& values, std::size_t count);
    // Extremes of values[first, last); false for an empty range.
    bool RangeMinMax(const std::vector<float>& values, std::size_t first, std::size_t last,
                     float& min, float& max) const;
    std::size_t Bytes() const;

private:
    struct Level {
        std::vector<float> min;
        std::vector<float> max;
    };
    // Builds levels_[from] and those above it from the level below.
    void BuildFrom(const std::vector<float>& values, std::size_t from);

    std::vector<Level> levels_; // levels_[k] holds blocks of Fanout^(k+1) values
};
