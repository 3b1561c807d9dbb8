#pragma once

#include "tools/CliArgs.h"

#include <cstdio>
#include <string>

class TCliLink;

// Writes text to out and flushes it: ExitOk, or ExitOutput after saying on
// standard error why it could not be written.
int Print(std::FILE* out, const std::string& text);

// The one-shot commands: ask the block, print the answer to out, and give
// the exit status (TCliExit).
int RunIdent(TCliLink& link, std::FILE* out);
int RunTimes(TCliLink& link, std::FILE* out);
int RunFaults(TCliLink& link, std::FILE* out);
// The clear requests (all, or each index with the long wait), then a fresh
// reading of the faults. A clear the block did not acknowledge makes the
// status 1 even when the reading works.
int RunClear(TCliLink& link, const TCliOptions& options, std::FILE* out);
