#pragma once

#include "screens/Glyphs.h"

#include <QFont>
#include <QString>
#include <string>

class QRect;
class QToolButton;
class QWidget;

// The small pieces the windows make their controls of.

// The font the windows were designed in ("MS Sans Serif", 8 points); where
// it is missing, the nearest font the system has.
QFont DesignFont();

// `base` in bold, and in italic when asked.
QFont Bold(const QFont& base, bool italic = false);

// A catalogue text (Windows-1251) as a widget shows it.
QString Show(const char* cp1251);
QString Show(const std::string& cp1251);

// A flat button with a picture and its text beside the picture, at `place`
// in `parent`.
QToolButton* FlatButton(QWidget* parent, const char* name, TGlyph picture, const QRect& place);
