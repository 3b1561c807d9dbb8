/*
 * Turns decoded block replies into labelled text, using the labels, times and catalogue rows the
 * windows use. The identification values come with the rack zero, the working times come from
 * WorkingHours, and each set fault flag from DecodeErrorBits gives one tab-separated row. Every
 * line ends in "\n".
 */
#include "record/BlockText.h"

#include "catalogue/Cp1251.h"
#include "catalogue/FaultCatalogue.h"
#include "present/FaultRows.h"
#include "present/InformChart.h"
#include "present/InformTexts.h"
#include "record/RecordFormat.h"

namespace {

std::string Line(const char* label, long value) {
    return std::string(label) + ": " + std::to_string(value) + "\n";
}

} // namespace

std::string IdentText(const TIdentification& id, uint16_t rackZeroWord) {
    // The order must match informtexts::IdentLabels row for row, and the rack zero word goes
    // through RackZeroShown instead of being printed raw.
    const long values[informtexts::IdentRows] = {id.ProgramVersion, id.CalibrateVersion,
                                                 id.RevisionCode, id.ApplicationIdentifier,
                                                 RackZeroShown(rackZeroWord)};
    std::string text;
    for (int r = 0; r < informtexts::IdentRows; ++r)
        text += Line(informtexts::IdentLabels[r], values[r]);
    return text;
}

std::string TimesText(const TWorkingTimes& times) {
    const TWorkHours hours = WorkingHours(times);
    std::string text;
    // Each time is written twice: FullPrecision's shortest exact hours, and WorkTimeText's
    // hours-and-minutes form in brackets.
    for (int k = 0; k < informchart::TimeCount; ++k)
        text += std::string(informtexts::TimeLabels[k]) + ": " + FullPrecision(hours[size_t(k)]) +
                " h (" + WorkTimeText(hours[size_t(k)]) + ")\n";
    return text;
}

std::string FaultsText(const TResponseBuffer& reply) {
    const TErrorBits bits = DecodeErrorBits(reply);
    std::string text;
    // Walking every catalogue index, not only the set bits, keeps the rows in ascending index
    // order.
    for (int i = 0; i < FaultCount; ++i) {
        if (!bits[size_t(i)])
            continue;
        const TFaultDef& f = FaultCatalogue[i];
        text += std::to_string(i) + "\t" + std::to_string(f.Code) + "\t" + Cp1251ToUtf8(f.Name) +
                "\t" + Cp1251ToUtf8(f.Reason) + "\n";
    }
    return text;
}
