/*
 * Checks Date's minute arithmetic, its two text forms, its ordering and its stream form. Expected
 * values are written as Clock literals: Make turns one into a Date, and ExpectClock compares a
 * Date with one field by field. The arithmetic and long text tests run over tables, with a trace
 * that names the failing row. Reading is checked for good input and for input that has to be
 * refused without changing the Date.
 */
#include "src/Base/Date.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>

namespace {

struct Clock
{
    int _year;
    int _month;
    int _day;
    int _hour;
    int _minute;
};

Date Make(const Clock &c)
{
    return Date(c._year, c._month, c._day, c._hour, c._minute);
}

// Compares the public fields directly, without DateEqual, so the checks here do not depend on the
// comparison functions. EXPECT lets all five fields be reported after a mismatch.
void ExpectClock(const Date &d, const Clock &c)
{
    EXPECT_EQ(d._year, c._year);
    EXPECT_EQ(d._month, c._month);
    EXPECT_EQ(d._day, c._day);
    EXPECT_EQ(d._hour, c._hour);
    EXPECT_EQ(d._minute, c._minute);
}

TEST(Date, DefaultIsNoonOnNewYearsDay1861)
{
    Date d;
    ExpectClock(d, {1861, 1, 1, 12, 0});
    // All five fields now differ from the default, so SetDefault has to restore each of them to
    // pass.
    d = Date(1863, 7, 3, 15, 30);
    d.SetDefault();
    ExpectClock(d, {1861, 1, 1, 12, 0});
}

TEST(Date, AddMinutesCarriesOverHoursDaysMonthsAndYears)
{
    struct Case
    {
        Clock _from;
        int _minutes;
        Clock _to;
    };
    // The first row carries through every field: 23:50 on December 31 plus 20 minutes is 0:10 on
    // January 1 of the next year. 1862 is no leap year, so February 28 runs into March 1. The last
    // row adds one minute less than a day, giving 4:59 on the next day.
    constexpr std::array cases = {
        Case{{1862, 12, 31, 23, 50}, 20, {1863, 1, 1, 0, 10}},
        Case{{1862, 2, 28, 23, 30}, 45, {1862, 3, 1, 0, 15}},
        Case{{1862, 2, 27, 23, 0}, 60, {1862, 2, 28, 0, 0}},
        Case{{1862, 1, 31, 23, 59}, 1, {1862, 2, 1, 0, 0}},
        Case{{1862, 4, 30, 23, 0}, 60, {1862, 5, 1, 0, 0}},
        Case{{1862, 4, 29, 23, 0}, 60, {1862, 4, 30, 0, 0}},
        Case{{1862, 7, 4, 10, 15}, 0, {1862, 7, 4, 10, 15}},
        Case{{1862, 7, 4, 10, 15}, 59, {1862, 7, 4, 11, 14}},
        Case{{1862, 7, 4, 22, 30}, 120, {1862, 7, 5, 0, 30}},
        Case{{1862, 7, 4, 6, 40}, 200, {1862, 7, 4, 10, 0}},
        Case{{1862, 9, 17, 5, 0}, 1439, {1862, 9, 18, 4, 59}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c._from._month << "/" << c._from._day << " " << c._from._hour << ":"
                     << c._from._minute << " + " << c._minutes);
        Date d = Make(c._from);
        d.AddMinutes(c._minutes);
        ExpectClock(d, c._to);
    }
}

TEST(Date, AddMinutesOnAnUncheckedMonthStaysInTheCalendar)
{
    Date d(1862, 13, 5, 23, 0);
    // Crossing midnight from day 5 of month 13 has to give January 1 1863: the day restarts at 1
    // and the month wraps into the next year, instead of day 6 of month 13.
    d.AddMinutes(60);
    ExpectClock(d, {1863, 1, 1, 0, 0});
}

// Only the exact minute 12:00 gets N and only 0:00 gets M, each followed by an extra blank to fill
// the width of AM or PM; one minute later the usual suffix is back. Hours below ten are padded
// with a blank, the day of the month is not.
TEST(Date, LongTextShowsNoonAndMidnightApart)
{
    struct Case
    {
        int _hour;
        int _minute;
        const char *_text;
    };
    constexpr std::array cases = {
        Case{12, 0, "12:00N  September 17 1862"},  Case{0, 0, "12:00M  September 17 1862"},
        Case{12, 1, "12:01PM September 17 1862"},  Case{0, 1, "12:01AM September 17 1862"},
        Case{13, 5, " 1:05PM September 17 1862"},  Case{9, 30, " 9:30AM September 17 1862"},
        Case{23, 59, "11:59PM September 17 1862"}, Case{11, 59, "11:59AM September 17 1862"},
        Case{10, 0, "10:00AM September 17 1862"},  Case{22, 0, "10:00PM September 17 1862"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._text);
        EXPECT_EQ(Date(1862, 9, 17, c._hour, c._minute).Text(), c._text);
    }
    EXPECT_EQ(Date(1863, 1, 2, 7, 3).Text(), " 7:03AM January 2 1863");
    EXPECT_EQ(Date(1864, 12, 31, 18, 45).Text(), " 6:45PM December 31 1864");
}

TEST(Date, ShortText)
{
    EXPECT_EQ(Date(1862, 9, 17, 13, 5).ShortText(), "13:05 09/17/1862");
    EXPECT_EQ(Date(1863, 1, 2, 7, 3).ShortText(), "07:03 01/02/1863");
    EXPECT_EQ(Date(1864, 12, 31, 0, 0).ShortText(), "00:00 12/31/1864");
}

TEST(Date, Comparisons)
{
    const Date d(1862, 9, 17, 13, 5);
    EXPECT_FALSE(DateBefore(d, d));
    EXPECT_TRUE(DateNotAfter(d, d));
    EXPECT_TRUE(DateEqual(d, Date(1862, 9, 17, 13, 5)));
    EXPECT_FALSE(DateNotEqual(d, Date(1862, 9, 17, 13, 5)));
    // Each later date is later in one field only, the earlier fields deciding first.
    const std::array later = {Date(1863, 1, 1, 0, 0), Date(1862, 10, 1, 0, 0),
                              Date(1862, 9, 18, 0, 0), Date(1862, 9, 17, 14, 0),
                              Date(1862, 9, 17, 13, 6)};
    // Each pair is tried both ways round. 1863-01-01 00:00 is later than d although its month,
    // day, hour and minute are all smaller.
    for (const Date &l : later) {
        SCOPED_TRACE(l.ShortText().Text());
        EXPECT_TRUE(DateBefore(d, l));
        EXPECT_TRUE(DateNotAfter(d, l));
        EXPECT_FALSE(DateBefore(l, d));
        EXPECT_FALSE(DateNotAfter(l, d));
        EXPECT_TRUE(DateNotEqual(d, l));
    }
}

TEST(Date, AssignCopiesAllFields)
{
    Date d;
    d.Assign(Date(1862, 9, 17, 13, 5));
    ExpectClock(d, {1862, 9, 17, 13, 5});
}

TEST(Date, WriteAndReadBack)
{
    std::ostringstream out;
    Date(1862, 9, 17, 6, 0).Write(out);
    EXPECT_EQ(out.str(), "1862 9 17 6 0");
    std::istringstream in(out.str());
    Date d;
    EXPECT_TRUE(d.Read(in));
    ExpectClock(d, {1862, 9, 17, 6, 0});
}

TEST(Date, ReadRefusesBadDatesAndKeepsTheOldOne)
{
    for (const char *text :
         {"1862 2 29 12 0", "1862 13 1 12 0", "1862 0 1 12 0", "1862 4 31 0 0", "1862 4 0 0 0",
          "1862 4 1 24 0", "1862 4 1 -1 0", "1862 4 1 12 60", "1862 4 1 12", "1862 April 1 12 0"}) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        // A valid old date shows up partial reads: "1862 4 1 12" has four good numbers, yet none
        // of them may reach d.
        Date d(1863, 7, 3, 15, 30);
        EXPECT_FALSE(d.Read(in));
        ExpectClock(d, {1863, 7, 3, 15, 30});
    }
}

TEST(Date, MonthTables)
{
    EXPECT_EQ(MonthLength(2), 28);
    EXPECT_EQ(MonthLength(12), 31);
    EXPECT_EQ(MonthLength(11), 30);
    // Months outside 1 to 12 give length 0 and an empty name, not a null pointer.
    EXPECT_EQ(MonthLength(0), 0);
    EXPECT_STREQ(MonthName(1), "January");
    EXPECT_STREQ(MonthName(12), "December");
    EXPECT_STREQ(MonthName(13), "");
}

} // namespace
