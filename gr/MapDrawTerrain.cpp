// The terrain of the map view's background: the area outside the map, the hex-by-hex terrain of
// the flat levels assembled from sprite cells, and the map-label symbols of every level.

#include "common/vulm/lib/Bitmap.h"
#include "common/vulm/lib/Xc.h"
#include "gr/MapDraw.h"
#include "src/Base/Map.h"

#include <QImage>
#include <QTimer>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace {

constexpr int CellW = Terrain2DCellWidth;
constexpr int CellH = Terrain2DCellHeight;
constexpr int SideW = HexSides2DCellWidth;
constexpr int SideH = HexSides2DCellHeight;
// The own sides of a hex: Up, Up-Right and Down-Right; the neighbours draw the other three.
constexpr int OwnSides = DirectionUp | DirectionUpRight | DirectionDownRight;
// DrawHexSides2D takes the first this many entries of DirectionBits as the own sides, so that
// table has to begin with the three directions in OwnSides.
constexpr int OwnSideCount = 3;
constexpr Colour WaterFlat = Rgb(64, 128, 164);
// Flat-colour shading: red and green rise with the level up to this one, then fall.
constexpr int FlatPeakLevel = 64;

// Cells are addressed by column and row, not pixels: column 2 of row 1 starts at x = 2 * CellW, y
// = CellH.
ArtRect Feature(int column, int row)
{
    return {column * CellW, row * CellH, CellW, CellH};
}

ArtRect Side(int column, int row)
{
    return {column * SideW, row * SideH, SideW, SideH};
}

// Water has one colour at every level. The two land ramps meet at the peak: level 64 gives red 96
// + 96 = 192 and green 128 + 64 = 192, level 65 gives 191 and 190. Red is multiplied before it is
// divided, so the low levels differ too: level 1 already gives 97.
Colour FlatColour(int terrain, int level)
{
    if (terrain == TerrainWater) return WaterFlat;
    constexpr int RedBase = 96;
    constexpr int GreenBase = 128;
    if (level <= FlatPeakLevel)
        return Rgb(RedBase + level * RedBase / FlatPeakLevel, GreenBase + level, 0);
    // Rgb keeps each component's low byte: the colour is taken modulo 256.
    return Rgb(256 - level, 320 - 2 * level, 0);
}

// The road-aware cell of a list, chosen by the hex's variant among the entries before -1; -1
// for an empty list.
template <std::size_t Capacity, typename Pick>
int PickRoadCell(const RoadList<Capacity> &list, Pick pick)
{
    // A list without a -1 is full, and its whole capacity counts.
    const auto end = std::find(list.begin(), list.end(), -1);
    const int count = static_cast<int>(end - list.begin());
    if (count == 0) return -1;
    // The pick must return an index from 0 to count - 1; count is at least 1 here.
    return list[static_cast<std::size_t>(pick(count))];
}

// The map's values its terrain is drawn with besides its hexes and labels.
std::array<int, 6> ValuesOf(const Map &map)
{
    // StateOf stores these and SameTerrain compares them, so a value added here is watched by
    // both. The order is free, but the array's size has to grow with the list.
    return {map.Width(),         map.Height(),          map.ShadingMode(),
            map.BaseElevation(), map.ContourInterval(), map.HalfContours()};
}

} // namespace

// Static, so one switch holds for every map view in the program.
bool MapDraw::_keep_terrain_pictures = true;

// Turning it off frees nothing: tiles already held stay until they are dropped, but
// CopyKeptTerrain no longer copies them and FillOneTile draws no more.
void MapDraw::KeepTerrainPictures(bool on)
{
    _keep_terrain_pictures = on;
}

// The view's settings the tiles were drawn with; the map's own content is compared apart, by
// SameTerrain. The scroll position is left out on purpose: tiles lie at whole-map pixels, so
// scrolling does not make them stale. A new setting that changes the flat terrain's look belongs
// here, or old tiles would still be copied.
MapDraw::TerrainKey MapDraw::CurrentTerrainKey() const
{
    TerrainKey key;
    key._zoom = _zoom;
    key._slopes = _slopes;
    key._outlines = _outlines;
    key._contours = _contours;
    key._contour_colour = _contour_colour;
    key._contour_width = _contour_width;
    // A changed art generation makes the key differ, and with it every kept tile stale.
    key._art = _art_generation;
    return key;
}

// Copies what the flat terrain is drawn from, for later comparison. The hexes lie column after
// column, so the hex at (column, row) is at column * Height + row; SameTerrain relies on that
// layout.
MapDraw::MapState MapDraw::StateOf(const Map &map)
{
    MapState state;
    state._values = ValuesOf(map);
    // Held at 0 or more before the cast, as a negative size would turn into a huge unsigned one.
    const auto rows = static_cast<std::size_t>(std::max(map.Height(), 0));
    state._hexes.reserve(static_cast<std::size_t>(std::max(map.Width(), 0)) * rows);
    for (int column = 0; column < map.Width(); ++column) {
        // A column's hexes lie one after the other.
        const Hex *first = &map.GetHex(column, 0);
        state._hexes.insert(state._hexes.end(), first, first + rows);
    }
    // Of a label only the place and the colour are kept, which is what DrawLabelSymbols reads to
    // choose and place a symbol. A changed text alone therefore leaves the tiles valid.
    ListIterator<MapLabel> labels(map.Labels());
    for (const ListNode<MapLabel> *node = labels.Next(); node != nullptr; node = labels.Next())
        state._labels.push_back({node->_value._position._x, node->_value._position._y,
                                 node->_value._colour});
    return state;
}

// Tells whether the map still matches the state where the rectangle shows it. Hexes are compared
// only in and around the rectangle, so an edit elsewhere costs nothing until that place is shown;
// labels are compared for the whole map.
bool MapDraw::SameTerrain(const MapState &state, const XCRect &rect) const
{
    const Map &map = *_map;
    // This comes first because the hex comparison below indexes the kept hexes by the map's
    // present width and height, which must be those they were stored with.
    if (ValuesOf(map) != state._values) return false;
    // Compared as bytes, a column's hexes at a time.
    static_assert(std::has_unique_object_representations_v<Hex>);
    // The range is widened by one hex on each side, since a hex's slopes and shores depend on its
    // neighbours: a hex changed just outside the rectangle can alter what is seen inside. The ends
    // are exclusive and cut to the map: from column 0 with 5 columns, columns 0 to 5 are compared.
    const HexRange range = TerrainRange(rect);
    const int first_column = std::max(range._column - 1, 0);
    const int end_column = std::min(range._column + range._columns + 1, map.Width());
    const int first_row = std::max(range._row - 1, 0);
    const int end_row = std::min(range._row + range._rows + 1, map.Height());
    // An empty range has nothing to compare, and its negative row count must not reach the
    // unsigned cast.
    if (first_row < end_row) {
        const auto rows = static_cast<std::size_t>(end_row - first_row);
        for (int column = first_column; column < end_column; ++column) {
            const Hex *kept = state._hexes.data() +
                              static_cast<std::size_t>(column) * map.Height() + first_row;
            if (std::memcmp(kept, &map.GetHex(column, first_row), rows * sizeof(Hex)) != 0)
                return false;
        }
    }
    // Labels are matched in list order, so a mere reordering counts as a change. An added label
    // fails inside the loop; a removed one leaves n short of the stored size and fails at the end.
    ListIterator<MapLabel> labels(map.Labels());
    std::size_t n = 0;
    for (const ListNode<MapLabel> *node = labels.Next(); node != nullptr; node = labels.Next()) {
        const MapState::LabelMark mark{node->_value._position._x, node->_value._position._y,
                                       node->_value._colour};
        if (n >= state._labels.size() || state._labels[n++] != mark) return false;
    }
    return n == state._labels.size();
}

// True only if each tile the rectangle touches is present, drawn with the current settings and
// from unchanged hexes. The cheap tests come first and the hex comparison last. A differing key
// only returns false here; the next FillOneTile drops those tiles.
bool MapDraw::KeptTilesHold(const XCRect &rect)
{
    if (_kept == nullptr || _kept->_key != CurrentTerrainKey()) return false;
    for (int ty = rect._top / KeptTile; ty * KeptTile < rect._bottom; ++ty)
        for (int tx = rect._left / KeptTile; tx * KeptTile < rect._right; ++tx)
            if (!_kept->_tiles.contains(KeptTerrain::Place(tx, ty))) return false;
    // A hex the rectangle shows changed since the tiles were begun: they are stale.
    if (!SameTerrain(_kept->_state, rect)) {
        // All tiles go, not just the touched ones, because one stored state stands for the whole
        // set.
        DropTerrainPicture();
        return false;
    }
    return true;
}

// Copies the flat terrain for the rectangle from the kept tiles into the back buffer. False means
// nothing was copied and the caller, DrawBackground, has to draw the terrain itself.
bool MapDraw::CopyKeptTerrain(XCDC *dc, const XCRect &rect)
{
    // Only the view's own buffer is served. Drawing into any other surface, such as a snapshot
    // band, goes through the full drawing.
    if (!_drawing_buffer || dc != _back_dc.get() || _back_bitmap == nullptr) return false;
    const QSize client = ClientSize();
    const XCRect window = WindowRect(rect);
    const bool whole = window == XCRect{0, 0, std::min(client.width(), _back_bitmap->Width()),
                                        std::min(client.height(), _back_bitmap->Height())};
    // Cleared before anything can fail, so that after a whole redraw the flag is true only if the
    // copy was really made. A partial redraw leaves it as it was.
    if (whole) _terrain_from_picture = false;
    if (!_keep_terrain_pictures || (!whole && !_strip_from_picture) || window.IsEmpty())
        return false;
    const int ox = ViewOriginX();
    const int oy = ViewOriginY();
    // From window pixels to whole-map pixels, in which the tiles are laid out.
    const XCRect shown{ox + window._left, oy + window._top, ox + window._right,
                       oy + window._bottom};
    if (!KeptTilesHold(shown)) {
        // Drawn now, as though nothing were kept; the tiles the client shows are drawn when the
        // program is idle.
        _fill_pending = true;
        PostponeFill();
        return false;
    }
    QImage &to = _back_bitmap->Image();
    // Each copy takes a new clock value and stamps the tiles it uses, by which GiveBackOldTiles
    // finds those unused longest.
    const std::uint64_t now = ++_kept->_clock;
    for (int ty = shown._top / KeptTile; ty * KeptTile < shown._bottom; ++ty) {
        for (int tx = shown._left / KeptTile; tx * KeptTile < shown._right; ++tx) {
            // The tile is sure to be there, as KeptTilesHold has just checked the same places;
            // at() would throw otherwise.
            KeptTerrain::Tile &tile = _kept->_tiles.at(KeptTerrain::Place(tx, ty));
            tile._shown = now;
            const QImage &from = std::as_const(*tile._bitmap).Image();
            // The tile's share of the rectangle. Were KeptTile 100, a rectangle from x = 250 to
            // 420 would take 250 to 300 from tile 2, 300 to 400 from tile 3 and 400 to 420 from
            // tile 4.
            const XCRect part{std::max(shown._left, tx * KeptTile),
                              std::max(shown._top, ty * KeptTile),
                              std::min(shown._right, (tx + 1) * KeptTile),
                              std::min(shown._bottom, (ty + 1) * KeptTile)};
            const auto bytes = static_cast<std::size_t>(part.Width()) * sizeof(QRgb);
            // Raw rows are copied, so both images must have 4-byte pixels of the same layout. The
            // map's row y is row y - oy of the buffer and row y - ty * KeptTile of the tile.
            for (int y = part._top; y < part._bottom; ++y)
                std::memcpy(to.scanLine(y - oy) + static_cast<std::size_t>(part._left - ox) *
                                                      sizeof(QRgb),
                            from.constScanLine(y - ty * KeptTile) +
                                static_cast<std::size_t>(part._left - tx * KeptTile) *
                                    sizeof(QRgb),
                            bytes);
        }
    }
    if (whole) _terrain_from_picture = true;
    return true;
}

// Starting a running timer begins its delay anew, so repeated calls push the fill back until the
// program has been idle for the whole delay. While a tile is being drawn nothing is started.
void MapDraw::PostponeFill()
{
    if (_fill_pending && !_filling) _fill_timer->start(IdleFillDelay);
}

// The pending mark is cleared both when no tile is missing and when a tile could not be made; in
// the second case the next missed copy asks for the fill again.
void MapDraw::OnFillTimer()
{
    // One tile a turn of the event loop, so that input waits for no more than a tile.
    if (FillOneTile()) {
        _fill_timer->start(0);
        return;
    }
    _fill_pending = false;
}

// Does the idle work at once, returning when the client's tiles are all there or no more can be
// drawn. The timer is stopped first, so that no turn of it is left over.
void MapDraw::FillKeptPicture()
{
    _fill_timer->stop();
    while (FillOneTile()) {
    }
    _fill_pending = false;
}

// Draws the first missing tile of the client, row by row from the top left, and returns true if it
// drew one. False means either that none is missing or that none can be drawn: in 3D, with keeping
// switched off, before the view is ready, or when a bitmap cannot be created.
bool MapDraw::FillOneTile()
{
    if (Is3D() || !_keep_terrain_pictures || _back_bitmap == nullptr || !_ready) return false;
    const TerrainKey key = CurrentTerrainKey();
    const QSize client = ClientSize();
    const int ox = ViewOriginX();
    const int oy = ViewOriginY();
    const XCRect view{ox, oy, ox + client.width(), oy + client.height()};
    // Stale tiles go before any new one is added, so that tiles of different settings never lie in
    // one set.
    if (_kept != nullptr && (_kept->_key != key || !SameTerrain(_kept->_state, view)))
        DropTerrainPicture();
    if (_kept == nullptr) {
        _kept = std::make_unique<KeptTerrain>();
        _kept->_key = key;
        // The state is taken once, with the first tile, and serves all that follow; the check
        // above compares it with the map again at every call.
        _kept->_state = StateOf(*_map);
    }
    KeptTerrain &kept = *_kept;
    const std::uint64_t now = ++kept._clock;
    const int first_tx = view._left / KeptTile;
    const int first_ty = view._top / KeptTile;
    // Rounded up, so that a tile the client shows only in part counts too: with tiles of 100, a
    // right edge at 420 gives 5, and tile 4 is the last.
    const int end_tx = (view._right + KeptTile - 1) / KeptTile;
    const int end_ty = (view._bottom + KeptTile - 1) / KeptTile;
    for (int ty = first_ty; ty < end_ty; ++ty) {
        for (int tx = first_tx; tx < end_tx; ++tx) {
            const std::uint64_t place = KeptTerrain::Place(tx, ty);
            if (const auto found = kept._tiles.find(place); found != kept._tiles.end()) {
                found->second._shown = now;
                continue;
            }
            // Its own memory, taken from the system as it is drawn and given back with it.
            auto bitmap = std::make_unique<XCDeviceBitmap>();
            // Nothing has been entered in the set yet, so a failure leaves the kept tiles as they
            // were.
            if (!bitmap->Create(KeptTile, KeptTile, false)) return false;
            // The tile drawn as a part of the map is: clipped to it, whole-map pixels; a new
            // bitmap is black, as a new buffer is, where the terrain leaves a pixel alone.
            XCDC *dc = _tile_dc.get();
            dc->SelectObject(bitmap.get());
            dc->SetViewportOrg(0, 0);
            dc->SetBkMode(OPAQUE);
            dc->SetTextColor(BlackColour);
            dc->SetBkColor(WhiteColour);
            // The clip is set while the origin is 0, in the tile's own pixels; only then does the
            // origin move so that whole-map pixels land in the tile. It is moved back before the
            // clip is taken off.
            PushClip(dc, XCRegion::Rect({0, 0, KeptTile, KeptTile}));
            dc->SetViewportOrg(-tx * KeptTile, -ty * KeptTile);
            // Keeps PostponeFill from restarting the timer while the tile is drawn.
            _filling = true;
            DrawTerrainOf(dc, {tx * KeptTile, ty * KeptTile, (tx + 1) * KeptTile,
                               (ty + 1) * KeptTile});
            _filling = false;
            dc->SetViewportOrg(0, 0);
            PopClip(dc);
            // The surface must let go of the bitmap before the bitmap's ownership passes to the
            // set, where it may later be destroyed.
            _tile_dc->RestoreBitmap();
            kept._tiles.emplace(place, KeptTerrain::Tile{std::move(bitmap), now});
            GiveBackOldTiles((end_tx - first_tx) * (end_ty - first_ty));
            return true;
        }
    }
    return false;
}

// Frees tiles until at most KeptClients times the client's number of tiles remain. It runs after
// each new tile, while the clock still has the value that tile was stamped with.
void MapDraw::GiveBackOldTiles(int client_tiles)
{
    const auto budget = static_cast<std::size_t>(KeptClients * client_tiles);
    KeptTerrain &kept = *_kept;
    while (kept._tiles.size() > budget) {
        // The tile shown longest ago; those of the client were shown at this fill's turn.
        auto oldest = kept._tiles.begin();
        for (auto it = kept._tiles.begin(); it != kept._tiles.end(); ++it)
            if (it->second._shown < oldest->second._shown) oldest = it;
        // If even the oldest tile bears the present clock value, all of them do, and the set may
        // stay above its budget.
        if (oldest->second._shown == kept._clock) return;
        kept._tiles.erase(oldest);
    }
}

// Counts the pixels of the current set only; tiles waiting in _kept_leaving are not included. The
// cast comes first so that the product is reckoned in long long and cannot overflow an int.
long long MapDraw::KeptPictureBytes() const
{
    if (_kept == nullptr) return 0;
    return static_cast<long long>(_kept->_tiles.size()) * KeptTile * KeptTile *
           static_cast<long long>(sizeof(QRgb));
}

// Leaves a pending fill alone: its timer still runs, and the tiles are then drawn anew.
// DropKeptPictures calls the fill off as well.
void MapDraw::DropTerrainPicture()
{
    _kept.reset();
    _terrain_from_picture = false;
}

void MapDraw::DropKeptPictures()
{
    DropTerrainPicture();
    _fill_timer->stop();
    _fill_pending = false;
}

// Lets go of the tiles at once but frees their memory only on a later turn of the event loop, so
// that the paint under way does not wait for it.
void MapDraw::DropKeptPicturesAfterPaint()
{
    if (_kept != nullptr) {
        // After the move _kept is null, so the call below has only the flags and the timer left to
        // reset. Several calls before the loop turns are fine: the first shot empties the list and
        // the others find nothing.
        _kept_leaving.push_back(std::move(_kept));
        QTimer::singleShot(0, this, [this] { _kept_leaving.clear(); });
    }
    DropKeptPictures();
}

void MapDraw::ForgetDrawnPlaces()
{
    for (QHash<QString, QSize> &known : _label_extents)
        known.clear();
    _variant_draws.clear();
    _front_clips.clear();
}

// Both the direct drawing and the tiles go through here, which is what makes a copied tile look
// like terrain drawn on the spot. The order is the stacking: margin, hexes, label symbols,
// outlines, contours.
void MapDraw::DrawTerrainOf(XCDC *dc, const XCRect &rect)
{
    DrawOutsideMap(dc, rect);
    const HexRange range = TerrainRange(rect);
    DrawTerrain2D(dc, range._column, range._row, range._columns, range._rows);
    DrawLabelSymbols(dc, rect);
    DrawOutlines(dc, rect);
    DrawContours(dc, rect);
}

// Chooses between the predrawn 3D picture, 3D drawn hex by hex, and flat terrain, which is copied
// from kept tiles if possible and drawn otherwise. The rectangle is in whole-map pixels.
void MapDraw::DrawBackground(XCDC *dc, const XCRect &rect)
{
    if (_hand_drawn_3d && _predrawn != nullptr && Is3D()) {
        DrawPredrawn3D(dc, rect);
    } else if (Is3D()) {
        // Oblique hexes leave gaps where a hex stands higher above the one in front than its
        // side face reaches down: those show black, as the margin does, never what the buffer
        // held.
        (void)dc->FillRect(rect, _margin_brush);
        const HexRange range = TerrainRange(rect);
        DrawTerrain3D(dc, range._column, range._row, range._columns, range._rows);
        DrawLabelSymbols(dc, rect);
        DrawOutlines(dc, rect);
        DrawContours(dc, rect);
    } else if (!CopyKeptTerrain(dc, rect)) {
        // A sheet that cannot draw (missing, empty, cut short) leaves its cells undrawn: they
        // show black, as on a new picture (a kept tile's, the snapshot's), never what the
        // buffer held. With every sheet drawing, the ground and water cells cover the map.
        if (!FlatTerrainArtDraws()) (void)dc->FillRect(rect, _margin_brush);
        DrawTerrainOf(dc, rect);
    }
    // Only in 3D is the outline part of the background. A snapshot holds the blink phase false, so
    // it never shows there.
    if (Is3D() && _blink_phase) DrawCurrentOutline(dc);
}

// Paints up to four bands around the map's inner area, cut to the rectangle. For a rectangle well
// inside the map each band's edges cross over, as when its top is 500 and the margin ends at 100,
// and the band is skipped as empty. The bands may overlap at the corners, which does no harm with
// one brush.
void MapDraw::DrawOutsideMap(XCDC *dc, const XCRect &rect) const
{
    const int top = RowHeight() + TopMargin();
    const int bottom = (_map->Height() - 3) * RowHeight() + HalfRowHeight() + TopMargin();
    const int left = ColumnPitch();
    const int right = ColumnPitch() * _map->Width();
    const XCRect bands[] = {
        {rect._left, rect._top, rect._right, std::min(rect._bottom, top)},
        {rect._left, std::max(rect._top, bottom), rect._right, rect._bottom},
        {rect._left, rect._top, std::min(rect._right, left), rect._bottom},
        {std::max(rect._left, right), rect._top, rect._right, rect._bottom},
    };
    for (const XCRect &band : bands)
        if (!band.IsEmpty()) dc->FillRect(band, _margin_brush);
}

// Each pass covers all hexes before the next begins. Sprites can reach over a hex's edge, and hex
// by hex the ground of one would cover the symbols and lines of its neighbour.
void MapDraw::DrawTerrain2D(XCDC *dc, int column, int row, int columns, int rows) const
{
    using Pass = void (MapDraw::*)(XCDC *, int, int) const;
    auto each = [&](Pass pass) {
        for (int c = column; c < column + columns; ++c)
            for (int r = row; r < row + rows; ++r)
                (this->*pass)(dc, c, r);
    };
    each(&MapDraw::DrawGround2D);
    each(&MapDraw::DrawSymbol2D);
    if (_slopes) each(&MapDraw::DrawSlopes2D);
    each(&MapDraw::DrawHexSides2D);
    each(&MapDraw::DrawLines2D);
}

void MapDraw::DrawGround2D(XCDC *dc, int column, int row) const
{
    const int terrain = _map->Terrain(column, row);
    // In this mode a plain polygon stands for the ground, and the ground sheets, shores and fords
    // are not used. The former pen and brush are put back afterwards.
    if (_map->ShadingMode() == 2) {
        const Polygon outline = HexPolygon(column, row);
        const XCBrush brush = dc->SelectObject(
            XCBrush::Solid(FlatColour(terrain, _map->ElevationLevel(column, row))));
        const XCPen pen = dc->SelectObject(XCPen{});
        dc->Polygon(outline.data(), HexPolygonPoints);
        dc->SelectObject(pen);
        dc->SelectObject(brush);
        return;
    }
    const QPoint centre = HexCentre(column, row);
    const int v = HexVariant(column, row, TerrainVariants);
    // Water takes no shaded ground cell. A ford goes over the water and the shore over both.
    if (terrain == TerrainWater) {
        DrawSprite(dc, _features_2d, centre, Feature(v, Features2DWaterRow));
        DrawLineFeature(dc, column, row, LayerTrail, LayerRoad, _fords_2d);
        DrawShore(dc, column, row, ShorePieces2D, _edges_2d);
        return;
    }
    // The index picks a row of the ground sheet, so it is held within the rows the sheet has.
    const int shade = std::clamp(ShadeIndex(column, row), 0, Ground2DShadingRows - 1);
    DrawSprite(dc, _ground_2d, centre, Feature(v, shade));
    // Only the ground-like terrains are handled here; forest, orchard, town and blocked hexes get
    // their symbols in the next pass, from DrawSymbol2D.
    switch (terrain) {
    case TerrainMarsh:
        DrawSprite(dc, _features_2d, centre, Feature(v, Features2DMarshRow));
        break;
    case TerrainField:
        DrawSprite(dc, _features_2d, centre, Feature(v, Features2DFieldRow));
        break;
    case TerrainRough:
        DrawSprite(dc, _features_2d, centre, Feature(v, Features2DRoughRow));
        break;
    default:
        break;
    }
}

// Draws each piece whose conditions the neighbours meet. A side at the map's edge has no neighbour
// and counts as water.
void MapDraw::DrawShore(XCDC *dc, int column, int row, std::span<const ShorePiece> pieces,
                        const SheetGroup &group) const
{
    // Sides whose neighbour is land: it exists and is not Water.
    int land = 0;
    for (int direction : DirectionBits) {
        HexCoord next;
        if (NeighbourOf(column, row, direction, next) &&
            _map->Terrain(next._x, next._y) != TerrainWater)
            land |= direction;
    }
    const QPoint centre = HexCentre(column, row);
    for (const ShorePiece &piece : pieces) {
        // All of _land must be land and none of _water may be. With _land 1 and _water 2, land
        // sides 5 pass, as 5 & 1 is 1 and 5 & 2 is 0; land sides 3 fail, as 3 & 2 is not 0.
        if ((land & piece._land) != piece._land || (land & piece._water) != 0) continue;
        // The two further masks are one condition: a single land side in _any_land or a single
        // water side in _any_water is enough. With both masks 0 there is nothing to meet.
        const bool either = piece._any_land == 0 && piece._any_water == 0;
        if (!either && (land & piece._any_land) == 0 && (~land & piece._any_water) == 0) continue;
        DrawSprite(dc, group, centre + QPoint(Scaled(piece._dx), Scaled(piece._dy)), piece._source);
    }
}

// Joins the directions of trail, road, pike and rail into one set, whose cell number chooses the
// list for the hex's terrain. Returns -1 if the set has no cell, the list is empty or the terrain
// has no such lists.
int MapDraw::RoadCell(int column, int row) const
{
    int roads = 0;
    for (int layer : {LayerTrail, LayerRoad, LayerPike, LayerRail})
        roads |= _map->SideFeature(column, row, layer).Value();
    const int n = DirectionCellOf(roads);
    if (n < 0) return -1;
    auto pick = [&](int count) {
        return HexVariant(column, row, count);
    };
    const auto position = static_cast<std::size_t>(n);
    switch (_map->Terrain(column, row)) {
    case TerrainForest:
        return PickRoadCell(ForestRoadLists[position], pick);
    case TerrainOrchard:
        return PickRoadCell(OrchardRoadLists[position], pick);
    case TerrainTown:
        return PickRoadCell(TownRoadLists[position], pick);
    default:
        return -1;
    }
}

void MapDraw::DrawSymbol2D(XCDC *dc, int column, int row) const
{
    const int terrain = _map->Terrain(column, row);
    const QPoint centre = HexCentre(column, row);
    const int cell = RoadCell(column, row);
    if (cell >= 0) {
        // RoadCell gives a cell only for forest, orchard and town, so the last case can only be
        // town.
        const int first_row = terrain == TerrainForest    ? Features2DForestRoadRow
                              : terrain == TerrainOrchard ? Features2DOrchardRoadRow
                                                          : Features2DTownRoadRow;
        // Road-aware cells run on over several sheet rows: cell Terrain2DColumns + 1 is column 1
        // of the second row.
        DrawSprite(dc, _features_2d, centre,
                   Feature(cell % Terrain2DColumns, first_row + cell / Terrain2DColumns));
        return;
    }
    const int v = HexVariant(column, row, TerrainVariants);
    switch (terrain) {
    case TerrainBlocked:
        DrawSprite(dc, _features_2d, centre, Feature(Features2DBlockedColumn, Features2DLastRow));
        break;
    case TerrainForest:
        DrawSprite(dc, _features_2d, centre, Feature(v, Features2DForestRow));
        break;
    case TerrainOrchard:
        DrawSprite(dc, _features_2d, centre, Feature(v, Features2DOrchardRow));
        break;
    case TerrainTown:
        DrawSprite(dc, _features_2d, centre, Feature(v, Features2DTownRow));
        break;
    default:
        break;
    }
}

// The higher hex draws the slope, towards each lower neighbour. Between levels 5 and 3 only the
// hex at 5 draws one; between equal levels neither does. The direction's index in DirectionBits is
// also the sprite's column.
void MapDraw::DrawSlopes2D(XCDC *dc, int column, int row) const
{
    const int level = _map->ElevationLevel(column, row);
    const QPoint centre = HexCentre(column, row);
    for (std::size_t i = 0; i < DirectionBits.size(); ++i) {
        const DirectionSet direction(DirectionBits[i]);
        HexCoord next;
        if (!NeighbourOf(column, row, direction.Value(), next)) continue;
        if (_map->ElevationLevel(next._x, next._y) >= level) continue;
        // A cut on the lower hex's side facing back is the slope already.
        if (_map->SideFeature(next._x, next._y, LayerCut).Contains(direction.Opposite())) continue;
        DrawSprite(dc, _hex_sides_2d, centre, Side(static_cast<int>(i), HexSidesSlopeRow));
    }
}

void MapDraw::DrawHexSides2D(XCDC *dc, int column, int row) const
{
    const QPoint centre = HexCentre(column, row);
    const Hex &hex = _map->GetHex(column, row);
    struct OwnSideLayer
    {
        int _layer;
        int _row;
    };
    constexpr OwnSideLayer OwnSideLayers[] = {{LayerStream, HexSidesStreamRow},
                                              {LayerCreek, HexSidesCreekRow},
                                              {LayerStone, HexSidesStoneRow},
                                              {LayerFence, HexSidesFenceRow}};
    // One sprite shows all own sides of a layer together. Cells are numbered from combination 1,
    // as the empty set needs none, hence the - 1.
    for (const OwnSideLayer &layer : OwnSideLayers) {
        const int combination = hex.Feature(layer._layer).Value() & OwnSides;
        if (combination == 0) continue;
        DrawSprite(dc, _hex_sides_2d, centre,
                   Side((combination - 1) % HexSides2DColumns,
                        layer._row + (combination - 1) / HexSides2DColumns));
    }
    for (int side = 0; side < OwnSideCount; ++side) {
        const int bit = DirectionBits[static_cast<std::size_t>(side)];
        auto has = [&](int layer) {
            return hex.Feature(layer).Contains(bit);
        };
        // Later tests override earlier ones: a creek crossed by both a road and a rail gets the
        // rail bridge. Where a side has both stream and creek, the stream decides, and over a
        // stream only pike and rail bring a bridge.
        int bridge = -1;
        if (has(LayerStream)) {
            if (has(LayerPike)) bridge = HexSidesBridgeLightRow;
            if (has(LayerRail)) bridge = HexSidesBridgeRailRow;
        } else if (has(LayerCreek)) {
            if (has(LayerRoad) || has(LayerTrail)) bridge = HexSidesBridgeLightRow;
            if (has(LayerPike)) bridge = HexSidesBridgePikeRow;
            if (has(LayerRail)) bridge = HexSidesBridgeRailRow;
        }
        if (bridge >= 0) DrawSprite(dc, _hex_sides_2d, centre, Side(side, bridge));
    }
    // Unlike the layers above, these are drawn by the hex for all its directions, one sprite a
    // side.
    for (const OwnSideLayer &layer :
         {OwnSideLayer{LayerEmbank, HexSidesEmbankRow}, OwnSideLayer{LayerCut, HexSidesCutRow}}) {
        for (std::size_t i = 0; i < DirectionBits.size(); ++i)
            if (hex.Feature(layer._layer).Contains(DirectionBits[i]))
                DrawSprite(dc, _hex_sides_2d, centre, Side(static_cast<int>(i), layer._row));
    }
}

// The later lines lie on top: trail, road, rail, pike. Rail and pike name themselves as partner,
// which means they follow no other line.
void MapDraw::DrawLines2D(XCDC *dc, int column, int row) const
{
    // A trail through water is drawn as a ford with the ground.
    if (_map->Terrain(column, row) != TerrainWater)
        DrawLineFeature(dc, column, row, LayerTrail, LayerRoad, _trails_2d);
    DrawLineFeature(dc, column, row, LayerRoad, LayerPike, _roads_2d);
    DrawLineFeature(dc, column, row, LayerRail, LayerRail, _rail_2d);
    DrawLineFeature(dc, column, row, LayerPike, LayerPike, _pikes_2d);
}

void MapDraw::DrawLineFeature(XCDC *dc, int column, int row, int layer, int partner,
                              const SheetGroup &group) const
{
    // A hex with a trail Down and a road Up draws its trail cell for both directions, so the trail
    // joins the road without a gap; the road is drawn over it afterwards. The test rests on the
    // layer numbers rising with a line's strength.
    int set = _map->SideFeature(column, row, layer).Value();
    // A line meeting a stronger one runs on into the stronger one's directions.
    if (layer < partner && set != 0) set |= _map->SideFeature(column, row, partner).Value();
    if (set == 0) return;
    const int n = DirectionCellOf(set);
    if (n < 0) return;
    // Both levels' sheets number their cells alike; only the cell size differs.
    const ArtRect cell = Is3D() ? GridCell(n, Terrain2DColumns, Line3DCellWidth, Line3DCellHeight)
                                : GridCell(n, Terrain2DColumns, CellW, CellH);
    DrawSprite(dc, group, HexCentre(column, row), cell);
}

// A label stands for a symbol when its _colour lies in the range of symbol kinds; other labels are
// passed over here.
void MapDraw::DrawLabelSymbols(XCDC *dc, const XCRect &rect) const
{
    const bool three_d = Is3D();
    const int cell_w = three_d ? Terrain3DCellWidth : CellW;
    const int cell_h = three_d ? Features3DCellHeight : CellH;
    // The rectangle is widened by its own size, and at least by a symbol's, so that a narrow
    // redraw still draws the part of a symbol anchored beside it.
    const int grow_x = std::max(rect.Width(), SpriteSize(cell_w));
    // With a symbol 40 pixels high, a strip of 10 rows is widened by 40 above and below, a
    // rectangle of 300 rows by 300.
    const int grow_y = std::max(rect.Height(), SpriteSize(cell_h));
    ListIterator<MapLabel> labels(_map->Labels());
    for (const ListNode<MapLabel> *node = labels.Next(); node != nullptr; node = labels.Next()) {
        const MapLabel &label = node->_value;
        const int kind = label._colour;
        if (kind < FirstLabelSymbolKind || kind >= FirstLabelSymbolKind + LabelSymbolCount)
            continue;
        const int x = LabelPixelX(label._position._x);
        const int y = LabelPixelY(label._position._x, label._position._y);
        if (x < rect._left - grow_x || x > rect._right + grow_x || y < rect._top - grow_y ||
            y > rect._bottom + grow_y)
            continue;
        const int column = kind - FirstLabelSymbolKind;
        if (three_d)
            DrawSprite(dc, _features_3d, {x, y},
                       {column * cell_w, Features3DLabelRow * cell_h, cell_w, cell_h});
        else
            DrawSprite(dc, _features_2d, {x, y}, Feature(column, Features2DLabelRow));
    }
}
