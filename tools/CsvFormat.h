#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct TChannelSlot;

// The live data CSV: comma-separated, a point as decimal separator whatever
// the locale, UTF-8 texts, one record per line ending in "\n".

// The shortest text that reads back as the same single-precision value, in
// plain decimal notation (no exponent): 2.5, -10, 0.0009765625, 0.005.
std::string FullPrecision(float value);

// A field as CSV writes it: quoted (quotes doubled) only when it holds a
// comma, a quote or a line break.
std::string CsvField(const std::string& text);

// "ms", then "short name [unit]" of each channel, then the operation time.
std::string CsvHeader(const TChannelSlot* slots, int count);

// Milliseconds since the first poll, the channel values, the operation time.
std::string CsvRow(long ms, const std::vector<float>& values, float operationTime);

// Writes one line and flushes it, so that a reader sees whole lines only.
// False when the line could not be written.
bool WriteLine(std::FILE* out, const std::string& line);
