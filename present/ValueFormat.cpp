#include "present/ValueFormat.h"

#include <QLocale>
#include <cmath>
#include <cstdint>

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

QString FormatValue(float value, QChar decimalSeparator) {
    if (!std::isfinite(value) || std::fabs(value) >= LargestExact)
        return QString::number(double(value), 'f', FractionDigits).replace('.', decimalSeparator);
    const uint64_t scaled = ScaledMagnitude(value);
    QString text;
    if (value < 0 && scaled != 0)
        text += QLatin1Char('-');
    text += QString::number(scaled / Hundred);
    text += decimalSeparator;
    text += QString::number(scaled % Hundred).rightJustified(FractionDigits, QLatin1Char('0'));
    return text;
}

QString FormatValue(float value) {
    const QString separator = QLocale().decimalPoint();
    return FormatValue(value, separator.isEmpty() ? QLatin1Char('.') : separator.at(0));
}
