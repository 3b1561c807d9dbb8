#pragma once

#include "link/BlockLink.h"

#include <string>

// What the link recorded of its last exchange, read back for the tests on a
// real line: the text ten failed tries give follows from the flags the
// exchange started with and the verdict of each try, whatever the machine's
// timing made of the tries.
std::string TextFromVerdicts(const TBlockLink& link);
// Some try of the last exchange got this verdict.
bool SomeTryWas(const TBlockLink& link, TReplyVerdict verdict);
