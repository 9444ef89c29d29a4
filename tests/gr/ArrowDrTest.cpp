// Arrows between two points: the outline's corners for horizontal, diagonal, flattened and short
// arrows, the ellipse of equal points, and the surface's brush and pen given back.

#include "gr/ArrowDr.h"

#include "common/platform/Dc.h"
#include "common/vulm/lib/Xc.h"
#include "tests/common/platform/TestApplication.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ArrowCase
{
    const char *_name;
    QPoint _from;
    QPoint _to;
    int _width;
    bool _flatten;
    ArrowDraw::Outline _outline;
};

// Worked from the corners (a along, b across) (0, e/2), (len - e, e/2), (len - e, e), (len, 0),
// (len - e, -e), (len - e, -e/2), (0, -e/2), (0, 0), each at (x1 + a ux - b uy, y1 + a uy + b ux),
// the second term halved when flattened (dy doubled first), truncated toward zero.
const std::vector<ArrowCase> &ArrowCases()
{
    static const std::vector<ArrowCase> cases = {
        {"Horizontal",
         {10, 50},
         {110, 50},
         20,
         false,
         {{{10, 50},
           {10, 60},
           {90, 60},
           {90, 70},
           {110, 50},
           {90, 30},
           {90, 40},
           {10, 40},
           {10, 50}}}},
        // len = sqrt(2900) = 53.85; ux = 0.9285, uy = 0.3714: (0, 5) gives (-1.86, 4.64).
        {"Diagonal",
         {0, 0},
         {50, 20},
         10,
         false,
         {{{0, 0}, {-1, 4}, {38, 20}, {37, 25}, {50, 20}, {44, 7}, {42, 11}, {1, -4}, {0, 0}}}},
        // dy doubled to 40: len = 64.03, ux = 0.7809, uy = 0.6247; the tip still lands on the end.
        {"DiagonalFlattened",
         {0, 0},
         {50, 20},
         10,
         true,
         {{{0, 0}, {-3, 1}, {39, 18}, {35, 20}, {50, 20}, {48, 12}, {45, 14}, {3, -1}, {0, 0}}}},
        // Straight up and flattened: the full width across, a head e / 2 long on the surface.
        {"VerticalFlattened",
         {100, 200},
         {100, 140},
         20,
         true,
         {{{100, 200},
           {110, 200},
           {110, 150},
           {120, 150},
           {100, 140},
           {80, 150},
           {90, 150},
           {90, 200},
           {100, 200}}}},
        // Shorter than its width: the head reaches back past the start.
        {"ShorterThanItsWidth",
         {20, 20},
         {26, 20},
         10,
         false,
         {{{20, 20},
           {20, 25},
           {16, 25},
           {16, 30},
           {26, 20},
           {16, 10},
           {16, 15},
           {20, 15},
           {20, 20}}}},
    };
    return cases;
}

class ArrowDrawTest : public ::testing::TestWithParam<ArrowCase>
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(_bitmap.Create(240, 240, false));
        _dc.SelectObject(&_bitmap);
        _dc.FillSolidRect({0, 0, 240, 240}, WhiteColour);
    }
    void TearDown() override { _dc.RestoreBitmap(); }

    XCDeviceBitmap _bitmap;
    XCMemoryDC _dc;
};

TEST_P(ArrowDrawTest, OutlineCorners)
{
    const ArrowCase &c = GetParam();
    const XCPen pen{PS_SOLID, 1, Rgb(0, 0, 200)};
    ArrowDraw arrow(&_dc, pen, c._flatten);
    EXPECT_EQ(arrow.ArrowOutline(c._from.x(), c._from.y(), c._to.x(), c._to.y(), c._width),
              c._outline);
}

INSTANTIATE_TEST_SUITE_P(Arrows, ArrowDrawTest, ::testing::ValuesIn(ArrowCases()),
                         [](const auto &info) { return std::string(info.param._name); });

TEST_F(ArrowDrawTest, DrawsTheOutlineInThePenAndGivesTheSurfaceBack)
{
    const XCPen pen{PS_SOLID, 1, Rgb(0, 0, 200)};
    const XCPen before_pen{PS_SOLID, 3, Rgb(1, 2, 3)};
    const XCBrush before_brush = XCBrush::Solid(Rgb(9, 8, 7));
    _dc.SelectObject(before_pen);
    _dc.SelectObject(before_brush);
    {
        ArrowDraw arrow(&_dc, pen, false);
        arrow.DrawArrow(10, 50, 110, 50, 20);
        // The shaft's edges and the head's corner, in the pen's colour.
        for (QPoint p : {QPoint(50, 60), QPoint(50, 40), QPoint(90, 65), QPoint(100, 60)})
            EXPECT_EQ(FromPixel(_bitmap.Image().pixel(p)), Rgb(0, 0, 200)) << p.x() << "," << p.y();
        // Inside is not filled.
        EXPECT_EQ(FromPixel(_bitmap.Image().pixel(50, 50)), WhiteColour);
        EXPECT_EQ(_dc.Pen()._colour, before_pen._colour);
        EXPECT_TRUE(_dc.Brush()._hollow);
    }
    // The label boxes drawn later on the surface keep their fill.
    EXPECT_FALSE(_dc.Brush()._hollow);
    EXPECT_EQ(_dc.Brush()._colour, before_brush._colour);
    EXPECT_EQ(_dc.Pen()._width, 3);
}

TEST_F(ArrowDrawTest, EqualPointsDrawAnEllipse)
{
    const XCPen pen{PS_SOLID, 1, Rgb(0, 0, 200)};
    for (bool flatten : {false, true}) {
        ArrowDraw arrow(&_dc, pen, flatten);
        // Radius 3/4 of the width, half as high when flattened.
        EXPECT_EQ(arrow.EqualPointsEllipse(100, 100, 30),
                  (XCRect{78, flatten ? 89 : 78, 122, flatten ? 111 : 122}));
        _dc.FillSolidRect({0, 0, 240, 240}, WhiteColour);
        arrow.DrawArrow(100, 100, 100, 100, 30);
        EXPECT_EQ(FromPixel(_bitmap.Image().pixel(78, 100)), Rgb(0, 0, 200));
        EXPECT_EQ(FromPixel(_bitmap.Image().pixel(100, flatten ? 89 : 78)), Rgb(0, 0, 200));
        EXPECT_EQ(FromPixel(_bitmap.Image().pixel(100, 100)), WhiteColour);
        EXPECT_EQ(FromPixel(_bitmap.Image().pixel(100, 78)),
                  flatten ? WhiteColour : Rgb(0, 0, 200));
    }
}

} // namespace
