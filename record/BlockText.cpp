#include "record/BlockText.h"

#include "catalogue/Cp1251.h"
#include "catalogue/FaultCatalogue.h"
#include "record/RecordFormat.h"

#include <cstdio>

namespace {

constexpr int WorkTimeCount = 5;
constexpr double MinuteRounding = 0.005;
constexpr double Hundredths = 100.0;
constexpr double MinutesPerHundredth = 0.6;
constexpr std::size_t LineBufferSize = 64;

namespace texts {
constexpr const char* ProgramVersion = "Program version";
constexpr const char* CalibrateVersion = "Calibrate version";
constexpr const char* RevisionCode = "Revision code";
constexpr const char* ApplicationIdentifier = "Application identifier";
constexpr const char* RackZeroPosition = "Rack zero position";
// In the order of the information window's time fields 0 to 4.
constexpr const char* WorkTimes[WorkTimeCount] = {
    "Whole working time", "Turnovers close to idle", "The Mode of partial loads",
    "The Mode of maximum loads", "High turnovers and small loads"};
} // namespace texts

std::string Line(const char* label, long value) {
    return std::string(label) + ": " + std::to_string(value) + "\n";
}

} // namespace

std::string IdentText(const TIdentification& id, uint16_t rackZeroWord) {
    return Line(texts::ProgramVersion, id.ProgramVersion) +
           Line(texts::CalibrateVersion, id.CalibrateVersion) +
           Line(texts::RevisionCode, id.RevisionCode) +
           Line(texts::ApplicationIdentifier, id.ApplicationIdentifier) +
           Line(texts::RackZeroPosition, RackZeroShown(rackZeroWord));
}

std::string HoursMinutes(float hours) {
    const int whole = static_cast<int>(hours);
    const int minutes =
        static_cast<int>((hours - whole + MinuteRounding) * Hundredths * MinutesPerHundredth);
    char text[LineBufferSize];
    std::snprintf(text, sizeof text, "%dh %dm", whole, minutes);
    return text;
}

std::string TimesText(const TWorkingTimes& t) {
    float hours[WorkTimeCount] = {
        t.Whole * HoursPerWorkingTimeUnit, t.NearIdle * HoursPerWorkingTimeUnit,
        t.PartialLoads * HoursPerWorkingTimeUnit, t.MaximumLoads * HoursPerWorkingTimeUnit, 0.0f};
    hours[4] = hours[0] - hours[1] - hours[2] - hours[3];
    if (hours[4] < 0)
        hours[4] = 0;
    std::string text;
    for (int k = 0; k < WorkTimeCount; ++k)
        text += std::string(texts::WorkTimes[k]) + ": " + FullPrecision(hours[k]) + " h (" +
                HoursMinutes(hours[k]) + ")\n";
    return text;
}

std::string FaultsText(const TResponseBuffer& reply) {
    std::string text;
    for (int i = 0; i < FaultCount; ++i) {
        if (!FaultIsSet(reply, i))
            continue;
        const TFaultDef& f = FaultCatalogue[i];
        text += std::to_string(i) + "\t" + std::to_string(f.Code) + "\t" + Cp1251ToUtf8(f.Name) +
                "\t" + Cp1251ToUtf8(f.Reason) + "\n";
    }
    return text;
}
