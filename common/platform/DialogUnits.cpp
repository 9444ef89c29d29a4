// Turns dialog units into pixels for the dialogs' font, so that every template keeps its
// proportions.

#include "common/platform/DialogUnits.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <algorithm>

namespace {

constexpr int QuartersAcross = 4;
constexpr int EighthsDown = 8;
constexpr int LetterCount = 52;

// a * b / c, rounded half away from zero.
int MulDiv(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

} // namespace

QSize DialogBaseUnits(const QFont &font)
{
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average letter width, rounded to the nearest pixel.
    const int width = (metrics.horizontalAdvance(letters) * 2 + LetterCount) / (LetterCount * 2);
    return {std::max(width, 1), std::max(metrics.height(), 1)};
}

QRect MapDialogRect(const QFont &font, const QRect &units)
{
    const QSize base = DialogBaseUnits(font);
    return {MulDiv(units.x(), base.width(), QuartersAcross),
            MulDiv(units.y(), base.height(), EighthsDown),
            MulDiv(units.width(), base.width(), QuartersAcross),
            MulDiv(units.height(), base.height(), EighthsDown)};
}
