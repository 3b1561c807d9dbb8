#include "screens/ErrorForm.h"

#include "link/BlockLink.h"
#include "screens/Controls.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <vector>

TErrorForm* ErrorForm = nullptr;

namespace {

namespace texts {
constexpr const char* Caption = "Errors";
constexpr const char* ReasonTitle = "The probable reason of malfunction";
constexpr const char* Reload = "      Update information     ";
constexpr const char* ClearSelected = "   Set zero selected errors  ";
constexpr const char* ClearAll = "      Set zero all errors    ";
constexpr const char* Close = "Close";
} // namespace texts

// Geometry, in pixels inside the client area.
constexpr int ClientWidth = 602;
constexpr int ClientHeight = 233;
constexpr QRect Label1Rect(10, 2, 581, 13);
constexpr QRect ReasonRect(10, 16, 581, 21);
constexpr QRect ListRect(8, 40, 369, 185);
constexpr int ButtonLeft = 392;
constexpr int ButtonWidth = 200;
constexpr int ButtonHeight = 41;
constexpr int ReloadTop = 46;
constexpr int ClrTop = 92;
constexpr int ClrAllTop = 138;
constexpr int CloseTop = 184;
constexpr int RowHeight = 13;
constexpr int ButtonIconSize = 24;
constexpr int RefreshMs = 1000;

constexpr QColor ListBackground(192, 220, 192); // 12639424
constexpr QColor ReasonBackground(255, 0, 0);
constexpr QColor ReasonText(255, 255, 0);

// The check list. It reports a click of the technician once the list has
// taken it in: a mouse click (selecting a row or ticking its box), or a key
// that moved the current row or ticked or unticked it. Rows that the window
// itself adds or removes report nothing.
class TCheckList : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QListWidget::mouseReleaseEvent(event);
        if (event->button() != Qt::LeftButton)
            return;
        // A quick second click counts as a double click, which leaves the
        // current row alone; the row under the mouse is the one clicked.
        if (QListWidgetItem* hit = itemAt(event->position().toPoint()))
            setCurrentItem(hit);
        if (OnClick)
            OnClick();
    }

    void keyPressEvent(QKeyEvent* event) override {
        const int row = currentRow();
        const int tick = TickOf(currentItem());
        QListWidget::keyPressEvent(event);
        if ((currentRow() != row || TickOf(currentItem()) != tick) && OnClick)
            OnClick();
    }

private:
    static int TickOf(const QListWidgetItem* item) { return item ? int(item->checkState()) : -1; }
};

QToolButton* Button(QWidget* parent, const char* name, TGlyph picture, int top) {
    QToolButton* button =
        FlatButton(parent, name, picture, QRect(ButtonLeft, top, ButtonWidth, ButtonHeight));
    button->setIconSize(QSize(ButtonIconSize, ButtonIconSize));
    button->setFocusPolicy(Qt::TabFocus); // reached by Tab; a click leaves the focus where it was
    return button;
}

} // namespace

TErrorForm::TErrorForm(TBlockLink& link, QWidget* owner) : TServiceDialog(owner), link_(link) {
    setObjectName("ErrorForm");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    SetClientSize(ClientWidth, ClientHeight);
    BuildControls();

    InfoTimer = new QTimer(this);
    InfoTimer->setObjectName("InfoTimer");
    InfoTimer->setInterval(RefreshMs);
    connect(InfoTimer, &QTimer::timeout, this, &TErrorForm::TimerTick);
}

void TErrorForm::BuildControls() {
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setFont(Bold(font()));
    Label1->setAlignment(Qt::AlignCenter);
    QPalette labelPalette = Label1->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::black);
    Label1->setPalette(labelPalette);
    Label1->setGeometry(Label1Rect);

    ErrorReasonEd = new QLineEdit(this);
    ErrorReasonEd->setObjectName("ErrorReasonEd");
    ErrorReasonEd->setReadOnly(true);
    QPalette reasonPalette = ErrorReasonEd->palette();
    reasonPalette.setColor(QPalette::Base, ReasonBackground);
    reasonPalette.setColor(QPalette::Text, ReasonText);
    ErrorReasonEd->setPalette(reasonPalette);
    ErrorReasonEd->setGeometry(ReasonRect);

    auto* list = new TCheckList(this);
    list->OnClick = [this] { ClickErr(); };
    ErrorList = list;
    ErrorList->setObjectName("ErrorList");
    ErrorList->setSelectionMode(QAbstractItemView::SingleSelection);
    ErrorList->setSortingEnabled(false);
    ErrorList->setUniformItemSizes(true);
    QPalette listPalette = ErrorList->palette();
    listPalette.setColor(QPalette::Base, ListBackground);
    ErrorList->setPalette(listPalette);
    ErrorList->setGeometry(ListRect);

    ReloadBtn = Button(this, "ReloadBtn", TGlyph::Reload, ReloadTop);
    ClrBtn = Button(this, "ClrBtn", TGlyph::Discard, ClrTop);
    ClrAllBtn = Button(this, "ClrAllBtn", TGlyph::ClearAll, ClrAllTop);
    CloseBtn = Button(this, "CloseBtn", TGlyph::Close, CloseTop);
    connect(ReloadBtn, &QToolButton::clicked, this, &TErrorForm::ReloadClick);
    connect(ClrBtn, &QToolButton::clicked, this, &TErrorForm::ClearErrorClick);
    connect(ClrAllBtn, &QToolButton::clicked, this, &TErrorForm::ClearAllClick);
    connect(CloseBtn, &QToolButton::clicked, this, &TErrorForm::OKErrorClick);

    // The keyboard walks the list first, then the buttons, then the reason.
    setTabOrder(ErrorList, ReloadBtn);
    setTabOrder(ReloadBtn, ClrBtn);
    setTabOrder(ClrBtn, ClrAllBtn);
    setTabOrder(ClrAllBtn, CloseBtn);
    setTabOrder(CloseBtn, ErrorReasonEd);

    // Enter on a button and a click on the reason box are seen here (Esc
    // is the key preview's).
    for (QToolButton* button : {ReloadBtn, ClrBtn, ClrAllBtn, CloseBtn})
        button->installEventFilter(this);
    ErrorReasonEd->installEventFilter(this);
}

bool TErrorForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter presses the focused button, as Space does.
        auto* button = qobject_cast<QToolButton*>(watched);
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            button->click();
            return true;
        }
    }
    if (watched == ErrorReasonEd && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        ClickErr();
    return QDialog::eventFilter(watched, event);
}

void TErrorForm::FormShow() {
    setWindowTitle(texts::Caption);
    Label1->setText(texts::ReasonTitle);
    ReloadBtn->setText(texts::Reload);
    ClrBtn->setText(texts::ClearSelected);
    ClrAllBtn->setText(texts::ClearAll);
    CloseBtn->setText(texts::Close);
    ErrorList->setFocus();

    StartInfoTimer();
    ReloadClick();
}

void TErrorForm::ReloadClick() {
    ClearErrorWin();
    if (!link_.Exchange(ReadFaultsCommand()))
        return; // the list stays empty; ErrorBits keeps the last reading
    ErrorBits = DecodeErrorBits(ResponseBuffer);
    for (int i = 0; i < FaultCount; ++i)
        if (ErrorBits[size_t(i)])
            AddRow(i);
}

void TErrorForm::AddRow(int faultIndex) {
    auto* item = new QListWidgetItem(Show(FaultRowText(faultIndex)));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setSizeHint(QSize(0, RowHeight));
    ErrorList->addItem(item);
    ErrorReasons[size_t(ErrorCount)] = FaultCatalogue[faultIndex].Reason;
    ++ErrorCount;
}

void TErrorForm::ClearAllClick() {
    link_.Exchange(ClearAllFaultsCommand()); // the next reading shows what the block holds
    StartInfoTimer();
    ClearErrorWin();
}

void TErrorForm::ClearErrorClick() {
    InfoTimer->stop();

    // Every ticked row is sent, in list order, before any row goes.
    std::vector<int> faults;
    for (int row = 0; row < ErrorCount; ++row) {
        const int j = RowTicked(row) ? FaultIndexOfRow(ErrorBits, row) : -1;
        if (j >= 0)
            faults.push_back(j);
    }
    for (int j : faults)
        link_.Exchange(ClearFaultCommand(uint8_t(j)));

    // The row that moves up into a removed row's place is looked at next.
    for (int row = 0; row < ErrorCount;) {
        if (RowTicked(row))
            RemoveRow(row);
        else
            ++row;
    }

    ErrorReasonEd->clear();
    StartInfoTimer();
}

bool TErrorForm::RowTicked(int row) const {
    const QListWidgetItem* item = ErrorList->item(row);
    return item && item->checkState() == Qt::Checked;
}

void TErrorForm::RemoveRow(int row) {
    const int j = FaultIndexOfRow(ErrorBits, row);
    if (j >= 0)
        ErrorBits[size_t(j)] = 0;
    for (int k = row; k + 1 < ErrorCount; ++k)
        ErrorReasons[size_t(k)] = std::move(ErrorReasons[size_t(k + 1)]);
    --ErrorCount;
    ErrorReasons[size_t(ErrorCount)].clear();
    delete ErrorList->takeItem(row);
}

void TErrorForm::ClickErr() {
    const int row = ErrorList->currentRow();
    if (row >= 0 && row < ErrorCount) {
        ErrorList->setCurrentRow(row); // selected as well as current
        ErrorReasonEd->setText(Show(ErrorReasons[size_t(row)]));
    } else {
        ErrorReasonEd->clear();
    }
    InfoTimer->stop(); // the list is held until a clear
}

void TErrorForm::TimerTick() {
    ReloadClick();
}

void TErrorForm::ClearErrorWin() {
    ErrorReasonEd->clear();
    ErrorList->clear();
    ErrorCount = 0;
}

void TErrorForm::OKErrorClick() {
    reject();
}

void TErrorForm::CloseWin() {
    InfoTimer->stop();
    TServiceDialog::CloseWin();
}

void TErrorForm::StartInfoTimer() {
    if (!InfoTimer->isActive())
        InfoTimer->start();
}
