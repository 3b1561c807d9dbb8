/*
 * Creates a new recording file inside a folder, creating the folder first, and names the file from
 * the local time. When a file with that name already exists, it tries numbered names until one is
 * free or the limit is passed. Any other failure fills the caller's failure record with the path
 * and the system's reason, and returns null.
 */
#include "record/RecordingFile.h"

#include "record/RecordFormat.h"

#include <cerrno>
#include <cstring>

namespace {

// Recordings started within the same second, at the most.
constexpr int SameSecondMax = 99;

std::unique_ptr<platform::TRecordFile> Failed(const std::string& name, int error,
                                              TRecordFailure& failure) {
    failure.File = name;
    failure.Error = error;
    failure.Reason = platform::RecordErrorText(error);
    return nullptr;
}

} // namespace

std::unique_ptr<platform::TRecordFile> CreateRecording(const std::string& folder,
                                                       const platform::TLocalTime& time,
                                                       TRecordFailure& failure) {
    int error = 0;
    if (!platform::MakeRecordFolder(folder, error))
        return Failed(folder, error, failure);
    const std::string name = RecordingFileName(time);
    // Strips the suffix so that a number can go before it.
    const std::string stem =
        folder + "/" + name.substr(0, name.size() - std::strlen(RecordingSuffix));
    std::string path = folder + "/" + name;
    for (int n = 2;; ++n) {
        std::unique_ptr<platform::TRecordFile> file = platform::CreateRecordFile(path, error);
        if (file)
            return file;
        // Only a name clash leads to a retry. The names tried are the plain one and then _2
        // through _99; a clash on _99 fails.
        if (error != EEXIST || n > SameSecondMax)
            return Failed(path, error, failure);
        path = stem + "_" + std::to_string(n) + RecordingSuffix;
    }
}
