#pragma once

#include "link/CommandSet.h"

#include <string>

// The block's identification, working times and faults as labelled text,
// made from decoded replies with the labels, times and rows of the windows
// (present/): what quenbor-cli prints and a recording's "#" lines carry.

// "Program version: 412" and so on, then "Rack zero position: 18".
std::string IdentText(const TIdentification& id, uint16_t rackZeroWord);

// The five working times: whole, close to idle, partial loads, maximum
// loads, and the rest (whole minus the three, not below 0), each in hours
// and as the information window writes it: "Whole working time: 1234.5 h
// (1234h 30m)".
std::string TimesText(const TWorkingTimes& times);

// One line per set fault flag, in ascending index: index, code, name and
// reason separated by tabs, texts in UTF-8. Empty when no flag is set.
std::string FaultsText(const TResponseBuffer& reply);
