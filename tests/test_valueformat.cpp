// The "###0.00" display of live values.
#include "link/CommandSet.h"
#include "screens/ValueFormat.h"

#include <QLocale>
#include <gtest/gtest.h>

// Each case gives the value as a float and the exact text expected, e.g. 0x0020/256 is exactly
// 0.125 and must show 0.13, its negative -0.13, while 5/1024 (0.0048828125) stays below the half
// and shows 0.00; "op time 12345" expects 61.72 where the decimal 61.725 would round up, so the
// rounding works on the value as stored, not on its decimal spelling.
TEST(ValueFormat, RoundsHalvesAwayFromZeroOnTheExactValue) {
    struct Case {
        const char* name;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {"0x8000 signed", ChannelValue(0x8000, true, 1), "32768.00"},
        {"0x8001 signed", ChannelValue(0x8001, true, 1), "-32767.00"},
        {"0xFFFF signed", ChannelValue(0xFFFF, true, 1), "-1.00"},
        {"0xFFFF unsigned", ChannelValue(0xFFFF, false, 1), "65535.00"},
        {"0xFF00/256", ChannelValue(0xFF00, true, 256), "-1.00"},
        {"0x0180/256", ChannelValue(0x0180, true, 256), "1.50"},
        {"0x0020/256 half away", ChannelValue(0x0020, true, 256), "0.13"},
        {"-0x0020/256 half away", ChannelValue(0xFFE0, true, 256), "-0.13"},
        {"1/1024", ChannelValue(1, false, 1024), "0.00"},
        {"5/1024", ChannelValue(5, false, 1024), "0.00"},   // 0.0048828125
        {"11/1024", ChannelValue(11, false, 1024), "0.01"}, // 0.0107421875
        {"op time 0", OperationTimeSeconds(0), "0.00"},
        {"op time 1", OperationTimeSeconds(1), "0.00"},
        {"op time 2", OperationTimeSeconds(2), "0.01"},
        {"op time 200", OperationTimeSeconds(200), "1.00"},
        {"op time 2600", OperationTimeSeconds(2600), "13.00"},
        {"op time 12345", OperationTimeSeconds(12345), "61.72"},
        {"op time 65535", OperationTimeSeconds(65535), "327.67"},
        {"tiny negative", -0.001f, "0.00"},
        {"thousands ungrouped", 12345.678f, "12345.68"},
    };
    // The separator is passed explicitly here so these results do not depend on the default locale
    // of the machine running the tests.
    for (const Case& c : cases)
        EXPECT_EQ(FormatValue(c.value, QLatin1Char('.')).toStdString(), c.text) << c.name;
}

TEST(ValueFormat, UsesTheLocaleDecimalSeparator) {
    EXPECT_EQ(FormatValue(-1.5f, QLatin1Char(',')).toStdString(), "-1,50");
    // The default locale is saved and restored at the end; EXPECT_EQ does not abort the test on
    // failure, so the restore still runs and later tests see the original default.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The one-argument form takes its separator from the default QLocale: German gives a comma,
    // and neither locale adds thousands grouping.
    EXPECT_EQ(FormatValue(12345.5f).toStdString(), "12345,50");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatValue(12345.5f).toStdString(), "12345.50");
    QLocale::setDefault(saved);
}
