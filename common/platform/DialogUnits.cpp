// Turns dialog units into pixels for the dialogs' font, so that every template keeps its
// proportions.

#include "common/platform/DialogUnits.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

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
    // Every control of every dialog asks, with the few fonts the dialogs have: each font is
    // measured once, since shaping the letters costs about as much as making a small dialog.
    static std::mutex mutex;
    static std::vector<std::pair<QString, QSize>> measured;
    const QString key = font.key();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (const auto &[known, units] : measured)
            if (known == key) return units;
    }
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average letter width, rounded to the nearest pixel.
    const int width = (metrics.horizontalAdvance(letters) * 2 + LetterCount) / (LetterCount * 2);
    const QSize units(std::max(width, 1), std::max(metrics.height(), 1));
    const std::lock_guard<std::mutex> lock(mutex);
    measured.emplace_back(key, units);
    return units;
}

QRect MapDialogRect(const QFont &font, const QRect &units)
{
    const QSize base = DialogBaseUnits(font);
    return {MulDiv(units.x(), base.width(), QuartersAcross),
            MulDiv(units.y(), base.height(), EighthsDown),
            MulDiv(units.width(), base.width(), QuartersAcross),
            MulDiv(units.height(), base.height(), EighthsDown)};
}
