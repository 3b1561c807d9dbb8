/*
 * Works out the pixel room a line edit has for its text, and narrows and then shrinks a font until
 * a given text fits that room.
 */
#include "screens/FitFont.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>

namespace {

constexpr int LineEditMargin = 2; // a line edit's own space on each side of its text
constexpr int CursorWidth = 1;
constexpr int SmallestPixels = 7;

} // namespace

int LineEditTextRoom(const QLineEdit* edit) {
    const int frame =
        edit->hasFrame() ? 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    // For example, an edit 100 pixels wide whose style frame width is 1 has 100 - 2 - 4 - 1 = 93
    // pixels of room.
    return edit->width() - frame - 2 * LineEditMargin - CursorWidth;
}

QFont FontToFit(const QFont& base, const QString& text, int room) {
    auto fits = [&](const QFont& f) { return QFontMetrics(f).horizontalAdvance(text) <= room; };
    QFont font = base;
    if (fits(font))
        return font;
    // The size is read back in pixels through QFontInfo, which lets a point-sized base font be
    // stepped down one pixel at a time.
    int pixels = QFontInfo(base).pixelSize();
    font.setPixelSize(pixels);
    font.setStretch(QFont::SemiCondensed);
    // The loop stops at 7 pixels even if the text still does not fit.
    while (pixels > SmallestPixels && !fits(font))
        font.setPixelSize(--pixels);
    return font;
}
