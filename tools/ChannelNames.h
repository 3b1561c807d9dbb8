#pragma once

#include <string>
#include <vector>

// Channels named on the command line by the catalogue's short names.

// Turns "rpm_x,ect,..." into catalogue rows, in order (repeats allowed,
// letter case ignored). False for an empty list, an empty or unknown name
// or too many channels, with the reason in error; an unknown name lists
// every valid one.
bool ChannelRowsFromNames(const std::string& list, std::vector<int>& rows, std::string& error);

// Every short name of the catalogue in row order, separated by blanks.
std::string ValidChannelNames();
