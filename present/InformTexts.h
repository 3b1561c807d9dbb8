#pragma once

#include "present/InformChart.h"

// The labels of the information window that the command-line tool prints
// beside the same numbers.
namespace informtexts {

constexpr const char* ProgramVersion = "Program version";
constexpr const char* CalibrateVersion = "Calibrate version";
constexpr const char* RevisionCode = "Revision code";
constexpr const char* ApplicationIdentifier = "Application identifier";
constexpr const char* RackZeroPosition = "Rack zero position";

constexpr const char* WholeTime = "Whole working time";
constexpr const char* NearIdle = "Turnovers close to idle";
constexpr const char* PartialLoads = "The Mode of partial loads";
constexpr const char* MaximumLoads = "The Mode of maximum loads";
constexpr const char* Rest = "High turnovers and small loads";

// The identification top to bottom: program version, calibrate version,
// revision code, application identifier, rack zero position.
constexpr int IdentRows = 5;
constexpr const char* IdentLabels[IdentRows] = {ProgramVersion, CalibrateVersion, RevisionCode,
                                                ApplicationIdentifier, RackZeroPosition};

// The working times in the order of TInformChart::WorkHours.
constexpr const char* TimeLabels[informchart::TimeCount] = {WholeTime, NearIdle, PartialLoads,
                                                            MaximumLoads, Rest};

} // namespace informtexts
