#pragma once

#include "tools/CliArgs.h"

#include <cstdio>

// quenbor-cli ports: the port doctor's report on out; with "link COMn
// DEVICE" the link is made and shown instead. Returns the exit status.
int RunPorts(const TCliOptions& options, std::FILE* out);
