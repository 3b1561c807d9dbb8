#include "screens/KeyPreview.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>
#include <utility>

namespace {

// Owned by the window, so it goes with it.
class TKeyPreview : public QObject {
public:
    TKeyPreview(QWidget* window, std::function<bool(int)> handler)
        : QObject(window), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && handler_(static_cast<QKeyEvent*>(event)->key()))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(int)> handler_;
};

} // namespace

void InstallKeyPreview(QWidget* window, std::function<bool(int key)> handler) {
    auto* preview = new TKeyPreview(window, std::move(handler));
    for (QWidget* child : window->findChildren<QWidget*>())
        child->installEventFilter(preview);
}
