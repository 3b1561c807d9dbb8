#pragma once

#include <string>

// The live data display format "###0.00": rounded to two decimals, halves
// away from zero, judged on the exact decimal value of the single-precision
// number; at least one digit before the separator, no grouping, a leading
// "-" for negative values.
std::string ValueText(float value, char decimalSeparator = '.');
