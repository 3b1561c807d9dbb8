#pragma once

#include "link/CommandSet.h"

#include <string>

// The block's identification, working times and faults as labelled text,
// made from decoded replies: what quenbor-cli prints and a recording's "#"
// lines carry. The texts and the arithmetic are those of the information
// and errors windows.

// "Program version: 412" and so on, then "Rack zero position: 18".
std::string IdentText(const TIdentification& id, uint16_t rackZeroWord);

// A working time as the information window writes it: "%dh %dm", the hours
// truncated, the minutes (fraction + 0.005) x 100 x 0.6 truncated.
std::string HoursMinutes(float hours);

// The five working times: whole, close to idle, partial loads, maximum
// loads, and the rest (whole minus the three, not below 0), each in hours
// and as "%dh %dm": "Whole working time: 1234.5 h (1234h 30m)".
std::string TimesText(const TWorkingTimes& times);

// One line per set fault flag, in ascending index: index, code, name and
// reason separated by tabs, texts in UTF-8. Empty when no flag is set.
std::string FaultsText(const TResponseBuffer& reply);
