/*
 * Small helpers the windows share: the design font and a bold variant of any font, conversion of
 * Windows-1251 catalogue text into a QString, and a flat picture button placed at fixed
 * coordinates.
 */
#include "screens/Controls.h"

#include "catalogue/Cp1251.h"

#include <QToolButton>

namespace {
constexpr const char* DesignFontFamily = "MS Sans Serif";
constexpr int DesignFontPoints = 8;
} // namespace

QFont DesignFont() {
    QFont font(DesignFontFamily);
    font.setPointSize(DesignFontPoints);
    return font;
}

QFont Bold(const QFont& base, bool italic) {
    QFont f = base;
    f.setBold(true);
    f.setItalic(italic);
    return f;
}

QString Show(const char* cp1251) {
    // The bytes go through UTF-8 because QString::fromStdString reads its input as UTF-8.
    return QString::fromStdString(Cp1251ToUtf8(cp1251));
}

QString Show(const std::string& cp1251) {
    return Show(cp1251.c_str());
}

QToolButton* FlatButton(QWidget* parent, const char* name, TGlyph picture, const QRect& place) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    // Auto-raise keeps the button flat until the mouse is over it.
    button->setAutoRaise(true);
    button->setIcon(GlyphIcon(picture));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setGeometry(place);
    return button;
}
