#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A raw pseudo-terminal: the master side stays with the test (it plays the
// far end of the line), the slave's path is what the program opens.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master_ >= 0; }
    int master() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }

    // Writes all bytes to the master side (they arrive at the slave).
    bool write(const std::vector<uint8_t>& bytes) const;
    // Reads what the slave sent, waiting up to timeoutMs for `want` bytes.
    std::vector<uint8_t> read(size_t want, int timeoutMs) const;
    // Drops whatever the slave sent so far.
    void drain() const;
    // Closes the master side: the slave sees a hang-up.
    void hangUp();

private:
    int master_ = -1;
    int keepSlave_ = -1; // keeps the slave alive between the program's opens
    std::string slavePath_;
};
