/*
 * Recognises the program's "\\.\COMn" port names: the prefix is matched ignoring case and the
 * digits after it become n, so "\\.\com12" gives 12.
 */
#include "platform/PortName.h"

#include <cctype>
#include <cstring>

namespace platform {

namespace {
constexpr char kComPrefix[] = "\\\\.\\COM";
constexpr size_t kComPrefixLen = sizeof kComPrefix - 1;
constexpr size_t kMaxComDigits = 5;
} // namespace

bool ParseComPortName(const std::string& name, unsigned& number) {
    // At least one digit and at most five, so n stays below 100000 and cannot overflow.
    if (name.size() <= kComPrefixLen || name.size() > kComPrefixLen + kMaxComDigits)
        return false;
    for (size_t i = 0; i < kComPrefixLen; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != kComPrefix[i])
            return false;
    // A leading zero is refused, which rules out COM0 and COM07.
    if (name[kComPrefixLen] == '0')
        return false;
    unsigned n = 0;
    for (size_t i = kComPrefixLen; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
        n = n * 10u + unsigned(name[i] - '0');
    }
    number = n;
    return true;
}

} // namespace platform
