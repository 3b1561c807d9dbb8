#pragma once

#include "catalogue/FaultCatalogue.h"
#include "link/CommandSet.h"

#include <array>
#include <cstdint>
#include <string>

// The rows of the errors window, worked out without widgets.

// One byte per fault index, 1 where the block reported the fault.
using TErrorBits = std::array<uint8_t, FaultCount>;

// The 128 fault flags of a read faults reply in the buffer.
TErrorBits DecodeErrorBits(const TResponseBuffer& buffer);

// A row's text in Windows-1251: the catalogue code in decimal, three blanks,
// the catalogue name. Empty for an index outside the catalogue.
std::string FaultRowText(int faultIndex);

// The fault index of list row `row`: the index at which the count of set
// flags, walked upward from 0, reaches row + 1. -1 when there is no such flag.
int FaultIndexOfRow(const TErrorBits& bits, int row);
