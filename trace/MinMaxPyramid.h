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
    // Rebuilds every level from `values` (after values were dropped).
    void Rebuild(const std::vector<float>& values);
    // Extremes of values[first, last); false for an empty range.
    bool RangeMinMax(const std::vector<float>& values, std::size_t first, std::size_t last,
                     float& min, float& max) const;
    std::size_t Bytes() const;

private:
    struct Level {
        std::vector<float> min;
        std::vector<float> max;
    };
    std::vector<Level> levels_; // levels_[k] holds blocks of Fanout^(k+1) values
};
