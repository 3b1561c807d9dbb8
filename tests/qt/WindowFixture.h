#pragma once

// What the window suites share: a simulated block with the program's two
// lasting windows on it, the frames the block saw, and a step run on the
// next modal window.
#include "SimulatedBlock.h"
#include "app/MainForm.h"
#include "link/CPDrv.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"
#include "sim/BlockSimulator.h"
#include "tests/qt/ProgramWindows.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using Bytes = std::vector<uint8_t>;

// 50 ms: a live data window that polls often enough for a test.
constexpr int FastPeriodIndex = 3;

// The live data poll: slots 0 to 15.
inline const Bytes PollFrame = {0x09, 0x84, 0x00, 0x00, 0x0F, 0x9C};

inline Bytes FrameBytes(const sim::Frame& f) {
    return Bytes(f.bytes.begin(), f.bytes.end());
}

inline bool IsPoll(const sim::Frame& f) {
    return FrameBytes(f) == PollFrame;
}

// The set channel frame (0x85) binding measurement slot `slot` to `address`.
inline Bytes SetChannelFrame(int slot, int32_t address) {
    Bytes b = {0x09, 0x85, uint8_t(slot), uint8_t(address & 0xFF), uint8_t(address >> 8 & 0xFF)};
    b.push_back(uint8_t(b[0] + b[1] + b[2] + b[3] + b[4]));
    return b;
}

// Runs `step` on the next modal window that appears, then closes it: a
// message box with OK, any other dialog as Esc would.
inline void OnNextModal(std::function<void(QWidget*)> step) {
    QTimer::singleShot(0, [step] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            OnNextModal(step); // not up yet: look again
            return;
        }
        step(modal);
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            box->accept();
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
}

// A suite's block and windows: init() starts the block and makes the
// windows, cleanup() ends them.
class TWindowFixture {
protected:
    std::unique_ptr<SimulatedBlock> line_;
    sim::BlockSimulator* sim_ = nullptr;

    std::vector<sim::Frame> frames() const { return sim_->Frames(); }

    // A simulated block on a fresh line in a folder of its own, and the
    // settings and channel slots as at a first start. False when the block
    // did not start.
    bool startBlock(const sim::SimOptions& options = sim::SimOptions()) {
        line_ = std::make_unique<SimulatedBlock>(options);
        if (!line_->started())
            return false;
        sim_ = &line_->block;
        ResetReceiveSettings();
        ResetChannelSlots();
        return true;
    }

    // The main window and the live data window as the program makes them,
    // the port reading with the tests' input time-out; the port not opened.
    void makeWindows() {
        CreateProgramWindows();
        MainForm->CommPort->SetInputTimeout(TestInputTimeoutMs);
    }

    // The windows gone, the line closed.
    void endBlock() {
        DeleteProgramWindows();
        line_.reset();
        sim_ = nullptr;
    }
};
