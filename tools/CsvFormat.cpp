/*
 * Builds the text of the live CSV. The header row starts with the ms column, then one "short name
 * [unit]" column per channel slot, converted from CP1251 to UTF-8, then the operation time column.
 * Each data row holds the poll time in whole milliseconds, every value in plain fixed notation,
 * then the operation time. WriteLine adds the newline and flushes each line.
 */
#include "tools/CsvFormat.h"

#include "catalogue/Cp1251.h"
#include "settings/ChannelSlots.h"

#include <charconv>

namespace {

constexpr const char* TimeColumn = "ms";
constexpr const char* OperationTimeColumn = "Operation time [sec]";
constexpr std::size_t NumberBufferSize = 128; // the widest float in plain notation fits

} // namespace

std::string FullPrecision(float value) {
    char text[NumberBufferSize];
    // Fixed format without a precision gives the shortest digits that read back to the same float,
    // with no exponent: 0.1f gives "0.1" and 1e-5f gives "0.00001".
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (ec != std::errc())
        return "nan";
    return std::string(text, end);
}

std::string CsvField(const std::string& text) {
    // A field with no comma, quote, CR or LF is left as it is. Any other field is quoted with its
    // quotes doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string CsvHeader(const TChannelSlot* slots, int count) {
    std::string line = TimeColumn;
    for (int k = 0; k < count; ++k)
        line += "," + CsvField(Cp1251ToUtf8(slots[k].ShortName) + " [" +
                               Cp1251ToUtf8(slots[k].Unit) + "]");
    return line + "," + CsvField(OperationTimeColumn);
}

std::string CsvRow(long ms, const std::vector<float>& values, float operationTime) {
    std::string line = std::to_string(ms);
    for (float v : values)
        line += "," + FullPrecision(v);
    return line + "," + FullPrecision(operationTime);
}

bool WriteLine(std::FILE* out, const std::string& line) {
    // The && chain stops at the first failing call, so a failed fputs skips the newline and the
    // flush.
    return std::fputs(line.c_str(), out) >= 0 && std::fputc('\n', out) != EOF &&
           std::fflush(out) == 0;
}
