#pragma once
// Writes a recording as the recorder does: the `#` lines, the header, one row
// per poll with values that move like an engine's (quarter steps, as the
// block's divisors give them), a few marks and gaps, the closing lines.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace bench {

constexpr int GeneratedChannels = 15;
constexpr int GeneratedPeriodMs = 5;

// Returns the rows written, 0 when the file cannot be written.
inline long WriteRecording(const std::string& path, double minutes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fputs("# quenbor recording 1\n# program quenbor bench\n# start 2026-12-13 08:00:00\n"
               "# port COM1\n# period 5\n# ident 4711 12 3 99\n# times 1234.5 600 300 200 134.5\n",
               f);
    std::string header = "ms";
    for (int c = 0; c < GeneratedChannels; ++c) {
        std::fprintf(f, "# channel ch%d [u%d] Channel %d\n", c, c, c);
        header += ",ch" + std::to_string(c) + " [u" + std::to_string(c) + "]";
    }
    std::fputs("# fault 3 E03 Rail pressure low\n", f);
    std::fputs((header + ",Operation time [sec]\n").c_str(), f);
    const long rows = static_cast<long>(minutes * 60 * 1000 / GeneratedPeriodMs);
    char line[1024];
    unsigned noise = 12345;
    long ms = 0;
    for (long i = 0; i < rows; ++i) {
        ms += GeneratedPeriodMs;
        if (i > 0 && i % 100000 == 0) {
            std::fprintf(f, "# gap %ld %ld Data not coming from the electronic block.\n", ms,
                         ms + 400);
            ms += 400;
        }
        if (i > 0 && i % 250000 == 0)
            std::fprintf(f, "# mark %ld %ld bench mark\n", i / 250000, ms);
        char* p = std::to_chars(line, line + sizeof line, ms).ptr;
        const double t = ms / 1000.0;
        for (int c = 0; c < GeneratedChannels; ++c) {
            noise = noise * 1103515245u + 12345u;
            const double base = 100.0 * (c + 1);
            const double v = base + base * 0.3 * std::sin(t * (0.05 + 0.11 * c)) +
                             static_cast<double>((noise >> 16) % 64) / 8.0;
            *p++ = ',';
            p = std::to_chars(p, line + sizeof line, static_cast<float>(std::round(v * 4) / 4)).ptr;
        }
        *p++ = ',';
        p = std::to_chars(p, line + sizeof line, static_cast<float>(ms * 0.001)).ptr;
        *p++ = '\n';
        std::fwrite(line, 1, static_cast<std::size_t>(p - line), f);
    }
    std::fputs("# end polls=0 failed=0 retries=0 median_ms=5 p99_ms=6\n", f);
    std::fputs("# fault-end 3 E03 Rail pressure low\n", f);
    return std::fclose(f) == 0 ? rows : 0;
}

} // namespace bench
