#pragma once

// The program's folder option, handled before anything reads the current
// folder: --folder DIR or --user-folder is taken out of the arguments, the
// folder is made when missing and becomes the current folder.
constexpr int StartFolderExitCode = 1;

// False when the option is wrong or the folder cannot be made or entered;
// the reason is then on standard error and, when a display is there, in a
// message box, and the program ends with StartFolderExitCode.
bool EnterStartFolder(int& argc, char** argv);
