/*
 * Paints each command picture with QPainter onto a transparent 32-pixel square and keeps the
 * result as an icon. GlyphIcon uses the enum value as an index into a static array of icons. The
 * first request for a glyph paints it through Draw, which draws every glyph from fixed coordinates
 * in the 32-unit square; later requests return the stored icon. Cross and Bin hold drawing that
 * several glyphs share. The array is filled lazily and shared by every caller.
 */
#include "screens/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>
#include <array>

namespace {

constexpr int Side = 32; // drawn at this size, scaled down where smaller
// Window must stay the last enumerator, because the cache size comes from its value: with Window
// at 10 there are 11 slots.
constexpr int GlyphCount = int(TGlyph::Window) + 1;

const QColor Navy(0, 0, 128);
const QColor Green(0, 150, 0);
const QColor Red(200, 0, 0);
const QColor Blue(30, 90, 200);
const QColor Yellow(250, 210, 0);
const QColor Grey(120, 120, 120);
const QColor Paper(255, 255, 240);

// Draws two red round-capped strokes from corner to corner, kept `inset` pixels from every edge.
// Close uses an inset of 7, so its cross spans 7 to 25.
void Cross(QPainter& p, qreal inset) {
    p.setPen(QPen(Red, 5.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(inset, inset), QPointF(Side - inset, Side - inset));
    p.drawLine(QPointF(Side - inset, inset), QPointF(inset, Side - inset));
}

// Draws a grey bin with a 14 by 20 body, a 20 by 4 lid on top of it and two vertical ribs; Discard
// draws it plain and ClearAll adds the band.
void Bin(QPainter& p, bool band) {
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(9, 9, 14, 20));
    p.drawRect(QRectF(6, 5, 20, 4));
    p.drawLine(QPointF(13, 12), QPointF(13, 26));
    p.drawLine(QPointF(19, 12), QPointF(19, 26));
    if (band) {
        p.setPen(Qt::NoPen);
        p.setBrush(Red);
        // The band is inset 0.75 pixels on each side, which is half the 1.5-pixel pen, so it stays
        // inside the body's outline.
        p.drawRect(QRectF(9.75, 16, 12.5, 4));
    }
}

void Draw(QPainter& p, TGlyph glyph) {
    switch (glyph) {
    case TGlyph::Receive: {
        const QPointF tip[] = {{9, 5}, {27, 16}, {9, 27}};
        p.setPen(QPen(Green.darker(130), 1.5));
        p.setBrush(Green);
        p.drawPolygon(tip, 3);
        break;
    }
    case TGlyph::Information:
        p.setPen(Qt::NoPen);
        p.setBrush(Blue);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(14, 7, 4.5, 4.5));
        p.drawRect(QRectF(14, 13.5, 4.5, 12));
        break;
    case TGlyph::Errors: {
        const QPointF corners[] = {{16, 3}, {30, 28}, {2, 28}};
        p.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Yellow);
        p.drawPolygon(corners, 3);
        p.setPen(QPen(Qt::black, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 11), QPointF(16, 19));
        p.drawPoint(QPointF(16, 24));
        break;
    }
    case TGlyph::Setup:
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(Paper);
        p.drawRoundedRect(QRectF(5, 3, 22, 26), 2, 2);
        p.setPen(QPen(Navy, 2.0));
        // Draws lines at y 9, 14, 19 and 24, which gives the sheet four rows of text.
        for (int y = 9; y <= 24; y += 5)
            p.drawLine(QPointF(9, y), QPointF(23, y));
        break;
    case TGlyph::Program: {
        const QPointF centre(16, 16);
        p.setPen(QPen(Navy, 2.0));
        p.setBrush(Paper);
        p.drawEllipse(centre, 13, 13);
        p.setPen(QPen(Red, 2.5, Qt::SolidLine, Qt::RoundCap));
        // The needle points 50 degrees above the horizontal, to the right.
        const qreal a = qDegreesToRadians(50.0);
        // Qt's y axis grows downward, hence the minus on the sine. With length 10 the needle ends
        // near (22.4, 8.3).
        p.drawLine(centre, centre + QPointF(10 * qCos(a), -10 * qSin(a)));
        p.setPen(Qt::NoPen);
        p.setBrush(Navy);
        p.drawEllipse(centre, 2.5, 2.5);
        break;
    }
    case TGlyph::Close:
        Cross(p, 7);
        break;
    case TGlyph::Reload: {
        QPainterPath arc;
        // The arc starts at 90 degrees, the top of the circle at (16, 6), and sweeps 270 degrees
        // anticlockwise to the right side at (26, 16). This leaves the top-right quarter open.
        arc.arcMoveTo(QRectF(6, 6, 20, 20), 90);
        arc.arcTo(QRectF(6, 6, 20, 20), 90, 270);
        p.setPen(QPen(Blue, 3.5, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
        // The head sits on the arc's start at the top and points right, so the arrow reads as
        // turning clockwise into the open quarter.
        const QPointF head[] = {{16, 1}, {23, 6}, {16, 11}};
        p.setPen(Qt::NoPen);
        p.setBrush(Blue);
        p.drawPolygon(head, 3);
        break;
    }
    case TGlyph::Discard:
        Bin(p, false);
        break;
    case TGlyph::ClearAll:
        Bin(p, true);
        break;
    case TGlyph::Ok: {
        const QPointF tick[] = {{6, 17}, {13, 24}, {26, 8}};
        p.setPen(QPen(Green, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(tick, 3);
        break;
    }
    case TGlyph::Window:
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(Grey);
        p.drawRoundedRect(QRectF(3, 4, 26, 19), 2, 2);
        p.setBrush(Blue);
        p.drawRect(QRectF(6, 7, 20, 13));
        p.setBrush(Grey);
        p.drawRect(QRectF(10, 25, 12, 3));
        break;
    }
}

} // namespace

QIcon GlyphIcon(TGlyph glyph) {
    static std::array<QIcon, GlyphCount> drawn;
    QIcon& icon = drawn[std::size_t(glyph)];
    // A default-constructed QIcon is null, so a null icon marks a slot that has not been painted
    // yet.
    if (icon.isNull()) {
        QPixmap pixmap(Side, Side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        Draw(p, glyph);
        // The painter is ended before the pixmap is copied into the icon, so the drawing is
        // complete when the icon is made.
        p.end();
        icon = QIcon(pixmap);
    }
    return icon;
}
