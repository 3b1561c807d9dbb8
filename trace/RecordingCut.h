#pragma once

#include "trace/Recording.h"

#include <cstddef>
#include <ostream>

// Writes the rows of a recording between two times (both included) in the
// recording format: the version line, the file's `#` lines before the header,
// a `# cut <from ms> <to ms>` line saying what was kept, the header, the
// rows with the marks and gaps of that span where they fall, and the closing
// `#` lines. Values are written as the shortest text that reads back as the
// same single-precision number, with a point. Returns the rows written.
std::size_t WriteCut(const TRecording& recording, double fromMs, double toMs, std::ostream& out);
