/*
 * Builds and runs the receive-settings dialog. The constructor lays every control out at fixed
 * pixel positions, FormShow fills the lists from ReceiveSettings at each show, and the buttons
 * write the choices back. The port list acts at once: a pick by the user disconnects the driver's
 * port and reopens the chosen one through the block link, and Cancel reopens the port noted at
 * show time. The other lists reach ReceiveSettings only on OK, which then rebuilds ChannelSlots
 * from them.
 */
#include "screens/SetInputForm.h"

#include "catalogue/ParameterCatalogue.h"
#include "link/BlockLink.h"
#include "link/CPDrv.h"
#include "platform/PortLink.h"
#include "screens/Controls.h"
#include "settings/ChannelSlots.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

TSetInputForm* SetInputForm = nullptr;

namespace {

namespace texts {
constexpr const char* Caption = "Setup";
constexpr const char* PortLabel = "COM-port select";
constexpr const char* PeriodLabel = "Input period (ms)";
constexpr const char* CountLabel = "Entered channels quantity";
constexpr const char* RowLabel = "Channel #%1";
constexpr const char* OK = "OK";
constexpr const char* Cancel = "Cancel";
constexpr const char* PortItem = "COM%1";
constexpr const char* ChannelItemOpen = "  (";
constexpr const char* ChannelItemClose = ")";
// Tool tips of the port items: where the port leads on this machine.
constexpr const char* PortLeadsTo = "%1 -> %2";
constexpr const char* PortLeadsThrough = "%1 -> %2 (%3)";
constexpr const char* PortLeadsNowhere = "%1 -> %2 (missing)";
constexpr const char* PortNotALink = "%1 (not a link)";
constexpr const char* PortNotLinked = "%1 is not linked";
} // namespace texts

// Geometry, in pixels.
constexpr int ClientWidth = 388;
constexpr int ClientHeight = 472;
constexpr int Margin = 4;
constexpr int LineHeight = 21;
// Rectangles are left, top, width, height.
constexpr QRect CountLabelRect(8, 12, 236, LineHeight);
constexpr QRect CountBoxRect(250, 12, 56, LineHeight);
constexpr int RowsTop = 46;
constexpr int RowStep = 22;
constexpr int RowLabelLeft = 12;
constexpr int RowLabelWidth = 86;
constexpr int ChannelBoxLeft = 98;
constexpr int ChannelBoxWidth = 281;
constexpr int RowsBevelTop = 40;
constexpr int ChoiceTop = 392;
// Each bevel reaches 6 pixels above and below its line: top 392 - 6 = 386, height 21 + 12 = 33.
constexpr QRect PortBevelRect(Margin, ChoiceTop - 6, 188, LineHeight + 12);
constexpr QRect PortLabelRect(10, ChoiceTop, 106, LineHeight);
constexpr QRect PortBoxRect(118, ChoiceTop, 68, LineHeight);
constexpr QRect PeriodBevelRect(196, ChoiceTop - 6, 188, LineHeight + 12);
constexpr QRect PeriodLabelRect(202, ChoiceTop, 112, LineHeight);
constexpr QRect PeriodBoxRect(316, ChoiceTop, 62, LineHeight);
constexpr int ButtonTop = 432;
constexpr int ButtonWidth = 100;
constexpr int ButtonHeight = 30;
constexpr int CancelLeft = 12;
// 388 - 12 - 100 = 276, so OK keeps the same 12-pixel margin on the right that Cancel keeps on the
// left.
constexpr int OKLeft = ClientWidth - 12 - ButtonWidth;
constexpr int PopupExtra = 24; // room for the scroll bar of a channel list

// The lists' colours are style sheets, since a style may shade a palette
// colour. The count: bold lime on blue.
constexpr const char* CountBoxStyle =
    "QComboBox { color: rgb(0, 255, 0); background-color: rgb(0, 0, 255);"
    " border: 1px solid rgb(0, 0, 128); padding-left: 4px; }";
// Its name() gives the #rrggbb form that the style sheet takes.
constexpr QColor ChannelBackground(240, 202, 166);
constexpr int DropDownWidth = 16;
constexpr int ArrowHalfWidth = 4;
constexpr int ArrowHeight = 5;

// Flat light orange, its drop-down button too; the button's arrow is a
// triangle made of borders, the sides in the background's colour.
QString ChannelBoxStyle() {
    // The arrow is a zero-size box whose 4-pixel side borders and 5-pixel top border meet, so only
    // a downward triangle 8 pixels wide and 5 high shows.
    return QString("QComboBox { background-color: %1; border: 1px solid gray; padding-left: 2px; }"
                   " QComboBox::drop-down { background-color: %1; border: none; width: %2px; }"
                   " QComboBox::down-arrow { width: 0px; height: 0px; border-left: %3px solid %1;"
                   " border-right: %3px solid %1; border-top: %4px solid black; }")
        .arg(ChannelBackground.name())
        .arg(DropDownWidth)
        .arg(ArrowHalfWidth)
        .arg(ArrowHeight);
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QRect& geometry,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(Bold(parent->font()));
    label->setAlignment(align);
    label->setGeometry(geometry);
    return label;
}

// A pick-only drop-down list.
QComboBox* MakeList(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(false);
    box->setGeometry(geometry);
    return box;
}

QFrame* MakeBevel(QWidget* parent, const char* name, const QRect& geometry) {
    auto* bevel = new QFrame(parent);
    bevel->setObjectName(name);
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bevel->setGeometry(geometry);
    return bevel;
}

QToolButton* MakeButton(QWidget* parent, const char* name, TGlyph picture, int left) {
    QToolButton* button =
        FlatButton(parent, name, picture, QRect(left, ButtonTop, ButtonWidth, ButtonHeight));
    button->setFont(Bold(parent->font()));
    return button;
}

// Selects item index, or nothing when the index lies outside the items.
void Select(QComboBox* box, int32_t index) {
    // QComboBox takes -1 as no current item, so a stored index past the list (say 7 with 5
    // periods) shows an empty box rather than a wrong choice.
    box->setCurrentIndex(index >= 0 && index < box->count() ? int(index) : -1);
}

// A list's selection into a setting; a list without a selection leaves the
// setting as it was.
void TakeChoice(const QComboBox* box, int32_t& setting) {
    // With Select, this lets a stored index that lies out of range pass through OK unchanged,
    // since its list shows no selection.
    if (box->currentIndex() >= 0)
        setting = box->currentIndex();
}

// One item per catalogue row offered: "rpm_x  (Routine engine speed)".
QStringList ChannelItems() {
    // Clamped to the catalogue's size, so a ParamChoiceCount of 300 with 250 catalogue rows gives
    // 250 items, and a negative one gives none.
    const int count = std::clamp(int(ParamChoiceCount), 0, ParameterCount);
    QStringList items;
    for (int j = 0; j < count; ++j)
        items << Show(ParameterCatalogue[j].ShortName) + texts::ChannelItemOpen +
                     Show(ParameterCatalogue[j].Name) + texts::ChannelItemClose;
    return items;
}

// The checks run in order: the path is missing, it is not a link, its target does not resolve, it
// resolves somewhere other than its direct target, or it leads straight to it.
QString PortToolTip(const platform::PortLink& link) {
    const QString path = QString::fromStdString(link.path);
    const QString target = QString::fromStdString(link.target);
    const QString resolved = QString::fromStdString(link.resolved);
    if (!link.exists)
        return QString(texts::PortNotLinked).arg(path);
    if (!link.isLink)
        return QString(texts::PortNotALink).arg(path);
    if (resolved.isEmpty())
        return QString(texts::PortLeadsNowhere).arg(path, target);
    if (resolved != target)
        return QString(texts::PortLeadsThrough).arg(path, target, resolved);
    return QString(texts::PortLeadsTo).arg(path, target);
}

} // namespace

TSetInputForm::TSetInputForm(TBlockLink& link, QWidget* owner)
    : TServiceDialog(owner), link_(link) {
    setObjectName("SetInputForm");
    setWindowTitle(texts::Caption);
    // Fixes the client area at 388 by 472 pixels and keeps the window centred at each show.
    SetClientSize(ClientWidth, ClientHeight);
    setFont(DesignFont());
    BuildControls();
    SavedPortIndex = ReceiveSettings.PortIndex;
}

void TSetInputForm::BuildControls() {
    Label5 = MakeLabel(this, "Label5", CountLabelRect, Qt::AlignRight | Qt::AlignVCenter);
    ChanNumberBox = MakeList(this, "ChanNumberBox", CountBoxRect);
    ChanNumberBox->setFont(Bold(font()));
    ChanNumberBox->setStyleSheet(CountBoxStyle);
    // Item i stands for i + 1 channels.
    for (int n = 1; n <= MaxChannels; ++n)
        ChanNumberBox->addItem(QString::number(n));
    // currentIndexChanged also fires for changes made by code, so Select in FormShow updates the
    // rows too; FormShow still calls ChangeNumb for when the index stays the same and no signal
    // fires.
    connect(ChanNumberBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TSetInputForm::ChangeNumb);

    // The height covers every row: 46 - 40 + (MaxChannels - 1) * 22 + 21 + 6; with 15 channels
    // that is 341, ending at y 381, above the port bevel at 386.
    MakeBevel(this, "Bevel1",
              QRect(Margin, RowsBevelTop, ClientWidth - 2 * Margin,
                    RowsTop - RowsBevelTop + (MaxChannels - 1) * RowStep + LineHeight + 6));
    const QString channelStyle = ChannelBoxStyle();
    for (int r = 0; r < MaxChannels; ++r) {
        const int top = RowsTop + r * RowStep;
        // Row r is named Label(r + 6) and ComboBox(r + 2), so row 0 gets Label6 and ComboBox2.
        RowLabels[r] = MakeLabel(this, QString("Label%1").arg(r + 6),
                                 QRect(RowLabelLeft, top, RowLabelWidth, LineHeight));
        ChannelBoxes[r] = MakeList(this, QString("ComboBox%1").arg(r + 2),
                                   QRect(ChannelBoxLeft, top, ChannelBoxWidth, LineHeight));
        ChannelBoxes[r]->setStyleSheet(channelStyle);
        // Every row starts hidden; ChangeNumb shows those within the count.
        RowLabels[r]->hide();
        ChannelBoxes[r]->hide();
    }

    MakeBevel(this, "Bevel4", PortBevelRect);
    Label1 = MakeLabel(this, "Label1", PortLabelRect);
    CommSelect = MakeList(this, "CommSelect", PortBoxRect);
    // A pick by the user, not a change made here, reopens the port.
    connect(CommSelect, qOverload<int>(&QComboBox::activated), this,
            &TSetInputForm::ChangeCommPort);

    MakeBevel(this, "Bevel5", PeriodBevelRect);
    Label2 = MakeLabel(this, "Label2", PeriodLabelRect);
    // The period list has no handler; its choice is read only on OK.
    TimeSelect = MakeList(this, "TimeSelect", PeriodBoxRect);

    SetInputCancel = MakeButton(this, "SetInputCancel", TGlyph::Close, CancelLeft);
    connect(SetInputCancel, &QToolButton::clicked, this, &TSetInputForm::SetInputCancelClick);
    SetInputOK = MakeButton(this, "SetInputOK", TGlyph::Ok, OKLeft);
    connect(SetInputOK, &QToolButton::clicked, this, &TSetInputForm::SetInputOKClick);
}

void TSetInputForm::FormShow() {
    setWindowTitle(texts::Caption);
    Label1->setText(texts::PortLabel);
    Label2->setText(texts::PeriodLabel);
    Label5->setText(texts::CountLabel);
    for (int r = 0; r < MaxChannels; ++r)
        RowLabels[r]->setText(QString(texts::RowLabel).arg(r + 1));
    SetInputOK->setText(texts::OK);
    SetInputCancel->setText(texts::Cancel);

    // The lists are filled afresh, so that a second showing of the same
    // window does not add its items twice.
    TimeSelect->clear();
    for (int32_t period : InputPeriods)
        TimeSelect->addItem(QString::number(period));

    // Noted again at each show, so Cancel returns to the port that was open when this showing
    // began.
    SavedPortIndex = ReceiveSettings.PortIndex;
    CommSelect->clear();
    // Item i - 1 reads COMi, so PortIndex 0 is COM1.
    for (int i = 1; i <= PortCount; ++i)
        CommSelect->addItem(QString(texts::PortItem).arg(i));
    UpdatePortToolTips();

    Select(TimeSelect, ReceiveSettings.PeriodIndex);
    Select(CommSelect, ReceiveSettings.PortIndex);
    // ChannelCount n selects item n - 1; a count of 0 gives -1, an empty box and, through
    // ChangeNumb, no rows shown.
    Select(ChanNumberBox, ReceiveSettings.ChannelCount - 1);
    ChangeNumb();

    // Hidden rows too: their lists keep the stored choices for a later,
    // larger count.
    const QStringList items = ChannelItems();
    for (int i = 0; i < MaxChannels; ++i) {
        QComboBox* box = ChannelBoxes[i];
        box->clear();
        box->addItems(items);
        // Widens the pop-up list to its longest item plus 24 pixels for the scroll bar, while the
        // closed box keeps its 281-pixel width.
        box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + PopupExtra);
        Select(box, ReceiveSettings.ChannelParam[i]);
    }
}

void TSetInputForm::UpdatePortToolTips() {
    // Each item i gets the answer of QueryPortLink for port number i + 1, looked up again at every
    // call.
    for (int i = 0; i < CommSelect->count(); ++i)
        CommSelect->setItemData(i, PortToolTip(platform::QueryPortLink(unsigned(i + 1))),
                                Qt::ToolTipRole);
    CommSelect->setToolTip(CommSelect->currentData(Qt::ToolTipRole).toString());
}

void TSetInputForm::ChangeNumb() {
    // No selection (-1) gives 0 and hides every row.
    const int n = ChanNumberBox->currentIndex() + 1;
    for (int r = 0; r < MaxChannels; ++r) {
        RowLabels[r]->setVisible(r < n);
        ChannelBoxes[r]->setVisible(r < n);
    }
}

void TSetInputForm::ChangeCommPort() {
    const int chosen = CommSelect->currentIndex();
    // -1 when the list is empty; nothing is reopened.
    if (chosen < 0)
        return;
    TLinkPort* port = link_.PortDriver();
    // Picking the port that is open changes nothing; picking the same port
    // again after it failed to open tries it once more.
    if (chosen == ReceiveSettings.PortIndex && port && port->Connected())
        return;
    // Stored before the reopen, so SetInputCancelClick can compare it with SavedPortIndex.
    ReceiveSettings.PortIndex = chosen;
    if (port)
        port->Disconnect();
    link_.OpenPort(ReceiveSettings.PortIndex);
    UpdatePortToolTips();
}

void TSetInputForm::SetInputOKClick() {
    TakeChoice(TimeSelect, ReceiveSettings.PeriodIndex);
    TakeChoice(CommSelect, ReceiveSettings.PortIndex); // the port is open already
    // Without a selection the stored count stays.
    if (ChanNumberBox->currentIndex() >= 0)
        ReceiveSettings.ChannelCount = ChanNumberBox->currentIndex() + 1;
    // Entries above the count keep their values.
    for (int i = 0; i < ReceiveSettings.ChannelCount && i < MaxChannels; ++i)
        TakeChoice(ChannelBoxes[i], ReceiveSettings.ChannelParam[i]);
    // The slots are rebuilt only after every choice is written.
    FillChannelSlots(ReceiveSettings, ChannelSlots);
    accept();
}

void TSetInputForm::SetInputCancelClick() {
    // A port left unchanged during this showing is not touched, and the link stays as it is.
    if (ReceiveSettings.PortIndex != SavedPortIndex) {
        ReceiveSettings.PortIndex = SavedPortIndex;
        if (TLinkPort* port = link_.PortDriver())
            port->Disconnect();
        link_.OpenPort(ReceiveSettings.PortIndex);
    }
    reject();
}
