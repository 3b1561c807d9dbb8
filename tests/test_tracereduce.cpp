// Min/max per pixel column, the min/max pyramid, the cursors' statistics and
// the strips' scale rules.
#include "trace/CursorStats.h"
#include "trace/MinMaxReduce.h"
#include "trace/StripScale.h"
#include "trace/TraceData.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// A column as text: "." empty, "min..max" with samples, "|" where a gap
// passes, "~" when joined to the sample before.
std::string Picture(const TReduction& r) {
    // One token per column, separated by spaces, so a whole reduction compares as one string.
    std::string s;
    for (const TColumn& c : r.columns) {
        if (!s.empty())
            s += " ";
        if (c.joinPrevious)
            s += "~";
        // min and max are cast to int, so extremes that differ only after the decimal point draw
        // the same picture.
        s += c.hasSamples ? std::to_string(int(c.min)) + ".." + std::to_string(int(c.max)) : ".";
        if (c.inGap)
            s += "|";
    }
    return s;
}

TTraceData Series(const std::vector<int64_t>& ms, const std::vector<float>& values) {
    // Each row appends a time and a pointer to its one value, so values must be at least as long
    // as ms.
    TTraceData data(1);
    for (std::size_t i = 0; i < ms.size(); ++i)
        data.Append(ms[i], &values[i]);
    return data;
}

// A range of rows [first, last) within rows 0 .. size - 1, never empty.
std::pair<std::size_t, std::size_t> RandomRows(std::mt19937& random, std::size_t size) {
    // size must be at least one, since size - 1 is the upper bound; last + 1 makes the end
    // exclusive.
    std::uniform_int_distribution<std::size_t> row(0, size - 1);
    std::size_t first = row(random);
    std::size_t last = row(random);
    if (first > last)
        std::swap(first, last);
    return {first, last + 1};
}

} // namespace

TEST(ReduceMinMax, ColumnsKeepSpikesGapsAndEdges) {
    struct Case {
        const char* name;
        std::vector<int64_t> ms;
        std::vector<float> values;
        std::vector<TGap> gaps;
        TColumnGrid grid;
        const char* picture;
    };
    // A flat line of 100 samples 10 ms apart with one spike of 9 at row 57, that is at 570 ms.
    std::vector<int64_t> every10(100);
    std::vector<float> flatWithSpike(100, 1);
    for (int i = 0; i < 100; ++i)
        every10[i] = i * 10;
    flatWithSpike[57] = 9;
    // The cases read the grid as start, end and column count: {0, 40, 4} gives 10 ms columns, one
    // sample each. The spike at 570 falls in the third 250 ms column of 0..1000; zoomed to
    // 560..590 the first column is joined to the sample at 550. In the gap case columns 2 to 4 lie
    // in the gap and 3..3 at 50 is not joined across it. With {10, 20, 2} the sample at 10 fills
    // the first 5 ms column and the one at 20 is left out.
    const Case cases[] = {
        {"one sample per column",
         {0, 10, 20, 30},
         {1, 2, 3, 4},
         {},
         {0, 40, 4},
         "1..1 ~2..2 ~3..3 ~4..4"},
        {"a spike one sample wide, 4 columns",
         every10,
         flatWithSpike,
         {},
         {0, 1000, 4},
         "1..1 ~1..1 ~1..9 ~1..1"},
        {"a spike one sample wide, 1 column", every10, flatWithSpike, {}, {0, 1000, 1}, "1..9"},
        {"a spike one sample wide, zoomed in",
         every10,
         flatWithSpike,
         {},
         {560, 590, 3},
         "~1..1 ~9..9 ~1..1"},
        {"zoomed between samples: empty columns",
         {0, 10},
         {1, 2},
         {},
         {0, 20, 4},
         "1..1 . ~2..2 ."},
        {"a gap stays a gap",
         {0, 10, 50, 60},
         {1, 2, 3, 4},
         {{10, 50, ""}},
         {0, 80, 8},
         "1..1 ~2..2| .| .| .| 3..3 ~4..4 ."},
        {"a gap narrower than a column",
         {0, 10, 50, 60},
         {1, 2, 3, 4},
         {{10, 50, ""}},
         {0, 80, 1},
         "1..4|"},
        {"the left edge belongs to the column, the right edge not",
         {0, 10, 20},
         {1, 2, 3},
         {},
         {10, 20, 2},
         "~2..2 ."},
        {"samples outside the view", {0, 100}, {1, 2}, {}, {20, 80, 3}, ". . ."},
    };
    for (const Case& c : cases) {
        // Checked twice, on the plain vectors and through TTraceData with its gaps added; both
        // must draw the same picture.
        EXPECT_EQ(Picture(ReduceMinMax(c.ms, c.values, c.gaps, c.grid)), c.picture) << c.name;
        TTraceData data = Series(c.ms, c.values);
        data.AddGaps(c.gaps);
        EXPECT_EQ(Picture(data.Reduce(0, c.grid)), c.picture) << c.name << " (pyramid)";
    }
}

TEST(ReduceMinMax, TheSamplesBesideTheViewAreJoinedUnlessAGapIsBetween) {
    const std::vector<int64_t> ms = {0, 100, 200, 300};
    const std::vector<float> values = {1, 2, 3, 4};
    // The view 150..250 holds only the sample at 200; its neighbours outside are 100 (value 2) and
    // 300.
    const TReduction joined = ReduceMinMax(ms, values, {}, {150, 250, 2});
    EXPECT_TRUE(joined.hasBefore);
    EXPECT_EQ(joined.beforeMs, 100);
    EXPECT_EQ(joined.beforeValue, 2);
    EXPECT_TRUE(joined.hasAfter);
    EXPECT_EQ(joined.afterMs, 300);
    const TReduction cut =
        ReduceMinMax(ms, values, {{100, 200, ""}, {200, 300, ""}}, {150, 250, 2});
    EXPECT_FALSE(cut.hasBefore);
    EXPECT_FALSE(cut.hasAfter);
}

TEST(MinMaxPyramid, EveryRangeAndZoomEqualsLookingAtEverySample) {
    std::mt19937 random(20261213);
    std::uniform_real_distribution<float> value(-1000, 1000);
    std::uniform_int_distribution<int> step(1, 30);
    // Times rise 1 to 30 ms a step, so they strictly increase; sizes sit below, at and above 8 and
    // 64, past 512, and reach tens of thousands.
    for (std::size_t n : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 513u, 5000u, 40000u}) {
        std::vector<int64_t> ms(n);
        std::vector<float> values(n);
        int64_t t = 0;
        for (std::size_t i = 0; i < n; ++i) {
            t += step(random);
            ms[i] = t;
            values[i] = value(random);
        }
        TTraceData data = Series(ms, values);
        // Indexes run to n inclusive, so a range can be empty (a == b) or end at the last row;
        // RangeMinMax must report false exactly for empty ranges.
        std::uniform_int_distribution<std::size_t> index(0, n);
        for (int k = 0; k < 200; ++k) {
            std::size_t a = index(random);
            std::size_t b = index(random);
            if (a > b)
                std::swap(a, b);
            float min = 0;
            float max = 0;
            ASSERT_EQ(data.RangeMinMax(0, a, b, min, max), a < b);
            if (a == b)
                continue;
            ASSERT_EQ(min, *std::min_element(values.begin() + a, values.begin() + b))
                << n << " [" << a << "," << b << ")";
            ASSERT_EQ(max, *std::max_element(values.begin() + a, values.begin() + b))
                << n << " [" << a << "," << b << ")";
        }
        for (int columns : {1, 3, 100, 1200}) {
            // The view starts 3 ms before the first sample and ends at 70% of the last time plus
            // 11, so the rightmost samples fall outside; 1200 columns outnumber the samples of the
            // small sizes.
            const TColumnGrid grid{static_cast<double>(ms.front()) - 3,
                                   static_cast<double>(ms.back()) * 0.7 + 11, columns};
            ASSERT_EQ(Picture(data.Reduce(0, grid)), Picture(ReduceMinMax(ms, values, {}, grid)))
                << n << " samples, " << columns << " columns";
        }
    }
}

TEST(MinMaxPyramid, DroppingTheFirstValuesKeepsEveryRangeRight) {
    // Drops that leave the blocks of some levels whole and cut others.
    for (const std::size_t dropped : {1u, 8u, 64u, 72u, 512u, 4096u, 8192u, 12288u, 20000u}) {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> value(-100, 100);
        std::vector<float> values;
        TMinMaxPyramid pyramid;
        // After each push the pyramid is given the whole column.
        for (int i = 0; i < 40000; ++i) {
            values.push_back(value(random));
            pyramid.Appended(values);
        }
        // The values are removed first; the pyramid is then told with the shortened column and the
        // count dropped.
        values.erase(values.begin(), values.begin() + static_cast<long>(dropped));
        pyramid.DroppedFront(values, dropped);
        // And it grows on from there.
        for (int i = 0; i < 700; ++i) {
            values.push_back(value(random));
            pyramid.Appended(values);
        }
        // Each random range is compared with a scan of the remaining rows.
        for (int k = 0; k < 300; ++k) {
            const auto [first, last] = RandomRows(random, values.size());
            float min = 0;
            float max = 0;
            ASSERT_TRUE(pyramid.RangeMinMax(values, first, last, min, max));
            ASSERT_EQ(min, *std::min_element(values.begin() + first, values.begin() + last))
                << "dropped " << dropped << ", rows " << first << ".." << last;
            ASSERT_EQ(max, *std::max_element(values.begin() + first, values.begin() + last))
                << "dropped " << dropped << ", rows " << first << ".." << last;
        }
    }
}

TEST(MinMaxPyramid, StaysRightWhenTheOldestRowsAreDropped) {
    TTraceData data(1);
    // With capacity 100 and 1000 rows, the size must end between 100 and 125 and the newest row
    // must be the one at 999 ms.
    data.SetCapacity(100);
    std::vector<float> all;
    for (int i = 0; i < 1000; ++i) {
        // 7919 and 1000 share no factor, so each of 0..999 occurs once and the kept window's
        // extremes depend on which rows were dropped.
        const float v = static_cast<float>((i * 7919) % 1000);
        all.push_back(v);
        data.Append(i, &v);
    }
    ASSERT_LE(data.Size(), 125u);
    ASSERT_GE(data.Size(), 100u);
    EXPECT_EQ(data.Times().back(), 999);
    // The rows kept are the last Size() of the 1000, so first is their index in all.
    const std::size_t first = 1000 - data.Size();
    float min = 0;
    float max = 0;
    data.RangeMinMax(0, 0, data.Size(), min, max);
    EXPECT_EQ(min, *std::min_element(all.begin() + first, all.end()));
    EXPECT_EQ(max, *std::max_element(all.begin() + first, all.end()));
}

// A live history past its capacity: the oldest rows go while the newest
// come, and at every row it holds the capacity or a little more, the rows
// in order without a hole, and extremes that match the rows.
TEST(TraceData, HoldsItsCapacityWhileTheOldestGo) {
    const struct {
        const char* name;
        std::size_t capacity;
    } cases[] = {{"a few rows", 10}, {"a hundred rows", 100}, {"blocks of the pyramid", 40000}};
    for (const auto& c : cases) {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> value(-100, 100);
        TTraceData data(2);
        data.SetCapacity(c.capacity);
        std::vector<float> second;
        // Four times the capacity, so the oldest rows are dropped many times over.
        const int64_t rows = static_cast<int64_t>(c.capacity) * 4;
        for (int64_t i = 0; i < rows; ++i) {
            // Column 0 holds the row number, so its front shows which row is now the oldest.
            const float row[2] = {static_cast<float>(i), value(random)};
            second.push_back(row[1]);
            ASSERT_TRUE(data.Append(i * 5, row)) << c.name;
            // A row that goes back in time is refused even now.
            ASSERT_FALSE(data.Append(i * 5 - 1, row)) << c.name;
            const std::size_t size = data.Size();
            // Until the capacity is reached every row stays; then at least the capacity and at
            // most a quarter more: 100 allows 100 to 125 rows.
            ASSERT_GE(size, std::min<std::size_t>(static_cast<std::size_t>(i) + 1, c.capacity))
                << c.name << " at row " << i;
            ASSERT_LE(size, c.capacity + c.capacity / 4) << c.name << " at row " << i;
            // With no hole the rows held are the last size ones: at row 399 with 110 held, the
            // first is row 290 and its time 1450.
            const int64_t first = i + 1 - static_cast<int64_t>(size);
            ASSERT_EQ(data.Times().front(), first * 5) << c.name << " at row " << i;
            ASSERT_EQ(data.Times().back(), i * 5) << c.name << " at row " << i;
            ASSERT_EQ(data.Values(0).front(), static_cast<float>(first)) << c.name;
            // The range check scans rows, so it runs only every 97th row.
            if (i % 97 != 0)
                continue;
            const auto [a, b] = RandomRows(random, size);
            float min = 0;
            float max = 0;
            ASSERT_TRUE(data.RangeMinMax(1, a, b, min, max));
            // second holds every row ever appended, so the held rows start at index first.
            const auto from = second.begin() + first;
            ASSERT_EQ(min,
                      *std::min_element(from + static_cast<long>(a), from + static_cast<long>(b)))
                << c.name << " at row " << i << ", rows " << a << ".." << b;
            ASSERT_EQ(max,
                      *std::max_element(from + static_cast<long>(a), from + static_cast<long>(b)))
                << c.name << " at row " << i << ", rows " << a << ".." << b;
        }
    }
}

TEST(CursorStats, MatchLookingAtEverySample) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-50, 50);
    TTraceData data(2);
    std::vector<int64_t> ms;
    std::vector<float> second;
    for (int i = 0; i < 3000; ++i) {
        const float row[2] = {value(random), value(random)};
        // Times are i * 15 plus 0, 1 or 2, so steps vary (16, 16, 13 ms) but always rise.
        data.Append(i * 15 + (i % 3), row);
        ms.push_back(i * 15 + (i % 3));
        second.push_back(row[1]);
    }
    // Cursors may land up to 100 ms outside the data at either end, and a may exceed b.
    std::uniform_real_distribution<double> at(-100, 3000 * 15 + 100);
    for (int k = 0; k < 100; ++k) {
        const double a = at(random);
        const double b = at(random);
        TCursorStats s;
        ASSERT_TRUE(CursorStats(data, 1, a, b, s));
        // The nearest sample, the samples between, by walking them all.
        auto nearest = [&](double t) {
            std::size_t best = 0;
            for (std::size_t i = 1; i < ms.size(); ++i)
                if (std::abs(ms[i] - t) < std::abs(ms[best] - t))
                    best = i;
            return best;
        };
        EXPECT_EQ(s.valueA, second[nearest(a)]);
        EXPECT_EQ(s.valueB, second[nearest(b)]);
        EXPECT_EQ(s.msA, ms[nearest(a)]);
        EXPECT_DOUBLE_EQ(s.deltaMs, double(ms[nearest(b)]) - double(ms[nearest(a)]));
        EXPECT_DOUBLE_EQ(s.deltaValue, double(second[nearest(b)]) - double(second[nearest(a)]));
        double sum = 0;
        std::size_t count = 0;
        float min = 1e9f;
        float max = -1e9f;
        // A sample counts when it lies between the cursors, both ends included.
        for (std::size_t i = 0; i < ms.size(); ++i)
            if (ms[i] >= std::min(a, b) && ms[i] <= std::max(a, b)) {
                sum += second[i];
                ++count;
                min = std::min(min, second[i]);
                max = std::max(max, second[i]);
            }
        ASSERT_EQ(s.count, count);
        // With no sample between the cursors only the count is compared.
        if (count == 0)
            continue;
        EXPECT_EQ(s.min, min);
        EXPECT_EQ(s.max, max);
        EXPECT_NEAR(s.mean, sum / count, 1e-9);
    }
}

TEST(StripScale, FollowsTheValuesWithHysteresis) {
    struct Case {
        const char* name;
        TScaleRange now;
        double low;
        double high;
        TScaleRange next;
    };
    // From {0, 100}: 30..75 keeps it, 40..101 goes to 35..120, -1..60 to -20..65 and 50..60
    // shrinks to 49..61; a flat 5 gets 4.5..5.5, and an infinite high leaves the scale as it is.
    const Case cases[] = {
        {"first fit, round ends", {}, 3, 97, {-10, 110, true}},
        {"flat line gets room", {}, 5, 5, {4.5, 5.5, true}},
        {"negative values", {}, -12.75, -12.25, {-12.8, -12.2, true}},
        {"inside, half the range: unchanged", {0, 100, true}, 30, 75, {0, 100, true}},
        {"a value above: grows at once, with room above", {0, 100, true}, 40, 101, {35, 120, true}},
        {"a value below: grows at once, with room below", {0, 100, true}, -1, 60, {-20, 65, true}},
        {"narrow inside: shrinks", {0, 100, true}, 50, 60, {49, 61, true}},
        {"not finite: unchanged", {0, 100, true}, 0, 1.0 / 0.0, {0, 100, true}},
    };
    for (const Case& c : cases) {
        // Within 1e-9 because the ends are computed in floating point.
        const TScaleRange r = NextScale(c.now, c.low, c.high);
        EXPECT_EQ(r.valid, c.next.valid) << c.name;
        EXPECT_NEAR(r.low, c.next.low, 1e-9) << c.name;
        EXPECT_NEAR(r.high, c.next.high, 1e-9) << c.name;
    }
}

TEST(StripScale, AValueThatClimbsMovesTheScaleSeldom) {
    // A value that climbs one unit a sample, 200 samples in view: the scale
    // follows it, but seldom.
    TScaleRange scale;
    int changes = 0;
    // The view holds the 200 values up to sample, and after every step the scale must contain all
    // of them.
    for (int sample = 200; sample < 1200; ++sample) {
        const TScaleRange next = NextScale(scale, sample - 200, sample);
        // A bool adds as 0 or 1, counting the steps where either end moved.
        changes += next.low != scale.low || next.high != scale.high;
        scale = next;
        ASSERT_LE(scale.low, sample - 200);
        ASSERT_GE(scale.high, sample);
    }
    // With room for a twentieth of the view it would move every 20 samples.
    EXPECT_LE(changes, 1000 / 40) << changes;
}
