// Processor cost of the live data window's display update alone: the window
// shown with 15 channels and its timer stopped, the response buffer filled
// with the words of the simulator's engine model as it moves between two
// polls at the 5 ms period, then one display update and the repaint it
// causes, run to completion. Run it under an X server to include what the
// toolkit sends to the display; under callgrind the instruction counts of
// one update are repeatable on a loaded machine:
//
//   valgrind --tool=callgrind --toggle-collect='*RunUpdates*' bench_display
//
//   bench_display [updates]     (default 3000)
#include "bench/BlockSimProcess.h"
#include "bench/EventLoop.h"
#include "catalogue/ParameterCatalogue.h"
#include "link/BlockLink.h"
#include "link/CommandSet.h"
#include "link/ThdTimer.h"
#include "screens/BlockDataForm.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"
#include "sim/BlockModel.h"
#include "sim/EngineModel.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int DefaultUpdates = 3000;
constexpr int Channels = 15;
constexpr int SettleMs = 300;
constexpr double CycleMs = 15.42; // 5 ms period and one exchange on the line
constexpr uint16_t OperationTimeWord = 0xF6B0;

// The live data reply of the engine model at a moment, in the response
// buffer as the exchange leaves it.
void FillReply(sim::BlockModel& block, sim::EngineModel& engine, uint64_t ms) {
    engine.Advance(block, ms);
    ResponseBuffer.Bytes[StatusOffset] = StartByte;
    auto put = [](int slot, uint16_t w) {
        ResponseBuffer.Bytes[EchoSize + 2 + 2 * slot] = uint8_t(w & 0xFF);
        ResponseBuffer.Bytes[EchoSize + 3 + 2 * slot] = uint8_t(w >> 8);
    };
    put(0, block.Word(OperationTimeWord));
    for (int k = 0; k < Channels; ++k)
        put(k + 1, block.Word(uint16_t(ParameterCatalogue[k].Address)));
}

// One display update as the window runs it after a good exchange, and the
// repaint it causes.
void UpdateOnce(sim::BlockModel& block, sim::EngineModel& engine, double& clockMs) {
    clockMs += CycleMs;
    FillReply(block, engine, uint64_t(clockMs));
    BlockDataForm->ShowLiveData(ResponseBuffer);
    QCoreApplication::processEvents();
}

// Not inlined, so that callgrind can count these updates alone.
__attribute__((noinline)) void RunUpdates(int updates, sim::BlockModel& block,
                                          sim::EngineModel& engine, double& clockMs) {
    for (int i = 0; i < updates; ++i)
        UpdateOnce(block, engine, clockMs);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int updates = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultUpdates;

    ResetReceiveSettings();
    ReceiveSettings.ChannelCount = Channels;
    for (int k = 0; k < Channels; ++k)
        ReceiveSettings.ChannelParam[k] = k;
    FillChannelSlots(ReceiveSettings, ChannelSlots);
    TBlockLink link; // no port: the set-up fails quietly
    BlockDataForm = new TBlockDataForm(link);
    BlockDataForm->open();
    BlockDataForm->DataTimer->SetEnabled(false);
    bench::RunEventLoop(SettleMs);

    sim::BlockModel block;
    sim::EngineModel engine;
    double clockMs = 0;
    // Warm up: every box has a text and the caches are filled.
    for (int i = 0; i < updates / 10 + 1; ++i)
        UpdateOnce(block, engine, clockMs);

    const double cpu0 = bench::ProcessCpuSeconds();
    RunUpdates(updates, block, engine, clockMs);
    const double ms = (bench::ProcessCpuSeconds() - cpu0) * bench::MsPerSecond / updates;
    std::printf("display update, %d updates on %s: %.3f ms of processor time each\n", updates,
                qPrintable(QGuiApplication::platformName()), ms);

    BlockDataForm->reject();
    delete BlockDataForm;
    BlockDataForm = nullptr;
    return 0;
}
