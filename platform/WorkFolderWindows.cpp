/*
 * Windows working folder calls built on std::filesystem, with the data folder taken from
 * LOCALAPPDATA.
 */
#include "platform/WorkFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {
constexpr const char* LocalAppDataVariable = "LOCALAPPDATA";
} // namespace

bool EnterFolder(const std::string& dir, std::string& failedAt, std::string& reason) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (dir.empty()) {
        failedAt = dir;
        reason = std::make_error_code(std::errc::no_such_file_or_directory).message();
        return false;
    }
    // Makes every missing level; a folder that already exists is no error.
    fs::create_directories(dir, ec);
    // Entered only when creation succeeded; one error code carries whichever step failed.
    if (!ec)
        fs::current_path(dir, ec);
    if (ec) {
        // failedAt is always the whole path here, not the level that failed.
        failedAt = dir;
        reason = ec.message();
        return false;
    }
    return true;
}

// The user's data folder is the local application data folder.
bool UserDataHome(std::string& dir) {
    const char* local = std::getenv(LocalAppDataVariable);
    // An empty value counts as unset.
    if (!local || !local[0])
        return false;
    dir = local;
    return true;
}

} // namespace platform
