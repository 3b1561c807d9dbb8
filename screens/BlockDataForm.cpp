#include "screens/BlockDataForm.h"

#include "catalogue/ParameterCatalogue.h"
#include "link/LinkState.h"
#include "link/ThdTimer.h"
#include "qthost/QtHostLoop.h"
#include "screens/COMErrorForm.h"
#include "screens/Controls.h"
#include "screens/FitFont.h"
#include "screens/Glyphs.h"
#include "screens/LiveRecording.h"
#include "screens/OscilloscopeForm.h"
#include "screens/ValueFormat.h"
#include "settings/ChannelSlots.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

TBlockDataForm* BlockDataForm = nullptr;

namespace {

namespace texts {
constexpr const char* Caption = "Receive";
constexpr const char* OperationTime = "Operation time";
constexpr const char* Seconds = "sec";
constexpr const char* Close = "Close";
} // namespace texts

// Geometry, in pixels.
constexpr int ClientWidth = 468;
constexpr int ClientHeight = 445;
constexpr int RowTop = 12;
constexpr int RowStep = 24;
constexpr int RowHeight = 21;
constexpr int NameLeft = 10;
constexpr int NameWidth = 200;
constexpr int ShortLeft = 212;
constexpr int ShortWidth = 92;
constexpr int ValueLeft = 308;
constexpr int ValueWidth = 65;
constexpr int UnitLeft = 378;
constexpr int UnitWidth = 80;
constexpr int OperationTop = 384;
constexpr int CloseTop = 416;
constexpr int CloseWidth = 80;
constexpr int CloseHeight = 24;
constexpr int StatusPanelWidth = 50;
constexpr int DesignInterval = 50;
constexpr int FrameMargin = 4;
constexpr QColor ValueBackground(192, 220, 192);
// The boxes show the newest values at most this often: faster than anyone
// reads digits, and at the fast periods the display (not the exchange) is
// most of what polling costs. Every reply of a poll at 100 ms or slower is
// shown; the oscilloscope and a recording take every reply.
constexpr int MaxDisplaysPerSecond = 10;
constexpr qint64 DisplayIntervalMs = 1000 / MaxDisplaysPerSecond;
// The widest text a value box must show whole: the most negative signed word
// (32769 read as -32767) over a divisor of 1.
constexpr const char* WidestValue = "-32767.00";

// Object names of the short name labels, row by row.
const char* const ShortNameObjects[MaxChannels] = {
    "Label35", "Label34", "Label45", "Label46", "Label47", "Label48", "Label49", "Label50",
    "Label51", "Label52", "Label53", "Label54", "Label55", "Label56", "Label57"};

// A read-only value box: bold blue on light green. The edit itself has no
// frame and paints opaquely; a sunken panel behind it draws the frame once.
// Only the text is repainted on every poll, which keeps a fast poll cheap.
// The font that keeps the widest value whole in a box of a given room. The
// value boxes are all alike, so it is looked for once, not once a box.
struct FittedValueFont {
    int room = -1;
    QFont font;
};

QLineEdit* ValueBox(QWidget* parent, const QString& name, const QRect& geometry,
                    FittedValueFont& fitted) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name + "Frame");
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    panel->setGeometry(geometry);

    auto* box = new QLineEdit(panel);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFrame(false);
    // Numbers need no text shaping (no ligatures, no kerning of digits):
    // without it a new value is laid out and measured for about half the
    // cost, and drawn with the same pixels.
    QFont font = Bold(parent->font());
    font.setStyleStrategy(QFont::PreferNoShaping);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, Qt::blue);
    palette.setColor(QPalette::Base, ValueBackground);
    box->setPalette(palette);
    box->setAutoFillBackground(true);
    box->setAttribute(Qt::WA_OpaquePaintEvent);
    box->setGeometry(panel->contentsRect());
    // The widest value a box can show must stay whole: a box too narrow
    // scrolls its text and hides the leading digit, and a value is misread.
    const int room = LineEditTextRoom(box);
    if (room != fitted.room) {
        fitted.font = FontToFit(font, WidestValue, room);
        fitted.room = room;
    }
    box->setFont(fitted.font);
    return box;
}

// Shows or hides a value box together with its panel.
void ShowValueBox(QLineEdit* box, bool shown) {
    box->parentWidget()->setVisible(shown);
    box->setVisible(shown);
}

// Gives a value box a new text; a box whose text stays is not touched, so
// it is neither laid out nor repainted again.
void SetValueText(QLineEdit* box, const QString& text) {
    if (box->text() != text)
        box->setText(text);
}

// The decimal separator of the user's locale, as the value format uses it.
QChar DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

} // namespace

TBlockDataForm::TBlockDataForm(TBlockLink& link, QWidget* owner)
    : TServiceDialog(owner), Link(link) {
    setObjectName("BlockDataForm");
    setWindowTitle(texts::Caption);
    setFixedSize(ClientWidth, ClientHeight);
    BuildControls();

    // Ticks run on this window's thread.
    DataTimer = new TThreadedTimer(QtHostLoop());
    DataTimer->SetEnabled(false);
    DataTimer->SetInterval(DesignInterval);
    DataTimer->SetThreadPriority(tpTimeCritical);
    DataTimer->SetOnTimer([this](TThreadedTimer*) { DataTimerTick(); });
    BuildContextMenu();

    // The link's pop-up is this program's window.
    InstallComErrorForm();
}

TBlockDataForm::~TBlockDataForm() {
    // The timer goes first, so that no tick can reach a half-destroyed window.
    delete DataTimer;
    DataTimer = nullptr;
}

void TBlockDataForm::BuildControls() {
    auto* rows = new QFrame(this);
    rows->setObjectName("Bevel1");
    rows->setFrameStyle(QFrame::Box | QFrame::Sunken);
    rows->setGeometry(FrameMargin, FrameMargin, ClientWidth - 2 * FrameMargin,
                      RowTop + MaxChannels * RowStep - FrameMargin);

    FittedValueFont fitted;
    for (int r = 0; r < MaxChannels; ++r) {
        const int top = RowTop + r * RowStep;
        auto* name = new QLabel(this);
        name->setObjectName(QString("Label%1").arg(r + 1));
        name->setFont(Bold(font()));
        name->setGeometry(NameLeft, top, NameWidth, RowHeight);

        auto* shortName = new QLabel(this);
        shortName->setObjectName(ShortNameObjects[r]);
        shortName->setFont(Bold(font()));
        shortName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        shortName->setGeometry(ShortLeft, top, ShortWidth, RowHeight);

        QLineEdit* value = ValueBox(this, QString("MaskEdit%1").arg(r + 1),
                                    QRect(ValueLeft, top, ValueWidth, RowHeight), fitted);

        auto* unit = new QLabel(this);
        unit->setObjectName(QString("Label%1").arg(r + 16));
        unit->setFont(Bold(font(), true));
        unit->setStyleSheet("color: red;");
        unit->setGeometry(UnitLeft, top, UnitWidth, RowHeight);

        name->hide();
        shortName->hide();
        unit->hide();
        ShowValueBox(value, false);
    }

    auto* operation = new QFrame(this);
    operation->setObjectName("Bevel2");
    operation->setFrameStyle(QFrame::Box | QFrame::Sunken);
    operation->setGeometry(FrameMargin, OperationTop - FrameMargin, ClientWidth - 2 * FrameMargin,
                           RowHeight + 2 * FrameMargin);

    Label36 = new QLabel(this);
    Label36->setObjectName("Label36");
    Label36->setFont(Bold(font()));
    Label36->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label36->setGeometry(NameLeft, OperationTop, ShortLeft + ShortWidth - NameLeft, RowHeight);

    MaskEdit16 =
        ValueBox(this, "MaskEdit16", QRect(ValueLeft, OperationTop, ValueWidth, RowHeight), fitted);

    Label37 = new QLabel(this);
    Label37->setObjectName("Label37");
    Label37->setFont(Bold(font(), true));
    Label37->setGeometry(UnitLeft, OperationTop, UnitWidth, RowHeight);

    CloseBtn = new QToolButton(this);
    CloseBtn->setObjectName("CloseBtn");
    CloseBtn->setAutoRaise(true);
    CloseBtn->setIcon(GlyphIcon(TGlyph::Close));
    CloseBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    CloseBtn->setGeometry((ClientWidth - CloseWidth) / 2, CloseTop, CloseWidth, CloseHeight);
    connect(CloseBtn, &QToolButton::clicked, this, &TBlockDataForm::CloseBtnClick);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    auto* panel = new QLabel(StatusBar);
    panel->setFixedWidth(StatusPanelWidth);
    StatusBar->addWidget(panel);
    StatusBar->setGeometry(0, ClientHeight - StatusBar->sizeHint().height(), ClientWidth,
                           StatusBar->sizeHint().height());

    // Esc closes from any control.
    PreviewKeys();
}

// The context menu (right click anywhere in the window) and its short cuts,
// active while the window is shown: what goes beyond the window's own
// controls is reached from here.
void TBlockDataForm::BuildContextMenu() {
    setContextMenuPolicy(Qt::ActionsContextMenu);
    for (QLineEdit* box : findChildren<QLineEdit*>())
        box->setContextMenuPolicy(Qt::NoContextMenu); // the window's menu there too
    LiveRecording = new TLiveRecording(*this);
    addActions(LiveRecording->Actions());
    AddOscilloscopeEntry(this);
}

void TBlockDataForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TBlockDataForm::FormShow() {
    setWindowTitle(texts::Caption);
    Label36->setText(texts::OperationTime);
    Label37->setText(texts::Seconds);
    CloseBtn->setText(texts::Close);

    for (int r = 0; r < MaxChannels; ++r) {
        NameLabels[r] = findChild<QLabel*>(QString("Label%1").arg(r + 1));
        ShortNameLabels[r] = findChild<QLabel*>(ShortNameObjects[r]);
        UnitLabels[r] = findChild<QLabel*>(QString("Label%1").arg(r + 16));
        ValueEdits[r] = findChild<QLineEdit*>(QString("MaskEdit%1").arg(r + 1));
    }

    // Every querying window removes the pop-up when it closes; make sure.
    CloseComErrorForm();

    const int count = ReceiveSettings.ChannelCount;
    for (int r = 0; r < MaxChannels; ++r) {
        const bool active = r < count;
        NameLabels[r]->setVisible(active);
        ShortNameLabels[r]->setVisible(active);
        UnitLabels[r]->setVisible(active);
        ShowValueBox(ValueEdits[r], active);
        if (active) {
            NameLabels[r]->setText(Show(ChannelSlots[r].Name));
            ShortNameLabels[r]->setText(Show(ChannelSlots[r].ShortName));
            UnitLabels[r]->setText(Show(ChannelSlots[r].Unit));
        }
    }

    SetChan();

    SincePolling.start();
    emit PollingStarted();
    DataTimer->SetInterval(static_cast<uint16_t>(InputPeriods[ReceiveSettings.PeriodIndex]));
    DataTimer->SetEnabled(true);
}

void TBlockDataForm::SetChan() {
    Link.Exchange(SetChannelCommand(0, OperationTimeAddress));
    for (int k = 1; k <= ReceiveSettings.ChannelCount && k <= MaxChannels; ++k)
        Link.Exchange(SetChannelCommand(uint8_t(k), ChannelSlots[k - 1].Address));
    Link.ChanResendFlag = false;
}

void TBlockDataForm::DataTimerTick() {
    if (Link.ChanResendFlag)
        SetChan();
    TLivePoll poll;
    poll.Ms = SincePolling.elapsed();
    // The link came back during this very poll (the pop-up went, or a lost
    // port was found again): the block may have lost its channel bindings,
    // so this reply may hold other words than the channels. It is not shown;
    // the next tick sends the set-up first.
    poll.Answered = Link.Exchange(ReadLiveDataCommand()) && !Link.ChanResendFlag;
    poll.Outcome = Link.LastOutcome();
    poll.Reason = Link.LastOutcomeText();
    poll.Reply = poll.Answered ? &ResponseBuffer : nullptr;
    emit Polled(poll);
    if (!poll.Answered)
        return;
    // The boxes are set from the event loop after the tick returns, so the
    // timer's period (which runs from the tick's return) starts at the end
    // of the exchange and not after the display. They are set at most
    // MaxDisplaysPerSecond times a second, always with the newest reply:
    // at the fastest periods the block answers some 65 times a second, more
    // than anyone reads and than the screen shows, and every display costs
    // more than the exchange. The reply is kept: the next exchange refills
    // the buffer.
    PendingReply = ResponseBuffer;
    if (!DisplayPending) {
        DisplayPending = true;
        const qint64 since = SinceShown.isValid() ? SinceShown.elapsed() : DisplayIntervalMs;
        QTimer::singleShot(int(std::max<qint64>(0, DisplayIntervalMs - since)), this,
                           &TBlockDataForm::ShowPendingReply);
    }
}

void TBlockDataForm::ShowPendingReply() {
    DisplayPending = false;
    SinceShown.start();
    ShowLiveData(PendingReply);
}

void TBlockDataForm::ShowLiveData(const TResponseBuffer& reply) {
    const QChar separator = DecimalSeparator();
    SetValueText(MaskEdit16, FormatValue(OperationTimeSeconds(LiveDataWord(reply, 0)), separator));
    for (int r = 0; r < ReceiveSettings.ChannelCount && r < MaxChannels; ++r) {
        const TChannelSlot& slot = ChannelSlots[r];
        const float v = ChannelValue(LiveDataWord(reply, r + 1), slot.IsSigned != 0, slot.Divisor);
        SetValueText(ValueEdits[r], FormatValue(v, separator));
    }
}

void TBlockDataForm::CloseBtnClick() {
    reject();
}

void TBlockDataForm::done(int result) {
    CloseForm();
    QDialog::done(result);
}

void TBlockDataForm::CloseForm() {
    DataTimer->SetEnabled(false);
    emit PollingStopped();
    CloseComErrorForm();
}

bool TBlockDataForm::SetCommPort() {
    return Link.OpenPort(ReceiveSettings.PortIndex);
}
