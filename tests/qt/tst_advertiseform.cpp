// The about window: caption, texts, pictures, and the ways it closes.
#include "TempWorkDir.h"
#include "app/MainForm.h"
#include "screens/AdvertiseForm.h"
#include "tests/qt/WindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

namespace {

// Collects the title, then the labels in the listed order, then the close button's text, in the
// same order as ShownTexts.
QStringList Texts(const QWidget* w) {
    QStringList texts{w->windowTitle()};
    for (const char* name : {"Label10", "Label1", "Label2", "Label3", "Label4", "Label5", "Label6",
                             "Label8", "Label7"})
        texts << w->findChild<QLabel*>(name)->text();
    texts << w->findChild<QToolButton*>("CloseBtn")->text();
    return texts;
}

// The expected sequence, element by element, in the order Texts builds it.
const QStringList ShownTexts = {"Program",
                                "Quenbor light version",
                                "Full version capability:",
                                "Oscilloscope mode",
                                "Writing data to file",
                                "Viewing and printing saving data",
                                "Graphic editing",
                                "Networking (with addition software)",
                                "Questions and remarks:",
                                "support@quenbor.example",
                                "Close"};

} // namespace

class TestAdvertiseForm : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function: it frees the global form and clears the pointer, so the next
    // test starts without one. It also checks that no modal window is left open.
    void cleanup() {
        delete AdvertiseForm;
        AdvertiseForm = nullptr;
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void showsItsTextsAndPictures() {
        AdvertiseForm = new TAdvertiseForm(nullptr);
        AdvertiseForm->open();
        QCOMPARE(Texts(AdvertiseForm), ShownTexts);
        QCOMPARE(AdvertiseForm->size(), QSize(324, 260));
        // A minimum equal to the maximum makes the window fixed at this size.
        QCOMPARE(AdvertiseForm->minimumSize(), AdvertiseForm->maximumSize());
        const QImage picture = AdvertiseForm->findChild<QLabel*>("Image6")->pixmap().toImage();
        QCOMPARE(picture.size(), QSize(37, 37));
        // 18 is the middle pixel of a 37-pixel side: (37 - 1) / 2.
        QCOMPARE(picture.pixelColor(18, 18), QColor(0, 0, 128)); // the needle's hub
        for (int i = 1; i <= 5; ++i) {
            const QPixmap bullet =
                AdvertiseForm->findChild<QLabel*>(QString("Image%1").arg(i))->pixmap();
            QCOMPARE(bullet.size(), QSize(15, 15));
            // In each 15-by-15 bullet, the middle pixel (7, 7) is opaque and the corner pixel (0,
            // 0) is transparent.
            QCOMPARE(bullet.toImage().pixelColor(7, 7).alpha(), 255); // a ball on
            QCOMPARE(bullet.toImage().pixelColor(0, 0).alpha(), 0);   // a clear ground
        }
        QVERIFY(!AdvertiseForm->CloseBtn->icon().isNull());
    }

    // how picks the closing path in the switch of closes.
    void closes_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Esc on the Close button") << 0;
        QTest::newRow("Esc on a label") << 1;
        QTest::newRow("Esc on the window") << 2;
        QTest::newRow("Close button") << 3;
        QTest::newRow("close box") << 4;
    }
    void closes() {
        QFETCH(int, how);
        AdvertiseForm = new TAdvertiseForm(nullptr);
        AdvertiseForm->open();
        // Other keys leave it open.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_A, Qt::Key_F4})
            QTest::keyClick(AdvertiseForm->Label7, key);
        QVERIFY(AdvertiseForm->isVisible());

        switch (how) {
        case 0:
            AdvertiseForm->CloseBtn->setFocus();
            QTest::keyClick(AdvertiseForm->CloseBtn, Qt::Key_Escape);
            break;
        case 1:
            QTest::keyClick(AdvertiseForm->Label10, Qt::Key_Escape);
            break;
        case 2:
            QTest::keyClick(AdvertiseForm, Qt::Key_Escape);
            break;
        case 3:
            AdvertiseForm->CloseBtn->click();
            break;
        // Row 4, the close box, is done through close().
        default:
            AdvertiseForm->close();
            break;
        }
        QVERIFY(!AdvertiseForm->isVisible());
    }

    void eachOpeningFromTheMainWindowShowsTheSameTexts() {
        TempWorkDir dir;
        MainForm = new TMainForm(nullptr);
        for (int opening = 0; opening < 2; ++opening) {
            QStringList seen;
            // The step runs while the form is the active modal window, so the texts are read
            // before OnNextModal closes it.
            OnNextModal([&seen](QWidget* modal) {
                QCOMPARE(modal, static_cast<QWidget*>(AdvertiseForm));
                seen = Texts(modal);
            });
            // The click returns only after the modal window has closed, so seen is already filled
            // here.
            MainForm->AdvertButton->click();
            QCOMPARE(seen, ShownTexts);
            // The main window's path frees the form and clears the global after each opening, so
            // the second opening builds a new one.
            QVERIFY(!AdvertiseForm);
        }
        delete MainForm;
        MainForm = nullptr;
    }
};

QTEST_MAIN(TestAdvertiseForm)
#include "tst_advertiseform.moc"
