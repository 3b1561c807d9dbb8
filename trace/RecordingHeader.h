#pragma once

#include "trace/Recording.h"

#include <string>
#include <vector>

// The `#` lines of a recording grouped for the header panel: every line of
// one key under one title, the known keys in a fixed order (identification,
// working times, channels, faults at start...), unknown keys after them
// under their own name, the closing statistics and faults last.
struct THeaderGroup {
    std::string title;
    std::vector<std::string> lines;
};

std::vector<THeaderGroup> HeaderGroups(const TRecording& recording);

// The groups as plain text, one "Title: line" per line.
std::string HeaderText(const std::vector<THeaderGroup>& groups);
