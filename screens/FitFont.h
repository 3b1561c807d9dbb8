#pragma once

#include <QFont>
#include <QString>

class QLineEdit;

// The windows keep their design widths, which were made for a narrower font
// than most systems have. These helpers keep a text whole in such a place.

// The room a line edit of its current width has for its text.
int LineEditTextRoom(const QLineEdit* edit);

// `base` when `text` fits in `room` pixels; otherwise a narrower face of it
// and, if need be, a smaller size, down to a smallest readable size.
QFont FontToFit(const QFont& base, const QString& text, int room);
