// Pictures for the art's documentation: a small made-up map drawn from the made sheets the way
// the map view draws them (ground, terrain, slopes, hexsides, lines, shores, label symbols), at
// each 2D level, and a few unit counters on it.

#include "tools/art/Preview.h"

#include "gr/ArtLayout.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace art {

namespace {

// A hex has exactly one terrain. The values only tell the cases apart: the sheet row for each
// terrain is written out in the passes that draw it, so a new terrain needs a case in both
// renderers.
enum Terrain {
    Blocked,
    ClearGround,
    WaterHex,
    Forest,
    Orchard,
    Marsh,
    Town,
    Field,
    Rough,
};

// Index into DemoHex::_sides. Layers stays last because it gives the array its size. The order
// here has no effect on drawing, which is fixed by the order of the calls in the passes.
enum Layer {
    TrailLayer,
    RoadLayer,
    PikeLayer,
    RailLayer,
    StreamLayer,
    CreekLayer,
    FenceLayer,
    StoneLayer,
    EmbankLayer,
    CutLayer,
    Layers
};

struct DemoHex
{
    int _terrain = ClearGround;
    int _level = 0;
    // One set of direction bits per layer. For trails, roads, pikes and rail a bit means the line
    // runs towards that neighbour; for the other layers it means that the feature lies on that
    // hexside. The braces start each set empty.
    std::array<int, Layers> _sides{};
};

// MakeDemo names its hexes by number, so a smaller map would put some of those coordinates outside
// the arrays.
constexpr int Columns = 18;
constexpr int Rows = 12;

struct Demo
{
    std::array<std::array<DemoHex, Rows>, Columns> _hexes;

    // Does no range check. Code that steps to a neighbour has to ask On first, as Side, Land and
    // SlopePass do.
    DemoHex &At(int c, int r)
    {
        return _hexes[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
    }
    bool On(int c, int r) const { return c >= 0 && r >= 0 && c < Columns && r < Rows; }
};

// The neighbour in direction index d; even columns sit half a hex lower.
std::pair<int, int> Neighbour(int c, int r, int d)
{
    // Direction 0 is straight up and the numbers run clockwise, so (d + 3) % 6 is the way back.
    // From (13, 5), direction 1 gives (14, 4), and direction 4 from there gives (13, 5) again.
    // This holds only while the odd and even cases mirror each other.
    const bool odd = c % 2 != 0;
    switch (d) {
    case 0:
        return {c, r - 1};
    case 1:
        return {c + 1, odd ? r - 1 : r};
    case 2:
        return {c + 1, odd ? r : r + 1};
    case 3:
        return {c, r + 1};
    case 4:
        return {c - 1, odd ? r : r + 1};
    default:
        return {c - 1, odd ? r - 1 : r};
    }
}

// Finds the direction by trying all six neighbours; -1 means that the two hexes do not touch.
int DirectionTo(int c, int r, int c2, int r2)
{
    for (int d = 0; d < 6; ++d)
        if (Neighbour(c, r, d) == std::pair(c2, r2)) return d;
    return -1;
}

// Joins each hex of the list to the next one. A pair that does not touch is passed over and leaves
// a gap in the line. Every hex listed must be on the map, because At is called without a check.
void Path(Demo &demo, Layer layer, const std::vector<std::pair<int, int>> &hexes)
{
    for (std::size_t i = 0; i + 1 < hexes.size(); ++i) {
        const auto [c, r] = hexes[i];
        const auto [c2, r2] = hexes[i + 1];
        const int d = DirectionTo(c, r, c2, r2);
        if (d < 0) continue;
        demo.At(c, r)._sides[layer] |= DirectionBits[static_cast<std::size_t>(d)];
        // The second hex gets the opposite direction, so each hex knows its own half of the line
        // and can be drawn without looking at its neighbours.
        demo.At(c2, r2)._sides[layer] |= DirectionBits[static_cast<std::size_t>((d + 3) % 6)];
    }
}

// Marks a hexside from both hexes that share it. SidePass relies on this: it draws some features
// only from directions 0 to 2, so a side named here by direction 3, 4 or 5 is seen through the
// neighbour's entry.
void Side(Demo &demo, Layer layer, int c, int r, int d)
{
    demo.At(c, r)._sides[layer] |= DirectionBits[static_cast<std::size_t>(d)];
    const auto [c2, r2] = Neighbour(c, r, d);
    if (demo.On(c2, r2))
        demo.At(c2, r2)._sides[layer] |= DirectionBits[static_cast<std::size_t>((d + 3) % 6)];
}

Demo MakeDemo()
{
    Demo demo;
    // A ridge across the north-east, a knoll in the south-west.
    for (int c = 0; c < Columns; ++c)
        for (int r = 0; r < Rows; ++r) {
            // The ridge loses 0.9 of a level per row away from its crest at row 2 + 0.15c, and the
            // knoll loses 1.2 per hex of distance from (3, 8.5). The higher one counts, cut down
            // to a whole number and never below 0. At (3, 8) the ridge gives about 1.0 and the
            // knoll 3.4, so the level is 3.
            const double ridge = 6.0 - 0.9 * std::abs(r - 2 - c * 0.15) + (c > 9 ? 1 : 0);
            const double knoll = 4.0 - 1.2 * std::hypot(c - 3.0, r - 8.5);
            demo.At(c, r)._level = std::max(0, static_cast<int>(std::max(ridge, knoll)));
        }
    // A river down the middle, a marsh on its bank.
    for (auto [c, r] : std::vector<std::pair<int, int>>{{8, 0},
                                                        {8, 1},
                                                        {9, 2},
                                                        {9, 3},
                                                        {8, 4},
                                                        {8, 5},
                                                        {9, 6},
                                                        {9, 7},
                                                        {10, 7},
                                                        {10, 8},
                                                        {11, 9},
                                                        {11, 10},
                                                        {12, 10},
                                                        {12, 11}}) {
        demo.At(c, r)._terrain = WaterHex;
        // Must come after the heights are set. The river cuts through the ridge: (9, 2) would be
        // at level 4, but at 0 its higher neighbours get slopes down to the water.
        demo.At(c, r)._level = 0;
    }
    for (auto [c, r] : std::vector<std::pair<int, int>>{{7, 5}, {7, 6}, {8, 6}, {8, 7}})
        demo.At(c, r)._terrain = Marsh;
    for (int c = 1; c <= 5; ++c)
        for (int r = 0; r <= 3; ++r)
            demo.At(c, r)._terrain = Forest;
    for (auto [c, r] :
         std::vector<std::pair<int, int>>{{13, 4}, {14, 4}, {13, 5}, {14, 5}, {14, 6}})
        demo.At(c, r)._terrain = Town;
    for (auto [c, r] : std::vector<std::pair<int, int>>{{11, 3}, {12, 3}, {11, 4}})
        demo.At(c, r)._terrain = Orchard;
    for (auto [c, r] : std::vector<std::pair<int, int>>{
             {2, 6}, {3, 6}, {4, 6}, {5, 7}, {13, 8}, {14, 8}, {15, 9}, {16, 7}})
        demo.At(c, r)._terrain = Field;
    for (auto [c, r] : std::vector<std::pair<int, int>>{{15, 1}, {16, 1}, {16, 2}, {2, 9}, {3, 10}})
        demo.At(c, r)._terrain = Rough;
    demo.At(17, 0)._terrain = Blocked;

    Path(demo, PikeLayer,
         {{0, 5},
          {1, 5},
          {2, 4},
          {3, 5},
          {4, 4},
          {5, 5},
          {6, 4},
          {7, 5},
          {8, 4},
          {9, 5},
          {10, 4},
          {11, 5},
          {12, 4},
          {13, 5},
          {14, 4},
          {15, 5},
          {16, 4},
          {17, 5}});
    Path(demo, RoadLayer,
         {{13, 11},
          {13, 10},
          {13, 9},
          {13, 8},
          {13, 7},
          {13, 6},
          {13, 5},
          {13, 4},
          {13, 3},
          {12, 2},
          {12, 1},
          {12, 0}});
    Path(demo, RoadLayer, {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}});
    Path(demo, TrailLayer,
         {{0, 10},
          {1, 10},
          {2, 9},
          {3, 9},
          {4, 8},
          {5, 8},
          {6, 7},
          {7, 7},
          {8, 8},
          {9, 8},
          {10, 9},
          {11, 8},
          {12, 8},
          {13, 8}});
    Path(demo, RailLayer,
         {{0, 2},
          {1, 2},
          {2, 1},
          {3, 2},
          {4, 1},
          {5, 2},
          {6, 1},
          {7, 2},
          {8, 1},
          {9, 1},
          {10, 0},
          {11, 1},
          {12, 0}});
    for (int r = 0; r < Rows; ++r) {
        // Switches between the upper right and lower right side of column 15 from row to row.
        // Column 16 is on the map, so both hexes of each side are marked.
        Side(demo, CreekLayer, 15, r, r % 2 == 0 ? 1 : 2);
    }
    Side(demo, StoneLayer, 5, 9, 0);
    Side(demo, StoneLayer, 5, 9, 1);
    Side(demo, StoneLayer, 6, 9, 0);
    Side(demo, FenceLayer, 2, 7, 1);
    Side(demo, FenceLayer, 2, 7, 2);
    Side(demo, FenceLayer, 3, 7, 1);
    Side(demo, FenceLayer, 14, 9, 0);
    Side(demo, FenceLayer, 15, 9, 0);
    Side(demo, EmbankLayer, 6, 4, 3);
    // The hex (10, 4) is at level 6 and its neighbour (9, 4) at level 5, so a slope would be drawn
    // here; the cut makes SlopePass leave it out.
    Side(demo, CutLayer, 10, 4, 5);
    return demo;
}

// The sheets of a level, keyed by base name.
struct Sheets
{
    std::map<std::string, QImage> _images;

    // Gives null both for a name that was not loaded and for a file that could not be read, so a
    // missing sheet only leaves its pictures out. The pointer refers into the map and is good as
    // long as that entry stays unchanged.
    const QImage *Get(const std::string &base) const
    {
        const auto it = _images.find(base);
        return it == _images.end() || it->second.isNull() ? nullptr : &it->second;
    }
};

// A made BMP with its transparent colour (pixel (0, 0)) turned into alpha.
QImage LoadKeyed(const std::string &path)
{
    QImage image(QString::fromStdString(path));
    if (image.isNull()) return image;
    // The loop below reads and writes whole 32-bit pixels through the scan lines, which is only
    // right in this format, and it needs an alpha channel to clear.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Copied before the loop, since pixel (0, 0) is itself the first to be cleared.
    const QRgb key = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == key) line[x] = 0;
    }
    return image;
}

// The road-aware cell of a Forest, Orchard or Town crossed by lines, or -1: from the terrain's
// list for the union of its lines, one fixed per hex.
int RoadCell(const DemoHex &hex, int c, int r)
{
    const int lines = hex._sides[TrailLayer] | hex._sides[RoadLayer] | hex._sides[PikeLayer] |
                      hex._sides[RailLayer];
    if (lines == 0 || (hex._terrain != Forest && hex._terrain != Orchard && hex._terrain != Town))
        return -1;
    const auto n = static_cast<std::size_t>(DirectionCellOf(lines));
    const int *list = hex._terrain == Forest    ? ForestRoadLists[n].data()
                      : hex._terrain == Orchard ? OrchardRoadLists[n].data()
                                                : TownRoadLists[n].data();
    // The list ends with a negative number, and k counts the entries before it. There must be at
    // least one, because the next step divides by k.
    int k = 0;
    while (list[k] >= 0)
        ++k;
    // Picks by position and not at random, so repeated runs give the same picture. For (13, 5) the
    // sum is 403 + 85 = 488; a list of three entries would give index 2, its last.
    return list[(c * 31 + r * 17) % k];
}

class Renderer
{
public:
    // Loads the sheets once for the level's scale: 25, 50 or 100 for levels 0, 1 and 2. In winter
    // only the features, ground and trails come from the Alt folder; the other sheets are shared
    // with the normal view. The demo is kept by reference and must outlive the renderer.
    Renderer(const std::string &home, int level, const Demo &demo, bool winter)
        : _level(level)
        , _g(GeometryOfLevel(level))
        , _demo(demo)
    {
        const int scale = level == 0 ? 25 : (level == 1 ? 50 : 100);
        for (const char *base : {"2DFeatures", "2DGround", "2DTrails", "2DRoads", "2DPikes",
                                 "2DRail", "2DFords", "2DHexSides", "2DEdges"}) {
            const bool alt =
                winter && (std::string(base) == "2DFeatures" || std::string(base) == "2DGround" ||
                           std::string(base) == "2DTrails");
            _sheets._images[base] =
                LoadKeyed(home + (alt ? "/Map/Alt/" : "/Map/") + MapSheetName(base, scale));
        }
        _symbols = LoadKeyed(home + "/Map/2DSymbols" + std::to_string(scale) + ".bmp");
    }

    QImage Draw()
    {
        // Hex centres start one column pitch from the left edge and the last lies at Columns
        // pitches, so the extra column and row leave room for the outer hexes.
        const int w = _g._column_pitch * (Columns + 1);
        const int h = _g._row_height * (Rows + 1) + _g._top_margin;
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        // Each pass covers the whole map before the next one starts. Hexside cells are 42 by 36
        // and ground cells 36 by 30, so drawing hex by hex would let a neighbour's ground cover
        // the sides already drawn.
        ForEach([&](int c, int r) { GroundPass(p, c, r); });
        ForEach([&](int c, int r) { SymbolPass(p, c, r); });
        ForEach([&](int c, int r) { SlopePass(p, c, r); });
        ForEach([&](int c, int r) { SidePass(p, c, r); });
        ForEach([&](int c, int r) { LinePass(p, c, r); });
        // Comes after the lines, so this extra picture lies over the pike and road that meet in
        // the town hex (13, 5).
        Sprite(p, "2DFeatures", Cx(13), Cy(13, 5) - _g._row_height / 3, 36, 30, 0, 150);
        Counters(p);
        return image;
    }

private:
    void ForEach(const std::function<void(int, int)> &f)
    {
        for (int c = 0; c < Columns; ++c)
            for (int r = 0; r < Rows; ++r)
                f(c, r);
    }
    int Cx(int c) const { return _g._column_pitch * (c + 1); }
    int Cy(int c, int r) const
    {
        return (c % 2 != 0 ? _g._half_row_height : _g._row_height) + r * _g._row_height +
               _g._top_margin;
    }
    // Chooses one of six drawings of the same terrain, fixed for each hex. Both factors leave 5
    // when divided by 6, so the result depends only on c + r: (2, 1) gives 15 % 6 = 3. The
    // unsigned factors keep the sum from being worked out in signed numbers.
    int Variant(int c, int r) const { return static_cast<int>((c * 7919u + r * 104729u) % 6u); }
    const DemoHex &At(int c, int r) const
    {
        return _demo._hexes[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
    }
    // Positions and sizes in this class are written for the 50 scale, which level 1 uses; this
    // turns them into pixels of the loaded sheet.
    int Scaled(int v) const
    {
        return ScaleValue(v, _level == 0 ? 25 : (_level == 1 ? 50 : 100), 50);
    }

    // A cell given at the 50 scale, as the view's sprite drawing scales it.
    void Sprite(QPainter &p, const std::string &base, int x, int y, int w, int h, int sx, int sy)
    {
        const QImage *sheet = _sheets.Get(base);
        if (sheet == nullptr) return;
        w = Scaled(w);
        h = Scaled(h);
        p.drawImage(QPoint(x - w / 2, y - h / 2), *sheet, QRect(Scaled(sx), Scaled(sy), w, h));
    }

    void LineCell(QPainter &p, int c, int r, int set, const char *sheet)
    {
        // The cell number stands for a whole combination of directions, laid out six to a row:
        // cell 8 is at x 72, y 30. A negative number means there is nothing to draw.
        const int n = DirectionCellOf(set);
        if (n < 0) return;
        Sprite(p, sheet, Cx(c), Cy(c, r), 36, 30, n % 6 * 36, n / 6 * 30);
    }

    void GroundPass(QPainter &p, int c, int r)
    {
        const DemoHex &hex = At(c, r);
        const int v = Variant(c, r);
        if (hex._terrain == WaterHex) {
            Sprite(p, "2DFeatures", Cx(c), Cy(c, r), 36, 30, v * 36, 210);
            // Trails across water are drawn here from the ford sheet, and LinePass leaves them out
            // for water hexes.
            LineCell(p, c, r, hex._sides[TrailLayer], "2DFords");
            Shores(p, c, r);
            return;
        }
        // Each level takes two rows of the ground sheet, so level 6 uses row 12 at y 360. The
        // limit of 27 keeps higher levels, from 14 up, on that one row. Marsh, field and rough are
        // laid over this ground.
        Sprite(p, "2DGround", Cx(c), Cy(c, r), 36, 30, v * 36, std::min(hex._level * 2, 27) * 30);
        if (hex._terrain == Marsh) Sprite(p, "2DFeatures", Cx(c), Cy(c, r), 36, 30, v * 36, 90);
        if (hex._terrain == Field) Sprite(p, "2DFeatures", Cx(c), Cy(c, r), 36, 30, v * 36, 120);
        if (hex._terrain == Rough) Sprite(p, "2DFeatures", Cx(c), Cy(c, r), 36, 30, v * 36, 60);
    }

    // A neighbour off the map does not count as land, so no shore is drawn along the map's edge.
    bool Land(int c, int r, int d) const
    {
        const auto [c2, r2] = Neighbour(c, r, d);
        return _demo.On(c2, r2) && At(c2, r2)._terrain != WaterHex;
    }

    void Shores(QPainter &p, int c, int r)
    {
        int land = 0;
        for (int d = 0; d < 6; ++d)
            if (Land(c, r, d)) land |= DirectionBits[static_cast<std::size_t>(d)];
        for (const ShorePiece &piece : ShorePieces2D) {
            // A piece needs land on all its _land sides and on none of its _water sides.
            if ((land & piece._land) != piece._land || (land & piece._water) != 0) continue;
            // The second condition applies only if the piece names some "any" sides. It is then
            // met by land on at least one _any_land side or by no land on at least one _any_water
            // side. An empty set meets neither half, so a piece with only _any_land needs land
            // there.
            if ((piece._any_land | piece._any_water) != 0 && (land & piece._any_land) == 0 &&
                (land & piece._any_water) == piece._any_water)
                continue;
            const QImage *sheet = _sheets.Get("2DEdges");
            if (sheet == nullptr) continue;
            const ArtRect s = piece._source.Scaled(_level == 0 ? 25 : (_level == 1 ? 50 : 100), 50);
            const int x = Cx(c) + ScaledOffset(piece._dx, _level);
            const int y = Cy(c, r) + ScaledOffset(piece._dy, _level);
            p.drawImage(QPoint(x - s._w / 2, y - s._h / 2), *sheet, QRect(s._x, s._y, s._w, s._h));
        }
    }

    void SymbolPass(QPainter &p, int c, int r)
    {
        const DemoHex &hex = At(c, r);
        const int v = Variant(c, r);
        // A forest, orchard or town with lines through it gets a cell chosen for those lines
        // instead of the plain one, never both. Cell 8 of a forest is in row 8 + 1 = 9, column 2,
        // so at x 72, y 270.
        if (const int cell = RoadCell(hex, c, r); cell >= 0) {
            const int row = hex._terrain == Forest ? 8 : (hex._terrain == Orchard ? 13 : 11);
            Sprite(p, "2DFeatures", Cx(c), Cy(c, r), 36, 30, cell % 6 * 36, (row + cell / 6) * 30);
            return;
        }
        static const std::map<int, int> rows = {{Forest, 0}, {Orchard, 30}, {Town, 180}};
        if (hex._terrain == Blocked) Sprite(p, "2DFeatures", Cx(c), Cy(c, r), 36, 30, 0, 450);
        const auto it = rows.find(hex._terrain);
        if (it != rows.end()) Sprite(p, "2DFeatures", Cx(c), Cy(c, r), 36, 30, v * 36, it->second);
    }

    // The slope is drawn from the higher hex towards the lower one, so each side gets it at most
    // once. A drop of one level and a drop of five use the same picture.
    void SlopePass(QPainter &p, int c, int r)
    {
        for (int d = 0; d < 6; ++d) {
            const auto [c2, r2] = Neighbour(c, r, d);
            if (!_demo.On(c2, r2) || At(c2, r2)._level >= At(c, r)._level) continue;
            // Looks at the lower hex's entry for the shared side, hence the opposite direction.
            // Side has marked both hexes, so it matches the higher hex's own entry.
            if ((At(c2, r2)._sides[CutLayer] &
                 DirectionBits[static_cast<std::size_t>((d + 3) % 6)]) != 0)
                continue;
            Sprite(p, "2DHexSides", Cx(c), Cy(c, r), 42, 36, d * 42, 360);
        }
    }

    void SidePass(QPainter &p, int c, int r)
    {
        const DemoHex &hex = At(c, r);
        const std::array<std::pair<Layer, int>, 4> own = {
            {{StreamLayer, 0}, {CreekLayer, 1}, {StoneLayer, 6}, {FenceLayer, 7}}};
        for (const auto &[layer, row] : own) {
            // Only the lowest three direction bits are used, and the sheet has one cell for each
            // of their seven combinations: combination 5 is the fifth cell, at x 168. The other
            // three sides are drawn by the neighbours that share them.
            const int combination = hex._sides[layer] & 7;
            if (combination != 0)
                Sprite(p, "2DHexSides", Cx(c), Cy(c, r), 42, 36, (combination - 1) % 7 * 42,
                       (row + (combination - 1) / 7) * 36);
        }
        // Where a line crosses a creek side, one crossing is drawn over the creek. Rail goes
        // before pike, and pike before road or trail, so a side with several lines still gets a
        // single picture.
        for (int d = 0; d < 3; ++d) {
            const int bit = DirectionBits[static_cast<std::size_t>(d)];
            int row = -1;
            if ((hex._sides[CreekLayer] & bit) != 0) {
                if ((hex._sides[RailLayer] & bit) != 0)
                    row = 4;
                else if ((hex._sides[PikeLayer] & bit) != 0)
                    row = 3;
                else if (((hex._sides[RoadLayer] | hex._sides[TrailLayer]) & bit) != 0)
                    row = 2;
            }
            if (row >= 0) Sprite(p, "2DHexSides", Cx(c), Cy(c, r), 42, 36, d * 42, row * 36);
        }
        for (int d = 0; d < 6; ++d) {
            const int bit = DirectionBits[static_cast<std::size_t>(d)];
            if ((hex._sides[EmbankLayer] & bit) != 0)
                Sprite(p, "2DHexSides", Cx(c), Cy(c, r), 42, 36, d * 42, 8 * 36);
            if ((hex._sides[CutLayer] & bit) != 0)
                Sprite(p, "2DHexSides", Cx(c), Cy(c, r), 42, 36, d * 42, 5 * 36);
        }
    }

    void LinePass(QPainter &p, int c, int r)
    {
        const DemoHex &hex = At(c, r);
        // The test looks at trails alone but the cell is chosen for trails and roads together.
        // Without the test a hex with only a road would get a trail as well; with the union, the
        // trail runs on under the road where they meet. Roads are joined to pikes in the same way,
        // and pikes come last to lie on top.
        if (hex._terrain != WaterHex && hex._sides[TrailLayer] != 0)
            LineCell(p, c, r, hex._sides[TrailLayer] | hex._sides[RoadLayer], "2DTrails");
        if (hex._sides[RoadLayer] != 0)
            LineCell(p, c, r, hex._sides[RoadLayer] | hex._sides[PikeLayer], "2DRoads");
        LineCell(p, c, r, hex._sides[RailLayer], "2DRail");
        LineCell(p, c, r, hex._sides[PikeLayer], "2DPikes");
    }

    void Counters(QPainter &p)
    {
        if (_symbols.isNull()) return;
        const int size = _level == 2 ? 64 : 32;
        // Draws cell n of the symbol sheet, twelve to a row, centred on the hex. The shift dx
        // moves it right and up by the same amount, which makes a stack look piled.
        auto cell = [&](int c, int r, int n, int dx) {
            const int x = Cx(c) - size / 2 + dx;
            const int y = Cy(c, r) - size / 2 - dx;
            p.drawImage(QPoint(x, y), _symbols, QRect(n % 12 * size, n / 12 * size, size, size));
        };
        // The boxes of a stack are one step apart, and its symbol uses the shift of the topmost
        // box, or it would sit off centre on it. Boxes go first because symbols are drawn over
        // them.
        const int step = _level == 0 ? 1 : (_level == 1 ? 2 : 4);
        // A Union brigade of three regiments in line, a battery, a Confederate line and leader.
        cell(6, 3, UnionBoxCell, 0);
        cell(6, 3, UnionBoxCell, step);
        cell(6, 3, UnionBoxCell, 2 * step);
        cell(6, 3, UnitSymbolCell + 2, 2 * step);
        cell(7, 3, UnionBoxCell, 0);
        cell(7, 3, UnitSymbolCell + ArtilleryUnlimberedOffset + 2, 0);
        cell(11, 6, ConfederateBoxCell, 0);
        cell(11, 6, UnitSymbolCell + 5, 0);
        cell(12, 6, ConfederateBoxCell, 0);
        cell(12, 6, ConfederateLeaderCell, 0);
        cell(10, 2, ConfederateBoxCell, 0);
        cell(10, 2, UnitSymbolCell + CavalryMountedOffset + 4, 0);
        cell(5, 8, UnionBoxCell + 1, 0);
        cell(5, 8, UnitSymbolCell + InfantryColumnOffset + 1, 0);
    }

    int _level;
    const LevelGeometry &_g;
    const Demo &_demo;
    Sheets _sheets;
    QImage _symbols;
};

} // namespace

// The oblique view: hexes lifted by their level, drawn back to front, with their ground, water,
// lines, woods, fields and towns, at level 3 or 4.
class Renderer3D
{
public:
    Renderer3D(const std::string &home, int level, const Demo &demo)
        : _level(level)
        , _g(GeometryOfLevel(level))
        , _demo(demo)
    {
        const int scale = level == 3 ? 50 : 100;
        for (const char *base : {"3DGround", "3DWater", "3DTrees", "3DFeatures", "3DTrails",
                                 "3DRoads", "3DPikes", "3DRail", "3DHexEdges"})
            _sheets._images[base] = LoadKeyed(home + "/Map/" + MapSheetName(base, scale));
    }

    QImage Draw()
    {
        const int w = _g._column_pitch * (Columns + 1);
        const int h = _g._row_height * (Rows + 1) + _g._top_margin;
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        // Within a row the odd columns stand half a hex higher and so lie further back; they are
        // drawn before the even ones. Each hex is finished before the next, so a raised hex in
        // front covers the ground and trees behind it. Separate passes as in the 2D view would
        // lose that.
        for (int r = 0; r < Rows; ++r)
            for (int parity = 1; parity >= 0; --parity)
                for (int c = parity; c < Columns; c += 2)
                    Hex(p, c, r);
        return image;
    }

private:
    int Cx(int c) const { return _g._column_pitch * (c + 1); }
    // The elevation is taken off y, so higher hexes move up the picture while their column stays
    // the same.
    int Cy(int c, int r) const
    {
        return (c % 2 != 0 ? _g._half_row_height : _g._row_height) + r * _g._row_height +
               _g._top_margin - _g._elevation_step * At(c, r)._level;
    }
    const DemoHex &At(int c, int r) const
    {
        return _demo._hexes[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
    }
    void Sprite(QPainter &p, const char *base, int x, int y, int w, int h, int sx, int sy)
    {
        const QImage *sheet = _sheets.Get(base);
        if (sheet == nullptr) return;
        // Cells here are written for the 100 scale, not 50 as in the 2D renderer, and level 3
        // halves them. Odd sizes round down: the water cell, 93 high, becomes 46.
        if (_level == 3) {
            w /= 2;
            h /= 2;
            sx /= 2;
            sy /= 2;
        }
        p.drawImage(QPoint(x - w / 2, y - h / 2), *sheet, QRect(sx, sy, w, h));
    }
    void Line(QPainter &p, int c, int r, int set, const char *sheet)
    {
        const int n = DirectionCellOf(set);
        if (n >= 0) Sprite(p, sheet, Cx(c), Cy(c, r), 124, 64, n % 6 * 124, n / 6 * 64);
    }

    void Hex(QPainter &p, int c, int r)
    {
        const DemoHex &hex = At(c, r);
        // The same sum as Renderer::Variant, so a hex keeps its variant number in both views.
        const int v = static_cast<int>((c * 7919u + r * 104729u) % 6u);
        const int lift = GroundLift3D(_level);
        const int x = Cx(c);
        const int y = Cy(c, r);
        if (hex._terrain == WaterHex) {
            Sprite(p, "3DWater", x, y + lift, 150, 93, v * 150, 0);
        } else {
            // Rows 0 to 13 are ground by level, and the special grounds follow them. The limit of
            // 13 keeps a very high hex from taking its picture from the marsh row.
            const int row = hex._terrain == Blocked ? 16
                            : hex._terrain == Marsh ? 14
                            : hex._terrain == Rough ? 15
                                                    : std::min(hex._level, 13);
            Sprite(p, "3DGround", x, y + lift, 150, 94, hex._terrain == Blocked ? 0 : v * 150,
                   row * 94);
        }
        if (hex._terrain == Field) Sprite(p, "3DFeatures", x, y - lift, 150, 140, v * 150, 0);
        if (hex._terrain != WaterHex) {
            Line(p, c, r, hex._sides[TrailLayer] | hex._sides[RoadLayer], "3DTrails");
            if (hex._sides[RoadLayer] != 0)
                Line(p, c, r, hex._sides[RoadLayer] | hex._sides[PikeLayer], "3DRoads");
        }
        Line(p, c, r, hex._sides[PikeLayer], "3DPikes");
        Line(p, c, r, hex._sides[RailLayer], "3DRail");
        // By now the ground and lines are down, so woods and buildings stand over them. RoadCell
        // answers only for forest, orchard and town, which is why the last branch can take town
        // for granted. The return keeps the plain picture from being drawn on top.
        if (const int cell = RoadCell(hex, c, r); cell >= 0) {
            if (hex._terrain == Forest)
                Sprite(p, "3DTrees", x, y, 150, 94, cell % 6 * 150, (2 + cell / 6) * 94);
            else if (hex._terrain == Orchard)
                Sprite(p, "3DTrees", x, y, 150, 94, cell % 6 * 150, (5 + cell / 6) * 94);
            else
                Sprite(p, "3DFeatures", x, y - lift, 150, 140, cell % 6 * 150,
                       (2 + cell / 6) * 140);
            return;
        }
        if (hex._terrain == Forest) Sprite(p, "3DTrees", x, y - lift, 150, 94, v * 150, 0);
        if (hex._terrain == Orchard) Sprite(p, "3DTrees", x, y - lift, 150, 94, v * 150, 94);
        if (hex._terrain == Town) Sprite(p, "3DFeatures", x, y - lift, 150, 140, v * 150, 280);
    }

    int _level;
    const LevelGeometry &_g;
    const Demo &_demo;
    Sheets _sheets;
};

// Returns false if a picture could not be saved or a sheet in the list below could not be read.
// Sheets that a renderer fails to load do not change the result. The folder must already exist,
// since saving an image does not create it.
bool WritePreviews(const std::string &home, const std::string &folder)
{
    const Demo demo = MakeDemo();
    bool ok = true;
    for (int level = 0; level <= 2; ++level) {
        Renderer renderer(home, level, demo, false);
        const std::string path = folder + "/map-level" + std::to_string(level) + ".png";
        // The largest view shows the middle of the map, like a window on it.
        QImage image = renderer.Draw();
        if (level == 2)
            image = image.copy(image.width() / 5, 0, image.width() * 3 / 5, image.height() * 2 / 3);
        // The save stands before ok in the expression, so one failure does not stop the later
        // pictures from being written. PNG loses nothing, so the 0 affects only how hard it is
        // compressed.
        ok = image.save(QString::fromStdString(path), "PNG", 0) && ok;
    }
    Renderer winter(home, 1, demo, true);
    ok = winter.Draw().save(QString::fromStdString(folder + "/map-winter-level1.png"), "PNG", 0) &&
         ok;
    for (int level = 3; level <= 4; ++level) {
        Renderer3D renderer(home, level, demo);
        const std::string path = folder + "/map-level" + std::to_string(level) + ".png";
        QImage image = renderer.Draw();
        // Keeps the part from a third to five sixths of the width and from a sixth to two thirds
        // of the height.
        if (level == 4)
            image = image.copy(image.width() / 3, image.height() / 6, image.width() / 2,
                               image.height() / 2);
        ok = image.save(QString::fromStdString(path), "PNG", 0) && ok;
    }
    // The main sheets themselves, their transparent colour made transparent.
    for (const char *name :
         {"Map/2DFeatures50.bmp",     "Map/2DHexSides50.bmp",   "Map/2DRoads50.bmp",
          "Map/Alt/2DFeatures50.bmp", "Map/2DSymbols50.bmp",    "Map/2DSymbols50a.bmp",
          "Map/3DSymbols100.bmp",     "Map/3DTrees50.bmp",      "Map/3DFeatures50.bmp",
          "Map/3DUnits50a.bmp",       "Map/3DUnits50b.bmp",     "Map/3DUnits50c.bmp",
          "Map/3DUnits50d.bmp",       "Map/3DUnits50g.bmp",     "Map/3DBases100a.bmp",
          "Map/3DExplosion100.bmp",   "Map/3DFiring100.bmp",    "Info/Units color.bmp",
          "Info/Units.bmp",           "Info/Leaders color.bmp", "Info/Anon color.bmp",
          "Info/Unitbox.bmp",         "Info/Leaderbox.bmp",     "Screens/phasebox.bmp",
          "Screens/uvictory.bmp",     "Resources/Bitmap24.bmp", "Resources/Bitmap12.bmp",
          "Resources/Sides.bmp",      "Resources/Players.bmp",  "Resources/Cursor8.bmp",
          "Resources/Cursor11.bmp"}) {
        const std::string path = home + "/" + name;
        // Tests how the name begins. Map sheets, the Alt ones included, and cursors have their
        // corner colour cleared; the others are loaded as they are, because their corner pixel may
        // be part of the picture.
        const bool keyed = std::string(name).rfind("Map/", 0) == 0 ||
                           std::string(name).rfind("Resources/Cursor", 0) == 0;
        QImage image = keyed ? LoadKeyed(path) : QImage(QString::fromStdString(path));
        std::string out = name;
        std::replace(out.begin(), out.end(), '/', '-');
        std::replace(out.begin(), out.end(), ' ', '-');
        // Drops the last four characters, so every name in the list must end in a dot and three
        // letters. With slashes and spaces replaced, all results fit in one folder: "Info/Units
        // color.bmp" becomes "sheet-Info-Units-color.png".
        out = folder + "/sheet-" + out.substr(0, out.size() - 4) + ".png";
        ok = !image.isNull() && image.save(QString::fromStdString(out), "PNG", 0) && ok;
    }
    return ok;
}

} // namespace art
