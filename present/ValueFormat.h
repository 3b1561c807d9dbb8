#pragma once

#include <QChar>
#include <QString>

// The live data display format "###0.00": rounded to two decimals, halves
// away from zero, judged on the exact decimal value of the single-precision
// number; at least one digit before the separator, no grouping, a leading
// "-" for negative values.
QString FormatValue(float value, QChar decimalSeparator);

// The same with the decimal separator of the user's locale.
QString FormatValue(float value);
