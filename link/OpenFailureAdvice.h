#pragma once

#include "platform/OpenFailure.h"

#include <string>

// What the technician can do about a port that did not open, where that
// depends on how the system names and reaches its ports (one file per
// system): one sentence or two, or empty.
std::string OpenFailureAdvice(const platform::OpenFailure& failure);
