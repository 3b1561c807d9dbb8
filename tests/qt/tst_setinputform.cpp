// The receive setup window against the main window, the live data window and
// the simulated block: lists, channel rows, OK, Cancel, Esc, port changes.
#include "PtyPair.h"
#include "SimulatedBlock.h"
#include "app/MainForm.h"
#include "link/CPDrv.h"
#include "screens/BlockDataForm.h"
#include "screens/SetInputForm.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"
#include "tests/qt/WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <vector>

namespace {

using Params = std::vector<int32_t>;
using Picks = QList<QPair<int, int>>; // channel list, item

Params ChannelParams() {
    // Copies the first MaxChannels entries of ReceiveSettings.ChannelParam into a vector, so a
    // whole set of channel choices can be compared with one QCOMPARE against a Params literal.
    return Params(ReceiveSettings.ChannelParam, ReceiveSettings.ChannelParam + MaxChannels);
}

void SetChannelParams(const Params& p) {
    // Writes p.size() entries with no bounds check, so callers pass at most MaxChannels values.
    std::copy(p.begin(), p.end(), ReceiveSettings.ChannelParam);
}

// What a pick from the open list does: the selection moves and the list
// reports the user's choice.
void Pick(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    // setCurrentIndex alone emits only currentIndexChanged, so activated is emitted by hand with
    // the same index. Handlers tied to a user's choice then run as they would after a real pick.
    emit box->activated(index);
}

// Only OK accepts the window. The other four end it Rejected, as closingWithoutOkDropsTheChoices
// checks. For a port change, Cancel alone goes back to the saved port; Esc and the close box keep
// the new one.
enum class Closing { OK, Cancel, EscOnList, EscOnButton, CloseBox };

void Close(TSetInputForm* form, Closing how) {
    switch (how) {
    case Closing::OK:
        form->SetInputOK->click();
        break;
    case Closing::Cancel:
        form->SetInputCancel->click();
        break;
    case Closing::EscOnList:
        // The key goes to a child widget, not the window itself, so Escape has to reach the window
        // from a focused channel list (here) or from the OK button (next case).
        QTest::keyClick(form->ChannelBoxes[0], Qt::Key_Escape);
        break;
    case Closing::EscOnButton:
        QTest::keyClick(form->SetInputOK, Qt::Key_Escape);
        break;
    case Closing::CloseBox:
        // Stands for the title bar's close box; the window is still expected to end Rejected.
        form->close();
        break;
    }
}

// The exact text of the one message box shown when COM3, which has no link, fails to open. The
// rows compare it against line_->boxes.
const char* const OpenFailureCOM3 =
    "COM-port open error: Port COM3 does not exist or, is already used.";

} // namespace

// These declarations let the three types be used as QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(Closing)
Q_DECLARE_METATYPE(Params)
Q_DECLARE_METATYPE(std::vector<std::string>)

class TestSetInputForm : public QObject, public TWindowFixture {
    Q_OBJECT

    std::unique_ptr<PtyPair> com2_;
    int opens_ = 0; // the link told the main window about the block commands

    // Opens the window over the main window, as F5 does, but without a
    // modal loop so the test can drive it.
    TSetInputForm* openForm() {
        // The global SetInputForm is set so cleanup can delete it. open() shows the window but
        // does not block the way exec() would, so each test goes on to pick and close by hand.
        SetInputForm = new TSetInputForm(*MainForm->Link);
        SetInputForm->open();
        return SetInputForm;
    }

    bool blockCommandsEnabled() const {
        // Both the button and the menu must be enabled; the port tests read this as the sign that
        // the port is open.
        return MainForm->BlockDataButton->isEnabled() && MainForm->BlockDataMenu->isEnabled();
    }

private slots:
    void init() {
        sim::SimOptions options;
        // Unpaced, the simulated block answers without waiting for real time.
        options.paced = false;
        QVERIFY(startBlock(options));
        // A second pseudo terminal; linking its slave as COM2 makes COM2 openable. COM3 is never
        // linked here, so it always fails unless a test links it.
        com2_ = std::make_unique<PtyPair>();
        QVERIFY(com2_->ok());
        QVERIFY(line_->dir.linkComPort(2, com2_->slavePath()));

        // With no store file the receive settings are the defaults: period item 8 (1000 ms), COM1,
        // 15 channels, channel rows 0..14.
        makeWindows();                                // no store file: the defaults, COM1
        MainForm->show();                             // opens COM1 through the live data window
        QTRY_VERIFY(MainForm->CommPort->Connected()); // opened once the window is drawn
        // Set to zero only after COM1's first opening, so each count covers what the setup window
        // causes and nothing from start-up.
        opens_ = 0;
        // The old callback is captured by value and still called, so the main window keeps
        // enabling and disabling its block commands. Each call, for an opening that works or one
        // that fails, adds one to opens_.
        MainForm->Link->OnMenuKeys = [this, keys = MainForm->Link->OnMenuKeys](bool on) {
            ++opens_;
            keys(on);
        };
    }

    void cleanup() {
        // The form was constructed over MainForm->Link, so it is deleted before
        // DeleteProgramWindows. COM2's terminal and the block go last.
        delete SetInputForm;
        SetInputForm = nullptr;
        DeleteProgramWindows();
        com2_.reset();
        endBlock();
    }

    void showsTheListsAndTexts() {
        TSetInputForm* w = openForm();
        QCOMPARE(w->windowTitle(), QString("Setup"));
        QCOMPARE(w->size(), QSize(388, 472));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        const struct {
            const char* name;
            const char* text;
        } labels[] = {{"Label5", "Entered channels quantity"},
                      {"Label1", "COM-port select"},
                      {"Label2", "Input period (ms)"},
                      {"Label6", "Channel #1"},
                      {"Label7", "Channel #2"},
                      {"Label20", "Channel #15"}};
        for (const auto& l : labels)
            QCOMPARE(w->findChild<QLabel*>(l.name)->text(), QString(l.text));
        for (int r = 0; r < MaxChannels; ++r)
            QCOMPARE(w->RowLabels[r]->text(), QString("Channel #%1").arg(r + 1));
        QCOMPARE(w->SetInputOK->text(), QString("OK"));
        QCOMPARE(w->SetInputCancel->text(), QString("Cancel"));

        auto items = [](const QComboBox* box) {
            QStringList texts;
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
            return texts;
        };
        QCOMPARE(items(w->TimeSelect), QStringList({"5", "10", "25", "50", "100", "200", "300",
                                                    "500", "1000", "5000", "10000", "50000"}));
        QCOMPARE(items(w->CommSelect),
                 QStringList({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6"}));
        QCOMPARE(items(w->ChanNumberBox), QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9",
                                                       "10", "11", "12", "13", "14", "15"}));
        for (int i = 0; i < MaxChannels; ++i) {
            // The channel lists are named ComboBox2 to ComboBox16, so row i is ComboBox(i+2) and
            // must be the same object as ChannelBoxes[i].
            QComboBox* box = w->findChild<QComboBox*>(QString("ComboBox%1").arg(i + 2));
            QCOMPARE(box, w->ChannelBoxes[i]);
            QCOMPARE(box->count(), 50);
            QCOMPARE(box->itemText(0), QString("rpm_x  (Routine engine speed)"));
            QCOMPARE(box->itemText(4), QString("ect  (Engine coolant temperature)"));
            QCOMPARE(box->itemText(49), QString("ADC15  (ADC chanel 15)"));
            QVERIFY(!box->isEditable());
        }
        // The defaults selected: 1000 ms, COM1, 15 channels, rows 0..14.
        QCOMPARE(w->TimeSelect->currentText(), QString("1000"));
        QCOMPARE(w->CommSelect->currentIndex(), 0);
        QCOMPARE(w->ChanNumberBox->currentText(), QString("15"));
        // The default channel choices are the identity, so row 14 selects item 14.
        QCOMPARE(w->ChannelBoxes[14]->currentIndex(), 14);
    }

    // The channel lists are flat light orange, their drop-down button too
    // (a style may shade a palette colour, so the pixels are looked at): a
    // row of pixels between the frame and the text, across the whole list;
    // the button still shows its dark arrow.
    void channelListsAreFlatLightOrange() {
        TSetInputForm* w = openForm();
        const QColor orange(240, 202, 166);
        const int frame = 2;
        const int button = 16; // the drop-down button at the right end
        for (QComboBox* box : {w->ChannelBoxes[0], w->ChannelBoxes[14]}) {
            const QImage face = box->grab().toImage();
            // One row of pixels at y = frame, from x = 2 to width - 3, must be exactly the orange.
            // With a 2-pixel frame this skips the border but crosses the button.
            for (int x = frame; x < face.width() - frame; ++x)
                QVERIFY2(face.pixelColor(x, frame) == orange,
                         qPrintable(QString("%1 at x %2: %3")
                                        .arg(box->objectName())
                                        .arg(x)
                                        .arg(face.pixelColor(x, frame).name())));
            int dark = 0;
            for (int y = frame; y < face.height() - frame; ++y)
                for (int x = face.width() - button; x < face.width() - frame; ++x)
                    dark += face.pixelColor(x, y).lightness() < 64 ? 1 : 0;
            QVERIFY2(dark > 0, qPrintable(box->objectName() + " shows no arrow"));
        }
    }

    void countShowsItsRowsAndHiddenRowsKeepTheirChoices_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("1 channel") << 1;
        QTest::newRow("3 channels") << 3;
        QTest::newRow("15 channels") << 15;
    }
    void countShowsItsRowsAndHiddenRowsKeepTheirChoices() {
        QFETCH(int, count);
        // Covers both ends of the list (0 and 49) and a repeated choice (3 in rows 6 and 7). Each
        // shown row must keep its own value.
        const Params stored = {49, 7, 30, 0, 12, 45, 3, 3, 21, 38, 1, 17, 29, 44, 8};
        ReceiveSettings.ChannelCount = count;
        SetChannelParams(stored);
        TSetInputForm* w = openForm();
        // Item i of the count list shows i + 1, so a count of 3 is item 2.
        QCOMPARE(w->ChanNumberBox->currentIndex(), count - 1);
        for (int r = 0; r < MaxChannels; ++r) {
            // isVisible is true only for shown widgets; open() showed the form, so the hidden rows
            // are exactly those from count up.
            QCOMPARE(w->RowLabels[r]->isVisible(), r < count);
            QCOMPARE(w->ChannelBoxes[r]->isVisible(), r < count);
            QCOMPARE(w->ChannelBoxes[r]->currentIndex(), stored[size_t(r)]);
        }
        // Raising the count brings every row back with its stored choice.
        QTest::keyClick(w->ChanNumberBox, Qt::Key_End);
        QCOMPARE(w->ChanNumberBox->currentText(), QString("15"));
        for (int r = 0; r < MaxChannels; ++r) {
            QVERIFY(w->RowLabels[r]->isVisible() && w->ChannelBoxes[r]->isVisible());
            QCOMPARE(w->ChannelBoxes[r]->currentIndex(), stored[size_t(r)]);
        }
        // Raising the count only changes the window; ReceiveSettings is untouched until OK.
        QCOMPARE(ReceiveSettings.ChannelCount, count); // nothing written before OK
    }

    void okWritesThePeriodTheCountAndTheVisibleChannels_data() {
        QTest::addColumn<int>("startCount");
        QTest::addColumn<int>("newCount");
        QTest::addColumn<int>("periodItem");
        QTest::addColumn<Picks>("picks"); // channel list, item
        QTest::addColumn<int>("period");
        QTest::addColumn<Params>("params");
        QTest::addColumn<int>("slot0"); // addresses in the first and last slots after OK
        QTest::addColumn<int>("slot14");

        // Row 5 is picked as 30 but is hidden once the count is 2, so params[5] stays 5. Slot 14
        // is cleared before OK and stays 0, because only two slots are active.
        QTest::newRow("15 -> 2 writes entries 0 and 1 only")
            << 15 << 2 << 8 << Picks{{0, 49}, {1, 48}, {5, 30}} << 8
            << Params{49, 48, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14} << 0xF67E << 0;
        QTest::newRow("last period is 50000, index 11")
            << 15 << 15 << 11 << Picks{} << 11
            << Params{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14} << 0xF6DC << 0xF6CC;
        // Starting from 3 channels, rows 3..14 were hidden but still held 3..14, and OK writes
        // them all along with the pick of 33 in row 14.
        QTest::newRow("3 -> 15 writes the stored choices of the hidden rows")
            << 3 << 15 << 0 << Picks{{14, 33}} << 0
            << Params{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 33} << 0xF6DC << 0xF6EE;
    }
    void okWritesThePeriodTheCountAndTheVisibleChannels() {
        QFETCH(int, startCount);
        QFETCH(int, newCount);
        QFETCH(int, periodItem);
        QFETCH(Picks, picks);
        QFETCH(int, period);
        QFETCH(Params, params);
        QFETCH(int, slot0);
        QFETCH(int, slot14);
        ReceiveSettings.ChannelCount = startCount;
        // Rebuilds ChannelSlots for the starting count before slot 14 is cleared.
        MainForm->MakeMassiv();
        ChannelSlots[14] = TChannelSlot{}; // to see whether OK fills it

        TSetInputForm* w = openForm();
        // The count list is zero-based against its text, so a count of 2 is item 1.
        Pick(w->ChanNumberBox, newCount - 1);
        Pick(w->TimeSelect, periodItem);
        for (const auto& p : picks)
            Pick(w->ChannelBoxes[p.first], p.second);
        if (periodItem == 11)
            QCOMPARE(w->TimeSelect->currentText(), QString("50000"));
        Close(w, Closing::OK);

        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(ReceiveSettings.PeriodIndex, period);
        // No port was picked, so PortIndex must still be COM1's 0.
        QCOMPARE(ReceiveSettings.PortIndex, 0);
        QCOMPARE(ReceiveSettings.ChannelCount, newCount);
        QCOMPARE(ChannelParams(), params);
        // The slots follow for the active channels only.
        QCOMPARE(ChannelSlots[0].Address, slot0);
        QCOMPARE(ChannelSlots[14].Address, slot14);
    }

    void closingWithoutOkDropsTheChoices_data() {
        QTest::addColumn<Closing>("how");
        QTest::newRow("Cancel") << Closing::Cancel;
        QTest::newRow("Esc on a channel list") << Closing::EscOnList;
        QTest::newRow("Esc on the OK button") << Closing::EscOnButton;
        QTest::newRow("close box") << Closing::CloseBox;
    }
    void closingWithoutOkDropsTheChoices() {
        QFETCH(Closing, how);
        TSetInputForm* w = openForm();
        Pick(w->ChanNumberBox, 1);
        Pick(w->TimeSelect, 0);
        Pick(w->ChannelBoxes[0], 49);
        Close(w, how);

        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Rejected));
        // Item 8 (1000 ms), 15 channels and identity rows are the defaults from init, so any
        // earlier pick leaking through would show here.
        QCOMPARE(ReceiveSettings.PeriodIndex, 8);
        QCOMPARE(ReceiveSettings.ChannelCount, 15);
        QCOMPARE(ChannelParams(), (Params{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
        QCOMPARE(ChannelSlots[0].Address, 0xF6DC);
        // No port was touched, so the link never reported block commands.
        QCOMPARE(opens_, 0);
    }

    void portChangesReopenAtOnce_data() {
        QTest::addColumn<QList<int>>("picks");
        QTest::addColumn<Closing>("how");
        // opens counts OnMenuKeys calls, failed openings included. "COM2, Cancel" is 2: COM2 on
        // the pick, then COM1 again on Cancel.
        QTest::addColumn<int>("opens"); // port openings, each closing first
        QTest::addColumn<int>("portIndex");
        QTest::addColumn<QString>("open"); // the port open at the end, "" for none
        QTest::addColumn<std::vector<std::string>>("boxes");

        const std::vector<std::string> none;
        QTest::newRow("COM1 -> COM2 -> COM1, Cancel reopens nothing more")
            << QList<int>{1, 0} << Closing::Cancel << 2 << 0 << "\\\\.\\COM1" << none;
        QTest::newRow("COM2, Cancel goes back to COM1")
            << QList<int>{1} << Closing::Cancel << 2 << 0 << "\\\\.\\COM1" << none;
        QTest::newRow("COM2, Esc keeps COM2")
            << QList<int>{1} << Closing::EscOnList << 1 << 1 << "\\\\.\\COM2" << none;
        QTest::newRow("COM2, close box keeps COM2")
            << QList<int>{1} << Closing::CloseBox << 1 << 1 << "\\\\.\\COM2" << none;
        QTest::newRow("COM2, OK keeps COM2")
            << QList<int>{1} << Closing::OK << 1 << 1 << "\\\\.\\COM2" << none;
        // Picking the index of the port that is already open causes no opening at all.
        QTest::newRow("COM1 again while it is open: nothing")
            << QList<int>{0} << Closing::OK << 0 << 0 << "\\\\.\\COM1" << none;
        QTest::newRow("COM3 cannot open, COM2 can")
            << QList<int>{2, 1} << Closing::OK << 2 << 1 << "\\\\.\\COM2"
            << std::vector<std::string>{OpenFailureCOM3};
        QTest::newRow("COM3 cannot open, Esc leaves it chosen and closed")
            << QList<int>{2} << Closing::EscOnButton << 1 << 2 << ""
            << std::vector<std::string>{OpenFailureCOM3};
        QTest::newRow("COM3 cannot open, Cancel reopens COM1")
            << QList<int>{2} << Closing::Cancel << 2 << 0 << "\\\\.\\COM1"
            << std::vector<std::string>{OpenFailureCOM3};
    }
    void portChangesReopenAtOnce() {
        QFETCH(QList<int>, picks);
        QFETCH(Closing, how);
        QFETCH(int, opens);
        QFETCH(int, portIndex);
        QFETCH(QString, open);
        QFETCH(std::vector<std::string>, boxes);
        TSetInputForm* w = openForm();
        // The port index held when the window opened; Cancel returns to it.
        QCOMPARE(w->SavedPortIndex, 0);
        for (int pick : picks) {
            Pick(w->CommSelect, pick);
            // Written and reopened at once; COM3 has no link and cannot open.
            const bool good = pick != 2;
            QCOMPARE(ReceiveSettings.PortIndex, pick);
            // pick 1 gives "\\\\.\\COM2", the name of the second port.
            QCOMPARE(MainForm->CommPort->PortName(), "\\\\.\\COM" + std::to_string(pick + 1));
            QCOMPARE(MainForm->CommPort->Connected(), good);
            QCOMPARE(blockCommandsEnabled(), good);
        }
        Close(w, how);

        QVERIFY(!w->isVisible());
        QCOMPARE(opens_, opens);
        QCOMPARE(ReceiveSettings.PortIndex, portIndex);
        // An empty expected name means no port may be connected at the end.
        QCOMPARE(MainForm->CommPort->Connected(), !open.isEmpty());
        if (!open.isEmpty())
            QCOMPARE(QString::fromStdString(MainForm->CommPort->PortName()), open);
        QCOMPARE(blockCommandsEnabled(), !open.isEmpty());
        // The failure message must appear exactly as often as the rows list it, once per failed
        // COM3 attempt.
        QCOMPARE(line_->boxes, boxes);
    }

    // Picking the same index again retries here because that port is closed, unlike picking the
    // open COM1 again.
    void pickingAFailedPortAgainTriesItOnceMore() {
        TSetInputForm* w = openForm();
        Pick(w->CommSelect, 2);
        QVERIFY(!blockCommandsEnabled());
        // The technician links an adapter as COM3 and picks COM3 once more.
        PtyPair com3;
        QVERIFY(line_->dir.linkComPort(3, com3.slavePath()));
        Pick(w->CommSelect, 2);
        QVERIFY(MainForm->CommPort->Connected());
        QVERIFY(blockCommandsEnabled());
        // One call for the failed attempt and one for the opening that works; the second pick
        // shows no new box.
        QCOMPARE(opens_, 2);
        QCOMPARE(line_->boxes, std::vector<std::string>{OpenFailureCOM3});
        Close(w, Closing::OK);
        QCOMPARE(ReceiveSettings.PortIndex, 2);
    }

    void portItemsSayWhereEachPortLeads() {
        // COM4 now leads to a path that does not exist, so its tooltip must say so.
        QVERIFY(line_->dir.linkComPort(4, "/nonexistent/ttyUSB7"));
        TSetInputForm* w = openForm();
        // COM1 leads to the simulated block's slave end.
        const QString com1 = QString::fromStdString(line_->block.SlavePath());
        const QString com2 = QString::fromStdString(com2_->slavePath());
        const QString expected[] = {
            "dosdevices/com1 -> " + com1,    "dosdevices/com2 -> " + com2,
            "dosdevices/com3 is not linked", "dosdevices/com4 -> /nonexistent/ttyUSB7 (missing)",
            "dosdevices/com5 is not linked", "dosdevices/com6 is not linked"};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(w->CommSelect->itemText(i), QString("COM%1").arg(i + 1));
            QCOMPARE(w->CommSelect->itemData(i, Qt::ToolTipRole).toString(), expected[i]);
        }
        // The list's own tooltip follows the current item and changes with each pick.
        QCOMPARE(w->CommSelect->toolTip(), expected[0]);
        Pick(w->CommSelect, 1);
        QCOMPARE(w->CommSelect->toolTip(), expected[1]);
    }

    void outOfRangeIndexShowsNoSelectionAndOkKeepsIt_data() {
        // Each row spoils one stored index, chosen through the pointers below.
        QTest::addColumn<int>("field"); // 0 period, 1 port, 2 count, 3 channel 1
        QTest::addColumn<int>("value");
        QTest::newRow("period 12") << 0 << 12;
        QTest::newRow("period -1") << 0 << -1;
        QTest::newRow("port 6") << 1 << 6;
        QTest::newRow("count 0") << 2 << 0;
        QTest::newRow("count 16") << 2 << 16;
        QTest::newRow("channel row 50") << 3 << 50;
        QTest::newRow("channel row -1") << 3 << -1;
    }
    void outOfRangeIndexShowsNoSelectionAndOkKeepsIt() {
        QFETCH(int, field);
        QFETCH(int, value);
        int32_t* fields[] = {&ReceiveSettings.PeriodIndex, &ReceiveSettings.PortIndex,
                             &ReceiveSettings.ChannelCount, &ReceiveSettings.ChannelParam[0]};
        *fields[field] = value;
        // The whole settings record is copied so that every field can be checked unchanged after
        // OK.
        const TReceiveSettings before = ReceiveSettings;
        TSetInputForm* w = openForm();
        QComboBox* lists[] = {w->TimeSelect, w->CommSelect, w->ChanNumberBox, w->ChannelBoxes[0]};
        // An index outside a list's items shows no selection: index -1 and empty text.
        QCOMPARE(lists[field]->currentIndex(), -1);
        QCOMPARE(lists[field]->currentText(), QString());
        // A count of 0 or 16 has no item, so every channel row stays hidden.
        if (field == 2) // no count: no rows
            for (int r = 0; r < MaxChannels; ++r)
                QVERIFY(!w->ChannelBoxes[r]->isVisible());
        // OK with a list showing no selection leaves that stored value as it was, spoils nothing
        // else and opens no port, as opens_ 0 shows for port 6.
        Close(w, Closing::OK);

        QCOMPARE(*fields[field], value);
        QCOMPARE(ReceiveSettings.PeriodIndex, before.PeriodIndex);
        QCOMPARE(ReceiveSettings.PortIndex, before.PortIndex);
        QCOMPARE(ReceiveSettings.ChannelCount, before.ChannelCount);
        QCOMPARE(ChannelParams(), (Params(before.ChannelParam, before.ChannelParam + MaxChannels)));
        QCOMPARE(opens_, 0);
    }
};

// QTEST_MAIN supplies main with a QApplication. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestSetInputForm)
#include "tst_setinputform.moc"
