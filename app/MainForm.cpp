#include "app/MainForm.h"

#include "app/ExitAction.h"
#include "app/MainFormLayout.h"
#include "app/RecordingEntry.h"
#include "app/Texts.h"
#include "app/Trace.h"
#include "catalogue/ParameterCatalogue.h"
#include "link/BlockLink.h"
#include "link/CPDrv.h"
#include "qthost/QtHostLoop.h"
#include "screens/AdvertiseForm.h"
#include "screens/BlockDataForm.h"
#include "screens/ErrorBox.h"
#include "screens/ErrorForm.h"
#include "screens/Glyphs.h"
#include "screens/InformForm.h"
#include "screens/SetInputForm.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"
#include "settings/StoreFile.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <cerrno>
#include <cstring>

TMainForm* MainForm = nullptr;

namespace {

using namespace mainlayout;

// Creates a fresh instance, keeps it in its global while it is open, shows
// it modally and destroys it afterwards: every opening starts anew.
template <class Form, class... Args> void OpenModal(Form*& global, Args&... args) {
    Form* form = new Form(args..., nullptr);
    global = form;
    form->exec();
    global = nullptr;
    delete form;
}

QFont MainFont(bool bold) {
    QFont font("MS Sans Serif");
    font.setPointSize(FontPointSize);
    font.setBold(bold);
    return font;
}

} // namespace

TMainForm::TMainForm(QWidget* owner) : QMainWindow(owner) {
    setObjectName("MainForm");
    setWindowTitle(texts::MainCaption);
    setFont(MainFont(false));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(GlyphIcon(TGlyph::Window));

    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);

    BuildCommPort();
    BuildMenu();
    BuildToolBar();
    BuildKeyLabels();
    AddRecordingEntry(this);
    setFixedSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());

    FormCreate();
}

TMainForm::~TMainForm() {
    // The live data window holds this window's link: it goes first.
    delete BlockDataForm;
    BlockDataForm = nullptr;
    // Then the link, then its port.
    Link.reset();
    delete CommPort;
    CommPort = nullptr;
}

void TMainForm::BuildCommPort() {
    // The port polls on this window's thread.
    CommPort = new TCommPortDriver(QtHostLoop());
    ApplyLinkPortDesign(*CommPort);
    Link = std::make_unique<TBlockLink>(CommPort);
    Link->OnMenuKeys = [this](bool on) { MenuKeysOnOff(on); };

    // An adapter pulled while no window talks to the block is let go at
    // once, so that it gets its old device name back when plugged in again.
    idleLineTimer_ = new QTimer(this);
    idleLineTimer_->setObjectName("IdleLineTimer");
    idleLineTimer_->setInterval(int(TBlockLink::ReopenIntervalMs));
    connect(idleLineTimer_, &QTimer::timeout, this, &TMainForm::CheckIdleLine);
    idleLineTimer_->start();
}

void TMainForm::CheckIdleLine() {
    // While a window talks to the block its exchanges find a pulled adapter
    // and say so.
    const bool talking = (BlockDataForm && BlockDataForm->isVisible()) || ErrorForm || InformForm;
    if (!talking)
        Link->ReleaseHungUpPort();
}

void TMainForm::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu");

    BlockMenu = bar->addMenu(texts::BlockMenu);
    BlockMenu->setObjectName("BlockMenu");
    BlockMenu->menuAction()->setObjectName("BlockMenuAction");

    auto item = [this](const char* name, const char* caption, QKeySequence key, TGlyph glyph,
                       void (TMainForm::*slot)()) {
        QAction* action = BlockMenu->addAction(GlyphIcon(glyph), caption);
        action->setObjectName(name);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    BlockDataMenu = item("BlockDataMenu", texts::BlockDataMenu, Qt::Key_F2, TGlyph::Receive,
                         &TMainForm::BlockDataClick);
    BlockInformMenu = item("BlockInformMenu", texts::BlockInformMenu, Qt::Key_F3,
                           TGlyph::Information, &TMainForm::BlockInformClick);
    BlockErrorMenu = item("BlockErrorMenu", texts::BlockErrorMenu, Qt::Key_F4, TGlyph::Errors,
                          &TMainForm::BlockErrorMenuClick);
    N2 = BlockMenu->addSeparator();
    N2->setObjectName("N2");
    BlockSetInputMenu = item("BlockSetInputMenu", texts::BlockSetInputMenu, Qt::Key_F5,
                             TGlyph::Setup, &TMainForm::BlockSetInputMenuClick);

    AdvertMenu = bar->addAction(texts::AdvertMenu);
    AdvertMenu->setObjectName("AdvertMenu");
    connect(AdvertMenu, &QAction::triggered, this, &TMainForm::AdvertButtonClick);

    // The mnemonic of "E&xit " triggers the item from anywhere in the
    // window; the short cut of the same key is live only while the menu bar
    // has keyboard focus, where the exit action takes it even though it is
    // ambiguous then.
    ExitMenu = new TExitAction(texts::ExitMenu, bar);
    bar->addAction(ExitMenu);
    ExitMenu->setObjectName("ExitMenu");
    ExitMenu->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    ExitMenu->setShortcutContext(Qt::WidgetShortcut);
    connect(ExitMenu, &QAction::triggered, this, &TMainForm::FileExit);
}

void TMainForm::BuildToolBar() {
    ToolBar1 = new QToolBar(centralWidget());
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setGeometry(0, 0, ClientWidth, ToolBarHeight);
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    ToolBar1->setStyleSheet("QToolBar { spacing: 0px; padding: 0px; border: none; }");

    auto spacer = [this](const char* name, int width) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setEnabled(false);
        b->setFixedSize(width, ButtonHeight);
        ToolBar1->addWidget(b);
    };
    auto command = [this](const char* name, const char* caption, TGlyph glyph,
                          void (TMainForm::*slot)()) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setText(caption);
        b->setIcon(GlyphIcon(glyph));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFont(MainFont(true));
        b->setFixedSize(CommandWidth, ButtonHeight);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, slot);
        ToolBar1->addWidget(b);
        return b;
    };

    spacer("SpeedButton2", SpacerWidth);
    BlockDataButton = command("BlockDataButton", texts::BlockDataButton, TGlyph::Receive,
                              &TMainForm::BlockDataClick);
    spacer("SpeedButton3", SpacerWidth);
    InformButton = command("InformButton", texts::InformButton, TGlyph::Information,
                           &TMainForm::BlockInformClick);
    spacer("SpeedButton4", SpacerWidth);
    ErrorButton =
        command("ErrorButton", texts::ErrorButton, TGlyph::Errors, &TMainForm::BlockErrorMenuClick);
    spacer("SpeedButton5", SpacerWidth);
    SetinputButton = command("SetinputButton", texts::SetinputButton, TGlyph::Setup,
                             &TMainForm::BlockSetInputMenuClick);
    spacer("SpeedButton14", SpacerWidth);
    spacer("SpeedButton15", WideSpacerWidth);
    spacer("SpeedButton1", SpacerWidth);
    AdvertButton = command("AdvertButton", texts::AdvertButton, TGlyph::Program,
                           &TMainForm::AdvertButtonClick);
    spacer("SpeedButton7", SpacerWidth);
    ExitButton = command("ExitButton", texts::ExitButton, TGlyph::Close, &TMainForm::FileExit);
    spacer("SpeedButton6", SpacerWidth);
}

void TMainForm::BuildKeyLabels() {
    auto* bevel = new QFrame(centralWidget());
    bevel->setObjectName("Bevel1");
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(0, BevelTop, ClientWidth, BevelHeight);

    // Each key label is centred under the button whose command it names.
    struct KeyLabel {
        const char* name;
        const char* text;
        QToolButton* under;
    };
    const KeyLabel keys[] = {{"Label2", "F2", BlockDataButton},
                             {"Label3", "F3", InformButton},
                             {"Label4", "F4", ErrorButton},
                             {"Label5", "F5", SetinputButton},
                             {"Label6", "Alt+X", ExitButton}};
    ToolBar1->layout()->activate();
    for (const KeyLabel& k : keys) {
        auto* label = new QLabel(k.text, centralWidget());
        label->setObjectName(k.name);
        label->setFont(MainFont(true));
        label->setStyleSheet("color: blue;");
        label->setAlignment(Qt::AlignCenter);
        label->adjustSize();
        const int centre = k.under->geometry().center().x();
        label->move(centre - label->width() / 2, KeyLabelTop);
    }

    Label1 = new QLabel(texts::MainNotice, centralWidget());
    Label1->setObjectName("Label1");
    QFont small("Small Fonts");
    small.setPointSize(NoticePointSize);
    Label1->setFont(small);
    Label1->adjustSize();
    Label1->move(NoticeLeft, NoticeTop);
}

void TMainForm::FormCreate() {
    move(WindowLeft, WindowTop);
    ParamChoiceCount = ParameterCount;
    StorePath = std::filesystem::current_path() / StoreFileName;
    ReadStoreFile();
    MakeMassiv();
}

void TMainForm::ReadStoreFile() {
    LoadSettings(StorePath, ReceiveSettings);
}

void TMainForm::SaveStoreFile() {
    if (!WriteStoreFile(StorePath, ReceiveSettings)) {
        qCDebug(lcPort) << "store file" << StorePath.c_str()
                        << "not written:" << std::strerror(errno);
        ShowErrorMessage(texts::StoreWriteError, texts::StoreWriteErrorCaption);
    }
}

void TMainForm::MakeMassiv() {
    FillChannelSlots(ReceiveSettings, ChannelSlots);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The port is opened once the window is on the screen and drawn, so that
    // a failure's message comes over it, not over an empty screen.
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
    else
        QMetaObject::invokeMethod(this, &TMainForm::FormShow, Qt::QueuedConnection);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    QWindow* window = windowHandle();
    if (watched == window && event->type() == QEvent::Expose && window->isExposed()) {
        window->removeEventFilter(this);
        // Queued: the window draws itself on this very expose first.
        QMetaObject::invokeMethod(this, &TMainForm::FormShow, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::FormShow() {
    // The live data window stays hidden until F2 and is the costliest part
    // of the start: the program makes it only now, once this window is on
    // the screen and drawn.
    MakeLiveDataWindow();
    BlockDataForm->SetCommPort();
}

void TMainForm::MakeLiveDataWindow() {
    if (!BlockDataForm)
        BlockDataForm = new TBlockDataForm(*Link, nullptr);
}

void TMainForm::MenuKeysOnOff(bool on) {
    for (QAction* action : {BlockInformMenu, BlockDataMenu, BlockErrorMenu})
        action->setEnabled(on);
    for (QToolButton* button : {InformButton, BlockDataButton, ErrorButton})
        button->setEnabled(on);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    CloseWin();
    event->accept();
}

void TMainForm::CloseWin() {
    SaveStoreFile();
    hide();
    CommPort->Disconnect();
}

void TMainForm::FileExit() {
    close();
}

bool TMainForm::PortReady() {
    // A port lost while a window polled, or a line that hung up while the
    // program stood idle, is opened again before the window talks to the
    // block. If it cannot be, the open failure has been shown and the block
    // commands are off: the window is not opened.
    if (!BlockDataForm)
        return false;
    return Link->EnsurePortOpen(ReceiveSettings.PortIndex);
}

void TMainForm::BlockDataClick() {
    if (PortReady())
        BlockDataForm->exec();
}

void TMainForm::BlockInformClick() {
    if (PortReady())
        OpenModal(InformForm, *Link);
}

void TMainForm::BlockErrorMenuClick() {
    if (PortReady())
        OpenModal(ErrorForm, *Link);
}

void TMainForm::BlockSetInputMenuClick() {
    OpenModal(SetInputForm, *Link);
}

void TMainForm::AdvertButtonClick() {
    OpenModal(AdvertiseForm);
}
