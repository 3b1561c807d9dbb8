/*
 * Writes a synthetic engine state into a BlockModel on each Advance call. The displayed values
 * (speeds, fuel, rack, pressures, temperatures, angles and sixteen analogue channels) are
 * functions of the time since start t alone, all derived from one load figure that rises and falls
 * on a cosine cycle. Put turns each physical value into the raw word of its catalogue row. The
 * counters work differently: the operation time word and the working times grow by the
 * milliseconds between successive calls. The leftover milliseconds are carried in members, so no
 * time is lost between calls.
 */
#include "sim/EngineModel.h"

#include "catalogue/ParameterCatalogue.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// Catalogue rows the model drives.
enum Row {
    RowRoutineSpeed = 0,
    RowCommand = 1,
    RowInjectedFuel = 2,
    RowManifoldPressure = 3,
    RowCoolantTemp = 4,
    RowAirTemp = 5,
    RowSupplyVoltage = 6,
    RowFuelConsumption = 7,
    RowRackPosition = 8,
    RowCommandedRack = 9,
    RowCommandedBeta = 10,
    RowCalculatedBeta = 11,
    RowMaximumFuel = 12,
    RowEngineSpeed = 13,
    RowAirPressure = 14,
    RowOilPressure = 15,
    RowActualSpeed = 16,
    RowSpeedDerivative = 17,
    RowIdleSpeed = 18,
    RowCommandZero = 19,
    RowSequencerMode = 20,
    RowTimeSinceStart = 21,
    RowTimeSincePowerOn = 22,
    RowAdInput = 24,
    RowRackError = 26,
    RowRackIntegrator = 27,
    RowRackOn = 28,
    RowEgrCommand = 29,
    RowDrossel = 30,
    RowTurboCommand = 31,
    RowRealAngle = 32,
    RowCalculatedAngle = 33,
    RowFirstAdc = 34,
};
constexpr int AdcChannels = 16;

constexpr double Pi = 3.14159265358979323846;
constexpr double IdleRpm = 800;
constexpr double RpmSwing = 1400;   // idle to full load
constexpr double LoadCycleSec = 40; // one swing from idle to load and back
constexpr double RippleRpm = 12;
constexpr double ColdCoolant = 20, WarmCoolant = 85, WarmUpSec = 300;
constexpr double PowerOnBeforeStartSec = 5;
constexpr uint64_t OperationTimeCountMs = 5;
constexpr uint64_t SixteenthHourMs = 3600 * 1000 / 16;
constexpr double IdleLoad = 0.15, MaximumLoad = 0.8;

uint16_t AddressOf(int row) {
    return uint16_t(ParameterCatalogue[row].Address);
}

// Stores a physical value as the row's raw word (value times divisor,
// two's complement for negative values).
void Put(BlockModel& block, int row, double value) {
    // Scales by the row's divisor and rounds; for example, 12.34 with a divisor of 100 becomes
    // 1234.
    const double raw = std::round(value * ParameterCatalogue[row].Divisor);
    // Values beyond the 16-bit range saturate at -32768 or 65535 instead of wrapping; with the
    // mask below, -15 is stored as 0xFFF1.
    const long clamped = long(std::clamp(raw, -32768.0, 65535.0));
    block.SetWord(AddressOf(row), uint16_t(clamped & 0xFFFF));
}

// Adds modulo 65536, so a counter at 0xFFFF incremented by 2 reads 1.
uint16_t Increment(uint16_t word, uint64_t by) {
    return uint16_t((word + by) & 0xFFFF);
}

} // namespace

void EngineModel::Advance(BlockModel& block, uint64_t elapsedMs) {
    // The first call only records its time, so its step is zero and the counters count from that
    // call onward.
    if (!started_) {
        started_ = true;
        lastMs_ = elapsedMs;
    }
    // A time that goes backwards gives a zero step and leaves lastMs_ at the larger value, so the
    // counters never run backwards or count the same span twice.
    const uint64_t stepMs = elapsedMs > lastMs_ ? elapsedMs - lastMs_ : 0;
    lastMs_ = std::max(lastMs_, elapsedMs);

    const double t = double(elapsedMs) / 1000.0;
    // At t = 0 the swing is 0 (idle, 800 rpm); at t = 20 s, half the cycle, it is 1 and the speed
    // reaches 2200 rpm, then falls back to idle by t = 40 s.
    const double swing = (1 - std::cos(2 * Pi * t / LoadCycleSec)) / 2; // 0..1
    const double load = swing;
    const double ripple = RippleRpm * std::sin(2 * Pi * t * 1.3);
    const double rpm = IdleRpm + RpmSwing * swing + ripple;
    // The derivative of RpmSwing times swing with respect to t; the ripple term is not included.
    const double dRpm = RpmSwing * Pi / LoadCycleSec * std::sin(2 * Pi * t / LoadCycleSec);
    const double beta = 10 + 60 * load;
    const double rack = 4 + 8 * load;
    const double rackCommand = rack + 0.05 * std::sin(2 * Pi * t * 0.7);

    Put(block, RowRoutineSpeed, rpm);
    Put(block, RowEngineSpeed, rpm - ripple / 2);
    Put(block, RowActualSpeed, rpm + ripple / 3);
    Put(block, RowSpeedDerivative, dRpm);
    Put(block, RowIdleSpeed, IdleRpm);
    Put(block, RowCommand, 1 + 4 * load);
    Put(block, RowInjectedFuel, beta);
    Put(block, RowCommandedBeta, beta + 0.5);
    Put(block, RowCalculatedBeta, beta * 0.98);
    Put(block, RowMaximumFuel, 90);
    Put(block, RowManifoldPressure, 1000 + 1200 * load);
    Put(block, RowAirPressure, 0.3 * std::sin(2 * Pi * t * 0.2));
    // Exponential warm-up from 20 toward 85 with time constant WarmUpSec: about 61 at t = 300 s.
    Put(block, RowCoolantTemp,
        WarmCoolant - (WarmCoolant - ColdCoolant) * std::exp(-t / WarmUpSec));
    Put(block, RowAirTemp, 25 + 10 * load);
    Put(block, RowSupplyVoltage, 27.6 + 0.2 * std::sin(2 * Pi * t * 0.05));
    Put(block, RowFuelConsumption, 2 + 30 * load);
    Put(block, RowRackPosition, rack);
    Put(block, RowCommandedRack, rackCommand);
    Put(block, RowRackError, rackCommand - rack);
    Put(block, RowRackIntegrator, 2 * (rackCommand - rack));
    Put(block, RowRackOn, 400 + 300 * load);
    // Scales with speed: about 2.6 at idle and 4.5 at 2200 rpm.
    Put(block, RowOilPressure, 1.5 + 3 * rpm / (IdleRpm + RpmSwing));
    Put(block, RowCommandZero, 40);
    // Uses the same IdleLoad threshold that AccumulateTimes uses for its idle mode.
    Put(block, RowSequencerMode, load < IdleLoad ? 1 : 3);
    Put(block, RowTimeSinceStart, t);
    Put(block, RowTimeSincePowerOn, t + PowerOnBeforeStartSec);
    Put(block, RowAdInput, 512 + 64 * load);
    Put(block, RowEgrCommand, 200 * (1 - load));
    Put(block, RowDrossel, 100 + 50 * load);
    Put(block, RowTurboCommand, 300 + 400 * load);
    Put(block, RowRealAngle, 12 + 6 * load);
    Put(block, RowCalculatedAngle, 12 + 6 * load + 0.1);
    // Each channel gets its own offset (1000, 1150, 1300, ...) and its own ripple frequency, so
    // the sixteen channels can be told apart.
    for (int ch = 0; ch < AdcChannels; ++ch)
        Put(block, RowFirstAdc + ch,
            1000 + 150 * ch + 200 * load + 8 * std::sin(2 * Pi * t * (0.3 + 0.05 * ch)));

    opTimeRestMs_ += stepMs;
    // Counts whole 5 ms steps only; for example, two steps of 7 ms give one count each and carry 2
    // ms, then 4 ms.
    const uint64_t counts = opTimeRestMs_ / OperationTimeCountMs;
    opTimeRestMs_ %= OperationTimeCountMs;
    block.SetWord(OperationTimeWord, Increment(block.Word(OperationTimeWord), counts));
    AccumulateTimes(block, stepMs, load);
}

// Credits the step's milliseconds to the whole-run counter and to one load mode, chosen by the
// load at the end of the step. Each of these counters advances by one per 225000 ms (a sixteenth
// of an hour) and keeps its own remainder.
void EngineModel::AccumulateTimes(BlockModel& block, uint64_t stepMs, double load) {
    WorkingTimes times = block.Times();
    wholeRestMs_ += stepMs;
    times.whole = Increment(times.whole, wholeRestMs_ / SixteenthHourMs);
    wholeRestMs_ %= SixteenthHourMs;

    const int mode = load < IdleLoad ? 0 : load > MaximumLoad ? 2 : 1;
    uint16_t* modeWords[3] = {&times.closeToIdle, &times.partialLoads, &times.maximumLoads};
    // Each mode keeps a separate remainder, so time spent in one mode never completes a sixteenth
    // for another.
    modeRestMs_[mode] += stepMs;
    *modeWords[mode] = Increment(*modeWords[mode], modeRestMs_[mode] / SixteenthHourMs);
    modeRestMs_[mode] %= SixteenthHourMs;
    // Writes back the copy taken at the start, now carrying the updated whole and mode counters.
    block.SetTimes(times);
}

} // namespace sim
