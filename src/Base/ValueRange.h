#pragma once
// The values a number read from a game file may take before the rules see it. The rules add and
// multiply these numbers with each other in int arithmetic; each ceiling keeps those sums and
// products inside an int, and each floor keeps the number's meaning.

#include <istream>
#include <limits>

struct ValueRange
{
    [[nodiscard]] constexpr bool Contains(int value) const
    {
        return value >= _low && value <= _high;
    }

    int _low;
    int _high;
};

constexpr ValueRange AnyValue{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
constexpr ValueRange BoolValue{0, 1};
constexpr ValueRange PercentValue{0, 100};
// Leader and unit ratings: the letters G (0) to A (6).
constexpr ValueRange RatingValue{0, 6};
// Men of a unit or supplies of a wagon, and guns of a battery or a gunboat.
constexpr ValueRange MenValue{0, 100000};
constexpr ValueRange GunsValue{0, 1000};
// Men, guns or wagons lost by a side over a battle, and a side's gunboat victory points; the
// totals stop growing at the ceiling, so that a saved battle always reads back.
constexpr ValueRange LossValue{0, 1000000};
// A side's artillery ammunition.
constexpr ValueRange AmmunitionValue{0, 100000};
// Men fallen in one hex over a battle; the count stops growing at the ceiling.
constexpr ValueRange BodiesValue{0, 10000000};
// Fatigue points and the values that grow towards a threshold turn by turn (works, trenches).
constexpr ValueRange FatigueValue{0, 100000};
// Movement points.
constexpr ValueRange MovementValue{0, 1000};
// A counter's movement used: an arrival's entry cost may take it below 0 and a formation change
// rescales it; it is held to this range whatever happens to it.
constexpr ValueRange MovementUsedValue{-10000000, 10000000};
// The computer opponent's five order types, which are also the postures of its sides.
constexpr ValueRange OrderTypeValue{0, 4};
// Bridge strength.
constexpr ValueRange BridgeValue{0, 100000};
// A set of the six direction bits and the None bit (64), which bridges keep beside their sides.
constexpr ValueRange DirectionsValue{0, 127};
// Unseen, seen or in contact.
constexpr ValueRange SpottedValue{0, 2};

// One int of the range; false, with the stream failed, when there is none or it lies outside.
// The sum, held at the range's ceiling (and floor).
constexpr int AddWithin(int value, int amount, ValueRange range)
{
    const long long sum = static_cast<long long>(value) + amount;
    return static_cast<int>(sum < range._low ? range._low : sum > range._high ? range._high : sum);
}

inline bool ReadInRange(std::istream &in, int &value, ValueRange range)
{
    int read = 0;
    if (!(in >> read)) return false;
    if (!range.Contains(read)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    value = read;
    return true;
}
