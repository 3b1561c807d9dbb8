#pragma once

#include "trace/TraceTypes.h"

#include <cstdint>
#include <vector>

// A step between two polls counts as a gap when it is this many times the
// typical (median) step and longer than the floor: a lost poll costs ten
// tries, far more than any jitter of the cycle.
constexpr double GapStepFactor = 3.0;
constexpr int64_t GapFloorMs = 20;
constexpr const char* DetectedGapReason = "no data";

// The gaps that the times of the samples show by themselves (ascending ms).
std::vector<TGap> DetectGaps(const std::vector<int64_t>& ms);

// Sorts the gaps by start and merges those that overlap or touch, so that
// "is there a gap between a and b" is one binary search.
void MergeGaps(std::vector<TGap>& gaps);
