// The picture that scrolls: which columns a frame draws, and that columns
// reduced frame by frame, as the live window draws them, show what the
// data holds: a spike one sample wide that arrives in a column already
// drawn, a gap that grows while it is drawn, the columns at the edges.
#include "trace/ScrollPlan.h"
#include "trace/TraceData.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

std::string Spans(const std::vector<TColumnSpan>& spans) {
    std::string s;
    for (const TColumnSpan& span : spans)
        s += (s.empty() ? "" : " ") + std::to_string(span.first) + ".." + std::to_string(span.last);
    return s;
}

// A column as text, as in test_tracereduce: "." empty, "min..max" with
// samples, "|" where a gap passes, "~" when joined to the sample before.
std::string ColumnText(const TColumn& c) {
    std::string s = c.joinPrevious ? "~" : "";
    s += c.hasSamples ? std::to_string(int(c.min)) + ".." + std::to_string(int(c.max)) : ".";
    return c.inGap ? s + "|" : s;
}

// Columns drawn frame by frame the way the strips draw them: each frame
// reduces only the spans PlanScroll names and keeps the others.
class ScrollingPicture {
public:
    ScrollingPicture(double msPerColumn, int width) : clock_{msPerColumn}, width_(width) {}

    // One frame whose newest column holds the data's end.
    void Frame(const TTraceData& data) {
        const int64_t newest = clock_.ColumnOf(static_cast<double>(data.EndMs()));
        FrameAt(data, newest);
    }
    // One frame ending at a column (a view scrolled back).
    void FrameAt(const TTraceData& data, int64_t newest) {
        const TColumnSpan wanted{newest - width_ + 1, newest};
        for (const TColumnSpan& span : PlanScroll(drawn_, wanted)) {
            const TReduction r =
                data.Reduce(0, clock_.Grid(span.first, static_cast<int>(span.Count())));
            for (int64_t k = span.first; k <= span.last; ++k)
                columns_[k] = r.columns[static_cast<std::size_t>(k - span.first)];
            drawn_columns_ += span.Count();
        }
        drawn_ = TDrawnColumns{wanted, clock_.ColumnOf(static_cast<double>(data.EndMs()))};
    }
    std::string Text() const {
        std::string s;
        for (int64_t k = drawn_->span.first; k <= drawn_->span.last; ++k)
            s += (s.empty() ? "" : " ") + ColumnText(columns_.at(k));
        return s;
    }
    int64_t DrawnColumns() const { return drawn_columns_; }

private:
    TColumnClock clock_;
    int width_;
    std::optional<TDrawnColumns> drawn_;
    std::map<int64_t, TColumn> columns_;
    int64_t drawn_columns_ = 0;
};

void Append(TTraceData& data, int64_t ms, float value) {
    data.Append(ms, &value);
}

} // namespace

TEST(PlanScroll, DrawsTheNewColumnsAndThoseStillOpen) {
    struct Case {
        const char* name;
        std::optional<TDrawnColumns> drawn;
        TColumnSpan wanted;
        const char* spans;
    };
    const Case cases[] = {
        {"nothing drawn yet: everything", std::nullopt, {0, 9}, "0..9"},
        {"moved on by 3, the newest column open", TDrawnColumns{{0, 9}, 9}, {3, 12}, "9..12"},
        {"not moved: the open column alone", TDrawnColumns{{0, 9}, 9}, {0, 9}, "9..9"},
        {"nothing open, moved on by 1", TDrawnColumns{{0, 9}, std::nullopt}, {1, 10}, "10..10"},
        {"open from further back (a gap grew there)", TDrawnColumns{{0, 9}, 5}, {2, 11}, "5..11"},
        {"open from before the picture", TDrawnColumns{{4, 13}, 0}, {4, 13}, "4..13"},
        {"scrolled back by 2, the open column out of view",
         TDrawnColumns{{10, 19}, 19},
         {8, 17},
         "8..9"},
        {"scrolled back with the open column in view",
         TDrawnColumns{{10, 19}, 15},
         {8, 17},
         "8..9 15..17"},
        {"moved past everything drawn: everything", TDrawnColumns{{0, 9}, 9}, {20, 29}, "20..29"},
        {"moved back past everything drawn", TDrawnColumns{{20, 29}, 29}, {0, 9}, "0..9"},
        {"a picture no column wide", TDrawnColumns{{0, 9}, 9}, {5, 4}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Spans(PlanScroll(c.drawn, c.wanted)), c.spans) << c.name;
}

TEST(ColumnClock, PiecesMeetWithoutASampleBetweenThem) {
    // 10 s over 1016 columns: column 127 begins at 1250 ms, a boundary no
    // binary fraction holds exactly. A spike one sample wide lies on it.
    const TColumnClock clock{10000.0 / 1016};
    TTraceData data(1);
    for (int64_t ms = 1200; ms <= 1300; ++ms)
        Append(data, ms, ms == 1250 ? 9.0f : 0.0f);
    for (int64_t cut = 122; cut <= 132; ++cut) {
        int spikes = 0;
        for (const TColumnSpan piece : {TColumnSpan{120, cut - 1}, TColumnSpan{cut, 133}}) {
            const TReduction r =
                data.Reduce(0, clock.Grid(piece.first, static_cast<int>(piece.Count())));
            for (const TColumn& c : r.columns)
                spikes += c.hasSamples && c.max == 9.0f;
        }
        EXPECT_EQ(spikes, 1) << "cut before column " << cut;
    }
    EXPECT_EQ(clock.ColumnOf(1250), 127);
    EXPECT_EQ(clock.ColumnOf(1249.99), 126);
    EXPECT_EQ(clock.ColumnOf(-0.5), -1);
}

TEST(ScrollingPicture, ASpikeThatArrivesInAColumnAlreadyDrawnIsShown) {
    // 10 ms columns, a sample every 4 ms, a frame after every sample: the
    // spike at 24 ms comes after column 2 was first drawn with 20 ms alone.
    TTraceData data(1);
    ScrollingPicture picture(10, 6);
    for (int64_t ms = 0; ms <= 56; ms += 4) {
        Append(data, ms, ms == 24 ? 9.0f : 1.0f);
        picture.Frame(data);
    }
    EXPECT_EQ(picture.Text(), "1..1 ~1..1 ~1..9 ~1..1 ~1..1 ~1..1");
    // Each frame drew the open column and the new ones, not the picture.
    EXPECT_LT(picture.DrawnColumns(), 6 + 2 * 15);
}

TEST(ScrollingPicture, AGapThatGrowsWhileDrawnStaysAGap) {
    // The line is lost after 20 ms: the live window stretches a gap from
    // the last sample to each unanswered poll, and closes it at the next
    // answer (50 ms).
    TTraceData data(1);
    ScrollingPicture picture(10, 6);
    for (int64_t ms = 0; ms <= 20; ms += 4) {
        Append(data, ms, 1.0f);
        picture.Frame(data);
    }
    for (int64_t lost = 30; lost <= 45; lost += 5) {
        data.AddGap({20, lost, "lost"});
        picture.Frame(data);
    }
    data.AddGap({20, 50, "lost"});
    for (int64_t ms = 50; ms <= 58; ms += 4) {
        Append(data, ms, 2.0f);
        picture.Frame(data);
    }
    EXPECT_EQ(picture.Text(), "1..1 ~1..1 ~1..1| .| .| 2..2");
}

TEST(ScrollingPicture, ColumnsAtTheEdges) {
    // One sample per 10 ms column, values 0..19, a picture 5 columns wide.
    TTraceData data(1);
    ScrollingPicture picture(10, 5);
    for (int64_t k = 0; k < 20; ++k) {
        Append(data, k * 10 + 5, static_cast<float>(k));
        picture.Frame(data);
    }
    // The oldest column in view keeps its join to the sample before it,
    // which has left the view; the newest is complete.
    EXPECT_EQ(picture.Text(), "~15..15 ~16..16 ~17..17 ~18..18 ~19..19");
    // Scrolled back: the columns coming in on the left are drawn, joined
    // to the ones beside them.
    picture.FrameAt(data, 16);
    EXPECT_EQ(picture.Text(), "~12..12 ~13..13 ~14..14 ~15..15 ~16..16");
    picture.FrameAt(data, 2);
    EXPECT_EQ(picture.Text(), ". . 0..0 ~1..1 ~2..2");
}
