/*
 * Turns a read faults reply into per-index flags and maps the rows of the errors list back to
 * catalogue entries.
 */
#include "present/FaultRows.h"

namespace {
constexpr const char* CodeNameGap = "   ";
} // namespace

TErrorBits DecodeErrorBits(const TResponseBuffer& buffer) {
    TErrorBits bits{};
    for (int i = 0; i < FaultCount; ++i)
        bits[size_t(i)] = FaultIsSet(buffer, i) ? 1 : 0;
    return bits;
}

std::string FaultRowText(int faultIndex) {
    // Out-of-range index gives an empty row.
    if (faultIndex < 0 || faultIndex >= FaultCount)
        return std::string();
    const TFaultDef& fault = FaultCatalogue[faultIndex];
    return std::to_string(fault.Code) + CodeNameGap + fault.Name;
}

int FaultIndexOfRow(const TErrorBits& bits, int row) {
    if (row < 0)
        return -1;
    int seen = 0;
    for (int i = 0; i < FaultCount; ++i)
        if (bits[size_t(i)] && ++seen == row + 1)
            return i;
    return -1;
}
