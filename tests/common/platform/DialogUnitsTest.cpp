// Dialog units: a quarter of the average letter width across, an eighth of the line height down.

#include "common/platform/DialogUnits.h"

#include "tests/common/platform/TestApplication.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

TEST(DialogUnits, FourAcrossAreOneLetterOfAFixedPitchFont)
{
    TestApplication();
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(16);
    const QFontMetrics metrics(mono);
    // The sums below take the advance of 'M' for the average letter width, which is true just for
    // a fixed pitch font. The test stops here if Qt put a proportional font in its place.
    ASSERT_TRUE(QFontInfo(mono).fixedPitch());
    const int letter = metrics.horizontalAdvance('M');
    EXPECT_EQ(DialogBaseUnits(mono), QSize(letter, metrics.height()));
    // Four units make one letter and eight make one line, so 40 across is 40 / 4 = 10 letters and
    // 16 down is 16 / 8 = 2 lines.
    EXPECT_EQ(MapDialogRect(mono, QRect(4, 8, 40, 16)),
              QRect(letter, metrics.height(), 10 * letter, 2 * metrics.height()));
    EXPECT_EQ(MapDialogRect(mono, QRect(-4, -8, 0, 0)).topLeft(),
              QPoint(-letter, -metrics.height()));
}

TEST(DialogUnits, ALargerFontGivesALargerDialog)
{
    TestApplication();
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(11);
    QFont large = small;
    large.setPixelSize(22);
    const QSize a = MapDialogRect(small, QRect(0, 0, 432, 210)).size();
    const QSize b = MapDialogRect(large, QRect(0, 0, 432, 210)).size();
    EXPECT_GT(a.width(), 432);
    EXPECT_GT(a.height(), 210);
    // Doubling the pixel size should about double the dialog; asking for half as much again leaves
    // room for font metrics rounded to whole pixels.
    EXPECT_GT(b.width(), a.width() * 3 / 2);
    EXPECT_GT(b.height(), a.height() * 3 / 2);
}

} // namespace
