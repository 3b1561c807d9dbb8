#pragma once

#include <string>

// A fresh temporary folder that becomes the current directory for the
// lifetime of the object; the previous directory is restored and the folder
// removed afterwards. Every test that opens a port or touches the store file
// runs inside one, so tests never share files or devices.
class TempWorkDir {
public:
    TempWorkDir();
    ~TempWorkDir();
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;

    const std::string& path() const { return path_; }
    // Creates dosdevices/com<n> in this folder pointing at target.
    bool linkComPort(int n, const std::string& target) const;
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string previous_;
};
