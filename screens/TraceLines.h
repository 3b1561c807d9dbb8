#pragma once

#include "trace/MinMaxReduce.h"
#include "trace/StripScale.h"

#include <QLine>
#include <QRect>
#include <functional>
#include <vector>

// A strip's values as pixel rows: the scale's high end at the top of the
// strip, its low end at the bottom, a pixel kept free above and below.
class TValueRows {
public:
    TValueRows(const TScaleRange& scale, const QRect& strip);
    int operator()(double value) const;

private:
    double low_ = 0;
    double high_ = 1;
    double top_ = 0;
    double height_ = 1;
};

// The lines that draw a reduced trace: a vertical line from min to max in
// each column (column c at x = x0 + c), joined to the sample before unless a
// gap lies between, and to the samples just outside the columns (placed by
// xOfMs). Whole pixels, for the painter's fastest path.
std::vector<QLine> TraceLines(const TReduction& r, int x0, const std::function<int(double)>& xOfMs,
                              const TValueRows& y);
