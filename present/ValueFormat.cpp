#include "present/ValueFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr int FractionDigits = 2;
constexpr uint64_t Hundred = 100;
constexpr int MantissaBits = 24;      // of a single-precision number
constexpr float LargestExact = 1e15f; // beyond it the shifts below would overflow

// |value| × 100, rounded half away from zero, computed exactly on the binary
// value: value = m × 2^e with an integer m of at most 24 bits.
uint64_t ScaledMagnitude(float value) {
    int exponent = 0;
    const float fraction = std::frexp(std::fabs(value), &exponent);
    const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, MantissaBits));
    const int e = exponent - MantissaBits;
    const uint64_t scaled = mantissa * Hundred; // below 2^31
    if (e >= 0)
        return e >= 32 ? UINT64_MAX : scaled << e;
    const int shift = -e;
    if (shift >= 63)
        return 0; // far below one hundredth
    const uint64_t whole = scaled >> shift;
    const uint64_t rest = scaled & ((uint64_t(1) << shift) - 1);
    const uint64_t half = uint64_t(1) << (shift - 1);
    return rest >= half ? whole + 1 : whole;
}

} // namespace

std::string ValueText(float value, char decimalSeparator) {
    if (!std::isfinite(value) || std::fabs(value) >= LargestExact) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", FractionDigits, double(value));
        std::string plain = text;
        for (char& c : plain)
            if (c == '.')
                c = decimalSeparator;
        return plain;
    }
    const uint64_t scaled = ScaledMagnitude(value);
    std::string text;
    if (value < 0 && scaled != 0)
        text += '-';
    text += std::to_string(scaled / Hundred);
    text += decimalSeparator;
    const uint64_t hundredths = scaled % Hundred;
    if (hundredths < 10)
        text += '0';
    text += std::to_string(hundredths);
    return text;
}
