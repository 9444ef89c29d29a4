// The owner-drawn unit lists: what a line draws and where, the symbol cell of every kind of
// counter, the units-of-a-hex mapping, and the repaint that leaves no symbol cut.

#include "info/IconList.h"

#include "tests/info/PanelKit.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

namespace {

constexpr int Line = IconList::LineHeight;
constexpr int ImageWidth = 200;

// A list whose lines stand for counters of its own, some greyed.
class TestList : public IconList
{
public:
    const Counter *GetUnit(int line) const override
    {
        return line >= 0 && line < static_cast<int>(_units.size())
                   ? _units[static_cast<std::size_t>(line)]
                   : nullptr;
    }
    bool IsGreyed(int line) const override { return _greyed.contains(line); }

    std::vector<const Counter *> _units;
    std::set<int> _greyed;
};

class IconListTest : public PanelWorld
{
protected:
    // A picture of one line drawn in the middle of a grey image, tall enough for the symbol.
    QImage Draw(const IconList &list, int line, bool selected = false, bool focus = false)
    {
        QImage image(ImageWidth, 3 * Line, QImage::Format_RGB32);
        image.fill(ToPixel(Rgb(1, 2, 3)));
        QPainter painter(&image);
        list.DrawItem(painter, QRect(0, Line, ImageWidth, Line), line, selected, focus);
        return image;
    }
    static ProbeHit PixelAt(const QImage &image, int x, int y) { return Decode(image.pixel(x, y)); }
};

TEST_F(IconListTest, ALineWithoutACounterStaysBlank)
{
    TestList list;
    list.addItems({"first", "second"});
    const Counter unit(_engine._ob.FindItem("1.2.2.3"));
    list._units = {&unit};
    _texts.clear();
    const QImage blank = Draw(list, 1);
    EXPECT_TRUE(_texts.empty());
    for (int y = 0; y < blank.height(); ++y)
        for (int x = 0; x < blank.width(); ++x)
            ASSERT_EQ(blank.pixel(x, y), ToPixel(Rgb(1, 2, 3))) << x << "," << y;
    Draw(list, 0);
    ASSERT_EQ(_texts.size(), 1U);
    EXPECT_EQ(_texts[0]._text, "first");
    EXPECT_EQ(_texts[0]._font.Face(), "MS Sans Serif");
    EXPECT_EQ(_texts[0]._font.Height(), 14);
    EXPECT_EQ(_texts[0]._font.Weight(), FW_BOLD);
}

TEST_F(IconListTest, ADisruptedUnitsTextStartsFurtherRightAfterItsMark)
{
    TestList list;
    list.addItems({"steady", "disrupted", "disrupted leader"});
    Counter steady(_engine._ob.FindItem("1.2.2.3"));
    Counter disrupted(_engine._ob.FindItem("1.2.3.2"));
    disrupted.SetFlags(CounterDisrupted);
    Counter leader(_engine._ob.FindItem("2.1"));
    leader.SetFlags(CounterDisrupted);
    list._units = {&steady, &disrupted, &leader};
    struct Case
    {
        int _line;
        int _text_left;
        int _symbol;
        bool _mark;
    };
    const Case cases[] = {{0, 27, 24, false}, {1, 45, 24, true}, {2, 27, 71, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c._line);
        _texts.clear();
        const QImage image = Draw(list, c._line);
        ASSERT_EQ(_texts.size(), 1U);
        EXPECT_EQ(_texts[0]._rect, (XCRect{c._text_left, Line, ImageWidth, 2 * Line}));
        EXPECT_EQ(_texts[0]._alignment, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        // The symbol: a 32-pixel square from 5 pixels left of the line, centred on it: from 9
        // pixels above the line to 9 below.
        EXPECT_EQ(PixelAt(image, 0, Line - 9), (ProbeHit{"Map/2DSymbols50.bmp", c._symbol}));
        EXPECT_EQ(PixelAt(image, 19, 2 * Line + 8), (ProbeHit{"Map/2DSymbols50.bmp", c._symbol}));
        EXPECT_EQ(PixelAt(image, 10, Line - 10), ProbeHit{});
        // The mark: 7 pixels left of the text's first place, one pixel higher.
        const ProbeHit above = PixelAt(image, 35, Line - 10);
        if (c._mark)
            EXPECT_EQ(above, (ProbeHit{"Map/2DSymbols50.bmp", 66}));
        else
            EXPECT_EQ(above, ProbeHit{});
    }
}

TEST_F(IconListTest, SelectionInvertsAndFocusFramesTheTextPartOnly)
{
    TestList list;
    list.addItems({"unit"});
    const Counter unit(_engine._ob.FindItem("1.2.2.3"));
    list._units = {&unit};
    const QImage plain = Draw(list, 0);
    const QImage selected = Draw(list, 0, true);
    const QImage focused = Draw(list, 0, false, true);
    const QRgb white = ToPixel(WhiteColour);
    const QRgb black = ToPixel(BlackColour);
    EXPECT_EQ(plain.pixel(190, Line + 7), white);
    EXPECT_EQ(selected.pixel(190, Line + 7), black);
    EXPECT_EQ(plain.pixel(27, Line), white);
    EXPECT_EQ(focused.pixel(27, Line), black);
    EXPECT_EQ(focused.pixel(190, Line + 7), white);
    // The symbol keeps its colours, and nothing outside the line is touched.
    EXPECT_EQ(PixelAt(selected, 10, Line + 7), (ProbeHit{"Map/2DSymbols50.bmp", 24}));
    EXPECT_EQ(PixelAt(focused, 10, Line + 7), (ProbeHit{"Map/2DSymbols50.bmp", 24}));
    EXPECT_EQ(selected.pixel(190, 3), ToPixel(Rgb(1, 2, 3)));
}

TEST_F(IconListTest, GreyedLinesTakeTheGreyTextColour)
{
    TestList list;
    list.addItems({"able", "greyed"});
    const Counter unit(_engine._ob.FindItem("1.2.2.3"));
    list._units = {&unit, &unit};
    list._greyed = {1};
    _texts.clear();
    Draw(list, 0);
    Draw(list, 1);
    ASSERT_EQ(_texts.size(), 2U);
    EXPECT_EQ(_texts[0]._colour, FromPixel(list.palette().color(QPalette::Text).rgb()));
    EXPECT_EQ(_texts[1]._colour, list.GreyTextColour());
    EXPECT_NE(_texts[0]._colour, _texts[1]._colour);
}

TEST_F(IconListTest, GreyTextReadsOnTheDialogsGreyListsSelectedOrNot)
{
    // The lists of the unit dialogs (Artillery, Target) are light grey; a selected line is
    // inverted, text and background alike, so what shows either way is how far apart they are.
    constexpr int ListGrey = 192;
    constexpr int Apart = 64;
    const TestList list;
    const Colour grey = list.GreyTextColour();
    for (const int channel : {RedOf(grey), GreenOf(grey), BlueOf(grey)}) {
        EXPECT_GE(std::abs(channel - ListGrey), Apart) << channel;
        // Still grey, not the black of a line that can fire.
        EXPECT_GE(channel, Apart) << channel;
    }
}

TEST_F(IconListTest, WithoutASymbolSheetTheTextStillMakesRoom)
{
    SymbolSheet = nullptr;
    TestList list;
    list.addItems({"unit"});
    Counter unit(_engine._ob.FindItem("1.2.2.3"));
    unit.SetFlags(CounterDisrupted);
    list._units = {&unit};
    _texts.clear();
    const QImage image = Draw(list, 0);
    ASSERT_EQ(_texts.size(), 1U);
    EXPECT_EQ(_texts[0]._rect._left, 45);
    EXPECT_EQ(image.pixel(10, 0), ToPixel(Rgb(1, 2, 3)));
}

TEST_F(IconListTest, UnitListLineNIsCounterNPlusOneOfItsHex)
{
    Place("1.2.2.3", 3, 3);
    Place("1.2.2.4", 3, 3);
    UnitList list(&_engine);
    EXPECT_EQ(list.Hex(), HexCoord());
    EXPECT_EQ(list.GetUnit(0), nullptr);
    list.SetHex({3, 3});
    EXPECT_EQ(list.GetUnit(0), &At(3, 3, 1));
    EXPECT_EQ(list.GetUnit(1), &At(3, 3, 2));
    EXPECT_EQ(list.GetUnit(2), nullptr);
    EXPECT_EQ(list.GetUnit(-1), nullptr);
    EXPECT_FALSE(list.IsGreyed(0));
    EXPECT_FALSE(list.IsSecondLine(0));
    list.SetHex({3, 4});
    EXPECT_EQ(list.GetUnit(0), nullptr);
    list.SetHex({Size, 3});
    EXPECT_EQ(list.GetUnit(0), nullptr);
}

TEST_F(IconListTest, RepaintingALineRedrawsTheSymbolsReachingIntoIt)
{
    TestList list;
    list.addItems({"a", "b", "c", "d", "e"});
    const Counter infantry(_engine._ob.FindItem("1.2.2.3"));
    const Counter leader(_engine._ob.FindItem("2.1"));
    // Line 2 is blank: only its neighbours' symbols can show in it.
    list._units = {&infantry, &infantry, nullptr, &leader, &infantry};
    list.resize(ImageWidth, 10 * Line);
    list.show();
    QCoreApplication::processEvents();
    const QRect third = list.visualRect(list.model()->index(2, 0));
    ASSERT_EQ(third.height(), Line);
    ASSERT_EQ(list.visualRect(list.model()->index(1, 0)).bottom() + 1, third.top());
    QImage image(list.viewport()->size(), QImage::Format_RGB32);
    image.fill(ToPixel(Rgb(1, 2, 3)));
    list.viewport()->render(&image, third.topLeft(), QRegion(third));
    // The line above reaches 9 pixels down into it, the line below 9 pixels up; nothing is
    // drawn outside the repainted line.
    EXPECT_EQ(PixelAt(image, 10, third.top() + 1), (ProbeHit{"Map/2DSymbols50.bmp", 24}));
    EXPECT_EQ(PixelAt(image, 10, third.bottom() - 1), (ProbeHit{"Map/2DSymbols50.bmp", 71}));
    EXPECT_EQ(image.pixel(10, third.top() - 2), ToPixel(Rgb(1, 2, 3)));
    EXPECT_EQ(image.pixel(10, third.bottom() + 2), ToPixel(Rgb(1, 2, 3)));
}

TEST_F(IconListTest, TheListIsKeyboardUsable)
{
    TestList list;
    list.addItems({"a", "b", "c"});
    list.show();
    list.setFocus();
    list.setCurrentRow(0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&list, &down);
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(list.focusPolicy() & Qt::TabFocus, Qt::TabFocus);
}

} // namespace
