#pragma once
// The battle clock: a calendar date and a time of day to the minute, with fixed month lengths and
// no leap years.

#include "common/addons/lib/Auxiliary.h"

#include <iosfwd>

class Date
{
public:
    static constexpr int DefaultYear = 1861;
    static constexpr int DefaultMonth = 1;
    static constexpr int DefaultDay = 1;
    static constexpr int DefaultHour = 12;
    static constexpr int DefaultMinute = 0;
    // The calendar the files may name; the clock never runs past its last day.
    static constexpr int FirstYear = 1;
    static constexpr int LastYear = 9999;

    Date();
    Date(int year, int month, int day, int hour, int minute);

    void SetDefault();
    void Assign(const Date &other);
    // Advances the clock by n >= 0 minutes; carries over at most one month end per call. A
    // negative n changes nothing, and past the last day of LastYear the year stays LastYear, so
    // that the clock always reads back.
    void AddMinutes(int n);
    // " 1:05PM September 17 1862"; noon and midnight show "N " and "M ".
    String Text() const;
    // "13:05 09/17/1862".
    String ShortText() const;
    // Five ints: year (FirstYear..LastYear), month, day, hour, minute. A date out of range fails
    // the stream and leaves this date unchanged.
    std::istream &Read(std::istream &in);
    std::ostream &Write(std::ostream &out) const;

    int _year;
    int _month;
    int _day;
    int _hour;
    int _minute;
};

// Days of a month 1..12; 0 for any other number.
int MonthLength(int month);
// "January".."December"; an empty text for any other number.
const char *MonthName(int month);

[[nodiscard]] bool DateEqual(const Date &a, const Date &b);
[[nodiscard]] bool DateNotEqual(const Date &a, const Date &b);
// a is earlier than or equal to b.
[[nodiscard]] bool DateNotAfter(const Date &a, const Date &b);
// a is strictly earlier than b.
[[nodiscard]] bool DateBefore(const Date &a, const Date &b);
