// A folder that cannot be made is shown in the program's message box when
// a display is there, and the program does not start. Needs its own
// application object, so it has its own entry instead of a test framework's.
#include "TempWorkDir.h"
#include "app/StartFolder.h"
#include "screens/ErrorBox.h"

#include <QApplication>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<std::string> shown;
    SetErrorMessageHandler([&shown](const char* text, const char* caption) {
        shown.push_back(std::string(caption) + ": " + text);
    });

    TempWorkDir dir;
    std::ofstream(dir.file("plain")) << "a file, not a folder";
    std::string program = "quenbor", option = "--folder", folder = dir.file("plain/sub");
    char* words[] = {program.data(), option.data(), folder.data(), nullptr};
    int count = 3;
    const bool entered = EnterStartFolder(count, words);

    const std::vector<std::string> expected = {"Quenbor: cannot use the folder " + folder +
                                               " (at " + dir.file("plain") +
                                               "): something other than a folder is there"};
    const bool ok = !entered && shown == expected;
    for (const std::string& s : shown)
        std::printf("shown: %s\n", s.c_str());
    std::printf("%d passed, %d failed\n", ok ? 1 : 0, ok ? 0 : 1);
    return ok ? 0 : 1;
}
