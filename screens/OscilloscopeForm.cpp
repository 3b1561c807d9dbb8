/*
 * Shows the live data window's polls as trace strips, one per channel, in a separate window that
 * is a child of the live window. Each Polled signal adds either a row of channel values or a gap
 * to the history that the strips draw, and the window closes itself when polling stops. Keys and
 * the context menu choose the span, pause, go live, scroll, fix a channel's range and save a
 * picture. Size and span are kept in the scope settings. OpenOscilloscope and OscilloscopeOf keep
 * at most one visible window per live window.
 */
#include "screens/OscilloscopeForm.h"

#include "catalogue/Cp1251.h"
#include "link/CommandSet.h"
#include "screens/BlockDataForm.h"
#include "screens/ErrorBox.h"
#include "screens/KeyPreview.h"
#include "screens/RecordingTexts.h"
#include "screens/ScopeSettings.h"
#include "screens/ScopeTexts.h"
#include "screens/TraceStrips.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr int DefaultWidth = 1200;
constexpr int DefaultHeight = 700;
constexpr int MinimumWidth = 480;
constexpr int MinimumHeight = 320;
constexpr int DefaultSpanIndex = 1; // 10 s
// The history: the last 15 minutes at the fastest poll period.
constexpr int64_t HistoryMinutes = 15;
constexpr int64_t MsPerMinute = 60000;
// 15 × 60000 / 5 = 180000 rows.
constexpr std::size_t HistoryRows = HistoryMinutes * MsPerMinute / 5;
// An arrow key or a wheel notch moves a tenth of the span.
constexpr double ScrollShare = 0.1;
// One wheel notch is 120 units of angleDelta.
constexpr int WheelNotch = 120;
// A fixed range can be set within these values, to this many decimals.
constexpr double RangeLimit = 1e7;
constexpr int RangeDecimals = 3;
constexpr const char* PictureTimeFormat = "yyyy-MM-dd_HH-mm-ss";
constexpr const char* PictureSuffix = ".png";

// Channel names and units are held in Windows-1251 and are converted to UTF-8 before they become a
// QString.
QString FromCp1251(const char* text) {
    return QString::fromStdString(Cp1251ToUtf8(text));
}

} // namespace

TOscilloscopeForm::TOscilloscopeForm(TBlockDataForm& liveWindow)
    : QWidget(&liveWindow, Qt::Window) {
    setObjectName("OscilloscopeForm");
    // Closing the window deletes it, so a new one is made for each opening.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(scopetexts::Caption);
    setMinimumSize(MinimumWidth, MinimumHeight);

    // The clamp keeps the channel count within the values array that TakePoll fills.
    const int channels = std::clamp(ReceiveSettings.ChannelCount, 0, MaxChannels);
    history_.Reset(static_cast<std::size_t>(channels));
    // Room for the rows kept and those that come before the oldest go, so
    // the columns never move to grow.
    history_.Reserve(HistoryRows + HistoryRows / 4 + 1);
    history_.SetCapacity(HistoryRows);

    // Build reads the history's channel count, so it must come after Reset.
    Build();
    const TScopeSettings settings =
        LoadScopeSettings({QSize(DefaultWidth, DefaultHeight), Spans[DefaultSpanIndex]},
                          minimumSize(), Spans, SpanCount);
    // Without a screen the saved size is used as it is. With one, the size is cut to the area that
    // is free, for example 1200×700 on a 1024×740 area gives 1024×700.
    const QSize room = screen() ? screen()->availableSize() : settings.Size;
    resize(std::min(settings.Size.width(), room.width()),
           std::min(settings.Size.height(), room.height()));
    // A saved span missing from Spans gives SpanCount here, and SetSpanIndex clamps that to the
    // last span.
    const int span = static_cast<int>(std::find(Spans, Spans + SpanCount, settings.SpanMs) - Spans);
    SetSpanIndex(span);
    GoLive();

    connect(&liveWindow, &TBlockDataForm::Polled, this, &TOscilloscopeForm::TakePoll);
    // Since the window deletes itself on close, stopping the polling also destroys it.
    connect(&liveWindow, &TBlockDataForm::PollingStopped, this, &QWidget::close);
}

TOscilloscopeForm::~TOscilloscopeForm() = default;

// names_ keeps one name per channel, in channel order, for the context menu and the range dialog
// to index.
void TOscilloscopeForm::Build() {
    Strips = new TTraceStrips(this);
    Strips->SetHoverLine(true);
    std::vector<QString> units;
    for (std::size_t r = 0; r < history_.ChannelCount(); ++r) {
        names_.push_back(FromCp1251(ChannelSlots[r].ShortName));
        units.push_back(FromCp1251(ChannelSlots[r].Unit));
    }
    Strips->SetTrace(&history_, names_, units);

    StatusLine = new QLabel(this);
    StatusLine->setObjectName("StatusLine");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(Strips, 1);
    layout->addWidget(StatusLine);

    spanGroup_ = new QActionGroup(this);
    for (int i = 0; i < SpanCount; ++i) {
        const double ms = Spans[i];
        // The label comes from the span in ms: for example 10000 gives "10 s" and 120000 gives "2
        // min".
        const QString text = ms < MsPerMinute ? QString("%1 s").arg(ms / 1000)
                                              : QString("%1 min").arg(ms / MsPerMinute);
        // The first span is on key 1, the second on key 2, and so on.
        QAction* span = AddKey(text, QKeySequence(Qt::Key_1 + i));
        span->setCheckable(true);
        // The group keeps exactly one span checked.
        spanGroup_->addAction(span);
        connect(span, &QAction::triggered, this, [this, i] { SetSpanIndex(i); });
    }
    pauseAction_ = AddKey(scopetexts::Pause, QKeySequence(Qt::Key_Space));
    pauseAction_->setCheckable(true);
    connect(pauseAction_, &QAction::triggered, this, &TOscilloscopeForm::SetPaused);
    liveAction_ = AddKey(scopetexts::Live, QKeySequence(Qt::Key_End));
    connect(liveAction_, &QAction::triggered, this, &TOscilloscopeForm::GoLive);
    saveAction_ = AddKey(scopetexts::SavePicture, QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(saveAction_, &QAction::triggered, this, [this] { SavePictureToRecordings(); });
    for (const auto& [key, share] :
         {std::pair{Qt::Key_Left, -ScrollShare}, std::pair{Qt::Key_Right, ScrollShare}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this, share = share] { ScrollBy(share); });
    }
    // The preview is installed last, so it covers the strips and the status line. Escape then
    // closes the window even when the focused control would use the key itself.
    InstallKeyPreview(this, [this](int key) {
        if (key != Qt::Key_Escape)
            return false;
        close();
        return true;
    });
}

// The action is added to the window, so its shortcut works whenever the window is active, even
// before any menu shows it.
QAction* TOscilloscopeForm::AddKey(const QString& text, const QKeySequence& key) {
    auto* action = new QAction(text, this);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    return action;
}

double TOscilloscopeForm::SpanMs() const {
    return Strips->SpanMs();
}

bool TOscilloscopeForm::Paused() const {
    return !Strips->Live();
}

// An answered poll with a reply becomes a row; anything else opens a gap or stretches it. For
// example, with the last row at 1000 and unanswered polls at 1100 and 1200, the gap is added as
// 1000–1100 and then as 1000–1200. An answer at 1500 adds 1000–1500 and then the row.
void TOscilloscopeForm::TakePoll(const TLivePoll& poll) {
    if (!poll.Answered || !poll.Reply) {
        // No sample from the last one to the next answer: a gap that grows
        // with every poll that goes unanswered.
        if (!gapOpen_) {
            gapOpen_ = true;
            gapFrom_ = history_.Empty() ? poll.Ms : std::min(poll.Ms, history_.LastMs());
            gapReason_ = poll.Reason ? poll.Reason : "";
        }
        // The max keeps the gap's end from coming before its start.
        history_.AddGap({gapFrom_, std::max(gapFrom_, poll.Ms), gapReason_});
    } else {
        if (gapOpen_) {
            gapOpen_ = false;
            history_.AddGap({gapFrom_, std::max(gapFrom_, poll.Ms), gapReason_});
        }
        // Channels beyond the count stay 0.
        float values[MaxChannels] = {};
        for (std::size_t r = 0; r < history_.ChannelCount(); ++r) {
            const TChannelSlot& slot = ChannelSlots[r];
            // Channel r is read from data word r+1 of the reply.
            values[r] = ChannelValue(LiveDataWord(*poll.Reply, static_cast<int>(r) + 1),
                                     slot.IsSigned != 0, slot.Divisor);
        }
        history_.Append(poll.Ms, values);
    }
    // The strips are told of every poll, answered or not.
    Strips->DataAppended();
}

void TOscilloscopeForm::AddMark(int64_t ms, long number, const QString& note) {
    history_.AddMark({number, ms, note.toStdString()});
    Strips->update();
}

// The span's action is checked here as well, because the constructor also calls this method. The
// span is saved at once.
void TOscilloscopeForm::SetSpanIndex(int index) {
    index = std::clamp(index, 0, SpanCount - 1);
    Strips->SetSpanMs(Spans[index]);
    spanGroup_->actions().at(index)->setChecked(true);
    SaveScopeSettings({size(), Spans[index]});
    ShowState();
}

// Pausing turns off the strips' live mode; unpausing turns it back on.
void TOscilloscopeForm::SetPaused(bool paused) {
    if (paused)
        Strips->SetLive(false);
    else
        Strips->SetLive(true);
    ShowState();
}

void TOscilloscopeForm::GoLive() {
    SetPaused(false);
}

// The view moves by a share of the span and is clamped between the oldest and the newest poll. For
// example, with a span of 10000, polls from 0 to 60000 and the view ending at 60001, a share of
// -0.1 gives views 49001–59001. With polls only from 0 to 3000, oldest = min(3001, 10000), so the
// end stays at 3001.
void TOscilloscopeForm::ScrollBy(double shareOfSpan) {
    if (history_.Empty())
        return;
    // Any scroll leaves live mode, and ShowState then shows the window as paused.
    Strips->SetLive(false);
    const double span = Strips->SpanMs();
    const double newest = static_cast<double>(history_.EndMs()) + 1;
    // No further back than the oldest poll at the left edge, no further on
    // than the newest at the right one.
    const double oldest = std::min(newest, static_cast<double>(history_.FirstMs()) + span);
    const double end = std::clamp(Strips->ViewEnd() + shareOfSpan * span, oldest, newest);
    Strips->SetView(end - span, end);
    ShowState();
}

// The picture is named after the current time inside the recordings folder. The method returns its
// path on success, or an empty string after one message box.
QString TOscilloscopeForm::SavePictureToRecordings() {
    const QDir here = QDir::current();
    const QString base = QString(rectexts::RecordingsFolder) + "/" +
                         QDateTime::currentDateTime().toString(PictureTimeFormat);
    QString name = base + PictureSuffix;
    // A second picture within the same second gets a number.
    for (int n = 2; here.exists(name); ++n)
        name = QString("%1-%2%3").arg(base).arg(n).arg(PictureSuffix);
    // mkpath creates the folder when it is missing. A failure of either step reports the name the
    // picture would have had.
    if (!here.mkpath(rectexts::RecordingsFolder) || !Strips->SavePng(here.filePath(name))) {
        const QString text =
            QString(scopetexts::SaveFailed) + "\n" + QDir::toNativeSeparators(name);
        ShowErrorMessage(text.toUtf8().constData(), scopetexts::MessageCaption);
        return QString();
    }
    saved_ = QDir::toNativeSeparators(name);
    ShowState();
    return here.filePath(name);
}

// The pause action's check is set from the strips' state here, because scrolling also pauses them.
void TOscilloscopeForm::ShowState() {
    QString text = scopetexts::Hint;
    if (Paused())
        text += QString("   ") + scopetexts::PausedState;
    if (!saved_.isEmpty())
        text += "   " + QString(scopetexts::Saved).arg(saved_);
    StatusLine->setText(text);
    pauseAction_->setChecked(Paused());
}

// The span is also saved on each change; this save adds the final size.
void TOscilloscopeForm::closeEvent(QCloseEvent* event) {
    SaveScopeSettings({size(), SpanMs()});
    QWidget::closeEvent(event);
}

// The menu is built anew each time. The two range entries appear only when the pointer is over a
// channel's strip, found after mapping the point into the strips' coordinates.
void TOscilloscopeForm::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addActions(spanGroup_->actions());
    menu.addSeparator();
    menu.addAction(pauseAction_);
    menu.addAction(liveAction_);
    const int channel = Strips->ChannelAt(Strips->mapFrom(this, event->pos()));
    if (channel >= 0) {
        menu.addSeparator();
        const QString name = names_[static_cast<std::size_t>(channel)];
        menu.addAction(QString(scopetexts::FixedRange).arg(name), this,
                       [this, channel] { AskFixedRange(channel); });
        menu.addAction(QString(scopetexts::AutomaticRange).arg(name), this,
                       [this, channel] { Strips->ClearFixedRange(channel); });
    }
    menu.addSeparator();
    menu.addAction(saveAction_);
    menu.exec(event->globalPos());
}

// The dialog starts from the strip's current scale and accepts values within ±1e7, to 3 decimals.
void TOscilloscopeForm::AskFixedRange(int channel) {
    QDialog dialog(this);
    dialog.setWindowTitle(QString(scopetexts::RangeDialogCaption) + " \u2013 " +
                          names_[static_cast<std::size_t>(channel)]);
    auto* form = new QFormLayout(&dialog);
    const TScaleRange now = Strips->Scale(static_cast<std::size_t>(channel));
    QDoubleSpinBox* ends[2] = {};
    const double values[2] = {now.high, now.low};
    const char* labels[2] = {scopetexts::RangeHigh, scopetexts::RangeLow};
    for (int k = 0; k < 2; ++k) {
        ends[k] = new QDoubleSpinBox(&dialog);
        ends[k]->setRange(-RangeLimit, RangeLimit);
        ends[k]->setDecimals(RangeDecimals);
        ends[k]->setValue(values[k]);
        form->addRow(labels[k], ends[k]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A range is set only when the high end is above the low end; for example, 5 and 5 leave the
    // scale unchanged.
    if (dialog.exec() == QDialog::Accepted && ends[0]->value() > ends[1]->value())
        Strips->SetFixedRange(static_cast<std::size_t>(channel), ends[1]->value(),
                              ends[0]->value());
}

void TOscilloscopeForm::wheelEvent(QWheelEvent* event) {
    // Up goes back in time.
    ScrollBy(-ScrollShare * event->angleDelta().y() / WheelNotch);
    event->accept();
}

void AddOscilloscopeEntry(TBlockDataForm* liveWindow) {
    auto* action = new QAction(scopetexts::MenuEntry, liveWindow);
    action->setObjectName("OscilloscopeMenu");
    action->setShortcut(Qt::Key_F6);
    action->setShortcutContext(Qt::WindowShortcut);
    liveWindow->addAction(action);
    // This policy makes the live window's right-click menu list its actions, the F6 entry among
    // them.
    liveWindow->setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(action, &QAction::triggered, liveWindow,
                     [liveWindow] { OpenOscilloscope(liveWindow); });
}

// An open window is raised and reused; otherwise a new one is made and shown.
TOscilloscopeForm* OpenOscilloscope(TBlockDataForm* liveWindow) {
    if (TOscilloscopeForm* open = OscilloscopeOf(liveWindow)) {
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* form = new TOscilloscopeForm(*liveWindow);
    form->show();
    return form;
}

// Only visible direct children count, so a window that has closed but is not yet deleted is
// skipped.
TOscilloscopeForm* OscilloscopeOf(QWidget* liveWindow) {
    for (TOscilloscopeForm* form :
         liveWindow->findChildren<TOscilloscopeForm*>(QString(), Qt::FindDirectChildrenOnly))
        if (form->isVisible())
            return form;
    return nullptr;
}
