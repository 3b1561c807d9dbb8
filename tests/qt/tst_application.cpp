// An exception that escapes an event handler is shown and ends the message
// loop with a failure code. Needs its own application object, so it has its
// own entry instead of a test framework's.
#include "app/Application.h"
#include "screens/ErrorBox.h"

#include <QTimer>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    std::vector<std::string> shown;
    SetErrorMessageHandler([&shown](const char* text, const char* caption) {
        shown.push_back(std::string(caption) + ": " + text);
    });

    QTimer::singleShot(0, [] { throw std::runtime_error("broken handler"); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(0); }); // never reached
    const int code = app.exec();

    const bool ok = code == UnexpectedErrorExitCode &&
                    shown == std::vector<std::string>{"Quenbor: broken handler"};
    std::printf("exit code %d, messages shown %zu\n", code, shown.size());
    std::printf("%d passed, %d failed\n", ok ? 1 : 0, ok ? 0 : 1);
    return ok ? 0 : 1;
}
