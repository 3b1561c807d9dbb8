#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the program on SIGTERM, SIGHUP, SIGINT or SIGQUIT as Exit does:
// every window over the main window is closed from the top (each stops its
// timer), then the main window, which saves the store file and closes the port with its
// line settings put back; the message loop then ends.
class TTerminationWatch : public QObject {
    Q_OBJECT
public:
    // Catches the signals and watches for them in the event loop.
    explicit TTerminationWatch(QObject* parent = nullptr);

    // The signal that ended the run, 0 while none came.
    int Caught() const { return caught_; }

signals:
    void Terminating(int signo);

private:
    void OnSignal();

    QSocketNotifier* notifier_ = nullptr;
    int caught_ = 0;
};

// What Exit does, from whatever the windows are doing: closes the open
// pop-up menu and modal windows from the top, then the main window.
void EndLikeExit();
