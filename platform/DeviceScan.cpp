// What every backend of DeviceScan shares: small text files read alike.
#include "platform/DeviceScan.h"

#include <cstdio>

namespace platform {

bool ReadFirstLine(const std::string& path, std::string& line) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return false;
    char buffer[256];
    const bool ok = std::fgets(buffer, sizeof buffer, f) != nullptr;
    std::fclose(f);
    if (!ok)
        return false;
    line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return true;
}

} // namespace platform
