/*
 * Takes the folder options out of argv, turns the choice into a path and moves the process into
 * that folder. TakeFolderOption compacts argv in place; EnterDataFolder resolves the path through
 * DataFolderPath and hands it to the platform layer, which makes and enters it.
 */
#include "settings/DataFolder.h"

#include "platform/WorkFolder.h"

#include <cstring>

namespace {

constexpr char OptionValueSeparator = '=';

} // namespace

bool TakeFolderOption(int& argc, char** argv, TDataFolder& folder, std::string& error) {
    const std::string folderEq = std::string(FolderOption) + OptionValueSeparator;
    TDataFolder chosen;
    bool seen = false;
    int kept = 1; // argv[0], the program, stays
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        TDataFolder here;
        if (std::strcmp(word, UserFolderOption) == 0) {
            here.Choice = TFolderChoice::User;
        } else if (std::strcmp(word, FolderOption) == 0) {
            if (i + 1 >= argc) {
                error = std::string(FolderOption) + " needs a folder";
                return false;
            }
            here.Choice = TFolderChoice::Given;
            here.Dir = argv[++i];
        } else if (std::strncmp(word, folderEq.c_str(), folderEq.size()) == 0) {
            here.Choice = TFolderChoice::Given;
            here.Dir = word + folderEq.size();
        } else {
            // Other words slide down over the removed ones and keep their order: "prog --folder d
            // x" ends as "prog x" with argc 2.
            argv[kept++] = argv[i];
            continue;
        }
        if (here.Choice == TFolderChoice::Given && here.Dir.empty()) {
            error = std::string(FolderOption) + " needs a folder";
            return false;
        }
        // A second option, even the same one repeated, is an error rather than overriding the
        // first.
        if (seen) {
            error = std::string("one folder only: ") + FolderOption + " or " + UserFolderOption +
                    ", once";
            return false;
        }
        seen = true;
        chosen = here;
    }
    argc = kept;
    // kept never exceeds the old argc, so for main's argv this slot is inside the array.
    argv[argc] = nullptr;
    folder = chosen;
    return true;
}

bool DataFolderPath(const TDataFolder& folder, std::string& dir, std::string& error) {
    switch (folder.Choice) {
    case TFolderChoice::Current:
        dir.clear();
        return true;
    case TFolderChoice::Given:
        dir = folder.Dir;
        return true;
    case TFolderChoice::User:
        if (!platform::UserDataHome(dir)) {
            error = "cannot find the user's data folder: neither XDG_DATA_HOME nor HOME is set";
            return false;
        }
        dir += '/';
        dir += UserFolderName;
        return true;
    }
    return false;
}

bool EnterDataFolder(const TDataFolder& folder, std::string& error) {
    std::string dir;
    if (!DataFolderPath(folder, dir, error))
        return false;
    if (folder.Choice == TFolderChoice::Current)
        return true;
    std::string failedAt;
    std::string reason;
    if (platform::EnterFolder(dir, failedAt, reason))
        return true;
    error = "cannot use the folder " + dir;
    // The failing step is named only when it is not the folder itself, such as a parent that could
    // not be made.
    if (failedAt != dir)
        error += " (at " + failedAt + ")";
    error += ": " + reason;
    return false;
}
