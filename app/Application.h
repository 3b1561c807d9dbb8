#pragma once

#include <QApplication>

constexpr int UnexpectedErrorExitCode = 1;

// The application object. An exception that escapes an event handler is
// shown, and the message loop then ends with a failure code instead of
// running on in an unknown state.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Program entry: builds the windows and runs the message loop. An exception
// that escapes start-up or the loop is shown and gives a non-zero exit code.
int RunApplication(int argc, char** argv);
