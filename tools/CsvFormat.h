#pragma once

// The live data CSV is the body of a recording: its numbers and fields are
// written by record/, for the windows and this tool alike.
#include "record/RecordFormat.h"
