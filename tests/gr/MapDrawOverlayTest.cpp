// What the map view draws over the terrain, read back as pixels of the probe art and as the texts
// the surface drew: hex outlines and contours, the hex texts, labels and the compass, the hex
// message, and the drawing operations of the upper layers (bridge, trench and highlight cells,
// highlight outlines, the 3D clip of a hex).

#include "tests/gr/MapViewKit.h"

#include <QFontMetrics>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr QRgb GridGrey2D = 0xFF636363; // (99, 99, 99)
constexpr QRgb GridGrey3D = 0xFF404040; // (64, 64, 64)
constexpr QRgb Gold = 0xFFFFD700;
constexpr QRgb OffWhite = 0xFFF4EFEF;
// The recorder hands back text colours as Colour values, so this one is compared with those. The
// four constants above are compared with pixels read through At and so carry the alpha byte 0xFF.
constexpr Colour PaletteWhite = PaletteRgb(255, 255, 255);

// The six edges of a hex as their end points, in direction order from Up.
std::array<std::pair<QPoint, QPoint>, 6> Edges(const TestView &view, int column, int row)
{
    // The side corners stand a column pitch less a quarter width from the centre, the top and
    // bottom ones a quarter width to each side at half a row height. With a pitch of 30 and a
    // quarter of 10 the side corners are 20 pixels out and the others 10.
    const QPoint c = view.HexCentre(column, row);
    const int q = view.QuarterWidth();
    const int h = view.HalfRowHeight();
    const int s = view.ColumnPitch() - q; // centre to the side corners
    const QPoint top_left = c + QPoint(-q, -h);
    const QPoint top_right = c + QPoint(q, -h);
    const QPoint right = c + QPoint(s, 0);
    const QPoint bottom_right = c + QPoint(q, h);
    const QPoint bottom_left = c + QPoint(-q, h);
    const QPoint left = c + QPoint(-s, 0);
    // The tests rely on this order: entry i is the edge shared with the neighbour at
    // DirectionBits[i], 0 and 3 are the level edges at top and bottom, and 2 to 4 are the lower
    // ones. Another order would make them check the wrong edges.
    return {{{top_left, top_right},
             {top_right, right},
             {right, bottom_right},
             {bottom_right, bottom_left},
             {bottom_left, left},
             {left, top_left}}};
}

// True when the colour lies on the edge: at its middle, or one pixel beside it on a slant.
bool EdgeHas(const TestView &view, std::pair<QPoint, QPoint> edge, QRgb colour)
{
    // Dividing a QPoint rounds to whole pixels, so on a slanted edge the computed middle can fall
    // one pixel beside the line as drawn. A level edge has no such doubt and is allowed no spread.
    const QPoint middle = (edge.first + edge.second) / 2;
    const int spread = edge.first.y() == edge.second.y() ? 0 : 1;
    for (int dx = -spread; dx <= spread; ++dx)
        if (view.At(middle.x() + dx, middle.y()) == colour) return true;
    return false;
}

// How many pixels of the colour run down from above to below the point, through it.
int RunDownThrough(const TestView &view, QPoint p, QRgb colour)
{
    // The column read is nine pixels high, four above the point to four below, enough for the
    // widest pen tried, three pixels. On a level edge the count is the pen's width, provided
    // nothing else of that colour lies within those nine rows.
    int run = 0;
    for (int y = p.y() - 4; y <= p.y() + 4; ++y)
        if (view.At(p.x(), y) == colour) ++run;
    return run;
}

class OverlayTest : public ::testing::Test
{
protected:
    void SetUp() override { _home.Enter("overlay", {}, false); }
    // The view is destroyed while the home is still entered. Left to the members' own destruction
    // it would outlive the call to Leave, since that runs only after TearDown.
    void TearDown() override
    {
        _view.reset();
        _home.Leave();
    }
    // Each call replaces the view, so a reference from an earlier call is dead afterwards, and
    // toggles set on the old view are gone. The current hex is put off the map so that its outline
    // does not mix with the pixels a test reads. The zoom is checked with EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    TestView &Open(int width, int height, int level)
    {
        _view = std::make_unique<TestView>(&_map);
        OpenView(*_view, width, height);
        EXPECT_TRUE(_view->SetZoomLevel(level, 0, 0));
        _view->SetCurrentHex(-1, -1);
        return *_view;
    }

    QApplication &_app = TestApplication();
    ProbeHome _home;
    // The view is given this member's address, so tests assign a new map to it, or change it in
    // place, without the pointer going stale. Declared before the view, it is also destroyed after
    // it.
    Map _map = FlatMap(6, 5);
    std::unique_ptr<TestView> _view;
};

TEST_F(OverlayTest, OutlinesDrawEveryEdgeOfTheMapInTheGridPen)
{
    for (int level : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(level);
        TestView &view = Open(800, 520, level);
        const QRgb grey = level >= 3 ? GridGrey3D : GridGrey2D;
        // With the outlines still off no edge may show the grid's grey. Without this check, art of
        // the same grey would let the later matches pass with no line drawn.
        for (int column = 0; column < _map.Width(); ++column)
            for (int row = 0; row < _map.Height(); ++row)
                for (const auto &edge : Edges(view, column, row))
                    ASSERT_FALSE(EdgeHas(view, edge, grey)) << column << "," << row;
        // Open made a new view for this level, so one toggle switches the outlines on. With one
        // view kept across the levels, every second toggle would switch them off.
        view.ToggleOutlines();
        // Each edge once: a hex's three upper edges, and its lower ones at the map's border
        // (inside, a lower edge is the neighbour's upper one).
        for (int column = 0; column < _map.Width(); ++column)
            for (int row = 0; row < _map.Height(); ++row) {
                const auto edges = Edges(view, column, row);
                for (std::size_t i = 0; i < edges.size(); ++i) {
                    HexCoord next;
                    // Entries 2, 3 and 4 are Down-Right, Down and Down-Left. On this map of 6 by 5
                    // the bottom edge of (0, 0) is skipped because (0, 1) exists, while that of
                    // (0, 4) is checked, as no hex lies below to draw it.
                    const bool lower = i >= 2 && i <= 4;
                    if (lower && _map.Neighbour(DirectionSet(DirectionBits[i]), column, row, next))
                        continue;
                    EXPECT_TRUE(EdgeHas(view, edges[i], grey))
                        << column << "," << row << " edge " << i;
                }
                // One pixel wide.
                EXPECT_EQ(RunDownThrough(view, (edges[0].first + edges[0].second) / 2, grey), 1);
            }
    }
}

TEST_F(OverlayTest, ContoursDrawOnlyEdgesBetweenLevelsInEachOfTheTwelvePens)
{
    _map = FlatMap(7, 6);
    // One raised hex on a flat map makes its six edges the only ones between different levels. Hex
    // (1, 1) is two columns away and shares no edge with it, so it serves as the counter-example
    // where no contour may appear.
    _map.SetElevationLevel(3, 2, 1);
    TestView &view = Open(300, 260, 1);
    const auto raised = Edges(view, 3, 2);
    const auto flat = Edges(view, 1, 1);
    view.ToggleContours();
    const std::array<QRgb, 4> colours = {qRgb(175, 134, 60), qRgb(145, 104, 30), qRgb(115, 74, 0),
                                         qRgb(85, 107, 47)};
    // Three widths times four colours give the twelve pens. Each must colour all six edges, and
    // its width is measured only on the two level edges, where a count of pixels straight down
    // equals the thickness.
    for (int width = 1; width <= 3; ++width)
        for (int colour = 0; colour < 4; ++colour) {
            SCOPED_TRACE(std::to_string(width) + " " + std::to_string(colour));
            view.SetContourPen(width, colour);
            // Setting the pen does not redraw the view, so without this call the pixels would
            // still show the pen of the previous round.
            view.RedrawAll();
            const QRgb pen = colours[static_cast<std::size_t>(colour)];
            for (std::size_t i = 0; i < raised.size(); ++i)
                EXPECT_TRUE(EdgeHas(view, raised[i], pen)) << "edge " << i;
            // The top edge (drawn by the raised hex) and the bottom one (by the hex below).
            for (std::size_t i : {std::size_t{0}, std::size_t{3}}) {
                const QPoint middle = (raised[i].first + raised[i].second) / 2;
                EXPECT_EQ(RunDownThrough(view, middle, pen), width) << "edge " << i;
            }
            for (const auto &edge : flat)
                EXPECT_FALSE(EdgeHas(view, edge, pen));
        }
    // The loop ended with colour 3, so that is the colour a contour left behind would have, and
    // the one looked for after switching off.
    view.ToggleContours();
    for (const auto &edge : raised)
        EXPECT_FALSE(EdgeHas(view, edge, colours[3]));
}

// The font expected at one zoom level for the two kinds of hex text. The sizes differ only at
// level 1, where elevations take 14 points bold and coordinates 12 points normal.
struct HexTextCase
{
    int _level;
    int _elevation_points;
    bool _elevation_bold;
    int _coordinate_points;
    bool _coordinate_bold;
};

TEST_F(OverlayTest, HexTextsAreShadowedAndSizedByLevel)
{
    const std::array cases = {
        HexTextCase{0, 10, false, 10, false}, HexTextCase{1, 14, true, 12, false},
        HexTextCase{2, 14, true, 14, true},   HexTextCase{3, 14, true, 14, true},
        HexTextCase{4, 18, true, 18, true},
    };
    _map = FlatMap(8, 6);
    // Exactly one hex reads 5, so its text can be found by content alone. It lies in column 0, row
    // 2, which also tells column from row in the coordinate text.
    _map.SetElevationLevel(0, 2, 5);
    for (const HexTextCase &c : cases) {
        SCOPED_TRACE(c._level);
        TestView &view = Open(1000, 560, c._level);
        const QPoint centre = view.HexCentre(0, 2);
        // Checks the two drawings that make one shadowed text: black first, at one pixel right and
        // one below, then white over it. The order matters, as the later one covers the earlier.
        // An ASSERT in here leaves only the lambda, and the test goes on with its next step.
        auto expect_pair = [&](const TextRecorder &record, const QString &text, int points,
                               bool bold) {
            const std::vector<XCDrawnText> drawn = record.Of(text);
            ASSERT_EQ(drawn.size(), 2u) << text.toStdString();
            EXPECT_EQ(drawn[0]._at, centre + QPoint(1, 4));
            EXPECT_EQ(drawn[0]._colour, BlackColour);
            EXPECT_EQ(drawn[1]._at, centre + QPoint(0, 3));
            EXPECT_EQ(drawn[1]._colour, PaletteWhite);
            for (const XCDrawnText &t : drawn) {
                EXPECT_EQ(t._alignment, unsigned(TA_CENTER | TA_BASELINE));
                EXPECT_EQ(t._font.Height(), FontHeightForPoints(points));
                EXPECT_EQ(t._font.Weight(), bold ? FW_BOLD : FW_NORMAL);
                EXPECT_EQ(t._font.Face(), QStringLiteral("Arial"));
            }
        };
        {
            // The recorder has to exist before the toggle, because the toggle itself redraws and
            // no other redraw follows. The block ends its life before the next recorder starts, so
            // each holds the texts of one toggle.
            TextRecorder record;
            view.ToggleElevations();
            expect_pair(record, QStringLiteral("5"), c._elevation_points, c._elevation_bold);
            // The other 47 of the 48 hexes stand at level 0, and each text is drawn twice, shadow
            // and white, which makes 94 records.
            EXPECT_EQ(record.Of(QStringLiteral("0")).size(),
                      2u * static_cast<std::size_t>(8 * 6 - 1));
        }
        {
            TextRecorder record;
            view.ToggleCoordinates();
            // Column first, counted from 0: the first column, the third row.
            expect_pair(record, QStringLiteral("0,2"), c._coordinate_points, c._coordinate_bold);
            // Switching the coordinates on takes the elevations off: the text 5 is no longer
            // drawn. The step after it shows that switching the coordinates off does not bring the
            // elevations back, since no text at all is recorded.
            EXPECT_TRUE(record.Of(QStringLiteral("5")).empty());
        }
        TextRecorder record;
        view.ToggleCoordinates();
        EXPECT_TRUE(record._texts.empty());
    }
}

struct LabelCase
{
    int _size;
    int _level;
    int _points; // 0: not drawn
    bool _bold;
};

TEST_F(OverlayTest, LabelsTakeTheirFontBySizeAndLevel)
{
    // In these cases the font follows the sum of size and level, with level 3 counting as 1 and
    // level 4 as 2. A sum of 0 or less draws nothing, then 1 gives 12 points, 2 gives 14, 3 gives
    // 18, 4 gives 24 and 5 or more gives 30. Size 2 at level 1 sums to 3, hence 18. Sizes outside
    // the usual range, such as -1 and 9, follow the same rule.
    const std::array cases = {
        LabelCase{0, 0, 0, false}, LabelCase{0, 1, 12, false}, LabelCase{0, 2, 14, true},
        LabelCase{0, 4, 14, true}, LabelCase{0, 3, 12, false}, LabelCase{1, 0, 12, false},
        LabelCase{1, 1, 14, true}, LabelCase{2, 1, 18, true},  LabelCase{3, 1, 24, true},
        LabelCase{4, 1, 30, true}, LabelCase{5, 1, 30, true},  LabelCase{5, 2, 30, true},
        LabelCase{9, 1, 30, true}, LabelCase{-1, 1, 0, false}, LabelCase{-1, 2, 12, false},
    };
    _map = FlatMap(12, 10);
    TestView &view = Open(600, 400, 1);
    for (const LabelCase &c : cases) {
        SCOPED_TRACE(std::to_string(c._size) + " at " + std::to_string(c._level));
        ASSERT_TRUE(view.SetZoomLevel(c._level, 0, 0));
        // Started after the zoom change, so that only the direct call below is recorded. The label
        // is passed straight to DrawLabel and is not in the map's list, so exactly one text is
        // expected.
        TextRecorder record;
        view.DrawLabel(view.Dc(), MapLabel(3.5, 2.5, c._size, 1, "Hill", 0));
        if (c._points == 0) {
            EXPECT_TRUE(record._texts.empty());
            continue;
        }
        ASSERT_EQ(record._texts.size(), 1u);
        EXPECT_EQ(record._texts[0]._font.Height(), FontHeightForPoints(c._points));
        EXPECT_EQ(record._texts[0]._font.Weight(), c._bold ? FW_BOLD : FW_NORMAL);
    }
}

struct AlignCase
{
    int _alignment;
    const char *_text;
    unsigned _align;
};

TEST_F(OverlayTest, LabelsAreAlignedBoxedOrHaloedAndColouredByKind)
{
    // A left-aligned label gets a plus sign before its text and a right-aligned one a plus sign
    // after it, on the side of the anchor. A centred label gets none. The unknown alignment 7 is
    // placed like a left-aligned one but without the sign.
    const std::array aligns = {AlignCase{0, "+ Mill", TA_LEFT | TA_BASELINE},
                               AlignCase{1, "Mill", TA_CENTER | TA_BASELINE},
                               AlignCase{2, "Mill +", TA_RIGHT | TA_BASELINE},
                               AlignCase{7, "Mill", TA_LEFT | TA_BASELINE}};
    _map = FlatMap(12, 10);
    TestView &view = Open(600, 400, 1);
    // The half in a label's coordinates is the middle of a hex, so (5.5, 4.5) is the centre of hex
    // (5, 4). The line after this one checks that, as the expected positions below are counted
    // from this anchor.
    const QPoint anchor(view.LabelPixelX(5.5), view.LabelPixelY(5.5, 4.5));
    ASSERT_EQ(anchor, view.HexCentre(5, 4));
    for (const AlignCase &a : aligns) {
        SCOPED_TRACE(a._alignment);
        // The labels of all rounds share one anchor. The redraw removes the box of the previous
        // one, whose black sides could otherwise be taken for those of this label.
        view.RedrawAll();
        TextRecorder record;
        view.DrawLabel(view.Dc(), MapLabel(5.5, 4.5, 1, a._alignment, "Mill", 0));
        ASSERT_EQ(record._texts.size(), 1u);
        const XCDrawnText &text = record._texts[0];
        EXPECT_EQ(text._text, QString::fromLatin1(a._text));
        EXPECT_EQ(text._alignment, a._align);
        EXPECT_EQ(text._at, anchor);
        EXPECT_EQ(text._colour, BlackColour);
        // The box: 5 pixels beyond the text on each side, from a text height above the baseline
        // to half a height below the text's top again.
        const int w = text._font.Metrics().horizontalAdvance(text._text);
        const int h = text._font.Metrics().ascent() + text._font.Metrics().descent();
        // The box starts 5 pixels left of the text. For a text 40 pixels wide that is 5 left of
        // the anchor when left-aligned, 25 when centred and 45 when right-aligned.
        int left = anchor.x() - 5;
        if (a._alignment == 1) left -= w / 2;
        if (a._alignment == 2) left -= w;
        const int top = anchor.y() - h;
        EXPECT_EQ(view.At(left, anchor.y()), 0xFF000000) << "left side";
        // The box is the text's width plus 10, so its last column is at width plus 9. For a text
        // 40 wide starting at 0, the box runs from -5 to 44.
        EXPECT_EQ(view.At(left + w + 9, anchor.y()), 0xFF000000) << "right side";
        EXPECT_EQ(view.At(left + 2, top), 0xFF000000) << "top";
        // The box is one and a half text heights high. With a height of 16 it has 24 rows, the
        // baseline is row 16 and the bottom side row 23.
        EXPECT_EQ(view.At(left + 2, top + h * 3 / 2 - 1), 0xFF000000) << "bottom";
        EXPECT_EQ(view.At(left + 1, top + 1), 0xFFFFFFFF) << "inside";
    }
    // With the halo: four white copies around the text and no box.
    view.SetAltLabels(true);
    TextRecorder record;
    view.DrawLabel(view.Dc(), MapLabel(5.5, 4.5, 1, 1, "Mill", 1));
    ASSERT_EQ(record._texts.size(), 5u);
    const std::array<QPoint, 4> halo = {QPoint(1, -1), QPoint(-1, -1), QPoint(1, 1), QPoint(-1, 1)};
    for (std::size_t i = 0; i < halo.size(); ++i) {
        EXPECT_EQ(record._texts[i]._at, anchor + halo[i]);
        EXPECT_EQ(record._texts[i]._colour, WhiteColour);
    }
    EXPECT_EQ(record._texts[4]._at, anchor);
    const int w = record._texts[4]._font.Metrics().horizontalAdvance(QStringLiteral("Mill"));
    // This is where the left side of a centred box would stand, so a pixel that is not black here
    // shows that no box was drawn along with the halo.
    EXPECT_NE(view.At(anchor.x() - 5 - w / 2, anchor.y()), 0xFF000000);
    // The kinds' colours.
    const std::array<std::pair<int, Colour>, 5> kinds = {{{1, Rgb(0, 0, 255)},
                                                          {2, Rgb(0, 102, 0)},
                                                          {0, BlackColour},
                                                          {3, BlackColour},
                                                          {7, BlackColour}}};
    // The halo is still switched on, so each label is recorded as four white copies and then the
    // text. Only the last record carries the colour of the kind, and kinds other than 1 and 2 come
    // out black.
    for (const auto &[kind, colour] : kinds) {
        TextRecorder kind_record;
        view.DrawLabel(view.Dc(), MapLabel(5.5, 4.5, 1, 1, "Mill", kind));
        ASSERT_FALSE(kind_record._texts.empty());
        EXPECT_EQ(kind_record._texts.back()._colour, colour) << kind;
    }
}

TEST_F(OverlayTest, LabelsOutsideTheWidenedViewAreNotDrawn)
{
    _map = FlatMap(120, 80);
    // The view shows columns from 40 on; a label is drawn while its anchor lies within one
    // client width (and height) of the visible area.
    _map.Labels().Append(MapLabel(40.5, 30.5, 1, 1, "Inside", 0));
    // This anchor lies about 15 columns left of the first one shown, still within one client
    // width, and must be drawn. The next one is about 35 columns left and falls outside, and the
    // last is some 50 rows below the view's top, beyond one client height.
    _map.Labels().Append(MapLabel(25.5, 30.5, 1, 1, "OneWidthLeft", 0));
    _map.Labels().Append(MapLabel(5.5, 30.5, 1, 1, "FarLeft", 0));
    _map.Labels().Append(MapLabel(40.5, 75.5, 1, 1, "FarBelow", 0));
    TestView &view = Open(400, 300, 1);
    view.SetPositionX(40);
    view.SetPositionY(25);
    view.SetLabels(true, false);
    TextRecorder record;
    view.RedrawAll();
    EXPECT_EQ(record.Of(QStringLiteral("Inside")).size(), 1u);
    EXPECT_EQ(record.Of(QStringLiteral("OneWidthLeft")).size(), 1u);
    EXPECT_TRUE(record.Of(QStringLiteral("FarLeft")).empty());
    EXPECT_TRUE(record.Of(QStringLiteral("FarBelow")).empty());
}

TEST_F(OverlayTest, TheCompassShowsOnlyAtLevelOneAfterLabelsWereSwitchedOn)
{
    // Rows are the map's orientations, columns the directions clockwise from Up. Row 1 is row 0
    // moved on by one place, so N goes from Up to Up-Left, and row 3 is row 0 moved on by two. Row
    // 2 has E and W in it and neither N nor S.
    const std::array<std::array<const char *, 6>, 4> words = {{
        {"N", "NE", "SE", "S", "SW", "NW"},
        {"NE", "SE", "S", "SW", "NW", "N"},
        {"E", "SE", "SW", "W", "NW", "NE"},
        {"SE", "S", "SW", "NW", "N", "NE"},
    }};
    _map = FlatMap(10, 8);
    TestView &view = Open(300, 260, 1);
    {
        // Before labels are switched on there is neither a word nor the compass symbol on hex (1,
        // 1). This makes the later find of cell 23 there meaningful.
        TextRecorder record;
        view.RedrawAll();
        EXPECT_TRUE(record._texts.empty());
        const QPoint c = view.HexCentre(1, 1);
        EXPECT_NE(Decode(view.At(c.x(), c.y())), (ProbeHit{"Map/2DSymbols50.bmp", 23}));
    }
    for (int orientation = 0; orientation < 4; ++orientation) {
        SCOPED_TRACE(orientation);
        _map.SetDisplay(0, orientation);
        TextRecorder record;
        view.SetLabels(true, true);
        ASSERT_EQ(view.CompassHex(), HexCoord(1, 1));
        ASSERT_EQ(record._texts.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            const XCDrawnText &t = record._texts[i];
            EXPECT_EQ(t._text,
                      QString::fromLatin1(words[static_cast<std::size_t>(orientation)][i]));
            EXPECT_EQ(t._font.Height(), FontHeightForPoints(14));
            EXPECT_EQ(t._font.Weight(), FW_BOLD);
            EXPECT_EQ(t._alignment, unsigned(TA_CENTER | TA_BASELINE));
            // On the neighbour's centre, the baseline half a text height below it.
            HexCoord next;
            ASSERT_TRUE(_map.Neighbour(DirectionSet(DirectionBits[i]), 1, 1, next));
            // A text is placed by its baseline, so half its height below the centre puts it
            // roughly in the middle of the hex. With a height of 20 the baseline lies 10 pixels
            // below the centre.
            const int h = t._font.Metrics().ascent() + t._font.Metrics().descent();
            EXPECT_EQ(t._at, view.HexCentre(next._x, next._y) + QPoint(0, h / 2));
        }
        const QPoint c = view.HexCentre(1, 1);
        EXPECT_EQ(Decode(view.At(c.x(), c.y())), (ProbeHit{"Map/2DSymbols50.bmp", 23}));
    }
    // A compass at the map's edge writes only the neighbours that exist: no column beyond it.
    {
        // With two columns the compass hex (1, 1) stands in the last one. Its neighbours to the
        // Up-Right and Down-Right would be in column 2, so NE and SE drop out of the six words and
        // the other four keep their order.
        Map narrow = FlatMap(2, 4);
        TestView edge(&narrow);
        OpenView(edge, 200, 200);
        TextRecorder record;
        edge.SetLabels(true, true);
        ASSERT_EQ(edge.CompassHex(), HexCoord(1, 1));
        std::vector<QString> written;
        for (const XCDrawnText &t : record._texts)
            written.push_back(t._text);
        EXPECT_EQ(written, (std::vector<QString>{"N", "S", "SW", "NW"}));
    }
    // The labels stay switched on from the loop above, so only the level can hide the compass now.
    // NE occurs in all four rows of the word table, so its absence is a valid sign whatever
    // orientation the map was left in.
    for (int level : {0, 2, 3, 4}) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(view.SetZoomLevel(level, 0, 0));
        TextRecorder record;
        view.RedrawAll();
        EXPECT_TRUE(record.Of(QStringLiteral("NE")).empty());
    }
}

struct MessageCase
{
    const char *_text;
    Colour _colour;
};

TEST_F(OverlayTest, TheHexMessageIsOutlinedInBlackAndColouredByItsLastLetter)
{
    // A final capital B gives red and a final capital D yellow. The last case shows that both
    // position and case count: Bd has its B in front and ends in a small d, and stays white.
    const std::array cases = {
        MessageCase{"Range: 3", WhiteColour}, MessageCase{"Leader lost B", Rgb(255, 0, 0)},
        MessageCase{"Disrupted D", Rgb(255, 255, 0)}, MessageCase{"Bd", WhiteColour}};
    _map = FlatMap(12, 10);
    TestView &view = Open(400, 340, 1);
    for (const MessageCase &c : cases) {
        SCOPED_TRACE(c._text);
        TextRecorder record;
        view.SetHexMessage(c._text, 5, 4);
        const std::vector<XCDrawnText> drawn = record.Of(QString::fromLatin1(c._text));
        ASSERT_GE(drawn.size(), 5u);
        const QPoint at = view.HexCentre(5, 4) + QPoint(0, view.Scaled(4));
        const std::array<QPoint, 4> ring = {QPoint(1, -1), QPoint(-1, -1), QPoint(1, 1),
                                            QPoint(-1, 1)};
        // The last pass of drawing: four black copies, then the text.
        const std::size_t first = drawn.size() - 5;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            EXPECT_EQ(drawn[first + i]._colour, BlackColour);
            EXPECT_EQ(drawn[first + i]._at, at + ring[i]);
        }
        EXPECT_EQ(drawn.back()._colour, c._colour);
        EXPECT_EQ(drawn.back()._at, at);
        EXPECT_EQ(drawn.back()._alignment, unsigned(TA_CENTER | TA_BASELINE));
    }
    // At the map's left edge the text moves right so that it starts on the map.
    TextRecorder record;
    const QString text = QStringLiteral("A message much wider than one hex of the map");
    view.SetHexMessage(text.toStdString().c_str(), 0, 3);
    const std::vector<XCDrawnText> drawn = record.Of(text);
    ASSERT_FALSE(drawn.empty());
    const int w = drawn.back()._font.Metrics().horizontalAdvance(text);
    // The text is centred on its position, so an x of half its width puts its left end at pixel 0.
    // A text 200 wide has to be centred at 100, well to the right of the centre of hex (0, 3).
    EXPECT_EQ(drawn.back()._at.x(), w / 2);
    // A message nowhere draws nothing.
    TextRecorder none;
    view.SetHexMessage("Nowhere", -1, -1);
    view.RedrawAll();
    EXPECT_TRUE(none.Of(QStringLiteral("Nowhere")).empty());
}

// The message stands on a dark box framed in black, two pixels around its text, through which the
// map does not show; around the box the map is as it was.
TEST_F(OverlayTest, TheHexMessageStandsOnADarkBoxFramedInBlack)
{
    _map = FlatMap(12, 10);
    for (int level : {1, 2, 4}) {
        SCOPED_TRACE(level);
        TestView &view = Open(400, 340, level);
        // Taken before the message is set, as the picture of the bare map that the pixels around
        // the box are compared with afterwards.
        const QImage plain = view.Client();
        // A hex in the middle of the view, where the message stands below its centre.
        const HexCoord hex = view.PixelToHex(view.ViewOriginX() + 200, view.ViewOriginY() + 120);
        TextRecorder record;
        const QString text = QStringLiteral("Range: 3");
        view.SetHexMessage("Range: 3", hex._x, hex._y);
        const std::vector<XCDrawnText> drawn = record.Of(text);
        ASSERT_FALSE(drawn.empty());
        const QFontMetrics &metrics = drawn.back()._font.Metrics();
        const QPoint at = drawn.back()._at;
        const int width = metrics.horizontalAdvance(text);
        // The recorded position is the middle of the baseline. With a baseline at (200, 150), a
        // width of 41, an ascent of 12 and a descent of 3, the box starts at (178, 136) and is 45
        // by 19, two pixels more than the text on each side.
        const QRect box(at.x() - width / 2 - 2, at.y() - metrics.ascent() - 2, width + 4,
                        metrics.ascent() + metrics.descent() + 4);
        const QRgb frame = ToPixel(BlackColour);
        const QRgb backing = ToPixel(MapDraw::MessageBacking);
        int backed = 0;
        for (int x = box.left(); x <= box.right(); ++x) {
            for (int y = box.top(); y <= box.bottom(); ++y) {
                const QRgb pixel = view.At(x, y);
                const bool edge =
                    x == box.left() || x == box.right() || y == box.top() || y == box.bottom();
                if (edge) {
                    EXPECT_EQ(pixel, frame) << x << "," << y;
                    continue;
                }
                // Inside only the box, the text and its outline.
                EXPECT_TRUE(pixel == backing || pixel == frame || pixel == ToPixel(WhiteColour))
                    << x << "," << y;
                if (pixel == backing) ++backed;
            }
        }
        // The check inside the loop also accepts black and white, so a box filled with either
        // would pass it. More than half of the inner pixels must therefore be the backing itself.
        EXPECT_GT(backed, (box.width() - 2) * (box.height() - 2) / 2);
        // At takes pixels of the whole map while the saved image counts from the client's corner,
        // so the view's origin is subtracted. The two loops walk the ring one pixel outside the
        // box, where the message must have changed nothing.
        const QPoint origin(view.ViewOriginX(), view.ViewOriginY());
        for (int x = box.left() - 1; x <= box.right() + 1; ++x) {
            for (const int y : {box.top() - 1, box.bottom() + 1})
                EXPECT_EQ(view.At(x, y), plain.pixel(QPoint(x, y) - origin)) << x << "," << y;
        }
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (const int x : {box.left() - 1, box.right() + 1})
                EXPECT_EQ(view.At(x, y), plain.pixel(QPoint(x, y) - origin)) << x << "," << y;
        }
    }
}

TEST_F(OverlayTest, AReportOfSeveralLinesIsDrawnLineBelowLineWithinTheView)
{
    const QStringList lines = {
        QStringLiteral("Firing unit: 9th Infantry"), QStringLiteral("Loss of 1 to target unit"),
        QStringLiteral("Range = 1 Modifier = -50"), QStringLiteral("Fire =  12")};
    const QString text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    _map = FlatMap(40, 30);
    TestView &view = Open(400, 340, 1);
    // The map is larger than the view and the view stands at its beginning, so map pixels and
    // client pixels are the same here. That is why the client's size can be used directly, both to
    // choose the hexes and as the limit for the texts.
    const QSize client = view.ClientSize();
    struct Place
    {
        const char *_name;
        HexCoord _hex;
        bool _as_one_message; // where a one-line message would stand: below the hex centre
    };
    const Place places[] = {
        {"middle", view.PixelToHex(client.width() / 2, client.height() / 3), true},
        {"right edge", view.PixelToHex(client.width() - 3, client.height() / 3), false},
        {"bottom edge", view.PixelToHex(client.width() / 2, client.height() - 3), false},
    };
    for (const Place &place : places) {
        SCOPED_TRACE(place._name);
        TextRecorder record;
        view.SetHexMessage(text.toStdString().c_str(), place._hex._x, place._hex._y);
        // The report must be split at its line breaks: the text as a whole may not be drawn even
        // once.
        EXPECT_TRUE(record.Of(text).empty());
        std::vector<XCDrawnText> shown;
        for (const QString &line : lines) {
            const std::vector<XCDrawnText> drawn = record.Of(line);
            // Each line as one message: four black copies, then the text.
            ASSERT_GE(drawn.size(), 5u) << line.toStdString();
            EXPECT_EQ(drawn[drawn.size() - 2]._colour, BlackColour);
            // The last record of a line is its white text, the one before it the last of the black
            // copies. One entry per line is kept, in reading order, for the checks of position
            // below.
            shown.push_back(drawn.back());
        }
        const QFontMetrics &metrics = shown.front()._font.Metrics();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const XCDrawnText &line = shown[i];
            EXPECT_EQ(line._colour, WhiteColour);
            EXPECT_EQ(line._alignment, unsigned(TA_CENTER | TA_BASELINE));
            EXPECT_EQ(line._at.x(), shown.front()._at.x());
            // Lines are spaced by the font's line spacing, counted from the first. With a spacing
            // of 18 the four baselines lie 0, 18, 36 and 54 pixels below the first one.
            EXPECT_EQ(line._at.y(),
                      shown.front()._at.y() + static_cast<int>(i) * metrics.lineSpacing());
            const int width = metrics.horizontalAdvance(line._text);
            EXPECT_GE(line._at.x() - width / 2, 0) << line._text.toStdString();
            EXPECT_LE(line._at.x() + (width + 1) / 2, client.width()) << line._text.toStdString();
            EXPECT_LE(line._at.y() + metrics.descent(), client.height())
                << line._text.toStdString();
        }
        // In the middle of the view nothing has to give way, so the first line stands where a
        // message of one line would. Near an edge the block may be moved, and only its staying
        // within the client is checked.
        if (place._as_one_message) {
            EXPECT_EQ(shown.front()._at,
                      view.HexCentre(place._hex._x, place._hex._y) + QPoint(0, view.Scaled(4)));
        }
    }
}

TEST_F(OverlayTest, BridgesTakeTheirCellByStrengthAndDirection)
{
    TestView &view = Open(900, 560, 1);
    for (int level : {0, 1, 2, 3, 4}) {
        ASSERT_TRUE(view.SetZoomLevel(level, 0, 0));
        for (int i = 0; i < 6; ++i)
            for (int strength : {0, 3}) {
                SCOPED_TRACE(std::to_string(level) + " " + std::to_string(i) + " " +
                             std::to_string(strength));
                view.RedrawAll();
                XCDC *dc = view.Dc();
                // The art is placed by pixels of the whole map, and the viewport origin turns
                // these into pixels of the client. It is put back to zero after the drawing so
                // that the next round starts from there.
                dc->SetViewportOrg(-view.ViewOriginX(), -view.ViewOriginY());
                view.DrawBridgeArt(dc, 2, 2, strength, DirectionSet(DirectionBits[i]));
                dc->SetViewportOrg(0, 0);
                const QPoint c = view.HexCentre(2, 2);
                // A strength of 0 takes the cell three places further on. Opposite directions
                // share a cell through i % 3: at a flat level, direction 4 with strength 3 gives
                // 84 + 1 = 85, as direction 1 does, and with strength 0 it gives 88.
                const int down = strength == 0 ? 3 : 0;
                const ProbeHit expected =
                    level <= 2 ? ProbeHit{SheetAt("Map/2DFeatures", level), 14 * 6 + i % 3 + down}
                               : ProbeHit{level == 3 ? "Map/3DBridge50.bmp" : "Map/3DBridge100.bmp",
                                          down + i % 3};
                EXPECT_EQ(Decode(view.At(c.x(), c.y())), expected);
            }
    }
    // A set of two directions takes its first; an empty set draws nothing.
    ASSERT_TRUE(view.SetZoomLevel(1, 0, 0));
    view.RedrawAll();
    XCDC *dc = view.Dc();
    // First means first in direction order from Up, not the first one named. Up-Right has index 1
    // and gives 84 + 1, while Down, with index 3, would give cell 84.
    view.DrawBridgeArt(dc, 2, 2, 1, DirectionSet(DirectionDown | DirectionUpRight));
    const QPoint c = view.HexCentre(2, 2);
    EXPECT_EQ(Decode(view.At(c.x(), c.y())), (ProbeHit{"Map/2DFeatures50.bmp", 14 * 6 + 1}));
    view.RedrawAll();
    const QRgb before = view.At(c.x(), c.y());
    view.DrawBridgeArt(dc, 2, 2, 1, DirectionSet(0));
    view.DrawBridgeArt(dc, 2, 2, 1, DirectionSet(DirectionNone));
    EXPECT_EQ(view.At(c.x(), c.y()), before);
}

// A mask and the cell it selects in the flat and in the oblique art. A mask that a table does not
// hold gives cell 0. That is also the proper cell of mask 48 in the flat table, so a 0 alone does
// not tell a found mask from a missing one.
struct TrenchCase
{
    int _mask;
    int _cell_2d;
    int _cell_3d;
};

TEST_F(OverlayTest, TrenchesTakeTheFirstCellOfTheirMask)
{
    const std::array cases = {
        TrenchCase{48, 0, 16},  // first entries
        TrenchCase{17, 13, 3},  // twice in the flat table: the first counts
        TrenchCase{26, 5, 26},  // twice in the flat table
        TrenchCase{57, 33, 53}, // twice in the flat table
        TrenchCase{0, 0, 63},   // not in the flat table; four times in the oblique one
        TrenchCase{21, 58, 32}, // no trench beside: Up, Down-Right and Down-Left
        TrenchCase{64, 0, 0},   // in neither
        TrenchCase{-3, 0, 0},
    };
    TestView &view = Open(900, 560, 1);
    for (int level : {0, 1, 2, 3, 4}) {
        ASSERT_TRUE(view.SetZoomLevel(level, 0, 0));
        for (const TrenchCase &c : cases) {
            SCOPED_TRACE(std::to_string(level) + " mask " + std::to_string(c._mask));
            // Trenches of all masks are drawn on the same hex, so the previous one is wiped before
            // its pixel could be read as this one's.
            view.RedrawAll();
            XCDC *dc = view.Dc();
            const QPoint centre = view.HexCentre(2, 2);
            if (level <= 2) {
                view.DrawTrenchArt2D(dc, 2, 2, c._mask);
                EXPECT_EQ(Decode(view.At(centre.x(), centre.y())),
                          (ProbeHit{SheetAt("Map/2DTrench", level), c._cell_2d}));
            } else {
                view.DrawTrenchArt3D(dc, 2, 2, c._mask);
                EXPECT_EQ(Decode(view.At(centre.x(), centre.y())),
                          (ProbeHit{level == 3 ? "Map/3DTrench50.bmp" : "Map/3DTrench100.bmp",
                                    c._cell_3d}));
            }
        }
    }
}

TEST_F(OverlayTest, HighlightOutlinesTakeThinPensAtLevelZeroAndTheHighlightColour)
{
    _map = FlatMap(8, 6);
    TestView &view = Open(500, 400, 0);
    for (int level : {0, 1, 2}) {
        for (bool highlight : {false, true}) {
            SCOPED_TRACE(std::to_string(level) + (highlight ? " white" : " gold"));
            ASSERT_TRUE(view.SetZoomLevel(level, 0, 0));
            view.SetHighlight(highlight);
            view.RedrawAll();
            view.DrawHighlightOutline(view.Dc(), 2, 2);
            const QRgb colour = highlight ? OffWhite : Gold;
            // The middle of the hex's top edge. Being level, it lets the count of pixels straight
            // down give the pen's width, one at level 0 and two at the other flat levels.
            const QPoint top = view.HexCentre(2, 2) - QPoint(0, view.HalfRowHeight());
            EXPECT_EQ(RunDownThrough(view, top, colour), level == 0 ? 1 : 2);
            for (const auto &edge : Edges(view, 2, 2))
                EXPECT_TRUE(EdgeHas(view, edge, colour));
        }
    }
}

// The drawing layer writes solid lines from each step's pixels, worked out once; the outlines of
// every hex, the grid and the current hex must come out as the painter drew them, line by line.
TEST_F(OverlayTest, OutlinesFromLineStampsMatchThePaintersAtEveryLevel)
{
    _map = FlatMap(10, 8);
    TestView &view = Open(800, 520, 0);
    view.ToggleOutlines();
    // Draws the same scene by either method and returns the picture. It holds the grid, the
    // current hex and a highlight outline on each hex, so that all the pens take part. The switch
    // belongs to the class, not to this view, and is therefore turned on again before leaving, or
    // later tests would run without stamps.
    const auto draw = [&](bool stamps) {
        XCDC::UseLineStamps(stamps);
        view.SetCurrentHex(3, 3);
        view.RedrawAll();
        for (int column = 0; column < _map.Width(); ++column)
            for (int row = 0; row < _map.Height(); ++row)
                view.DrawHighlightOutline(view.Dc(), column, row);
        XCDC::UseLineStamps(true);
        return view.Client();
    };
    for (int level : {0, 1, 2, 3, 4}) {
        for (bool highlight : {false, true}) {
            SCOPED_TRACE(std::to_string(level) + (highlight ? " white" : " gold"));
            ASSERT_TRUE(view.SetZoomLevel(level, 0, 0));
            view.SetHighlight(highlight);
            const QImage painted = draw(false);
            const QImage stamped = draw(true);
            // The outlines are there to compare.
            const QRgb colour = highlight ? OffWhite : Gold;
            // Two pictures without outlines would also be equal. The count shows that the compared
            // picture holds the highlight colour in quantity.
            int outlined = 0;
            for (int y = 0; y < painted.height(); ++y)
                for (int x = 0; x < painted.width(); ++x)
                    if (painted.pixel(x, y) == colour) ++outlined;
            EXPECT_GT(outlined, 1000);
            EXPECT_EQ(Difference(stamped, painted), "");
        }
    }
}

TEST_F(OverlayTest, TheClipOfAnObliqueHexSparesTheHigherPrismsInFront)
{
    _map = FlatMap(10, 10);
    _map.SetElevationLevel(4, 6, 3); // Down of (4, 5)
    _map.SetElevationLevel(5, 6, 1); // Down-Right of (4, 5): lower than (4, 6), higher than (4, 5)
    TestView &view = Open(420, 300, 3);
    // Scrolled, so that window pixels differ from whole-map ones.
    view.SetPositionX(2);
    view.SetPositionY(3);
    view.RedrawAll();
    XCDC *dc = view.Dc();
    dc->SetViewportOrg(-view.ViewOriginX(), -view.ViewOriginY());
    view.ClipHex3D(dc, 4, 5);
    // The fill is far larger than the client, so the clip alone decides which pixels take the
    // colour. Reading back single pixels then shows the clip's shape.
    dc->FillSolidRect({0, 0, 2000, 2000}, Rgb(10, 200, 30));
    view.PopClip(dc);
    dc->SetViewportOrg(0, 0);
    ASSERT_EQ(dc->ClipDepth(), 0);
    const QRgb filled = qRgb(10, 200, 30);
    const QPoint c = view.HexCentre(4, 5);
    const int p = view.ColumnPitch();
    const int q = view.QuarterWidth();
    const int rh = view.RowHeight();
    const QPoint front = view.HexCentre(4, 6);
    const QPoint front_right = view.HexCentre(5, 6);
    EXPECT_EQ(view.At(c.x(), c.y()), filled);
    // The rectangle reaches a column pitch less a quarter width to each side. With 30 and 10 it
    // covers the columns from 20 left of the centre to 19 right of it, so the pixel 20 to the
    // right is already outside.
    EXPECT_EQ(view.At(c.x() + q - p, c.y() - rh), filled);     // the rectangle's corner
    EXPECT_NE(view.At(c.x() + q - p - 1, c.y() - rh), filled); // just outside it
    EXPECT_NE(view.At(c.x() + p - q, c.y()), filled);
    EXPECT_NE(view.At(front.x(), front.y()), filled);             // the raised front hex
    EXPECT_NE(view.At(front_right.x(), front_right.y()), filled); // higher too
    // Level with it in front, the hex takes its whole rectangle.
    _map.SetElevationLevel(4, 6, 0);
    _map.SetElevationLevel(5, 6, 0);
    // Besides showing the new levels, the redraw removes the first fill, whose colour would
    // otherwise still be there to be found.
    view.RedrawAll();
    dc->SetViewportOrg(-view.ViewOriginX(), -view.ViewOriginY());
    view.ClipHex3D(dc, 4, 5);
    dc->FillSolidRect({0, 0, 2000, 2000}, Rgb(10, 200, 30));
    view.PopClip(dc);
    dc->SetViewportOrg(0, 0);
    const QPoint flat_front = view.HexCentre(4, 6);
    // This is the last row of the rectangle, one row height below the centre, in the column of the
    // hex in front. While that hex was raised its prism was cut out of the clip.
    EXPECT_EQ(view.At(flat_front.x(), c.y() + rh - 1), filled);
}

// Hexes of the same rises in front share one shape of clip: each hex's clip is still its own
// rectangle less the prisms of its own higher hexes in front, on a map of many rises, after the
// map's levels change under the view, and at the view's other place.
TEST_F(OverlayTest, EveryObliqueHexsClipIsItsRectangleLessItsOwnHigherFronts)
{
    _map = FlatMap(12, 10);
    // Spreads levels 0 to 4 over the map in a fixed pattern. Hex (1, 2) gets (7 + 6) % 5 = 3 with
    // seed 0, and with seed 1, which adds x + 1 = 2, it gets 0. The rises in front of a hex thus
    // differ between the two seeds.
    const auto lay = [&](int seed) {
        for (int x = 0; x < _map.Width(); ++x)
            for (int y = 0; y < _map.Height(); ++y)
                _map.SetElevationLevel(x, y, (x * 7 + y * 3 + seed * (x + 1)) % 5);
    };
    lay(0);
    TestView &view = Open(420, 300, 3);
    XCDC *dc = view.Dc();
    // Works out the clip the plain way, as the standard to compare with: the rectangle less the
    // prism of each of the three hexes in front that is strictly higher. A front hex of equal
    // level cuts nothing, and one beyond the map's border is passed over.
    const auto expected = [&](int column, int row, const XCRect &rect) {
        XCRegion clip = XCRegion::Rect(rect);
        for (int direction : {DirectionDownLeft, DirectionDown, DirectionDownRight}) {
            HexCoord front;
            if (!_map.Neighbour(DirectionSet(direction), column, row, front) ||
                _map.ElevationLevel(front._x, front._y) <= _map.ElevationLevel(column, row))
                continue;
            const Geometry::Prism prism = view.HexPrism3D(front._x, front._y);
            clip.Combine(clip,
                         XCRegion::Polygon(prism.data(), Geometry::HexPrismPoints, WINDING),
                         RGN_DIFF);
        }
        // The rectangle and the prisms are in pixels of the whole map, the clip under test in
        // those of the client. Moving the result by the viewport origin makes the two comparable
        // when the view is scrolled.
        const QPoint origin = dc->GetViewportOrg();
        clip.Offset(origin.x(), origin.y());
        return clip.ToQRegion();
    };
    int cut = 0;
    for (int level : {3, 4}) {
        for (int seed : {0, 1}) {
            ASSERT_TRUE(view.SetZoomLevel(level, 0, 0));
            lay(seed);
            for (const QPoint scroll : {QPoint(0, 0), QPoint(2, 3)}) {
                view.SetPositionX(scroll.x());
                view.SetPositionY(scroll.y());
                dc->SetViewportOrg(-view.ViewOriginX(), -view.ViewOriginY());
                for (int column = 0; column < _map.Width(); ++column) {
                    for (int row = 0; row < _map.Height(); ++row) {
                        SCOPED_TRACE(testing::Message() << "level " << level << ", seed " << seed
                                                        << ", hex " << column << "," << row);
                        const QPoint c = view.HexCentre(column, row);
                        const XCRect rect{c.x() - 40, c.y() - 60, c.x() + 40, c.y() + 30};
                        const QRegion want = expected(column, row, rect);
                        ASSERT_EQ(view.FrontClip(dc, column, row, rect).ToQRegion(), want);
                        // A region of more than one rectangle has had something cut out of it. The
                        // 120 hexes are tried at two levels, with two seeds and at two places, 960
                        // clips in all, and more than 300 must be cut so that the comparison is
                        // not mostly of untouched rectangles.
                        if (want.rectCount() > 1) ++cut;
                    }
                }
            }
        }
    }
    dc->SetViewportOrg(0, 0);
    // Most hexes have a higher one in front.
    EXPECT_GT(cut, 300);
}

// The shipped highlight marks of neighbouring hexes join into one checkerboard: a dark pixel
// wherever x + y has one parity, none where it has the other.
TEST(HighlightMarks, NeighbouringMarksFormOneUnbrokenCheckerboard)
{
    QApplication &app = TestApplication();
    (void)app;
    GameHome home;
    home.Enter("checker", HomeArt::Normal);
    Map map = FlatMap(8, 8);
    {
        TestView view(&map);
        OpenView(view, 1000, 800);
        view.SetCurrentHex(-1, -1);
        for (int level : {0, 1, 2, 3, 4}) {
            SCOPED_TRACE(level);
            ASSERT_TRUE(view.SetZoomLevel(level, 0, 0));
            XCDC *dc = view.Dc();
            // A white ground in place of the map makes every pixel that is not white part of a
            // mark.
            dc->FillSolidRect({0, 0, 1000, 800}, WhiteColour);
            for (int column = 0; column < 8; ++column)
                for (int row = 0; row < 8; ++row)
                    view.DrawHighlightMark(dc, column, row);
            // Inside the hexes of the inner block, and away from their outer rim.
            const QPoint first = view.HexCentre(2, 2);
            const QPoint last = view.HexCentre(5, 5);
            int parity = -1;
            int dark = 0;
            int wrong = 0;
            QPoint where;
            for (int y = first.y(); y <= last.y(); ++y)
                for (int x = first.x(); x <= last.x(); ++x) {
                    const bool is_dark = view.At(x, y) != 0xFFFFFFFF;
                    // The first dark pixel fixes which parity is the dark one, so the test does
                    // not depend on where the pattern starts. If it is at (100, 61), the sum 161
                    // is odd, and from there on odd sums must be dark and even ones light.
                    if (parity < 0 && is_dark) parity = (x + y) % 2;
                    if (is_dark) ++dark;
                    if (parity >= 0 && is_dark != ((x + y) % 2 == parity)) {
                        // Counts on after the first mismatch but keeps only its place, which is
                        // enough to find the seam in the message below.
                        if (wrong++ == 0) where = QPoint(x, y);
                    }
                }
            EXPECT_GT(dark, 0);
            EXPECT_EQ(wrong, 0) << "the first at " << where.x() << "," << where.y();
        }
    }
    // The view lived in the block above and is gone by now, so the home is left with no view still
    // open on it.
    home.Leave();
}

} // namespace
