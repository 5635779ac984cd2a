/*
 * Checks the number and date conversions of the text library in both directions, value to text and
 * text to value, against fixed strings. Most tests walk a table of cases and stream the input into
 * the failure message, so a failing row names itself. The expected texts use a comma for decimals,
 * a dot for thousands and Portuguese names. Only one test sets the separators itself; the others
 * rely on the settings already in force when they start.
 */
#include "text/dateformat.h"
#include "text/formatsettings.h"
#include "text/numberformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using namespace text;

namespace
{

struct FloatCase {
    const char *format;
    double value;
    const char *expected;
};

// Readable cases in the test list and in failures.
void PrintTo(const FloatCase &c, std::ostream *os)
{
    *os << '"' << c.format << "\" " << c.value << " -> \"" << c.expected << '"';
}

class FormatFloatTest : public ::testing::TestWithParam<FloatCase>
{
};

TEST_P(FormatFloatTest, FormatsUnderCommaDecimals)
{
    const FloatCase &c = GetParam();
    EXPECT_EQ(formatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected))
        << c.format << " " << c.value;
}

// Sections between semicolons serve positive, negative and zero values, chosen after rounding:
// -0.04 at one decimal becomes zero and prints "0,0" without a minus, while -0.05 prints "-0,1".
// In the same way 0.01 lands in the "zero" section. A comma in the format turns grouping on even
// in "Total:,0", and 999.995 carries into a new group as "1.000,00". An empty format gives the
// default text.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatFloatTest,
    ::testing::Values(FloatCase{"#,0.0;-#,0.0", 1234.56, "1.234,6"},
                      FloatCase{"#,0.0;-#,0.0", -1234.56, "-1.234,6"}, FloatCase{"#,0.0;-#,0.0", 0, "0,0"},
                      FloatCase{"#,0.0;-#,0.0", 0.05, "0,1"}, FloatCase{"#,0.0;-#,0.0", -0.05, "-0,1"},
                      FloatCase{"#,0.0;-#,0.0", -0.04, "0,0"},
                      FloatCase{"#,0.0;-#,0.0", 1234567.25, "1.234.567,3"},
                      FloatCase{"#,0.00;-#,0.00", 2.675, "2,68"}, FloatCase{"#,0.00;-#,0.00", 1.005, "1,01"},
                      FloatCase{"#,0.00;-#,0.00", -0.125, "-0,13"},
                      FloatCase{"#,0.00;-#,0.00", 999.995, "1.000,00"},
                      FloatCase{"#,0.00;-#,0.00", 12, "12,00"}, FloatCase{"Total:,0", 1234, "Total:1.234"},
                      FloatCase{"Total:,0", 2.5, "Total:3"}, FloatCase{"Total:,0", 0, "Total:0"},
                      FloatCase{"0.##", 0.5, "0,5"}, FloatCase{"#.##", 0.5, ",5"}, FloatCase{"000", 7, "007"},
                      FloatCase{"0.0;(0.0);zero", -3.25, "(3,3)"}, FloatCase{"0.0;(0.0);zero", 0.01, "zero"},
                      FloatCase{"'R$ '#,0.00", 1500, "R$ 1.500,00"}, FloatCase{"", 0.5, "0,5"}));

struct StrFCase {
    double value;
    FloatFormat format;
    int digits;
    const char *expected;
};

TEST(FloatToStrF, FixedAndNumber)
{
    // Fixed never groups and Number does, so 1234.5 gives "1234,50" and "1.234,50". With no digits
    // asked, -0.5 goes to "-1", away from zero.
    const StrFCase cases[] = {
        {1234.5, FloatFormat::Fixed, 2, "1234,50"}, {1234.5, FloatFormat::Number, 2, "1.234,50"},
        {-0.5, FloatFormat::Fixed, 0, "-1"},        {0.45, FloatFormat::Fixed, 1, "0,5"},
        {1e6, FloatFormat::Number, 0, "1.000.000"}, {-1234567.891, FloatFormat::Number, 1, "-1.234.567,9"},
        {0, FloatFormat::Fixed, 3, "0,000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(floatToStrF(c.value, c.format, 15, c.digits), QString::fromUtf8(c.expected)) << c.value;
}

// The files' numbers rounded as the layouts print them: half away from zero on 15 significant digits, where
// the binary value lies just under the half.
TEST(RoundHalfAwayFromZero, AsPrinted)
{
    // Keep decimals at 0 or 2: the check against formatFloat below knows just the formats "0" and
    // "0.00".
    const struct {
        double value;
        int decimals;
        double rounded;
    } cases[] = {{1.005, 2, 1.01}, {-0.125, 2, -0.13}, {0.791788856304985, 2, 0.79},
                 {2.675, 2, 2.68}, {0.004, 2, 0},      {1234.5, 0, 1235},
                 {-1e-20, 2, 0}};
    for (const auto &c : cases) {
        // Compared exactly, so the result must be the very double the literal denotes. For -1e-20
        // a negative zero would pass too, as it equals 0.
        EXPECT_EQ(text::roundHalfAwayFromZero(c.value, c.decimals), c.rounded) << c.value;
        // Printing the raw value and the rounded one must give the same text, which ties the
        // arithmetic rounding to the formatter's.
        EXPECT_EQ(text::formatFloat(c.decimals ? QStringLiteral("0.00") : QStringLiteral("0"), c.value),
                  text::formatFloat(c.decimals ? QStringLiteral("0.00") : QStringLiteral("0"), c.rounded))
            << c.value;
    }
}

TEST(FloatToStr, DefaultText)
{
    // The sum 0.1 + 0.2 is 0.30000000000000004 in binary; 15 significant digits bring it back to
    // "0,3". A whole number of 15 digits still prints plainly, while 1e20 takes an exponent.
    const std::pair<double, const char *> cases[] = {
        {0.5, "0,5"},
        {12, "12"},
        {-3.25, "-3,25"},
        {0.1 + 0.2, "0,3"},
        {1e20, "1E+20"},
        {0.000001, "1E-6"},
        {123456789012345.0, "123456789012345"},
        {0, "0"},
    };
    for (const auto &[v, expected] : cases)
        EXPECT_EQ(floatToStr(v), QString::fromUtf8(expected)) << v;
    EXPECT_EQ(floatToStr(std::nan("")), QStringLiteral("NAN"));
}

TEST(FloatToStr, FollowsTheSettings)
{
    FormatSettings dot;
    dot.decimalSeparator = QLatin1Char('.');
    dot.thousandSeparator = QLatin1Char(',');
    // Must stay alive through the last check below, and its change must end with this scope,
    // because the other tests expect comma decimals.
    ScopedFormatSettings scoped(dot);
    EXPECT_EQ(floatToStr(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(formatFloat(QStringLiteral("#,0.0"), 1234.56), QStringLiteral("1,234.6"));
    EXPECT_DOUBLE_EQ(strToFloat(QStringLiteral("1.5")), 1.5);
    // Here the comma is the thousands separator, and reading refuses it rather than skipping it.
    EXPECT_THROW(strToFloat(QStringLiteral("1,5")), ConvertError);
}

TEST(StrToFloat, ReadsAndRejects)
{
    const std::pair<const char *, double> good[] = {
        {"0,5", 0.5}, {"-12", -12}, {"  3,25 ", 3.25}, {"+7", 7}, {",5", 0.5}, {"1,5E3", 1500}, {"2,", 2},
    };
    for (const auto &[t, v] : good)
        EXPECT_DOUBLE_EQ(strToFloat(QString::fromUtf8(t)), v) << t;
    // Grouped text is refused, so "1.000,5" as formatFloat might print it cannot be read back. One
    // side of the comma may be empty, as in ",5" and "2,", but not both.
    for (const char *bad : {"", "abc", "1.5", "1.000,5", "--1", "1,2,3", "1E", ","}) {
        EXPECT_THROW(strToFloat(QString::fromUtf8(bad)), ConvertError) << bad;
        double v = 0;
        EXPECT_FALSE(tryStrToFloat(QString::fromUtf8(bad), &v)) << bad;
    }
    try {
        strToFloat(QStringLiteral("abc"));
    } catch (const ConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'abc' is not a valid floating point value"));
    }
}

TEST(DateFormat, FormatStrings)
{
    // Day, month, hour, minute and second are all single digits and all different, so padding and
    // mixed-up fields show in the text.
    const QDateTime dt(QDate(2026, 3, 7), QTime(9, 5, 4));
    // "mm" means the month except after an hour, where it means minutes: "hh:mm:ss" gives 05, not
    // 03. "nn" gives minutes, and quoted text is copied as it stands.
    const std::pair<const char *, const char *> cases[] = {
        {"dd/mm/yyyy h:nn", "07/03/2026 9:05"},
        {"dd/mm/yyyy", "07/03/2026"},
        {"d/m/yy", "7/3/26"},
        {"hh:mm:ss", "09:05:04"},
        {"h:mm", "9:05"},
        {"dd 'de' mmmm", "07 de março"},
        {"dddd", "sábado"},
        {"c", "07/03/2026 09:05:04"},
        {"yyyy-mm-dd", "2026-03-07"},
    };
    for (const auto &[f, expected] : cases)
        EXPECT_EQ(formatDateTime(QString::fromUtf8(f), dt), QString::fromUtf8(expected)) << f;
}

TEST(DateFormat, DefaultTextDropsMidnight)
{
    EXPECT_EQ(dateTimeToStr(text::wallClock(QDate(2026, 12, 16), QTime(0, 0))), QStringLiteral("16/12/2026"));
    EXPECT_EQ(dateTimeToStr(text::wallClock(QDate(2026, 12, 16), QTime(14, 30))),
              QStringLiteral("16/12/2026 14:30:00"));
}

TEST(DateFormat, StrToDate)
{
    EXPECT_EQ(strToDate(QStringLiteral("07/03/2026")), QDate(2026, 3, 7));
    EXPECT_EQ(strToDate(QStringLiteral("7/3/2026")), QDate(2026, 3, 7));
    EXPECT_EQ(strToDate(QStringLiteral("7/3/26")), QDate(2026, 3, 7));
    EXPECT_EQ(strToDate(QStringLiteral("29/02/2024")), QDate(2024, 2, 29));
    // Impossible dates are refused, not rolled over: 31/02 does not become a day in March, and
    // 7/13 is not reread as month first.
    for (const char *bad :
         {"", "31/02/2026", "aa/bb/cccc", "07-03-2026", "1/2/3/4", "7/13/2026", "  /  /    "})
        EXPECT_THROW(strToDate(QString::fromUtf8(bad)), ConvertError) << bad;
    EXPECT_EQ(strToDateTime(QStringLiteral("07/03/2026 13:45")),
              text::wallClock(QDate(2026, 3, 7), QTime(13, 45)));
    EXPECT_THROW(strToDateTime(QStringLiteral("07/03/2026 25:00")), ConvertError);
}

TEST(DateFormat, DaysRoundTrip)
{
    EXPECT_DOUBLE_EQ(toDays(text::wallClock(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    // Two days after the zero date, plus 3 of 24 hours: 2 + 0.125.
    EXPECT_DOUBLE_EQ(toDays(text::wallClock(QDate(1900, 1, 1), QTime(3, 0))), 2.125);
    const QDateTime dt = text::wallClock(QDate(2026, 12, 16), QTime(23, 59, 59));
    // One second before midnight is 86399/86400 of a day, which has no exact binary form, so
    // fromDays must round to get the same moment back.
    EXPECT_EQ(fromDays(toDays(dt)), dt);
    // Three hours is 0.125 of a day.
    const QDateTime a = text::wallClock(QDate(2026, 1, 1), QTime(12, 0)),
                    b = text::wallClock(QDate(2026, 1, 1), QTime(15, 0));
    EXPECT_DOUBLE_EQ(toDays(b) - toDays(a), 0.125);
}

} // namespace
