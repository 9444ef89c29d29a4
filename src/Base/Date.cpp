/*
 * Implements the battle clock's arithmetic, text forms, stream format and comparisons on five
 * plain integer fields. Two month tables, reached through range-checked lookups, serve both the
 * advance of the clock and the check on dates read in. Advancing carries from minutes up to years,
 * while reading fills a separate date and copies it over only once all five fields pass. The
 * orderings rest on two primitives, equality and not-after.
 */
#include "src/Base/Date.h"

#include "common/addons/lib/Logging.h"

#include <array>
#include <cstdio>
#include <istream>
#include <ostream>

namespace {

constexpr int MonthsPerYear = 12;
constexpr int HoursPerDay = 24;
constexpr int MinutesPerHour = 60;
constexpr int Noon = 12;

constexpr std::array<int, MonthsPerYear> MonthLengths = {31, 28, 31, 30, 31, 30,
                                                         31, 31, 30, 31, 30, 31};
constexpr std::array<const char *, MonthsPerYear> MonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

bool IsMonth(int month)
{
    return month >= 1 && month <= MonthsPerYear;
}

} // namespace

int MonthLength(int month)
{
    // Months count from 1 and the table from 0; the 0 for a bad month means that no day from 1 up
    // can fit in it.
    return IsMonth(month) ? MonthLengths[month - 1] : 0;
}

const char *MonthName(int month)
{
    return IsMonth(month) ? MonthNames[month - 1] : "";
}

Date::Date()
    : _year(DefaultYear)
    , _month(DefaultMonth)
    , _day(DefaultDay)
    , _hour(DefaultHour)
    , _minute(DefaultMinute)
{
    XC_TRACE(TraceLevel);
}

Date::Date(int year, int month, int day, int hour, int minute)
    : _year(year)
    , _month(month)
    , _day(day)
    , _hour(hour)
    , _minute(minute)
{}

void Date::SetDefault()
{
    *this = Date(DefaultYear, DefaultMonth, DefaultDay, DefaultHour, DefaultMinute);
}

void Date::Assign(const Date &other)
{
    _year = other._year;
    _month = other._month;
    _day = other._day;
    _hour = other._hour;
    _minute = other._minute;
}

void Date::AddMinutes(int n)
{
    XC_TRACE(TraceFrequent);
    if (n < 0) return;
    // In steps, so that no sum can pass the int limits whatever n is.
    _minute += n % MinutesPerHour;
    // Division and remainder group from the left: 1500 minutes are 25 hours, which add 1 here and
    // 1 day below.
    _hour += n / MinutesPerHour % HoursPerDay;
    _day += n / MinutesPerHour / HoursPerDay;
    // Each carry feeds the next, so the order matters: January 31 23:50 plus 20 gives minute 70,
    // then hour 24, then day 32, and ends as February 1 00:10.
    if (_minute >= MinutesPerHour) {
        _hour += _minute / MinutesPerHour;
        _minute %= MinutesPerHour;
    }
    if (_hour >= HoursPerDay) {
        _day += _hour / HoursPerDay;
        _hour %= HoursPerDay;
    }
    // Turns are shorter than a day, so one month end is all a step can cross.
    if (_day > MonthLength(_month)) {
        _day = 1;
        ++_month;
    }
    if (_month > MonthsPerYear) {
        _month = 1;
        if (_year < LastYear) ++_year;
    }
}

String Date::Text() const
{
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int dial = _hour % Noon == 0 ? Noon : _hour % Noon;
    const char *suffix = _hour < Noon ? "AM" : "PM";
    // Only the exact hour gets these marks, so 12:30 stays PM; the trailing blank keeps them as
    // wide as AM and PM.
    if (_minute == 0 && _hour == Noon)
        suffix = "N ";
    else if (_minute == 0 && _hour == 0)
        suffix = "M ";
    char text[96];
    std::snprintf(text, sizeof text, "%2d:%02d%s %s %d %d", dial, _minute, suffix,
                  MonthName(_month), _day, _year);
    return text;
}

String Date::ShortText() const
{
    char text[96];
    std::snprintf(text, sizeof text, "%02d:%02d %02d/%02d/%d", _hour, _minute, _month, _day, _year);
    return text;
}

std::istream &Date::Read(std::istream &in)
{
    XC_TRACE(TraceLevel);
    // Extraction goes into a scratch date, so input that breaks off midway leaves this one
    // untouched.
    Date read(0, 0, 0, 0, 0);
    if (!(in >> read._year >> read._month >> read._day >> read._hour >> read._minute)) return in;
    const bool valid = read._year >= FirstYear && read._year <= LastYear && IsMonth(read._month) &&
                       read._day >= 1 && read._day <= MonthLength(read._month) && read._hour >= 0 &&
                       read._hour < HoursPerDay && read._minute >= 0 &&
                       read._minute < MinutesPerHour;
    if (!valid) {
        XC_DETAIL("date %d %d %d %d %d out of range", read._year, read._month, read._day,
                  read._hour, read._minute);
        // A well-formed but impossible date, such as February 30, thus fails the stream just as
        // unreadable digits do.
        in.setstate(std::ios::failbit);
        return in;
    }
    Assign(read);
    return in;
}

std::ostream &Date::Write(std::ostream &out) const
{
    // Same field order as Read, with no line end.
    return out << _year << ' ' << _month << ' ' << _day << ' ' << _hour << ' ' << _minute;
}

bool DateEqual(const Date &a, const Date &b)
{
    return a._year == b._year && a._month == b._month && a._day == b._day && a._hour == b._hour &&
           a._minute == b._minute;
}

bool DateNotEqual(const Date &a, const Date &b)
{
    return !DateEqual(a, b);
}

bool DateNotAfter(const Date &a, const Date &b)
{
    // The first differing field decides, so 12:59 precedes 13:00 whatever the minutes; equal dates
    // reach the last line and give true.
    if (a._year != b._year) return a._year < b._year;
    if (a._month != b._month) return a._month < b._month;
    if (a._day != b._day) return a._day < b._day;
    if (a._hour != b._hour) return a._hour < b._hour;
    return a._minute <= b._minute;
}

bool DateBefore(const Date &a, const Date &b)
{
    return DateNotAfter(a, b) && DateNotEqual(a, b);
}
