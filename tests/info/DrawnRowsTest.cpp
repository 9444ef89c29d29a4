// The delegate of the self-drawn lists: every row's painting reaches the list's own drawing with
// the row's number, place, selection and focus, and the rows are as high as the list asks.

#include "info/DrawnRows.h"

#include "tests/common/platform/TestApplication.h"

#include <QImage>
#include <QListWidget>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr int RowHeight = 17;

struct Drawn
{
    QRect _rect;
    bool _selected = false;
    bool _focus = false;
};

// A list that notes what it is asked to draw, by row.
class NotingList : public QListWidget
{
public:
    NotingList() { setItemDelegate(new DrawnRowDelegate<NotingList>(this, RowHeight)); }
    void DrawItem(QPainter &, const QRect &rect, int row, bool selected, bool focus) const
    {
        _drawn[row] = {rect, selected, focus};
    }
    mutable std::map<int, Drawn> _drawn;
};

TEST(DrawnRows, EachRowIsDrawnByTheListWithItsPlaceSelectionAndFocus)
{
    (void)TestApplication(); // before any widget
    NotingList list;
    list.addItems({"a", "b", "c"});
    list.resize(120, 10 * RowHeight);
    list.show();
    list.activateWindow();
    list.setFocus();
    // Row 1 selected, row 2 current (the one the focus frame goes to).
    list.setCurrentRow(1);
    list.setCurrentRow(2, QItemSelectionModel::NoUpdate);
    QCoreApplication::processEvents();
    ASSERT_TRUE(list.hasFocus());
    list._drawn.clear();
    QImage image(list.viewport()->size(), QImage::Format_RGB32);
    list.viewport()->render(&image);

    ASSERT_EQ(list._drawn.size(), 3U);
    for (int row = 0; row < 3; ++row) {
        const Drawn &drawn = list._drawn[row];
        EXPECT_EQ(drawn._rect, list.visualRect(list.model()->index(row, 0))) << row;
        EXPECT_EQ(drawn._rect.height(), RowHeight) << row;
        EXPECT_EQ(drawn._rect.top(), row * RowHeight) << row;
        EXPECT_EQ(drawn._selected, row == 1) << row;
        EXPECT_EQ(drawn._focus, row == 2) << row;
    }
}

} // namespace
