/*
 * Lets a window see keys before the control that has the focus: a filter owned by the window is
 * installed on each child control, and a key the handler takes is consumed.
 */
#include "screens/KeyPreview.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <utility>

TKeyPreview::TKeyPreview(QWidget* window, std::function<bool(int)> handler)
    : QObject(window), window_(window), handler_(std::move(handler)) {}

void TKeyPreview::Cover() {
    // Installing the same filter again moves it, it does not add a second.
    for (QWidget* child : window_->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool TKeyPreview::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses reach the handler; every other event passes on untouched.
    if (event->type() == QEvent::KeyPress && handler_(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QObject::eventFilter(watched, event);
}

void InstallKeyPreview(QWidget* window, std::function<bool(int key)> handler) {
    (new TKeyPreview(window, std::move(handler)))->Cover();
}
