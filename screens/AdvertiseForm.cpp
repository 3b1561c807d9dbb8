/*
 * Builds the about dialog. The constructor sizes the window and calls BuildControls, which places
 * every label, two painted pictures, two divider lines and the close button at fixed pixel
 * positions. The gauge and the bullet are drawn into pixmaps when the controls are built.
 * ShowForm, run from the show handler, fills in every text except the contact line and the edition
 * (which it also sets). The labels it fills stay empty until the window is shown. The close button
 * rejects the dialog.
 */
#include "screens/AdvertiseForm.h"

#include "screens/Controls.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>
#include <QStyle>
#include <QToolButton>
#include <QtMath>

TAdvertiseForm* AdvertiseForm = nullptr;

namespace {

namespace texts {
constexpr const char* Caption = "Program";
constexpr const char* Close = "Close";
constexpr const char* Edition = "Quenbor light version";
constexpr const char* FullVersion = "Full version capability:";
// Sized by BulletCount, so there is one text per bullet row; more initialisers than that would not
// compile.
constexpr const char* Capabilities[TAdvertiseForm::BulletCount] = {
    "Oscilloscope mode", "Writing data to file", "Viewing and printing saving data",
    "Graphic editing", "Networking (with addition software)"};
constexpr const char* Questions = "Questions and remarks:";
constexpr const char* Contact = "support@quenbor.example";
} // namespace texts

// Geometry, in pixels.
constexpr int ClientWidth = 324;
constexpr int ClientHeight = 260;
constexpr int Margin = 8;
constexpr int TextHeight = 18;
constexpr QRect EditionRect(10, 14, 250, 20);
constexpr int PictureSide = 37;
// Right-aligned: x = 324 - 37 - 10 = 277, so the picture ends 10 px from the right edge.
constexpr QRect PictureRect(ClientWidth - PictureSide - 10, 8, PictureSide, PictureSide);
constexpr int Bevel1Top = 50;
constexpr QRect FullVersionRect(10, 58, 300, TextHeight);
constexpr int BulletSide = 15;
constexpr int BulletLeft = 22;
constexpr int ListTop = 80;
// Rows start at tops 80, 100, …, 160. The last one ends at 178, above the second line at 186.
constexpr int ListStep = 20;
constexpr int CapabilityLeft = 44;
constexpr int CapabilityWidth = 270;
constexpr int Bevel2Top = 186;
constexpr QRect QuestionsRect(Margin, 196, 150, TextHeight);
constexpr QRect ContactRect(164, 196, 152, TextHeight);
constexpr int CloseWidth = 80;
constexpr int CloseHeight = 28;
constexpr int CloseTop = 224;

// Dial of the picture: a gauge with its needle in the upper range.
constexpr int DialTicks = 9;
constexpr qreal DialStartDegrees = 225.0; // lower left
constexpr qreal DialSweepDegrees = 270.0; // clockwise to lower right
constexpr qreal NeedleDegrees = 50.0;     // upper right

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& geometry, bool bold,
                  const char* colour, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    if (bold)
        label->setFont(Bold(parent->font()));
    label->setStyleSheet(QString("color: %1;").arg(colour));
    label->setAlignment(align);
    label->setGeometry(geometry);
    return label;
}

QFrame* MakeLine(QWidget* parent, const char* name, int top) {
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // Spans the client width less a margin on each side: 308 px starting at x = 8.
    line->setGeometry(Margin, top, ClientWidth - 2 * Margin, 2);
    return line;
}

// Angles run counterclockwise from the right, as in mathematics. The y part is negated because
// screen y grows downward, so 90 degrees lands straight above the centre.
QPointF OnCircle(const QPointF& centre, qreal radius, qreal degrees) {
    const qreal a = qDegreesToRadians(degrees);
    return centre + QPointF(radius * qCos(a), -radius * qSin(a));
}

// The program's picture: an engine gauge, navy dial, red needle.
QPixmap GaugePicture() {
    QPixmap pixmap(PictureSide, PictureSide);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(PictureSide / 2.0, PictureSide / 2.0);
    // The 1.5 px inset keeps the 2 px outline inside the pixmap: 37 / 2 - 1.5 = 17.
    const qreal radius = PictureSide / 2.0 - 1.5;
    p.setPen(QPen(QColor(0, 0, 128), 2.0));
    p.setBrush(QColor(255, 255, 224));
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(QColor(0, 0, 128), 1.5));
    for (int i = 0; i < DialTicks; ++i) {
        // Spreads the ticks evenly from 225 degrees down to -45 degrees, 33.75 degrees apart (i =
        // 8 gives 225 - 270 = -45). Each tick runs 4 px inward from just inside the rim.
        const qreal degrees = DialStartDegrees - DialSweepDegrees * i / (DialTicks - 1);
        p.drawLine(OnCircle(centre, radius - 1.5, degrees),
                   OnCircle(centre, radius - 5.5, degrees));
    }
    p.setPen(QPen(Qt::red, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, OnCircle(centre, radius - 5.0, NeedleDegrees));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    p.drawEllipse(centre, 2.5, 2.5);
    return pixmap;
}

// A bullet: a small navy ball.
QPixmap BulletPicture() {
    QPixmap pixmap(BulletSide, BulletSide);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The centre sits toward the upper left, so the light part of the gradient falls there. Its
    // radius is 15 * 0.75 = 11.25.
    QRadialGradient shade(QPointF(5.0, 5.0), BulletSide * 0.75);
    shade.setColorAt(0.0, QColor(160, 180, 255));
    shade.setColorAt(1.0, QColor(0, 0, 128));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(QRectF(1.0, 1.0, BulletSide - 2.0, BulletSide - 2.0));
    return pixmap;
}

} // namespace

TAdvertiseForm::TAdvertiseForm(QWidget* owner) : TServiceDialog(owner) {
    setObjectName("AdvertiseForm");
    setWindowTitle(texts::Caption);
    SetClientSize(ClientWidth, ClientHeight);
    setFont(DesignFont());
    BuildControls();
}

void TAdvertiseForm::BuildControls() {
    Label10 = MakeLabel(this, "Label10", EditionRect, true, "black");
    Image6 = new QLabel(this);
    Image6->setObjectName("Image6");
    Image6->setGeometry(PictureRect);
    Image6->setPixmap(GaugePicture());
    MakeLine(this, "Bevel1", Bevel1Top);

    Label1 = MakeLabel(this, "Label1", FullVersionRect, true, "black");
    const QPixmap bullet = BulletPicture();
    for (int i = 0; i < BulletCount; ++i) {
        const int top = ListTop + i * ListStep;
        Bullets[i] = new QLabel(this);
        Bullets[i]->setObjectName(QString("Image%1").arg(i + 1));
        // Centres the 15 px bullet on the 18 px text row: (18 - 15) / 2 = 1, so it sits 1 px below
        // the row top.
        Bullets[i]->setGeometry(BulletLeft, top + (TextHeight - BulletSide) / 2, BulletSide,
                                BulletSide);
        Bullets[i]->setPixmap(bullet);
        // Held in a QByteArray, so the pointer from constData stays valid through the MakeLabel
        // call.
        const QByteArray name = QString("Label%1").arg(i + 2).toLatin1();
        Capabilities[i] =
            MakeLabel(this, name.constData(),
                      QRect(CapabilityLeft, top, CapabilityWidth, TextHeight), true, "navy");
    }
    MakeLine(this, "Bevel2", Bevel2Top);

    Label8 =
        MakeLabel(this, "Label8", QuestionsRect, true, "black", Qt::AlignRight | Qt::AlignVCenter);
    Label7 = MakeLabel(this, "Label7", ContactRect, false, "black");
    Label7->setText(texts::Contact); // fixed: the show handler leaves it alone

    CloseBtn = FlatButton(this, "CloseBtn", TGlyph::Close,
                          QRect((ClientWidth - CloseWidth) / 2, CloseTop, CloseWidth, CloseHeight));
    connect(CloseBtn, &QToolButton::clicked, this, &TAdvertiseForm::CloseBtnClick);
}

void TAdvertiseForm::FormShow() {
    ShowForm();
}

// Runs on every show, so the window's caption is reset as well.
void TAdvertiseForm::ShowForm() {
    setWindowTitle(texts::Caption);
    CloseBtn->setText(texts::Close);
    Label10->setText(texts::Edition);
    Label1->setText(texts::FullVersion);
    for (int i = 0; i < BulletCount; ++i)
        Capabilities[i]->setText(texts::Capabilities[i]);
    Label8->setText(texts::Questions);
}

void TAdvertiseForm::CloseBtnClick() {
    reject();
}
