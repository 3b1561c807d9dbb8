#pragma once

#include <string>

// The folder the program keeps its files in: qb_store, the port links of
// dosdevices/ and the recordings of recordings/. Without an option it is the
// folder the program starts in; the option names another one, which is made
// when missing and becomes the current folder before anything is read.
enum class TFolderChoice {
    Current, // no option: the folder the program starts in
    Given,   // --folder DIR
    User,    // --user-folder: the user's data folder (what the menu entry uses)
};

struct TDataFolder {
    TFolderChoice Choice = TFolderChoice::Current;
    std::string Dir; // for Given
};

constexpr const char* FolderOption = "--folder";
constexpr const char* UserFolderOption = "--user-folder";
// Below the user's data home ($XDG_DATA_HOME or ~/.local/share).
constexpr const char* UserFolderName = "quenbor";

// Takes --folder DIR, --folder=DIR and --user-folder out of the program's
// arguments (argc shrinks; the other words stay, in order). False on wrong
// usage, with the reason.
bool TakeFolderOption(int& argc, char** argv, TDataFolder& folder, std::string& error);

// The folder the choice means (empty for Current). False when the user's
// data home is unknown.
bool DataFolderPath(const TDataFolder& folder, std::string& dir, std::string& error);

// Makes the chosen folder (and the folders above it) when missing and makes
// it the current folder; Current changes nothing. False with a one-line
// message naming the folder and the system's reason.
bool EnterDataFolder(const TDataFolder& folder, std::string& error);
