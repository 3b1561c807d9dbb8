/*
 * Builds the borderless, always-on-top link-error window and connects it to the link's pop-up
 * hooks. The constructor lays out a raised panel that holds a sunken box with the error text and a
 * picture of three exclamation marks. It then starts a half-second timer, and each tick flips the
 * picture's visibility so the marks blink. Every show copies ComErrorText into the label. The show
 * hook replaces any window already open and the close hook deletes it, so COMErrorForm points to
 * at most one window.
 */
#include "screens/COMErrorForm.h"

#include "link/LinkState.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

// Set by the show hook, then deleted and set back to null by the close hook.
TCOMErrorForm* COMErrorForm = nullptr;

namespace {

constexpr int FormWidth = 345;
constexpr int FormHeight = 85;
constexpr QRect BevelRect(8, 60, 329, 20);
constexpr QRect LabelRect(14, 64, 321, 13);
constexpr QRect ImageRect(132, 14, 91, 35);
constexpr QSize PictureSize(96, 32);
constexpr int BlinkMs = 500;
constexpr int MarkCount = 3;

// Three red exclamation marks on a grey ground.
QPixmap ExclamationMarks() {
    QPixmap pixmap(PictureSize);
    pixmap.fill(QColor(192, 192, 192));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 0, 0));
    // With a 96-pixel width and 3 marks the step is 32, so the mark centres fall at x 16, 48 and
    // 80.
    const int step = PictureSize.width() / MarkCount;
    for (int i = 0; i < MarkCount; ++i) {
        const int x = i * step + step / 2;
        // Each mark is a bar 6 pixels wide from y 3 to y 21 over a dot of radius 3 centred at y
        // 26. That leaves a 2-pixel gap between bar and dot, and the dot's bottom at 29 stays
        // inside the 32-pixel height.
        p.drawRect(x - 3, 3, 6, 18);
        p.drawEllipse(QPoint(x, 26), 3, 3);
    }
    return pixmap;
}

} // namespace

TCOMErrorForm::TCOMErrorForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("COMErrorForm");
    // The pop-up is shown without taking focus, so the window underneath keeps the keyboard while
    // it is up.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(FormWidth, FormHeight);

    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(0, 0, FormWidth, FormHeight);

    auto* bevel = new QFrame(panel);
    bevel->setObjectName("Bevel1");
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bevel->setGeometry(BevelRect);

    ErrorLabel = new QLabel("Error", panel);
    ErrorLabel->setObjectName("ErrorLabel");
    ErrorLabel->setAlignment(Qt::AlignCenter);
    ErrorLabel->setGeometry(LabelRect);

    ErrorImage = new QLabel(panel);
    ErrorImage->setObjectName("ErrorImage");
    ErrorImage->setAlignment(Qt::AlignCenter);
    ErrorImage->setPixmap(ExclamationMarks());
    ErrorImage->setGeometry(ImageRect);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(BlinkMs);
    // The timer is a child of the form, so it is destroyed with the form when a hook deletes it.
    connect(Timer1, &QTimer::timeout, this, &TCOMErrorForm::TimerTik);
    // Started here rather than on show, so the blinking runs for the whole life of the window.
    Timer1->start();

    // Centres the form on the primary screen; when there is no primary screen the position is left
    // unchanged.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TCOMErrorForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TCOMErrorForm::FormShow() {
    ErrorLabel->setText(QString::fromStdString(ComErrorText));
}

void TCOMErrorForm::TimerTik() {
    // With the 500 ms interval, the marks are visible for half a second and hidden for the next
    // half second.
    ErrorImage->setHidden(!ErrorImage->isHidden());
}

void InstallComErrorForm() {
    LinkHooks().ShowPopUp = [] {
        // Deleting the old window first means a repeated show leaves only one pop-up; deleting a
        // null pointer does nothing.
        delete COMErrorForm;
        COMErrorForm = new TCOMErrorForm(nullptr);
        COMErrorForm->show();
    };
    LinkHooks().ClosePopUp = [] {
        // Setting the pointer to null lets the next show's delete, and any reader of COMErrorForm,
        // see that no window is open.
        delete COMErrorForm;
        COMErrorForm = nullptr;
    };
}
