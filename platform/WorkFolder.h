#pragma once

#include <string>

// The folder the program works in: made when missing, then made current.
namespace platform {

// Makes dir and every missing folder above it, then makes it the current
// folder. False with the system's reason and the folder that failed.
bool EnterFolder(const std::string& dir, std::string& failedAt, std::string& reason);

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share. False when neither is set.
bool UserDataHome(std::string& dir);

} // namespace platform
