#pragma once

#include <string>

// A serial line as another program left it: canonical input with echo, at
// 1200 baud. The test keeps the device open, so it can tell afterwards
// whether a program that used the line put these settings back.
class ForeignLine {
public:
    explicit ForeignLine(const std::string& path);
    ~ForeignLine();
    ForeignLine(const ForeignLine&) = delete;
    ForeignLine& operator=(const ForeignLine&) = delete;

    // The device opened and took the settings.
    bool ok() const { return ok_; }
    int fd() const { return fd_; }
    // Empty when the line is at 1200 baud, canonical with echo; else what
    // differs.
    std::string Difference() const;

private:
    int fd_ = -1;
    bool ok_ = false;
};
