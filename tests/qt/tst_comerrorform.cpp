// The link-error pop-up: one at a time, its text, its blinking marks.
#include "link/LinkState.h"
#include "screens/COMErrorForm.h"

#include <QLabel>
#include <QTimer>
#include <QtTest>

class TestComErrorForm : public QObject {
    Q_OBJECT
private slots:
    // InstallComErrorForm runs once for the whole run, while cleanup resets the link state after
    // each test so the pop-up flags do not leak between tests.
    void initTestCase() { InstallComErrorForm(); }
    void cleanup() { ResetLinkState(); }

    void showsTheTextItAppearsWithAndBlinks() {
        // The text is set before the call because ShowComErrorForm takes the label text from
        // ComErrorText at the moment it shows.
        ComErrorText = "Control sum error.";
        ShowComErrorForm();
        QVERIFY(ComErrorShown);
        TCOMErrorForm* form = COMErrorForm;
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->ErrorLabel->text(), QString("Control sum error."));
        QCOMPARE(form->size(), QSize(345, 85));
        QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(form->Timer1->interval(), 500);
        QVERIFY(form->Timer1->isActive());

        // The image may start shown or hidden, so the check records its state and waits for one
        // flip and then a flip back, each within two seconds.
        const bool hidden = form->ErrorImage->isHidden();
        QTRY_COMPARE_WITH_TIMEOUT(form->ErrorImage->isHidden(), !hidden, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(form->ErrorImage->isHidden(), hidden, 2000);

        // Shown again while shown: the same window, the same label.
        ComErrorText = "Data not coming from the electronic block.";
        ShowComErrorForm();
        QCOMPARE(COMErrorForm, form);
        // The second call finds the pop-up up and leaves it alone, so the new ComErrorText never
        // reaches the label.
        QCOMPARE(form->ErrorLabel->text(), QString("Control sum error."));

        CloseComErrorForm();
        QVERIFY(!ComErrorShown);
        QVERIFY(COMErrorForm == nullptr);
        CloseComErrorForm(); // nothing to remove: harmless
    }
};

QTEST_MAIN(TestComErrorForm)
#include "tst_comerrorform.moc"
