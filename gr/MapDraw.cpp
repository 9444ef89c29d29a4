// The map view's window: the back buffer it shows, the art, the display flags and the current hex.

#include "gr/MapDraw.h"

#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Bitmap.h"
#include "common/vulm/lib/Dib.h"
#include "common/vulm/lib/Xc.h"
#include "src/Base/Map.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <utility>

XCBitmap *SymbolSheet = nullptr;
bool MapDraw::_highlight = false;

namespace {

// The room around the back buffer in its memory, each way: scroll steps move the picture within
// it without moving its pixels (a step at level 2 is 52 or 60 pixels).
constexpr int ScrollRoom = 256;
// An exposed strip of at least this share (1 / n) of the client takes its terrain from the whole
// map's picture, where the level keeps one.
constexpr long long StripFromPictureShare = 4;
constexpr Colour OutlineWhite = Rgb(244, 239, 239);
constexpr Colour OutlineGold = Rgb(255, 215, 0);
constexpr int ThinPen = 1;
constexpr int WidePen = 2;
constexpr std::array<Colour, MapDraw::ContourColours> ContourColours = {
    Rgb(175, 134, 60), // light
    Rgb(145, 104, 30), // medium
    Rgb(115, 74, 0),   // dark
    Rgb(85, 107, 47),  // green
};
constexpr int DefaultContourColour = 2;
constexpr int DefaultContourWidth = 2;

struct FontSpec
{
    int _points;
    int _weight;
};
constexpr std::array<FontSpec, MapDraw::FontCount> FontSpecs = {{
    {10, FW_NORMAL},
    {12, FW_NORMAL},
    {14, FW_BOLD},
    {18, FW_BOLD},
    {24, FW_BOLD},
    {30, FW_BOLD},
}};

std::array<XCPen, MapDraw::ContourPens> MakeContourPens()
{
    std::array<XCPen, MapDraw::ContourPens> pens;
    for (std::size_t i = 0; i < pens.size(); ++i) {
        const int width = static_cast<int>(i) / MapDraw::ContourColours + 1;
        pens[i] = XCPen{PS_SOLID, width, ContourColours[i % ContourColours.size()]};
    }
    return pens;
}

std::array<XCFont, MapDraw::FontCount> MakeFonts()
{
    std::array<XCFont, MapDraw::FontCount> fonts;
    for (std::size_t i = 0; i < fonts.size(); ++i)
        fonts[i] = XCFont("Arial", FontHeightForPoints(FontSpecs[i]._points), FontSpecs[i]._weight);
    return fonts;
}

// How many characters of a hex message take one more column of hexes to clear, by level (level 0
// has a rule of its own).
int MessageDivisor(int level)
{
    switch (level) {
    case 2:
    case 3:
        return 12;
    case 4:
        return 24;
    default:
        return 6;
    }
}

// Copies a picture of 32 bits a pixel whole into another, its top-left corner at (x, y) there.
void PutPixels(const QImage &from, QImage &to, int x, int y)
{
    const auto bytes = static_cast<std::size_t>(from.width()) * sizeof(QRgb);
    for (int row = 0; row < from.height(); ++row)
        std::memcpy(to.scanLine(y + row) + static_cast<std::size_t>(x) * sizeof(QRgb),
                    from.constScanLine(row), bytes);
}

} // namespace

MapDraw::MapDraw(Map *map, QWidget *parent)
    : Geometry(map, parent)
    , _current_outline_pens{XCPen{PS_SOLID, WidePen, OutlineWhite},
                            XCPen{PS_SOLID, WidePen, OutlineGold}}
    , _symbol_sheet(LoadMapBitmap("2DSymbols50.bmp"))
    , _margin_brush(XCBrush::Solid(PaletteRgb(0, 0, 0)))
    , _grid_pen_2d{PS_SOLID, ThinPen, Rgb(99, 99, 99)}
    , _grid_pen_3d{PS_SOLID, ThinPen, Rgb(64, 64, 64)}
    , _highlight_pens{XCPen{PS_SOLID, WidePen, OutlineGold}, XCPen{PS_SOLID, WidePen, OutlineWhite},
                      XCPen{PS_SOLID, ThinPen, OutlineGold}, XCPen{PS_SOLID, ThinPen, OutlineWhite}}
    , _contour_pens(MakeContourPens())
    , _contour_colour(DefaultContourColour)
    , _contour_width(DefaultContourWidth)
    , _fonts(MakeFonts())
    , _labels(false)
    , _outlines(false)
    , _contours(false)
    , _slopes(true)
    , _blink_phase(true)
    , _blink(true)
    , _hand_drawn_3d(false)
    , _show_elevations(false)
    , _show_coordinates(false)
    , _show_modifiers(false)
    , _show_strength(false)
    , _ready(true)
    , _snapshot(false)
    , _compass_hex(1, 1)
    , _alt_labels(false)
    , _alt_art_loaded(false)
    , _current_hex(0, 0)
    , _blink_timer(new QTimer(this))
    , _tile_dc(std::make_unique<XCMemoryDC>())
    , _fill_timer(new QTimer(this))
{
    XC_TRACE(TraceLevel);
    SymbolSheet = _symbol_sheet.get();
    connect(_blink_timer, &QTimer::timeout, this, &MapDraw::OnBlinkTimer);
    _fill_timer->setSingleShot(true);
    connect(_fill_timer, &QTimer::timeout, this, &MapDraw::OnFillTimer);
    // The paint covers all it is asked for (below): filling the background first would only be
    // painted over.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    _art_arena.OnMiss([this] { FetchViewArt(); });
}

MapDraw::~MapDraw()
{
    XC_TRACE(TraceLevel);
    if (SymbolSheet == _symbol_sheet.get()) SymbolSheet = nullptr;
    if (_back_dc != nullptr) _back_dc->RestoreBitmap();
}

bool MapDraw::OnCreate()
{
    XC_TRACE(TraceLevel);
    if (!FitBackBuffer()) return false;
    LoadBitmaps();
    if (_blink) _blink_timer->start(BlinkPeriod);
    return true;
}

QSize MapDraw::ClientSize() const
{
    return viewport()->size();
}

bool MapDraw::FitBackBuffer()
{
    // The buffer covers the client as it is without scroll bars; it grows with it (never
    // shrinks) so that a window made smaller and larger again keeps one buffer, and a client
    // that grows by a bar's width when the bars hide (the whole map in view) keeps it too.
    QSize size = _awaiting_size
                     ? QSize(1, 1)
                     : ClientSize().expandedTo(maximumViewportSize()).expandedTo(QSize(1, 1));
    if (_back_bitmap != nullptr) {
        if (_back_bitmap->Width() >= size.width() && _back_bitmap->Height() >= size.height())
            return true;
        size = size.expandedTo(QSize(_back_bitmap->Width(), _back_bitmap->Height()));
    }
    auto bitmap = std::make_unique<XCDeviceBitmap>();
    const int room = _awaiting_size ? 0 : ScrollRoom;
    if (!bitmap->CreateWithRoom(size.width(), size.height(), room, room)) return false;
    if (_back_dc == nullptr) _back_dc = std::make_unique<XCMemoryDC>();
    _back_dc->SelectObject(bitmap.get());
    _back_bitmap = std::move(bitmap);
    return true;
}

XCRect MapDraw::WindowRect(const XCRect &rect) const
{
    const QSize client = ClientSize();
    const int width = std::min(client.width(), _back_bitmap->Width());
    const int height = std::min(client.height(), _back_bitmap->Height());
    const int ox = ViewOriginX();
    const int oy = ViewOriginY();
    return {std::max(rect._left - ox, 0), std::max(rect._top - oy, 0),
            std::min(rect._right - ox, width), std::min(rect._bottom - oy, height)};
}

void MapDraw::RedrawRect(const XCRect &rect)
{
    if (_back_dc == nullptr) return;
    if (_batch_depth == 0 && !_held) {
        const XCRect window = PaintRect(rect);
        if (!window.IsEmpty()) UpdateViewport(window.ToQRect());
        return;
    }
    const XCRect window = WindowRect(rect);
    if (window.IsEmpty()) return;
    UpdateViewport(window.ToQRect());
    // A redraw costs about a hex's rectangle more than its area: two rectangles are drawn as
    // their bounding box when that is no larger than both and that cost.
    const XCRect hex = HexAreaRect(0, 0, 1, 1);
    const long long overhead = static_cast<long long>(hex.Width()) * hex.Height();
    const auto area = [](const XCRect &r) {
        return static_cast<long long>(std::max(r.Width(), 0)) * std::max(r.Height(), 0);
    };
    XCRect merged = rect;
    for (bool again = true; again;) {
        again = false;
        for (auto it = _pending.begin(); it != _pending.end(); ++it) {
            const XCRect box{std::min(it->_left, merged._left), std::min(it->_top, merged._top),
                             std::max(it->_right, merged._right),
                             std::max(it->_bottom, merged._bottom)};
            if (area(box) > area(*it) + area(merged) + overhead) continue;
            merged = box;
            _pending.erase(it);
            again = true;
            break;
        }
    }
    _pending.push_back(merged);
}

void MapDraw::FlushRedraws()
{
    if (_pending.empty()) return;
    const std::vector<XCRect> pending = std::move(_pending);
    _pending.clear();
    for (const XCRect &rect : pending) {
        const XCRect window = PaintRect(rect);
        // The window was marked when the redraw was asked for; a merged box may reach further.
        if (!_in_paint && !window.IsEmpty()) UpdateViewport(window.ToQRect());
    }
}

MapDraw::RedrawBatch::RedrawBatch(MapDraw &view)
    : _view(view)
{
    ++_view._batch_depth;
}

MapDraw::RedrawBatch::~RedrawBatch()
{
    if (--_view._batch_depth == 0) _view.FlushRedraws();
}

XCRect MapDraw::PaintRect(const XCRect &rect)
{
    if (_back_dc == nullptr) return {};
    XCDC *dc = _back_dc.get();
    dc->SetBkMode(OPAQUE);
    dc->SetTextColor(BlackColour);
    dc->SetBkColor(WhiteColour);
    const XCRect window = WindowRect(rect);
    if (window.IsEmpty()) return {};
    _art_fetched = false;
    PushClip(dc, XCRegion::Rect(window));
    dc->SetViewportOrg(-ViewOriginX(), -ViewOriginY());
    _drawing_buffer = true;
    DrawBackground(dc, rect);
    _drawing_buffer = false;
    PostponeFill();
    if (!Is3D() && _blink_phase) DrawCurrentOutline(dc);
    // The texts stay clipped to the redrawn part: outside it nothing is drawn anew, and smoothed
    // text drawn over itself again would thicken.
    DrawElevations(dc, rect);
    DrawCoordinates(dc, rect);
    if (_labels) DrawLabels(dc, rect);
    DrawHexMessage(dc);
    PopClip(dc);
    dc->SetViewportOrg(0, 0);
    return window;
}

void MapDraw::FetchViewArt()
{
    // Only the view's painting: the snapshot and the kept tiles draw other places.
    if (!_drawing_buffer || _art_fetched) return;
    _art_fetched = true;
    const QSize client = ClientSize();
    XCDeviceBitmap bitmap;
    XCMemoryDC dc;
    if (client.isEmpty() || !bitmap.Create(1, 1, false)) return;
    // Within the painting's drawing: the same drawing again, onto a pixel of its own, where the
    // sheets only ask for their rows; the painting then goes on as it was.
    dc.SelectObject(&bitmap);
    dc.SetViewportOrg(-ViewOriginX(), -ViewOriginY());
    ++_art_fetches;
    _drawing_buffer = false;
    {
        const ArtSheet::Fetching fetching;
        DrawBackground(&dc, {ViewOriginX(), ViewOriginY(), ViewOriginX() + client.width(),
                             ViewOriginY() + client.height()});
    }
    _drawing_buffer = true;
    dc.RestoreBitmap();
}

void MapDraw::RedrawHex(int column, int row)
{
    RedrawHexArea(column, row, 1, 1);
}

void MapDraw::RedrawHexArea(int column, int row, int a, int b)
{
    RedrawRect(HexAreaRect(column, row, a, b));
}

XCRect MapDraw::HexAreaRect(int column, int row, int a, int b) const
{
    const int cx = HexCentreX(column, row);
    const int cy = HexCentreY(column, row);
    const int dx = a * ColumnPitch();
    const int dy = b * RowHeight();
    if (!Is3D()) {
        // What the forces draw over a hex: unit cells, and the strength label when shown.
        const int reach = _zoom == 0 ? ReachFlatLevel0._across : 0;
        const int across = std::max({dx, reach, _show_strength ? StrengthLabelReach() : 0});
        const int up_down = std::max(dy, _zoom == 0 ? ReachFlatLevel0._above : 0);
        return {cx - across, cy - up_down, cx + across, cy + up_down};
    }
    // An oblique hex draws further up than a row: all of what it may have drawn goes.
    const HexReach reach = Reach3D();
    return {cx - std::max(dx, reach._across), cy - std::max(dy, reach._above),
            cx + std::max(dx, reach._across), cy + std::max(dy, reach._below)};
}

int MapDraw::StrengthLabelReach() const
{
    if (_back_dc == nullptr) return 0;
    const int saved = _back_dc->SaveDC();
    SetHexTextStyle(_back_dc.get());
    // The men of a full hex and a count of guns with a limbered battery, and the halo's pixel.
    const int width = _back_dc->GetTextExtent(QStringLiteral("88888 / 888+")).width();
    _back_dc->RestoreDC(saved);
    return width / 2 + 2;
}

void MapDraw::RedrawAll()
{
    if (!_ready) return;
    const QSize client = ClientSize();
    const int ox = ViewOriginX();
    const int oy = ViewOriginY();
    RedrawRect({ox, oy, ox + client.width(), oy + client.height()});
}

bool MapDraw::UseAltArt() const
{
    return false;
}

void MapDraw::Startup()
{
    XC_TRACE(TraceLevel);
    // The battle's picture replaces whatever the empty map's held redraws would have drawn.
    if (_held) {
        _held = false;
        if (_batch_depth == 0) _pending.clear();
    }
    ReleaseOverview();
    _ready = false;
    _current_hex = HexCoord(0, 0);
    // The map may have another size and other heights now.
    _variant_draws.clear();
    DropKeptPictures();
    FindLevelSpan();
    SetScrollSizes();
    _ready = true;
    _compass_hex = HexCoord(1, 1);
    _hex_message = String();
    _hex_message_hex = HexCoord();
    ReloadAltArt();
    CheckDrawn();
    RedrawAll();
}

void MapDraw::SetCurrentHex(int column, int row)
{
    if (column != _current_hex._x || row != _current_hex._y) {
        const HexCoord old = _current_hex;
        _current_hex = HexCoord(column, row);
        _blink_phase = true;
        RedrawHex(old._x, old._y);
    }
    RedrawHex(column, row);
}

void MapDraw::ReleaseOverview()
{}

void MapDraw::OnBlinkTimer()
{
    _blink_phase = !_blink_phase;
    if (!_map->IsOnMap(_current_hex._x, _current_hex._y)) return;
    if (!BlinkFromPictures()) RedrawHex(_current_hex._x, _current_hex._y);
}

XCRect MapDraw::CurrentOutlineRect() const
{
    const Polygon outline = HexPolygon(_current_hex._x, _current_hex._y);
    XCRect rect{outline[0].x(), outline[0].y(), outline[0].x(), outline[0].y()};
    for (const QPoint &p : outline) {
        rect._left = std::min(rect._left, p.x());
        rect._top = std::min(rect._top, p.y());
        rect._right = std::max(rect._right, p.x());
        rect._bottom = std::max(rect._bottom, p.y());
    }
    // The pen's width about the line, and the pixel the right and bottom edges hold.
    return {rect._left - WidePen, rect._top - WidePen, rect._right + WidePen + 1,
            rect._bottom + WidePen + 1};
}

bool MapDraw::BlinkFromPictures()
{
    if (_back_dc == nullptr || _batch_depth > 0 || _held || !_pending.empty()) return false;
    const XCRect rect = CurrentOutlineRect();
    const XCRect window = WindowRect(rect);
    if (window.IsEmpty()) return true;
    BlinkPictures &pictures = _blink_pictures;
    const std::size_t now = _blink_phase ? 1 : 0;
    if (pictures._valid && pictures._window == window &&
        pictures._generation == _back_bitmap->Generation()) {
        QImage &buffer = _back_bitmap->Image();
        PutPixels(pictures._phase[now], buffer, window._left, window._top);
    } else {
        // The buffer shows the other phase here, as the last redraw left it; the outline's
        // rectangle redrawn gives this one.
        pictures._phase[1 - now] = std::as_const(*_back_bitmap).Image().copy(window.ToQRect());
        PaintRect(rect);
        pictures._phase[now] = std::as_const(*_back_bitmap).Image().copy(window.ToQRect());
        pictures._window = window;
        pictures._valid = !pictures._phase[0].isNull() && !pictures._phase[1].isNull();
    }
    pictures._generation = _back_bitmap->Generation();
    if (!pictures._valid ||
        !_screen_patch.Put(*viewport(), pictures._phase[now], QPoint(window._left, window._top)))
        UpdateViewport(window.ToQRect());
    return true;
}

void MapDraw::ToggleBlink()
{
    XC_TRACE(TraceLevel);
    _blink = !_blink;
    if (_blink) {
        _blink_timer->start(BlinkPeriod);
        return;
    }
    _blink_timer->stop();
    _blink_phase = true;
    if (_back_dc == nullptr) return;
    FlushRedraws();
    _back_dc->SetViewportOrg(-ViewOriginX(), -ViewOriginY());
    DrawCurrentOutline(_back_dc.get());
    _back_dc->SetViewportOrg(0, 0);
    const int cx = HexCentreX(_current_hex._x, _current_hex._y);
    const int cy = HexCentreY(_current_hex._x, _current_hex._y);
    const XCRect shown =
        WindowRect({cx - ColumnPitch(), cy - RowHeight(), cx + ColumnPitch(), cy + RowHeight()});
    if (!shown.IsEmpty()) UpdateViewport(shown.ToQRect());
}

void MapDraw::DrawCurrentOutline(XCDC *dc)
{
    const HexCoord hex = _current_hex;
    if (!_map->IsOnMap(hex._x, hex._y)) return;
    const bool three_d = Is3D();
    if (three_d) {
        // A higher hex in front covers part of the outline.
        const QPoint c = HexCentre(hex._x, hex._y);
        PushClip(dc, FrontClip(dc, hex._x, hex._y,
                               {c.x() - ColumnPitch(), c.y() - RowHeight(), c.x() + ColumnPitch(),
                                c.y() + RowHeight()}));
    }
    const XCPen previous = dc->SelectObject(_current_outline_pens[_highlight ? 1 : 0]);
    const Polygon outline = HexPolygon(hex._x, hex._y);
    dc->Polyline(outline.data(), HexPolygonPoints);
    dc->SelectObject(previous);
    _blink_phase = true;
    if (three_d) PopClip(dc);
}

QSize MapDraw::VisibleHexCount() const
{
    const QSize client = ClientSize();
    int columns = client.width() / ColumnPitch() - 1;
    int rows = client.height() / RowHeight() - 1;
    if (Is3D()) --rows;
    return {std::clamp(columns, 0, _map->Width()), std::clamp(rows, 0, _map->Height())};
}

QPoint MapDraw::CentreScroll(int column, int row) const
{
    const QSize visible = VisibleHexCount();
    return {std::clamp(column - visible.width() / 2, 0, _max_x),
            std::clamp(row - visible.height() / 2, 0, _max_y)};
}

void MapDraw::SetScrollSizes()
{
    const QSize visible = VisibleHexCount();
    SetScrollSizesX(ColumnPitch(), _map->Width() - visible.width());
    SetScrollSizesY(RowHeight(), _map->Height() - visible.height());
    const QPoint centre = CentreScroll(_current_hex._x, _current_hex._y);
    // While the view is not ready (a zoom change, a start-up, a new size), a full redraw follows:
    // the scroll only takes its place, without shifting, drawing or painting anything.
    if (!_ready) {
        SetPositionX(centre.x());
        SetPositionY(centre.y());
        return;
    }
    ScrollTo(centre.x(), centre.y());
}

bool MapDraw::SetZoomLevel(int level, int centre_column, int centre_row)
{
    XC_TRACE(TraceLevel);
    const bool three_d = level == 3 || level == 4;
    // Flat-colour shading has no oblique art.
    if (three_d && _map->ShadingMode() == 2) return false;
    if (level != _zoom) {
        // Each sheet and kept picture serves one level: what the level left draws with goes.
        DropConvertedArt();
        DropKeptPicturesAfterPaint();
    }
    _ready = false;
    _zoom = level;
    _full_redraw = three_d;
    SetScrollSizes();
    // The bars shown or hidden for the new level's ranges before it draws: the map is drawn
    // once, at the client's final size (the resize this may bring draws nothing while the view
    // is not ready).
    LayOutBars();
    const QSize visible = VisibleHexCount();
    SetPositionX(centre_column - visible.width() / 2);
    SetPositionY(centre_row - visible.height() / 2);
    _ready = true;
    RedrawAll();
    return true;
}

void MapDraw::SetLabels(bool on, bool redraw)
{
    _labels = on;
    if (on) {
        // The compass goes near the top-left corner of the view.
        const int column = _pos_x + 1;
        int row = _pos_y + (column % 2 != 0 ? 1 : 0);
        if (row == 0) row = 1;
        _compass_hex = HexCoord(column, row);
    }
    if (redraw) RedrawAll();
}

void MapDraw::SetAltLabels(bool on)
{
    _alt_labels = on;
    RedrawAll();
}

void MapDraw::SetHandDrawn3DMap(bool on)
{
    _hand_drawn_3d = on;
    RedrawAll();
}

void MapDraw::ToggleOutlines()
{
    _outlines = !_outlines;
    RedrawAll();
}

void MapDraw::ToggleContours()
{
    _contours = !_contours;
    RedrawAll();
}

void MapDraw::ToggleSlopes()
{
    _slopes = !_slopes;
    RedrawAll();
}

void MapDraw::ShowOnlyHexText(bool &text)
{
    const bool on = !text;
    _show_elevations = false;
    _show_coordinates = false;
    _show_modifiers = false;
    _show_strength = false;
    text = on;
    RedrawAll();
}

void MapDraw::ToggleElevations()
{
    ShowOnlyHexText(_show_elevations);
}

void MapDraw::ToggleCoordinates()
{
    ShowOnlyHexText(_show_coordinates);
}

void MapDraw::ToggleCombatModifiers()
{
    ShowOnlyHexText(_show_modifiers);
}

void MapDraw::ToggleUnitStrength()
{
    ShowOnlyHexText(_show_strength);
}

int MapDraw::MessageRadius(int length) const
{
    int radius = 0;
    if (_zoom == 0) {
        radius = length / 2;
        if (radius % 2 != 0) ++radius;
    } else {
        const int divisor = MessageDivisor(_zoom);
        const int k = length / divisor;
        radius = k % divisor == 0 ? k : k + 1;
    }
    return std::max(radius, 1);
}

void MapDraw::SetHexMessage(const String &text, int column, int row)
{
    XC_TRACE(TraceLevel);
    const HexCoord previous = _hex_message_hex;
    // The old text is cleared over its own width, which may be wider than the new one's, and
    // where it was drawn, should the view have moved since.
    const XCRect previous_area = previous.IsNone() ? XCRect{} : MessageArea(_hex_message, previous);
    const XCRect previous_drawn = _hex_message_drawn;
    _hex_message = text;
    _hex_message_hex = HexCoord(column, row);
    _hex_message_drawn = XCRect{};
    if (text.IsEmpty()) {
        RedrawAll();
        return;
    }
    if (!previous.IsNone()) {
        RedrawRect(previous_area);
        const bool inside = previous_drawn._left >= previous_area._left &&
                            previous_drawn._top >= previous_area._top &&
                            previous_drawn._right <= previous_area._right &&
                            previous_drawn._bottom <= previous_area._bottom;
        if (!previous_drawn.IsEmpty() && !inside) RedrawRect(previous_drawn);
    }
    if (!_hex_message_hex.IsNone()) RedrawRect(MessageArea(text, _hex_message_hex));
}

void MapDraw::PushClip(XCDC *dc, const XCRegion &region)
{
    dc->PushClip(region);
}

void MapDraw::PopClip(XCDC *dc)
{
    dc->PopClip();
}

void MapDraw::ShiftBuffer(int dx, int dy)
{
    if (_back_dc == nullptr) return;
    // Redraws waiting in a batch stay waiting: they are whole-map rectangles, drawn at the view's
    // place when the batch ends (the scroll has already moved the view's origin here).
    const QSize client = ClientSize();
    // A client narrower than one step keeps nothing of the old picture.
    const int width = std::min(client.width(), _back_bitmap->Width()) - std::abs(dx);
    const int height = std::min(client.height(), _back_bitmap->Height()) - std::abs(dy);
    if (width <= 0 || height <= 0) return;
    // The buffer lies in memory with room around it: a step moves where the picture lies, and
    // only at the room's edge its pixels (a copy through the drawing surface would read the
    // whole client into a copy first and write it back).
    _back_bitmap->Slide(dx, dy);
}

void MapDraw::ShiftBufferX(int d)
{
    ShiftBuffer(d, 0);
}

void MapDraw::ShiftBufferY(int d)
{
    ShiftBuffer(0, d);
}

void MapDraw::DrawExposed(int dx, int dy)
{
    // The strip that came into view: at the left (top) for a positive step, else at the right
    // (bottom); the whole client across the other axis.
    if (dx == 0 && dy == 0) return;
    // A hex message is kept within the view: when the view moves it may move too, and is cleared
    // where it stood and drawn where it stands now.
    const XCRect message_was = _hex_message_drawn;
    const XCRect message_is = MessageRect(_hex_message, _hex_message_hex);
    if (!message_is.IsEmpty() && message_is != message_was) {
        if (!message_was.IsEmpty()) RedrawRect(message_was);
        RedrawRect(message_is);
    }
    const QSize client = ClientSize();
    const int ox = ViewOriginX();
    const int oy = ViewOriginY();
    XCRect strip{ox, oy, ox + client.width(), oy + client.height()};
    if (dx > 0) strip._right = ox + dx;
    if (dx < 0) strip._left = strip._right + dx;
    if (dy > 0) strip._bottom = oy + dy;
    if (dy < 0) strip._top = strip._bottom + dy;
    const long long area = static_cast<long long>(strip.Width()) * strip.Height();
    _strip_from_picture = !Is3D() && area * StripFromPictureShare >=
                                         static_cast<long long>(client.width()) * client.height();
    RedrawRect(strip);
    _strip_from_picture = false;
}

void MapDraw::DrawExposedX(int d)
{
    DrawExposed(d, 0);
}

void MapDraw::DrawExposedY(int d)
{
    DrawExposed(0, d);
}

void MapDraw::paintEvent(QPaintEvent *event)
{
    _in_paint = true;
    _held = false;
    FlushRedraws();
    _in_paint = false;
    QPainter painter(viewport());
    // Beyond the buffer (none yet, or a viewport grown before the buffer follows) the viewport's
    // own background shows, as its automatic fill gave it.
    const QRect covered =
        _back_bitmap != nullptr ? std::as_const(*_back_bitmap).Image().rect() : QRect();
    const QRegion beyond = event->region() - covered;
    if (!beyond.isEmpty()) {
        const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
        for (const QRect &rect : beyond)
            painter.fillRect(rect, background);
    }
    if (_back_bitmap == nullptr) return;
    // The buffer holds what the window shows: painting only copies it.
    const QImage &buffer = std::as_const(*_back_bitmap).Image();
    const QRect part = event->rect().intersected(buffer.rect());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(part.topLeft(), buffer, part);
    if (!_fonts_prepared) {
        _fonts_prepared = true;
        // Once the first picture is on its way: a level's first visit would otherwise load its
        // label sizes' faces while the player waits.
        QTimer::singleShot(0, this, [this] { PrepareFonts(); });
    }
}

void MapDraw::PrepareFonts() const
{
    QString printable;
    for (char16_t c = u' '; c <= u'~'; ++c)
        printable.append(QChar(c));
    for (const XCFont &font : _fonts)
        font.Prepare(printable);
}

void MapDraw::resizeEvent(QResizeEvent *event)
{
    Geometry::resizeEvent(event);
    _awaiting_size = false;
    if (_back_dc != nullptr && !FitBackBuffer())
        XC_LOG(LogToErrorLog, false, LogError, 0, "in %s(), no back buffer of %dx%d",
               "MapDraw::resizeEvent", ClientSize().width(), ClientSize().height());
    const bool ready = _ready;
    _ready = false;
    SetScrollSizes();
    _ready = ready;
    RedrawAll();
}
