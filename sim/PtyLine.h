#pragma once

#include <string>

namespace sim {

// The master side of a pseudo-terminal: the simulator's end of the line.
// The slave is put in raw mode and held open for as long as the line is up,
// so a program that opens and closes the slave never hangs the line up. The
// slave can be published as `<folder>/dosdevices/com<N>`, the name under
// which the program finds its ports.
class PtyLine {
public:
    PtyLine() = default;
    ~PtyLine() { Close(); }
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    bool Open();
    // Closes both sides: a program holding the slave sees a hang-up.
    void Close();
    bool IsOpen() const { return master_ >= 0; }

    int Master() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }

    // Creates or replaces the symbolic link folder/dosdevices/com<N> to the
    // slave. An existing file that is not a symbolic link is left alone.
    bool Publish(const std::string& folder, int comNumber);
    // Removes the published link if it still points at this line's slave.
    void Unpublish();
    const std::string& LinkPath() const { return linkPath_; }

private:
    int master_ = -1;
    int keepSlave_ = -1;
    std::string slavePath_;
    std::string linkPath_;
};

} // namespace sim
