// What the map view draws over the terrain: hex outlines and elevation contours, the hex texts,
// the map labels with the compass, the hex message, and the small drawing operations of the upper
// layers (bridge, trench and highlight cells, highlight outlines, the 3D clip of a hex).

#include "common/vulm/lib/Bitmap.h"
#include "gr/MapDraw.h"
#include "src/Base/Map.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>

namespace {

MapDraw::FontIndex ElevationFont(int level)
{
    switch (level) {
    case 0:
        return MapDraw::Font10;
    case 4:
        return MapDraw::Font18Bold;
    default:
        return MapDraw::Font14Bold;
    }
}

MapDraw::FontIndex HexTextFont(int level)
{
    switch (level) {
    case 0:
        return MapDraw::Font10;
    case 1:
        return MapDraw::Font12;
    case 4:
        return MapDraw::Font18Bold;
    default:
        return MapDraw::Font14Bold;
    }
}

// A label's font by its size adjusted to the level; sizes above the table take its largest.
constexpr std::array<MapDraw::FontIndex, 6> LabelFonts = {MapDraw::Font12,     MapDraw::Font14Bold,
                                                          MapDraw::Font18Bold, MapDraw::Font24Bold,
                                                          MapDraw::Font30Bold, MapDraw::Font30Bold};

MapDraw::FontIndex LabelFont(int size)
{
    return LabelFonts[static_cast<std::size_t>(std::min<int>(size, LabelFonts.size() - 1))];
}

// The words written around the compass, by the map's compass orientation and the direction
// index (Up, Up-Right, Down-Right, Down, Down-Left, Up-Left).
constexpr std::array<std::array<const char *, 6>, Map::CompassOrientationCount> CompassWords = {{
    {"N", "NE", "SE", "S", "SW", "NW"},
    {"NE", "SE", "S", "SW", "NW", "N"},
    {"E", "SE", "SW", "W", "NW", "NE"},
    {"SE", "S", "SW", "NW", "N", "NE"},
}};

constexpr Colour LabelBlue = Rgb(0, 0, 255);
constexpr Colour LabelGreen = Rgb(0, 102, 0);
constexpr Colour MessageRed = Rgb(255, 0, 0);
constexpr Colour MessageYellow = Rgb(255, 255, 0);
// The hex texts' shadow falls one pixel right and down of the text, which stands on the baseline
// three pixels below the hex centre.
constexpr int HexTextDrop = 3;
// The box of a label reaches this far beyond the text on either side.
constexpr int LabelBoxMargin = 5;
constexpr int CompassBoxMargin = 2;

QString TextOf(const String &text)
{
    return QString::fromUtf8(text.Text());
}

// The position of the first cell whose mask matches; a mask the table lacks gives cell 0.
template <std::size_t N>
int TrenchCellOf(const std::array<int, N> &table, int mask)
{
    const auto found = std::find(table.begin(), table.end(), mask);
    return found == table.end() ? 0 : static_cast<int>(found - table.begin());
}

// The lowest direction of a set as its index 0..5; 6 for an empty set or None.
int FirstDirectionIndex(DirectionSet directions)
{
    for (std::size_t i = 0; i < DirectionBits.size(); ++i)
        if ((directions.Value() & DirectionBits[i]) != 0) return static_cast<int>(i);
    return static_cast<int>(DirectionBits.size());
}

// Raised to the next even number when odd, so that neighbouring 3D marks keep one checkerboard.
int Even(int v)
{
    return v % 2 == 0 ? v : v + 1;
}

XCRect Union(const XCRect &a, const XCRect &b)
{
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a._left, b._left), std::min(a._top, b._top), std::max(a._right, b._right),
            std::max(a._bottom, b._bottom)};
}

} // namespace

void MapDraw::DrawOutlines(XCDC *dc, const XCRect &rect)
{
    if (!_outlines) return;
    const XCPen previous = dc->SelectObject(Is3D() ? _grid_pen_3d : _grid_pen_2d);
    const HexRange range = TerrainRange(rect);
    if (Is3D()) {
        for (int column = range._column; column < range._column + range._columns; ++column)
            for (int row = range._row; row < range._row + range._rows; ++row) {
                const HexOutline outline = HexOutlineEdges(column, row);
                dc->Polyline(outline._points.data(), outline._count);
                const HexBottom bottom = HexBottomEdge(column, row);
                if (!bottom._drawn) continue;
                dc->MoveTo(bottom._from.x(), bottom._from.y());
                dc->LineTo(bottom._to.x(), bottom._to.y());
            }
        dc->SelectObject(previous);
        return;
    }
    // The flat grid is the most hexes any view shows, every one in the pen's one colour, so the
    // order they are drawn in leaves the same pixels: a row of hexes at a time, as the surface's
    // rows lie, each outline one polyline of a batch, and its shape (the same for most) read
    // without levels.
    std::vector<QPoint> &points = _outline_points;
    std::vector<int> &counts = _outline_counts;
    for (int row = range._row; row < range._row + range._rows; ++row) {
        points.clear();
        counts.clear();
        for (int column = range._column; column < range._column + range._columns; ++column) {
            bool flat_bottom = false;
            const HexOutline outline = FlatHexOutline(column, row, flat_bottom);
            points.insert(points.end(), outline._points.begin(),
                          outline._points.begin() + outline._count);
            counts.push_back(outline._count);
            if (!flat_bottom) continue;
            const HexBottom bottom = HexBottomEdge(column, row);
            if (!bottom._drawn) continue;
            points.push_back(bottom._from);
            points.push_back(bottom._to);
            counts.push_back(2);
        }
        dc->PolyPolyline(points.data(), counts.data(), static_cast<int>(counts.size()));
    }
    dc->SelectObject(previous);
}

void MapDraw::DrawContours(XCDC *dc, const XCRect &rect)
{
    if (!_contours) return;
    // The settings write the two indexes; one out of range takes the nearest pen.
    const int width = std::clamp(_contour_width, 1, ContourWidths);
    const int colour = std::clamp(_contour_colour, 0, ContourColours - 1);
    const XCPen previous = dc->SelectObject(
        _contour_pens[static_cast<std::size_t>((width - 1) * ContourColours + colour)]);
    const HexRange range = TerrainRange(rect);
    for (int column = range._column; column < range._column + range._columns; ++column)
        for (int row = range._row; row < range._row + range._rows; ++row) {
            const HexOutline outline = HexOutlineEdges(column, row);
            for (int i = 0; i + 1 < outline._count; ++i) {
                if (!outline._flags[static_cast<std::size_t>(i)]) continue;
                const QPoint from = outline._points[static_cast<std::size_t>(i)];
                const QPoint to = outline._points[static_cast<std::size_t>(i) + 1];
                dc->MoveTo(from.x(), from.y());
                dc->LineTo(to.x(), to.y());
            }
            const HexBottom bottom = HexBottomEdge(column, row);
            if (!bottom._drawn || !bottom._lower) continue;
            dc->MoveTo(bottom._from.x(), bottom._from.y());
            dc->LineTo(bottom._to.x(), bottom._to.y());
        }
    dc->SelectObject(previous);
}

void MapDraw::DrawElevations(XCDC *dc, const XCRect &rect)
{
    if (!_show_elevations) return;
    DrawHexTexts(dc, rect, _fonts[ElevationFont(EffectiveLevel(_zoom))], true);
}

void MapDraw::DrawCoordinates(XCDC *dc, const XCRect &rect)
{
    if (!_show_coordinates) return;
    DrawHexTexts(dc, rect, _fonts[HexTextFont(EffectiveLevel(_zoom))], false);
}

void MapDraw::DrawHexTexts(XCDC *dc, const XCRect &rect, const XCFont &font, bool elevations)
{
    const int saved = dc->SaveDC();
    SetHexTextStyle(dc);
    dc->SelectObject(font);
    auto text_of = [&](int column, int row) {
        return elevations ? QString::number(_map->ElevationLevel(column, row))
                          : QStringLiteral("%1,%2").arg(column).arg(row);
    };
    // Hexes beside the rectangle whose text reaches into it are drawn too, clipped, so that a
    // partial redraw never cuts a text: the widest text is that of the last hex.
    const QSize widest = dc->GetTextExtent(
        elevations ? QStringLiteral("888") : text_of(_map->Width() - 1, _map->Height() - 1));
    const int grow_x = widest.width() / 2 + 1;
    const int grow_y = widest.height() + HexTextDrop + 1;
    const HexRange range = TerrainRange(
        {rect._left - grow_x, rect._top - grow_y, rect._right + grow_x, rect._bottom + grow_y});
    for (int column = range._column; column < range._column + range._columns; ++column)
        for (int row = range._row; row < range._row + range._rows; ++row) {
            const QString text = text_of(column, row);
            const QPoint centre = HexCentre(column, row);
            dc->SetTextColor(BlackColour);
            dc->TextOut(centre.x() + 1, centre.y() + HexTextDrop + 1, text);
            dc->SetTextColor(TextWhite);
            dc->TextOut(centre.x(), centre.y() + HexTextDrop, text);
        }
    dc->RestoreDC(saved);
}

void MapDraw::SetHexTextStyle(XCDC *dc) const
{
    dc->SelectObject(_fonts[HexTextFont(EffectiveLevel(_zoom))]);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(TextWhite);
    dc->SetTextAlign(TA_CENTER | TA_BASELINE);
}

void MapDraw::DrawLabels(XCDC *dc, const XCRect &rect)
{
    if (EffectiveLevel(_zoom) == 1) DrawCompass(dc);
    // A label is drawn while its anchor lies within the visible area widened by the area's own
    // size on each side; a label anchored further out cannot reach into the window.
    const QSize client = ClientSize();
    const int left = ViewOriginX() - client.width();
    const int right = ViewOriginX() + 2 * client.width();
    const int top = ViewOriginY() - client.height();
    const int bottom = ViewOriginY() + 2 * client.height();
    // A redraw of a part lays out only the labels that reach into it: the clip would drop all
    // of the others, and a step that redraws a few hexes need not lay out every label in sight.
    const bool part = rect._left > ViewOriginX() || rect._top > ViewOriginY() ||
                      rect._right < ViewOriginX() + client.width() ||
                      rect._bottom < ViewOriginY() + client.height();
    ListIterator<MapLabel> labels(_map->Labels());
    for (const ListNode<MapLabel> *node = labels.Next(); node != nullptr; node = labels.Next()) {
        const MapLabel &label = node->_value;
        const int x = LabelPixelX(label._position._x);
        const int y = LabelPixelY(label._position._x, label._position._y);
        if (x < left || x > right || y < top || y > bottom) continue;
        LabelShape shape;
        if (!ShapeLabel(dc, label, shape)) continue;
        if (part && (shape._reach._right <= rect._left || shape._reach._left >= rect._right ||
                     shape._reach._bottom <= rect._top || shape._reach._top >= rect._bottom))
            continue;
        DrawLabel(dc, label, shape);
    }
}

void MapDraw::DrawCompass(XCDC *dc)
{
    const HexCoord hex = _compass_hex;
    if (!_map->IsOnMap(hex._x, hex._y)) return;
    const QPoint centre = HexCentre(hex._x, hex._y);
    constexpr int Cell = 32; // the compass is cut from the level-1 symbol sheet
    if (_symbol_sheet != nullptr)
        _symbol_sheet->Draw(
            dc,
            {centre.x() - Cell / 2, centre.y() - Cell / 2, centre.x() + Cell / 2,
             centre.y() + Cell / 2},
            QPoint(CompassCell % SymbolColumns * Cell, CompassCell / SymbolColumns * Cell));
    int orientation = _map->CompassOrientation();
    if (orientation < 0 || orientation >= Map::CompassOrientationCount) orientation = 0;
    const int saved = dc->SaveDC();
    dc->SelectObject(_fonts[Font14Bold]);
    dc->SelectObject(XCPen{});
    dc->SelectObject(XCBrush::Solid(WhiteColour));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(BlackColour);
    dc->SetTextAlign(TA_CENTER | TA_BASELINE);
    for (std::size_t i = 0; i < DirectionBits.size(); ++i) {
        HexCoord next;
        if (!NeighbourOf(hex._x, hex._y, DirectionBits[i], next)) continue;
        const QString word =
            QString::fromLatin1(CompassWords[static_cast<std::size_t>(orientation)][i]);
        const QSize extent = dc->GetTextExtent(word);
        const int w = extent.width();
        const int h = extent.height();
        const QPoint at = HexCentre(next._x, next._y);
        dc->Rectangle(at.x() - w / 2 - CompassBoxMargin, at.y() - h / 2,
                      at.x() - w / 2 + w + CompassBoxMargin, at.y() - h / 2 + h + h / 4);
        dc->TextOut(at.x(), at.y() + h / 2, word);
    }
    dc->RestoreDC(saved);
}

bool MapDraw::ShapeLabel(XCDC *dc, const MapLabel &label, LabelShape &shape)
{
    const int level = EffectiveLevel(_zoom);
    int size = label._size;
    if (level == 0) --size;
    if (level == 2 || level == 4) ++size;
    if (size < 0) return false;
    shape._font = LabelFont(size);
    shape._text = TextOf(label._text);
    shape._align = TA_LEFT;
    switch (label._alignment) {
    case MapLabel::AlignStart:
        shape._text.prepend(QStringLiteral("+ "));
        break;
    case MapLabel::AlignCentre:
        shape._align = TA_CENTER;
        break;
    case MapLabel::AlignEnd:
        shape._text.append(QStringLiteral(" +"));
        shape._align = TA_RIGHT;
        break;
    default:
        break; // an alignment the map does not know: the text as it is, from its anchor on
    }
    // The buffer's fonts measure a text the same every time: laying it out once is enough.
    if (dc == _back_dc.get()) {
        QHash<QString, QSize> &known = _label_extents[static_cast<std::size_t>(shape._font)];
        const auto found = known.constFind(shape._text);
        if (found != known.cend()) {
            shape._extent = *found;
        } else {
            const int saved = dc->SaveDC();
            dc->SelectObject(_fonts[shape._font]);
            shape._extent = dc->GetTextExtent(shape._text);
            dc->RestoreDC(saved);
            known.insert(shape._text, shape._extent);
        }
    } else {
        const int saved = dc->SaveDC();
        dc->SelectObject(_fonts[shape._font]);
        shape._extent = dc->GetTextExtent(shape._text);
        dc->RestoreDC(saved);
    }
    const int x = LabelPixelX(label._position._x);
    const int y = LabelPixelY(label._position._x, label._position._y);
    const int w = shape._extent.width();
    const int h = shape._extent.height();
    int left = x - LabelBoxMargin;
    if (shape._align == TA_CENTER) left -= w / 2;
    if (shape._align == TA_RIGHT) left -= w;
    shape._box = {left, y - h, left + w + 2 * LabelBoxMargin, y - h + h * 3 / 2};
    // The text stands inside the box; a glyph's overhang and the one-pixel halo may pass it by
    // a little, never by a line's height.
    shape._reach = {shape._box._left - h, shape._box._top - h, shape._box._right + h,
                    shape._box._bottom + h};
    return true;
}

void MapDraw::DrawLabel(XCDC *dc, const MapLabel &label)
{
    LabelShape shape;
    if (ShapeLabel(dc, label, shape)) DrawLabel(dc, label, shape);
}

void MapDraw::DrawLabel(XCDC *dc, const MapLabel &label, const LabelShape &shape)
{
    const int x = LabelPixelX(label._position._x);
    const int y = LabelPixelY(label._position._x, label._position._y);
    const QString &text = shape._text;
    const int saved = dc->SaveDC();
    dc->SelectObject(_fonts[shape._font]);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextAlign(shape._align | TA_BASELINE);
    // Drawn five times over with the halo: measured once, by the shape.
    const int width = shape._extent.width();
    if (_alt_labels) {
        dc->SetTextColor(WhiteColour);
        for (const QPoint d : Diagonals)
            dc->TextOut(x + d.x(), y + d.y(), text, width);
    } else {
        // A black frame on white.
        dc->SelectObject(XCPen{});
        dc->SelectObject(XCBrush::Solid(WhiteColour));
        dc->Rectangle(shape._box._left, shape._box._top, shape._box._right, shape._box._bottom);
    }
    const Colour colour = label._colour == MapLabel::ColourBlue    ? LabelBlue
                          : label._colour == MapLabel::ColourGreen ? LabelGreen
                                                                   : BlackColour;
    dc->SetTextColor(colour);
    dc->TextOut(x, y, text, width);
    dc->RestoreDC(saved);
}

MapDraw::MessagePlace MapDraw::PlaceMessage(const XCDC &dc, const String &text, HexCoord hex) const
{
    MessagePlace place;
    // Each line of a report stands below the one before, drawn as a message of its own; a final
    // line end starts no line.
    place._lines = TextOf(text).split(QLatin1Char('\n'));
    for (QString &line : place._lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    while (place._lines.size() > 1 && place._lines.back().isEmpty())
        place._lines.removeLast();
    int width = 0;
    for (const QString &line : place._lines)
        width = std::max(width, dc.GetTextExtent(line).width());
    const QFontMetrics &metrics = dc.Font().Metrics();
    place._step = metrics.lineSpacing();
    const int below = (static_cast<int>(place._lines.size()) - 1) * place._step + metrics.descent();
    place._x = HexCentreX(hex._x, hex._y);
    place._y = HexCentreY(hex._x, hex._y) + Scaled(4);
    // Kept within the view where it fits, so that a long line does not run off its edge.
    const QSize client = ClientSize();
    if (client.width() > 0 && client.height() > 0) {
        const int left = ViewOriginX();
        const int top = ViewOriginY();
        place._x =
            std::max(std::min(place._x, left + client.width() - (width + 1) / 2), left + width / 2);
        place._y =
            std::max(std::min(place._y, top + client.height() - below), top + metrics.ascent());
    }
    // Never starting left of the map.
    place._x = std::max(place._x, width / 2);
    // The box around the text: one pixel for the outline, which the box's frame takes over, and
    // one for the rounding of a centred text.
    constexpr int Margin = 2;
    const int rect_left = place._x - width / 2 - Margin;
    place._rect = {rect_left, place._y - metrics.ascent() - Margin, rect_left + width + 2 * Margin,
                   place._y + below + Margin};
    return place;
}

void MapDraw::DrawHexMessage(XCDC *dc)
{
    if (_hex_message.IsEmpty() || _hex_message_hex.IsNone()) return;
    const QString text = TextOf(_hex_message);
    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextAlign(TA_CENTER | TA_BASELINE);
    const MessagePlace place = PlaceMessage(*dc, _hex_message, _hex_message_hex);
    _hex_message_drawn = place._rect;
    const QChar last = text.back();
    const Colour colour = last == QLatin1Char('B')   ? MessageRed
                          : last == QLatin1Char('D') ? MessageYellow
                                                     : WhiteColour;
    dc->SelectObject(XCPen{});
    dc->SelectObject(XCBrush::Solid(MessageBacking));
    dc->Rectangle(place._rect._left, place._rect._top, place._rect._right, place._rect._bottom);
    for (qsizetype i = 0; i < place._lines.size(); ++i) {
        const QString &line = place._lines[i];
        if (line.isEmpty()) continue;
        const int y = place._y + static_cast<int>(i) * place._step;
        dc->SetTextColor(BlackColour);
        for (const QPoint d : Diagonals)
            dc->TextOut(place._x + d.x(), y + d.y(), line);
        dc->SetTextColor(colour);
        dc->TextOut(place._x, y, line);
    }
    dc->RestoreDC(saved);
}

XCRect MapDraw::MessageRect(const String &text, HexCoord hex) const
{
    if (_back_dc == nullptr || text.IsEmpty() || hex.IsNone()) return {};
    // The message is drawn in the buffer's own font, as DrawHexMessage finds it.
    return PlaceMessage(*_back_dc, text, hex)._rect;
}

XCRect MapDraw::MessageArea(const String &text, HexCoord hex) const
{
    const int cx = HexCentreX(hex._x, hex._y);
    const int cy = HexCentreY(hex._x, hex._y);
    const int dx = MessageRadius(text.Length()) * ColumnPitch();
    const XCRect radius{cx - dx, cy - RowHeight(), cx + dx, cy + RowHeight()};
    return Union(radius, MessageRect(text, hex));
}

void MapDraw::DrawBridgeArt(XCDC *dc, int column, int row, int strength, DirectionSet direction)
{
    const int i = FirstDirectionIndex(direction);
    if (i >= static_cast<int>(DirectionBits.size())) return;
    const QPoint centre = HexCentre(column, row);
    constexpr int Sides = 3; // a bridge looks the same from either end
    if (!Is3D()) {
        const int down = strength == 0 ? Sides : 0;
        DrawSprite(dc, _features_2d, centre,
                   {(i % Sides + down) * Terrain2DCellWidth,
                    Features2DBridgeRow * Terrain2DCellHeight, Terrain2DCellWidth,
                    Terrain2DCellHeight});
        return;
    }
    DrawSprite(dc, _bridge_3d, centre,
               {i % Sides * Bridge3DCellWidth, strength == 0 ? Bridge3DCellHeight : 0,
                Bridge3DCellWidth, Bridge3DCellHeight});
}

void MapDraw::DrawTrenchArt2D(XCDC *dc, int column, int row, int mask)
{
    const int n = TrenchCellOf(TrenchCells2D, mask);
    DrawSprite(dc, _trench_2d, HexCentre(column, row),
               GridCell(n, Terrain2DColumns, Trench2DCellWidth, Trench2DCellHeight));
}

void MapDraw::DrawTrenchArt3D(XCDC *dc, int column, int row, int mask)
{
    const int n = TrenchCellOf(TrenchCells3D, mask);
    DrawSprite(dc, _trench_3d, HexCentre(column, row),
               GridCell(n, Terrain2DColumns, Trench3DCellWidth, Trench3DCellHeight));
}

void MapDraw::DrawHighlightMark(XCDC *dc, int column, int row)
{
    const int level = EffectiveLevel(_zoom);
    QPoint centre = HexCentre(column, row);
    if (Is3D()) {
        const int mark = level == 3 ? Ground3DHighlightColumnLevel3 : Ground3DHighlightColumnLevel4;
        DrawSprite(dc, _ground_3d, {Even(centre.x()), Even(centre.y())},
                   {mark * Terrain3DCellWidth, Ground3DLastRow * Ground3DCellHeight,
                    Highlight3DWidth, Highlight3DHeight});
        return;
    }
    // The marks' checkerboards meet without a seam: odd columns at level 1 sit half a row of 15
    // pixels lower, odd rows at level 0 a row of 15 pixels lower, both an odd distance.
    if (level == 1 && column % 2 != 0) centre.ry() -= 1;
    if (level == 0 && row % 2 != 0) centre.rx() -= 1;
    const int mark = level == 1 ? Features2DHighlightColumnLevel1 : Features2DHighlightColumnOther;
    DrawSprite(dc, _features_2d, centre,
               {mark * Terrain2DCellWidth, Features2DLastRow * Terrain2DCellHeight,
                Terrain2DCellWidth, Terrain2DCellHeight});
}

void MapDraw::DrawHighlightOutline(XCDC *dc, int column, int row)
{
    // Thin pens at the smallest level; gold unless the setting "highlight" asks for white.
    const std::size_t pen = (EffectiveLevel(_zoom) == 0 ? 2 : 0) + (_highlight ? 1 : 0);
    const XCPen previous = dc->SelectObject(_highlight_pens[pen]);
    const Polygon outline = HexPolygon(column, row);
    dc->Polyline(outline.data(), HexPolygonPoints);
    dc->SelectObject(previous);
}

XCRegion MapDraw::FrontClip(XCDC *dc, int column, int row, const XCRect &rect) const
{
    const int level = LevelAt(column, row);
    const QPoint centre = HexCentre(column, row);
    constexpr std::array<int, 3> Fronts = {DirectionDownLeft, DirectionDown, DirectionDownRight};
    std::array<HexCoord, 3> fronts{};
    // Every hex's units ask for it at each redraw, and a polygon's region costs tens of thousands
    // of steps: the shape about the centre is made once for each case and moved into place.
    std::array<int, 8> key = {_zoom,
                              column % 2,
                              rect._left - centre.x(),
                              rect._top - centre.y(),
                              rect.Width(),
                              rect.Height(),
                              0,
                              0};
    int rises = 0; // a digit of so many levels for each side, base 256
    for (std::size_t i = 0; i < Fronts.size(); ++i) {
        if (!NeighbourOf(column, row, Fronts[i], fronts[i])) continue;
        const int rise = LevelAt(fronts[i]._x, fronts[i]._y) - level;
        if (rise <= 0) continue;
        // A rise the key cannot hold is not kept.
        if (rise > 255) rises = -1;
        if (rises >= 0) rises |= rise << (8 * i);
        key[6] |= 1 << i;
    }
    key[7] = rises;
    // Clip regions count device pixels: the window's, or the picture's while a snapshot renders.
    const QPoint at = centre + dc->GetViewportOrg();
    const auto kept = std::find_if(_front_clips.begin(), _front_clips.end(),
                                   [&](const FrontClipShape &shape) { return shape._key == key; });
    if (kept != _front_clips.end()) {
        XCRegion clip = kept->_clip;
        clip.Offset(at.x(), at.y());
        return clip;
    }
    XCRegion clip = XCRegion::Rect(rect);
    for (std::size_t i = 0; i < Fronts.size(); ++i) {
        if ((key[6] & (1 << i)) == 0) continue;
        const Prism prism = HexPrism3D(fronts[i]._x, fronts[i]._y);
        clip.Combine(clip, XCRegion::Polygon(prism.data(), HexPrismPoints, WINDING), RGN_DIFF);
    }
    if (rises >= 0) {
        // A few dozen cases in a view; a map of many levels is not let grow it without end.
        constexpr std::size_t Kept = 256;
        if (_front_clips.size() == Kept) _front_clips.clear();
        XCRegion shape = clip;
        shape.Offset(-centre.x(), -centre.y());
        _front_clips.push_back({key, shape});
    }
    clip.Offset(at.x() - centre.x(), at.y() - centre.y());
    return clip;
}

void MapDraw::ClipHex3D(XCDC *dc, int column, int row)
{
    const QPoint c = HexCentre(column, row);
    const int p = ColumnPitch();
    const int q = QuarterWidth();
    const int rh = RowHeight();
    PushClip(dc,
             FrontClip(dc, column, row, {c.x() + q - p, c.y() - rh, c.x() + p - q, c.y() + rh}));
}
