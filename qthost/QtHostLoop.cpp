#include "qthost/QtHostLoop.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

class TQtHostTimer final : public THostTimer {
public:
    explicit TQtHostTimer(std::function<void()> onTimeout) {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, std::move(onTimeout));
    }
    void Start(uint32_t intervalMs) override { timer_.start(int(intervalMs)); }
    void Stop() override { timer_.stop(); }
    bool Active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace

void TQtHostLoop::Post(std::function<void()> call) {
    // Queued to the application object, which lives on the window thread;
    // a call still queued when it goes is dropped with it.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

std::unique_ptr<THostTimer> TQtHostLoop::MakeTimer(std::function<void()> onTimeout) {
    return std::make_unique<TQtHostTimer>(std::move(onTimeout));
}

TQtHostLoop& QtHostLoop() {
    static TQtHostLoop host;
    return host;
}
