#pragma once

#include "platform/RecordClock.h"
#include "platform/RecordFile.h"
#include "record/Recorder.h"

#include <memory>
#include <string>

// The folder a window records into, beside the store file.
constexpr const char* RecordingsFolder = "recordings";

// A new recording file in folder (made when missing), named by the local
// time: "2026-12-13_14-05-33.csv", or "..._2.csv" and on when a recording
// of that second is already there; an existing file is never overwritten.
// Null on failure, with the file (or folder) and the system's reason.
std::unique_ptr<platform::TRecordFile> CreateRecording(const std::string& folder,
                                                       const platform::TLocalTime& time,
                                                       TRecordFailure& failure);
