/*
 * Builds the information window and fills it from the block on a timer. The window shows the whole
 * engine time, a four-bar chart of working times by mode (each bar with a shadow and a value
 * field), a legend, and five identification fields. The constructor places every control at fixed
 * design coordinates. FormShow hides the bars and their fields, sets every text and starts the
 * timer without polling at once. Each InfoTimerTick makes two exchanges with the link. The working
 * times are decoded, turned into a chart by ComputeInformChart and placed by ShowChart; then the
 * identification words are read. A failed exchange ends the tick and leaves the earlier values on
 * screen. FormShow finds labels by object name, so those names must match the ones BuildControls
 * gives.
 */
#include "screens/InformForm.h"

#include "link/BlockLink.h"
#include "link/CommandSet.h"
#include "present/InformTexts.h"
#include "screens/Controls.h"
#include "screens/FitFont.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

TInformForm* InformForm = nullptr;

using namespace informchart;

namespace {

// The window's own texts; the labels it shares with the command-line tool
// are in present/InformTexts.h.
namespace texts {
constexpr const char* Caption = "Information";
constexpr const char* EngineTimes = "Engine working times";
constexpr const char* OnModes = "on modes";
constexpr const char* Close = "Close";
constexpr const char* WholeTimeDesign = "0 ";
} // namespace texts

// Colours.
constexpr QColor FieldColour(240, 202, 166);
constexpr QColor ShadowColour(64, 128, 128);
constexpr QColor ShadowOutline(128, 128, 128);
constexpr QColor Outline(0, 0, 0);
constexpr QColor Salmon(255, 128, 128);
constexpr QColor Yellow(255, 255, 0);
constexpr QColor Blue(0, 0, 255);
constexpr QColor Red(255, 0, 0);

// Geometry, in pixels; inside a panel relative to the panel.
constexpr int ClientWidth = 471;
constexpr int ClientHeight = 385;

constexpr QRect Bevel2Rect(4, 4, 217, 375);
constexpr QRect Panel2Rect(12, 12, 201, 49);
constexpr QRect Label5Rect(4, 6, 191, 13);
constexpr QRect EngineTime0Rect(82, 36, 59, 21);
constexpr QRect Label7Rect(6, 74, 209, 13);
constexpr QRect Label8Rect(6, 90, 209, 13);
// The chart panel's top is ChartTop, the same value used to turn chart positions into window
// positions for the time fields.
constexpr QRect Panel1Rect(12, ChartTop, 201, 249);
// The base line sits at BarBase inside the chart panel, which is also where the bars start with
// zero height.
constexpr QRect Bevel1Rect(4, BarBase, 193, 9);
constexpr int BaseLineThickness = 2;
constexpr QRect Bevel3Rect(226, 4, 239, 183);
constexpr QRect Panel3Rect(226, 194, 239, 141);
constexpr QRect OKInformRect(227, 338, 240, 41);
constexpr int PanelLineWidth = 1;

// The bars in the order of WorkHours[1] to [4].
const char* const BarNames[BarCount] = {"Shape1", "Shape2", "Shape3", "Shape4"};
const char* const ShadowNames[BarCount] = {"Shape9", "Shape10", "Shape11", "Shape12"};
const char* const TimeFieldNames[BarCount] = {"EngineTime1", "EngineTime2", "EngineTime3",
                                              "EngineTime4"};
// The bars are listed in WorkHours order, so the fourth bar (Rest) stands leftmost at x 6 and the
// others follow at 55, 104 and 154.
constexpr int BarLeft[BarCount] = {55, 104, 154, 6};
constexpr int BarWidth[BarCount] = {40, 41, 41, 41};
// Each shadow sits 3 or 4 pixels right of its bar (58 against 55, 108 against 104) and ShadowRise
// higher, behind the bar.
constexpr int ShadowLeft[BarCount] = {58, 108, 158, 10};
constexpr int ShadowWidth = 41;
// These are window coordinates, while BarLeft is relative to the chart panel at x 12. Field 1 at
// 66 therefore starts one pixel left of bar 1, whose window x is 55 + 12 = 67.
constexpr int TimeFieldLeft[BarCount] = {66, 116, 166, 18};
constexpr int TimeFieldWidth[BarCount] = {47, 47, 45, 45};
const QColor BarColour[BarCount] = {Yellow, Blue, Red, Salmon};
const char* const BarLegend[BarCount] = {informtexts::NearIdle, informtexts::PartialLoads,
                                         informtexts::MaximumLoads, informtexts::Rest};

// The legend, top to bottom: square, its shadow, its label.
constexpr int LegendCount = 4;
const char* const LegendSquareNames[LegendCount] = {"Shape5", "Shape6", "Shape7", "Shape8"};
const char* const LegendShadowNames[LegendCount] = {"Shape13", "Shape14", "Shape15", "Shape16"};
const char* const LegendLabelNames[LegendCount] = {"Label1", "Label2", "Label3", "Label4"};
// The legend lists Rest first and then the bars' order, so its colours are the bar colours rotated
// by one.
const char* const LegendTexts[LegendCount] = {informtexts::Rest, informtexts::NearIdle,
                                              informtexts::PartialLoads, informtexts::MaximumLoads};
const QColor LegendColour[LegendCount] = {Salmon, Yellow, Blue, Red};
// Each shadow is offset 2 pixels right and down from its square and is one pixel larger. The
// square at x 10 to 30 thus shows a 3-pixel rim out to x 33.
constexpr QPoint LegendSquareAt[LegendCount] = {{10, 12}, {10, 44}, {10, 78}, {10, 110}};
constexpr QPoint LegendShadowAt[LegendCount] = {{12, 14}, {12, 46}, {12, 80}, {12, 112}};
constexpr QPoint LegendLabelAt[LegendCount] = {{42, 15}, {42, 49}, {42, 81}, {44, 113}};
constexpr int LegendSquare = 20;
constexpr int LegendShadow = 21;

// The identification, top to bottom: label, edit, text.
using informtexts::IdentRows;
const char* const IdentLabelNames[IdentRows] = {"Label9", "Label10", "Label11", "Label12",
                                                "Label13"};
const char* const IdentEditNames[IdentRows] = {"DrawEdit", "VerEdit", "RevEdit", "CalEdit",
                                               "SrposEdit"};
constexpr QPoint IdentLabelAt[IdentRows] = {
    {232, 14}, {232, 48}, {231, 82}, {232, 118}, {231, 152}};
constexpr int IdentEditLeft = 408;
// The rows are 34 pixels apart.
constexpr int IdentEditTop[IdentRows] = {12, 46, 80, 114, 148};
constexpr int IdentEditWidth = 41;
constexpr int IdentEditHeight = 21;
// Only the program version's edit has the field colour.
constexpr int FieldColouredIdentRows = 1;

// A filled rectangle with a one-pixel outline.
QFrame* Shape(QWidget* parent, const char* name, const QRect& place, const QColor& fill,
              const QColor& outline) {
    auto* shape = new QFrame(parent);
    shape->setObjectName(name);
    shape->setFrameStyle(QFrame::Box | QFrame::Plain);
    shape->setLineWidth(1);
    QPalette palette = shape->palette();
    palette.setColor(QPalette::Window, fill);
    // A Box frame draws its line in WindowText, so this sets the outline colour.
    palette.setColor(QPalette::WindowText, outline);
    shape->setPalette(palette);
    // Without auto-fill the Window colour would not paint the inside, and only the outline would
    // show over the parent.
    shape->setAutoFillBackground(true);
    shape->setGeometry(place);
    return shape;
}

QFrame* Panel(QWidget* parent, const char* name, const QRect& place, QFrame::Shadow shadow) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | shadow);
    panel->setLineWidth(PanelLineWidth);
    panel->setGeometry(place);
    return panel;
}

QLabel* Label(QWidget* parent, const char* name, const QPoint& at, bool bold) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Bold copies the parent's font at the moment of creation.
    if (bold)
        label->setFont(Bold(parent->font()));
    label->move(at);
    return label;
}

QLabel* CentredLabel(QWidget* parent, const char* name, const QRect& place) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(Bold(parent->font()));
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(place);
    return label;
}

QLineEdit* Edit(QWidget* parent, const char* name, const QRect& place, bool fieldColour,
                bool frame = true) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    // The bar time fields pass false here, so they are drawn without a frame over the chart.
    edit->setFrame(frame);
    if (fieldColour) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, FieldColour);
        edit->setPalette(palette);
    }
    edit->setGeometry(place);
    return edit;
}

// The edits keep their design widths, which were made for a narrower font
// than most systems have: a text that does not fit gets a narrower face and,
// if need be, a smaller size; the edit shows the text from its start.
void SetText(QLineEdit* edit, const QString& text, const QFont& base) {
    // The room is measured from the edit's current width, so the edit needs its geometry first;
    // every edit gets its rect when it is created.
    edit->setFont(FontToFit(base, text, LineEditTextRoom(edit)));
    edit->setText(text);
    // Moving the cursor to 0 scrolls to the start of a text that is still wider than the room
    // after the 7-pixel floor.
    edit->setCursorPosition(0);
}

} // namespace

TInformForm::TInformForm(TBlockLink& link, QWidget* owner) : TServiceDialog(owner), link_(link) {
    setObjectName("InformForm");
    setWindowTitle(texts::Caption);
    // The font is set before BuildControls so that the bold labels and the later text fitting use
    // the design font.
    setFont(DesignFont());
    SetClientSize(ClientWidth, ClientHeight);
    BuildControls();

    InfoTimer = new QTimer(this);
    InfoTimer->setObjectName("InfoTimer");
    // The timer is only configured here; FormShow starts it.
    InfoTimer->setInterval(InfoInterval);
    connect(InfoTimer, &QTimer::timeout, this, &TInformForm::InfoTimerTick);
}

void TInformForm::BuildControls() {
    auto* bevel2 = new QFrame(this);
    bevel2->setObjectName("Bevel2");
    bevel2->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bevel2->setGeometry(Bevel2Rect);

    QFrame* panel2 = Panel(this, "Panel2", Panel2Rect, QFrame::Raised);
    CentredLabel(panel2, "Label5", Label5Rect);
    // This edit is a child of the window, not of panel2, but its rect (82..141, 36..57) lies
    // inside panel2's area of 12..213 by 12..61.
    EngineTimes[Whole] = Edit(this, "EngineTime0", EngineTime0Rect, true);
    EngineTimes[Whole]->setText(texts::WholeTimeDesign);

    CentredLabel(this, "Label7", Label7Rect);
    CentredLabel(this, "Label8", Label8Rect);

    QFrame* panel1 = Panel(this, "Panel1", Panel1Rect, QFrame::Sunken);
    QPalette chartPalette = panel1->palette();
    chartPalette.setColor(QPalette::Window, FieldColour);
    panel1->setPalette(chartPalette);
    // Auto-fill lets the field colour paint the whole chart area behind the bars.
    panel1->setAutoFillBackground(true);

    // Shadows first, so that the bars stand in front of them.
    for (int b = 0; b < BarCount; ++b)
        Shadows[b] = Shape(panel1, ShadowNames[b],
                           QRect(ShadowLeft[b], BarBase - ShadowRise, ShadowWidth, 0), ShadowColour,
                           ShadowOutline);
    // The bars start with zero height at the base line; ShowChart gives them their real height.
    for (int b = 0; b < BarCount; ++b)
        Bars[b] = Shape(panel1, BarNames[b], QRect(BarLeft[b], BarBase, BarWidth[b], 0),
                        BarColour[b], Outline);

    // A raised line whose top is the bars' bottom.
    auto* bevel1 = new QFrame(panel1);
    bevel1->setObjectName("Bevel1");
    bevel1->setFrameStyle(QFrame::HLine | QFrame::Raised);
    bevel1->setGeometry(Bevel1Rect);
    // The frame rect is cut to the line's 2-pixel thickness at the widget's top. This keeps the
    // raised line on BarBase instead of centred in the 9-pixel widget.
    bevel1->setFrameRect(QRect(0, 0, Bevel1Rect.width(), BaseLineThickness));

    // The bar time fields live in the window, in front of the chart.
    for (int b = 0; b < BarCount; ++b)
        EngineTimes[b + FirstBarTime] =
            Edit(this, TimeFieldNames[b],
                 QRect(TimeFieldLeft[b], ChartTop + BarBase - TimeFieldGap - TimeFieldHeight,
                       TimeFieldWidth[b], TimeFieldHeight),
                 true, false);

    auto* bevel3 = new QFrame(this);
    bevel3->setObjectName("Bevel3");
    bevel3->setFrameStyle(QFrame::Box | QFrame::Raised);
    bevel3->setGeometry(Bevel3Rect);

    // The edits are built by row and then copied into the named members, so row 0 becomes DrawEdit
    // and row 4 becomes SrposEdit, matching IdentEditNames.
    QLineEdit* identEdits[IdentRows] = {};
    for (int r = 0; r < IdentRows; ++r) {
        Label(this, IdentLabelNames[r], IdentLabelAt[r], true);
        identEdits[r] = Edit(this, IdentEditNames[r],
                             QRect(IdentEditLeft, IdentEditTop[r], IdentEditWidth, IdentEditHeight),
                             r < FieldColouredIdentRows);
    }
    DrawEdit = identEdits[0];
    VerEdit = identEdits[1];
    RevEdit = identEdits[2];
    CalEdit = identEdits[3];
    SrposEdit = identEdits[4];

    QFrame* panel3 = Panel(this, "Panel3", Panel3Rect, QFrame::Sunken);
    // Every legend shadow is created before any square, so each square is drawn above all the
    // shadows, its neighbours' included.
    for (int i = 0; i < LegendCount; ++i)
        Shape(panel3, LegendShadowNames[i],
              QRect(LegendShadowAt[i], QSize(LegendShadow, LegendShadow)), ShadowColour,
              ShadowOutline);
    for (int i = 0; i < LegendCount; ++i) {
        Shape(panel3, LegendSquareNames[i],
              QRect(LegendSquareAt[i], QSize(LegendSquare, LegendSquare)), LegendColour[i],
              Outline);
        Label(panel3, LegendLabelNames[i], LegendLabelAt[i], false);
    }

    OKInform = FlatButton(this, "OKInform", TGlyph::Close, OKInformRect);
    connect(OKInform, &QToolButton::clicked, this, &TInformForm::OKInformClick);
}

void TInformForm::FormShow() {
    for (int b = 0; b < BarCount; ++b) {
        // The bars, shadows and bar fields stay hidden until the first successful working-times
        // reading shows them.
        Bars[b]->hide();
        Shadows[b]->hide();
        EngineTimes[b + FirstBarTime]->hide();
    }

    setWindowTitle(texts::Caption);
    const struct {
        const char* name;
        const char* text;
    } labels[] = {{"Label5", informtexts::WholeTime},
                  {"Label7", texts::EngineTimes},
                  {"Label8", texts::OnModes}};
    // The labels are found through the object names BuildControls gave them.
    for (const auto& l : labels)
        findChild<QLabel*>(l.name)->setText(l.text);
    for (int r = 0; r < IdentRows; ++r) {
        auto* label = findChild<QLabel*>(IdentLabelNames[r]);
        label->setText(informtexts::IdentLabels[r]);
        // Label placed these labels by position only, so adjustSize gives each one the size of its
        // new text.
        label->adjustSize();
    }
    for (int i = 0; i < LegendCount; ++i) {
        auto* label = findChild<QLabel*>(LegendLabelNames[i]);
        label->setText(LegendTexts[i]);
        label->adjustSize();
    }
    for (int b = 0; b < BarCount; ++b)
        Bars[b]->setAccessibleName(BarLegend[b]);
    OKInform->setText(texts::Close);

    // Nothing goes to the block now: the first poll is the first tick.
    InfoTimer->start();
}

void TInformForm::InfoTimerTick() {
    // A failed exchange leaves the chart and every field as the last successful tick set them.
    if (!link_.Exchange(ReadWorkingTimesCommand()))
        return;
    const TWorkingTimes words = DecodeWorkingTimes(ResponseBuffer);
    const TInformChart chart = ComputeInformChart(words);
    for (int k = 0; k < TimeCount; ++k)
        WorkHours[k] = chart.WorkHours[k];
    BarScale = chart.BarScale;
    // SrposEdit is filled from the working-times reading, so it updates even if the identification
    // reading then fails.
    RackZero = RackZeroShown(words.RackZeroWord);
    ShowChart(chart);
    SetText(SrposEdit, QString::number(RackZero), font());

    // A failure here skips only the identification fields; the chart drawn above stays.
    if (!link_.Exchange(ReadIdentificationCommand()))
        return;
    const TIdentification id = DecodeIdentification(ResponseBuffer);
    IdentWords[0] = id.ProgramVersion;
    IdentWords[1] = id.CalibrateVersion;
    IdentWords[2] = id.RevisionCode;
    IdentWords[3] = id.ApplicationIdentifier;
    // These edits, DrawEdit to CalEdit, take the words in IdentWords order: program version,
    // calibration version, revision code, application identifier.
    QLineEdit* const edits[] = {DrawEdit, VerEdit, RevEdit, CalEdit};
    for (int i = 0; i < IdentWordCount; ++i)
        SetText(edits[i], QString::number(IdentWords[i]), font());
}

void TInformForm::ShowChart(const TInformChart& chart) {
    for (int b = 0; b < BarCount; ++b) {
        // The coordinates are relative to the chart panel, because the bars and shadows are its
        // children.
        Bars[b]->setGeometry(BarLeft[b], chart.BarTop[b], BarWidth[b], chart.BarHeight[b]);
        Shadows[b]->setGeometry(ShadowLeft[b], chart.ShadowTop[b], ShadowWidth, chart.BarHeight[b]);
        Bars[b]->show();
        Shadows[b]->show();
        QLineEdit* field = EngineTimes[b + FirstBarTime];
        field->show();
        // The field keeps its x position. move treats the chart's top as a window coordinate,
        // because the fields are children of the window.
        field->move(field->x(), chart.TimeFieldTop[b]);
        Bars[b]->setAccessibleDescription(QString::fromStdString(chart.TimeText[b + FirstBarTime]));
    }
    for (int k = 0; k < TimeCount; ++k)
        SetText(EngineTimes[k], QString::fromStdString(chart.TimeText[k]), font());
}

void TInformForm::OKInformClick() {
    reject();
}

void TInformForm::CloseWin() {
    // The timer stops before the base close, so no tick polls the link for a window that is
    // closing.
    InfoTimer->stop();
    TServiceDialog::CloseWin();
}
