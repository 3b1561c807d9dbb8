#pragma once

#include "link/CommandSet.h"
#include "record/RecordFormat.h"

#include <functional>
#include <vector>

// One exchange of a command with the block, as the caller runs it (a window
// through its link, the command-line tool through its counting link): true
// when the reply is in the global response buffer. It refuses at once when
// the port is lost, so a lost line costs no tries.
using TBlockExchange = std::function<bool(const TCommand& command)>;

// The indexes of the faults stored in the block, ascending; false when the
// block did not answer.
bool ReadStoredFaults(const TBlockExchange& exchange, std::vector<int>& faults);

// What the information and errors windows would show now: the working
// times, the identification with the rack zero, and the stored faults; a
// part the block did not answer is marked as not read.
TBlockState ReadBlockState(const TBlockExchange& exchange);
