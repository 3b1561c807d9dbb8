#include "app/TerminationWatch.h"

#include "app/MainForm.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

TTerminationWatch::TTerminationWatch(QObject* parent) : QObject(parent) {
    if (!platform::CatchTerminationSignals())
        return;
    notifier_ = new QSocketNotifier(platform::TerminationSignalFd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TTerminationWatch::OnSignal);
}

void TTerminationWatch::OnSignal() {
    const int signo = platform::TakeTerminationSignal();
    if (signo == 0 || caught_ != 0)
        return;
    caught_ = signo;
    // Should winding up hang, a second signal ends the program at once.
    platform::ReleaseTerminationSignals();
    emit Terminating(signo);
    EndLikeExit();
}

void EndLikeExit() {
    // Each window closes as by its close box: its close handler stops its
    // timer and removes the link's pop-up; its modal loop returns once this
    // handler is done.
    while (QWidget* popUp = QApplication::activePopupWidget())
        popUp->close();
    for (QWidget* modal = QApplication::activeModalWidget(); modal;
         modal = QApplication::activeModalWidget()) {
        modal->close();
        if (modal->isVisible())
            modal->hide(); // a box without a way to close it by hand
    }
    if (MainForm && MainForm->isVisible())
        MainForm->close();
    QApplication::quit();
}
