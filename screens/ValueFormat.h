#pragma once

#include <QChar>
#include <QString>

// The live data display format "###0.00" (present/ValueFormat.h) as a
// window shows it, with the given decimal separator or the user's locale's.
QString FormatValue(float value, QChar decimalSeparator);
QString FormatValue(float value);
