// The main window: captions, short cuts, the sub-window openings and the
// store file at start and exit.
#include "SimulatedBlock.h"
#include "app/MainForm.h"
#include "link/CPDrv.h"
#include "link/LinkState.h"
#include "link/ThdTimer.h"
#include "screens/AdvertiseForm.h"
#include "screens/BlockDataForm.h"
#include "screens/COMErrorForm.h"
#include "screens/ErrorBox.h"
#include "screens/ErrorForm.h"
#include "screens/InformForm.h"
#include "screens/SetInputForm.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"
#include "settings/StoreFile.h"
#include "sim/BlockSimulator.h"
#include "tests/qt/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

// Each slot runs against a fresh simulated block started in init and ended in cleanup.
// TWindowFixture supplies startBlock, endBlock, OnNextModal, line_ and sim_. The tests reach the
// program's windows through globals such as MainForm, SetInputForm and BlockDataForm.
class TestMainForm : public QObject, public TWindowFixture {
    Q_OBJECT

    TMainForm* create() {
        // Builds the program's windows and hands back the main one through the global MainForm, so
        // each test works on the same objects the program code uses.
        CreateProgramWindows();
        return MainForm;
    }

private slots:
    // Runs before every slot: the block is started with pacing turned off, and a failed start
    // fails the test before any window is made.
    void init() {
        sim::SimOptions options;
        options.paced = false;
        QVERIFY(startBlock(options));
    }

    // Runs after every slot, even a failed one, and passes only when no top-level widgets remain
    // or none of them is an active modal.
    void cleanup() {
        endBlock();
        QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
                QApplication::activeModalWidget() == nullptr);
    }

    // Checks the fixed layout: the title, the position (10, 10), a central area of 729 by 76, and
    // equal minimum and maximum sizes, so the window cannot be resized.
    void captionsAndShortCuts() {
        TMainForm* w = create();
        QCOMPARE(w->windowTitle(), QString("Quenbor light"));
        QCOMPARE(w->pos(), QPoint(10, 10));
        QCOMPARE(w->centralWidget()->size(), QSize(729, 76));
        QCOMPARE(w->minimumSize(), w->maximumSize());

        QCOMPARE(w->BlockMenu->title(), QString("&Block "));
        // Each menu action with its caption and key. The '&' marks the Alt letter, and an empty
        // QKeySequence means About has no short cut.
        const struct {
            QAction* action;
            const char* caption;
            QKeySequence key;
        } items[] = {
            {w->BlockDataMenu, "&Receive data ", QKeySequence(Qt::Key_F2)},
            {w->BlockInformMenu, "&Information ", QKeySequence(Qt::Key_F3)},
            {w->BlockErrorMenu, "&Errors ", QKeySequence(Qt::Key_F4)},
            {w->BlockSetInputMenu, "Re&ceive setup ", QKeySequence(Qt::Key_F5)},
            {w->AdvertMenu, "&About program", QKeySequence()},
            {w->ExitMenu, "E&xit ", QKeySequence(Qt::ALT | Qt::Key_X)},
        };
        for (const auto& item : items) {
            QCOMPARE(item.action->text(), QString(item.caption));
            QCOMPARE(item.action->shortcut(), item.key);
        }
        QVERIFY(w->N2->isSeparator());

        const struct {
            const char* name;
            const char* caption;
        } buttons[] = {{"BlockDataButton", "Receive"}, {"InformButton", "Information"},
                       {"ErrorButton", "Errors"},      {"SetinputButton", "Setup"},
                       {"AdvertButton", "Program"},    {"ExitButton", "Exit"}};
        // Each named tool button must exist, show its caption and be enabled; a missing one fails
        // with its name as the message.
        for (const auto& b : buttons) {
            auto* button = w->findChild<QToolButton*>(b.name);
            QVERIFY2(button, b.name);
            QCOMPARE(button->text(), QString(b.caption));
            QVERIFY(button->isEnabled());
        }
        // These tool buttons must exist, be disabled and have no text; the first one that fails is
        // named in the message.
        const char* spacers[] = {"SpeedButton1", "SpeedButton2",  "SpeedButton3",
                                 "SpeedButton4", "SpeedButton5",  "SpeedButton6",
                                 "SpeedButton7", "SpeedButton14", "SpeedButton15"};
        for (const char* name : spacers) {
            auto* spacer = w->findChild<QToolButton*>(name);
            QVERIFY2(spacer && !spacer->isEnabled() && spacer->text().isEmpty(), name);
        }
        // Each label beside the buttons shows its short cut key as text.
        const char* keys[][2] = {{"Label2", "F2"},
                                 {"Label3", "F3"},
                                 {"Label4", "F4"},
                                 {"Label5", "F5"},
                                 {"Label6", "Alt+X"}};
        for (const auto& k : keys)
            QCOMPARE(w->findChild<QLabel*>(k[0])->text(), QString(k[1]));
    }

    // Each command is run twice, first by its tool button and then by its menu action. Each run
    // must open the named window modally, and OnNextModal is set again before each run so its
    // handler sees that run's window.
    void buttonsRunTheirCommands() {
        TMainForm* w = create();
        const struct {
            const char* button;
            QAction* menu;
            const char* windowName;
        } commands[] = {
            {"InformButton", w->BlockInformMenu, "InformForm"},
            {"ErrorButton", w->BlockErrorMenu, "ErrorForm"},
            {"SetinputButton", w->BlockSetInputMenu, "SetInputForm"},
            {"AdvertButton", w->AdvertMenu, "AdvertiseForm"},
            {"BlockDataButton", w->BlockDataMenu, "BlockDataForm"},
        };
        for (const auto& c : commands) {
            for (int viaMenu = 0; viaMenu < 2; ++viaMenu) {
                QString seen;
                OnNextModal([&seen](QWidget* modal) { seen = modal->objectName(); });
                if (viaMenu)
                    c.menu->trigger();
                else
                    w->findChild<QToolButton*>(c.button)->click();
                QCOMPARE(seen, QString(c.windowName));
            }
        }
        // After all runs these four globals are null again, so each of these windows lives only
        // while it is open.
        QVERIFY(!InformForm && !ErrorForm && !SetInputForm && !AdvertiseForm);
    }

    // Shows that each opening makes a new setup window. While the first one is open, the global
    // SetInputForm points to it. After it closes, the QPointer is null, so it was destroyed. A
    // property set on it is absent on the second one, so the second is a new object and not the
    // first shown again.
    void eachOpeningGivesAFreshInstance() {
        TMainForm* w = create();
        QPointer<TSetInputForm> first;
        bool globalHeldIt = false;
        OnNextModal([&](QWidget* modal) {
            first = qobject_cast<TSetInputForm*>(modal);
            globalHeldIt = (SetInputForm == first);
            modal->setProperty("touched", true);
        });
        w->BlockSetInputMenuClick();
        QVERIFY(globalHeldIt);
        QVERIFY(first.isNull()); // destroyed when it closed
        QVERIFY(!SetInputForm);

        QVariant touched;
        OnNextModal([&](QWidget* modal) { touched = modal->property("touched"); });
        w->BlockSetInputMenuClick();
        QVERIFY(!touched.isValid());
    }

    // The main window must be shown and active so the function keys reach its short cuts. After
    // each modal closes it is activated again before the next key is sent.
    void functionKeysOpenTheBlockWindows() {
        TMainForm* w = create();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        const struct {
            Qt::Key key;
            const char* windowName;
        } keys[] = {{Qt::Key_F3, "InformForm"},
                    {Qt::Key_F4, "ErrorForm"},
                    {Qt::Key_F5, "SetInputForm"},
                    {Qt::Key_F2, "BlockDataForm"}};
        for (const auto& k : keys) {
            QString seen;
            OnNextModal([&seen](QWidget* modal) { seen = modal->objectName(); });
            QTest::keyClick(w, k.key);
            // QTRY_ forms keep processing events until the condition holds or they time out, so
            // the window may open after keyClick has returned.
            QTRY_COMPARE(seen, QString(k.windowName));
            QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
        }
    }

    // Each row is a function run on the shown main window before Alt+X. It leaves the input with
    // the window itself, with the menu bar, or with the open Block menu.
    void altXEndsTheProgramAndWritesTheStore_data() {
        // What the technician did in the main window before pressing Alt+X.
        QTest::addColumn<std::function<void(TMainForm*)>>("before");
        QTest::newRow("nothing") << std::function<void(TMainForm*)>([](TMainForm*) {});
        // A lone Alt press moves focus to the menu bar, which must hold it before Alt+X is sent.
        QTest::newRow("a lone Alt") << std::function<void(TMainForm*)>([](TMainForm* w) {
            QTest::keyClick(w, Qt::Key_Alt);
            QTRY_VERIFY(w->menuBar()->hasFocus());
        });
        // Alt+B opens the Block menu through the '&B' in its title. Esc closes it again but leaves
        // focus in the menu bar.
        QTest::newRow("Alt+B, then Esc") << std::function<void(TMainForm*)>([](TMainForm* w) {
            QTest::keyClick(w, Qt::Key_B, Qt::AltModifier);
            QTRY_VERIFY(w->BlockMenu->isVisible());
            QTest::keyClick(w->BlockMenu, Qt::Key_Escape);
            QTRY_VERIFY(!w->BlockMenu->isVisible());
            QTRY_VERIFY(w->menuBar()->hasFocus());
        });
        // Here the menu stays open, so the key below goes to the popup found by activePopupWidget.
        QTest::newRow("the Block menu open") << std::function<void(TMainForm*)>([](TMainForm* w) {
            QTest::keyClick(w, Qt::Key_B, Qt::AltModifier);
            QTRY_VERIFY(w->BlockMenu->isVisible());
        });
    }
    void altXEndsTheProgramAndWritesTheStore() {
        QFETCH(std::function<void(TMainForm*)>, before);
        TMainForm* w = create();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        before(w);
        // The key goes where a real press would: to the open popup first, then to the focus
        // widget, and to the window only when neither exists.
        QWidget* focus = QApplication::activePopupWidget();
        if (!focus)
            focus = QApplication::focusWidget() ? QApplication::focusWidget() : w;
        QTest::keyClick(focus, Qt::Key_X, Qt::AltModifier);
        QTRY_VERIFY(!w->isVisible()); // at the first press
        // Exit writes the store file, and its size must equal StoreFileSize whichever state the
        // menus were in.
        QVERIFY(std::filesystem::exists(StoreFileName));
        QCOMPARE(std::filesystem::file_size(StoreFileName), StoreFileSize);
    }

    // Shows that settings changed in one run are read back at the next. The first window sees the
    // defaults: 15 channels, period index 8 and 50 parameter choices. The values are then changed
    // and the window closed, which writes them to the store file.
    void settingsComeBackAtTheNextStart() {
        {
            TMainForm* w = create();
            QCOMPARE(ReceiveSettings.ChannelCount, 15); // no file: defaults
            QCOMPARE(ReceiveSettings.PeriodIndex, 8);
            QCOMPARE(ParamChoiceCount, 50);
            ReceiveSettings.PeriodIndex = 2;
            ReceiveSettings.ChannelCount = 3;
            ReceiveSettings.ChannelParam[0] = 49;
            w->close();
        }
        // The windows are deleted and the settings reset, so the values checked below can only
        // come from reading the store file.
        DeleteProgramWindows();
        ResetReceiveSettings();

        create();
        QCOMPARE(ReceiveSettings.PeriodIndex, 2);
        QCOMPARE(ReceiveSettings.ChannelCount, 3);
        QCOMPARE(ReceiveSettings.ChannelParam[0], 49);
        // The slot table is rebuilt from the read settings too: channel 0, whose parameter was set
        // to 49, must have the address 0xF67E.
        QCOMPARE(ChannelSlots[0].Address, 0xF67E);
    }

    // A directory named qb_store.new stands where the new store file would go, so the write fails.
    // FileExit must then show exactly one critical message box with this text and caption, and
    // still hide the window.
    void unwritableStoreShowsTheMessageOnceAndStillEnds() {
        TMainForm* w = create();
        w->show();
        std::filesystem::create_directory("qb_store.new"); // blocks the new file
        int boxes = 0;
        QString text, caption;
        OnNextModal([&](QWidget* modal) {
            ++boxes;
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            text = box->text();
            caption = box->windowTitle();
            QCOMPARE(box->icon(), QMessageBox::Critical);
        });
        w->FileExit();
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(boxes, 1);
        QCOMPARE(text, QString("Fails to write down a file `store`"));
        QCOMPARE(caption, QString("Data record error"));
    }

    // Showing the window connects the port to the simulated block with no error box, which leaves
    // the block commands enabled; closing the window disconnects it.
    void firstShowingOpensThePort() {
        TMainForm* w = create();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_VERIFY(w->CommPort->Connected());
        QVERIFY(line_->boxes.empty());
        QVERIFY(w->BlockDataButton->isEnabled() && w->BlockDataMenu->isEnabled());
        w->close();
        QVERIFY(!w->CommPort->Connected()); // closed at exit
    }

    // com1 is removed and the port index set to 2, so the open fails. One error box is recorded,
    // and only the three commands that talk to the block are disabled, while setup, about and exit
    // stay usable.
    void portThatCannotOpenDisablesExactlyTheBlockCommands() {
        std::filesystem::remove("dosdevices/com1");
        TMainForm* w = create();
        ReceiveSettings.PortIndex = 2; // COM3: no such link
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTRY_COMPARE(line_->boxes,
                     std::vector<std::string>{
                         "COM-port open error: Port COM3 does not exist or, is already used."});
        QVERIFY(!w->CommPort->Connected());

        QAction* disabled[] = {w->BlockInformMenu, w->BlockDataMenu, w->BlockErrorMenu};
        for (QAction* a : disabled)
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        QToolButton* off[] = {w->InformButton, w->BlockDataButton, w->ErrorButton};
        for (QToolButton* b : off)
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(w->BlockSetInputMenu->isEnabled() && w->SetinputButton->isEnabled());
        QVERIFY(w->AdvertMenu->isEnabled() && w->AdvertButton->isEnabled());
        QVERIFY(w->ExitMenu->isEnabled() && w->ExitButton->isEnabled());

        // F2 to F4 do nothing now; F5 still opens the receive setup.
        for (Qt::Key key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4}) {
            // Each key gets 20 ms for a modal to appear before the check that none did.
            QTest::keyClick(w, key);
            QTest::qWait(20);
            QVERIFY(QApplication::activeModalWidget() == nullptr);
        }
        QString seen;
        OnNextModal([&seen](QWidget* modal) { seen = modal->objectName(); });
        QTest::keyClick(w, Qt::Key_F5);
        QTRY_COMPARE(seen, QString("SetInputForm"));

        // A later success enables them again.
        ReceiveSettings.PortIndex = 0;
        // The dosdevices/com1 link to the simulator's slave side is made again, with port index 0.
        // SetCommPort in the live data window can then open it, and it must enable the three
        // commands again.
        std::filesystem::create_directories("dosdevices");
        std::filesystem::create_symlink(sim_->SlavePath(), "dosdevices/com1");
        QVERIFY(BlockDataForm->SetCommPort());
        for (QAction* a : disabled)
            QVERIFY(a->isEnabled());
        for (QToolButton* b : off)
            QVERIFY(b->isEnabled());

        // Exit still writes the store file.
        w->FileExit();
        QVERIFY(std::filesystem::exists(StoreFileName));
    }

    // Drives the setup window by keys. It then checks that the live data window shows the chosen
    // rows and interval, that the block gets the expected frames, and that the store file at exit
    // holds the expected bytes.
    void setupChoicesReachTheLiveDataAndTheStoreFile() {
        TMainForm* w = create();
        w->CommPort->SetInputTimeout(TestInputTimeoutMs);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));

        // F5: 3 channels, channel 2 on the last catalogue row, 50 ms, OK.
        bool setUp = false;
        OnNextModal([&setUp](QWidget* modal) {
            auto* form = qobject_cast<TSetInputForm*>(modal);
            QVERIFY(form);
            // Home and then two Downs move from the first entry to the third, which must read 3.
            // End puts channel 2 on the last catalogue row, and Home with three Downs picks the
            // fourth period entry, 50.
            QTest::keyClick(form->ChanNumberBox, Qt::Key_Home);
            QTest::keyClick(form->ChanNumberBox, Qt::Key_Down);
            QTest::keyClick(form->ChanNumberBox, Qt::Key_Down);
            QCOMPARE(form->ChanNumberBox->currentText(), QString("3"));
            QTest::keyClick(form->ChannelBoxes[1], Qt::Key_End);
            QTest::keyClick(form->TimeSelect, Qt::Key_Home);
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(form->TimeSelect, Qt::Key_Down);
            QCOMPARE(form->TimeSelect->currentText(), QString("50"));
            form->SetInputOK->click();
            setUp = true;
        });
        QTest::keyClick(w, Qt::Key_F5);
        QTRY_VERIFY(setUp);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));

        // F2: three rows, the new set-up sent, then polls every 50 ms.
        sim_->ClearLog();
        QStringList rows;
        int visibleRows = 0;
        uint16_t interval = 0;
        OnNextModal([&](QWidget* modal) {
            auto* data = qobject_cast<TBlockDataForm*>(modal);
            QVERIFY(data);
            // Of the 15 name rows, only the first three may be visible, one for each chosen
            // channel.
            for (int r = 0; r < 15; ++r)
                if (data->NameLabels[r]->isVisible())
                    ++visibleRows;
            for (int r = 0; r < 3; ++r)
                rows << data->ShortNameLabels[r]->text() + " " + data->NameLabels[r]->text();
            interval = data->DataTimer->Interval();
            // Waiting inside the handler keeps the data window open until the simulator has logged
            // at least five frames.
            QTRY_VERIFY(sim_->FrameCount() >= 5);
        });
        QTest::keyClick(w, Qt::Key_F2);
        QTRY_COMPARE(visibleRows, 3);
        QCOMPARE(rows, QStringList({"rpm_x Routine engine speed", "ADC15 ADC chanel 15",
                                    "beta Injected fuel amount"}));
        QCOMPARE(interval, uint16_t(50));
        using Frame = std::array<uint8_t, 6>;
        // The first five logged frames must begin with these six bytes each, compared in order.
        const Frame sent[] = {{0x09, 0x85, 0x00, 0xB0, 0xF6, 0x34},
                              {0x09, 0x85, 0x01, 0xDC, 0xF6, 0x61},
                              {0x09, 0x85, 0x02, 0x7E, 0xF6, 0x04},
                              {0x09, 0x85, 0x03, 0xC4, 0xF6, 0x4B},
                              {0x09, 0x84, 0x00, 0x00, 0x0F, 0x9C}};
        const auto frames = sim_->Frames();
        QVERIFY(frames.size() >= 5);
        for (size_t i = 0; i < 5; ++i)
            QVERIFY2(std::equal(sent[i].begin(), sent[i].end(), frames[i].bytes.begin()),
                     qPrintable(QString("frame %1").arg(i)));
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);

        // Exit writes the choices to the store file.
        w->FileExit();
        // The store file is read whole and compared with 18 int32 values, each written least
        // significant byte first; for example, 49 becomes the bytes 49, 0, 0, 0.
        std::ifstream in(StoreFileName, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<uint8_t> expected;
        for (int32_t v : {3, 0, 3, 0, 49, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})
            for (int b = 0; b < 4; ++b)
                expected.push_back(uint8_t(uint32_t(v) >> (8 * b)));
        QCOMPARE(bytes, expected);
    }

    // The open failure's message must come only after the main window is visible and exposed. The
    // hook replaces the box with a counter that also records whether this was so.
    void portMessageComesOverTheDrawnMainWindow() {
        std::filesystem::remove("dosdevices/com1");
        TMainForm* w = create();
        bool drawnFirst = false;
        int boxes = 0;
        LinkHooks().ErrorBoxWithDetails = [&](const char*, const char*, const char*) {
            ++boxes;
            drawnFirst = w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
        };
        w->show();
        QTRY_COMPARE(boxes, 1);
        QVERIFY(drawnFirst);
    }

    // com1 is a link to a path that does not exist, and the real message box is used, so this
    // box's own text, caption and details are checked. The details name the link, its target and
    // the system's error text.
    void openFailureBoxTellsWhyInItsDetails() {
        std::filesystem::remove("dosdevices/com1");
        std::filesystem::create_symlink("/dev/quenbor-adapter-gone", "dosdevices/com1");
        LinkHooks().ErrorBoxWithDetails = ShowErrorMessageWithDetails; // the real box
        QString text, caption, details;
        int boxes = 0;
        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            ++boxes;
            text = box->text();
            caption = box->windowTitle();
            details = box->detailedText();
        });
        TMainForm* w = create();
        w->show();
        QTRY_COMPARE(boxes, 1);
        QCOMPARE(text, QString("Port COM1 does not exist or, is already used."));
        QCOMPARE(caption, QString("COM-port open error"));
        QCOMPARE(details, QString::fromUtf8("dosdevices/com1 \u2192 /dev/quenbor-adapter-gone: No "
                                            "such file or directory. The adapter is unplugged, or "
                                            "came back under another name; a link to its "
                                            "/dev/serial/by-id name keeps working."));
        // The block commands end up disabled, as in the other failed-open test.
        QVERIFY(!w->BlockDataButton->isEnabled());
    }

    // With its details open and their button focused, Return still presses
    // OK, the box's default.
    void openFailureBoxReturnPressesOkWithDetailsOpen() {
        // With com1 removed, the open fails and the real box with details comes up once.
        std::filesystem::remove("dosdevices/com1");
        LinkHooks().ErrorBoxWithDetails = ShowErrorMessageWithDetails; // the real box
        int boxes = 0;
        bool detailsShown = false;
        bool okPressed = false;
        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            ++boxes;
            box->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(box));
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            QPushButton* details = nullptr;
            // The only push button other than OK is taken as the details button.
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b != ok)
                    details = b;
            QVERIFY(details);
            details->setFocus(Qt::TabFocusReason);
            // Space on the focused details button opens the details, and a visible QTextEdit child
            // shows that it did.
            QTest::keyClick(details, Qt::Key_Space); // opens the details
            for (QWidget* w : box->findChildren<QWidget*>())
                detailsShown = detailsShown || (w->inherits("QTextEdit") && w->isVisible());
            // Return goes to whatever has focus in the box, here the details button. It must still
            // close the box with OK as the clicked button.
            QTest::keyClick(box->focusWidget(), Qt::Key_Return);
            okPressed = box->clickedButton() == ok && !box->isVisible();
        });
        TMainForm* w = create();
        w->show();
        QTRY_COMPARE(boxes, 1);
        QVERIFY(detailsShown);
        QVERIFY(okPressed);
    }
};

// QTEST_MAIN makes the QApplication and runs every private slot, with init before each one and
// cleanup after it.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
