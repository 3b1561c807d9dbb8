#pragma once

#include <QString>

// How the strips and the recording window write values and times.

// A value with up to 7 significant digits, a point, no exponent for the
// sizes engine values have: "803.5", "-12.25", "61.72".
QString TraceValueText(double value);
// Milliseconds since the first poll as seconds: "12.345 s".
QString TraceTimeText(double ms);
// An axis label at a step of stepMs: "1:02:03", "12:05", "12.5 s".
QString AxisTimeText(double ms, double stepMs);
// "rpm_x [1/min]" as its name and unit.
void SplitColumnName(const QString& column, QString& name, QString& unit);
