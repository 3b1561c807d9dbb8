#pragma once
// Runs the thread's event loop for a while: the windows poll, draw and
// record meanwhile as in the program.

#include <QEventLoop>
#include <QTimer>

namespace bench {

inline void RunEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace bench
