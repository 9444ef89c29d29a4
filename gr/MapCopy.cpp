// Turns the mouse on the map view into the main window's commands: clicks, drags and right clicks.

#include "gr/MapCopy.h"

#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Bitmap.h"
#include "src/Base/Map.h"

#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

bool MapCopy::_unit_symbols = false;

namespace {

// The places of the sheets in UnitSheetFiles: the 2D symbols at 25, 50 and 100, their
// alternatives, the 3D symbols at 100 and 50, then pairs at 100 and 50 of the seven figure
// sheets, the six base sheets, the explosion and the firing.
constexpr std::size_t AltSymbols2D = 3;
constexpr std::size_t Symbols3D100 = 6;
constexpr std::size_t Symbols3D50 = 7;
constexpr int FigureSheetCount = 7;
constexpr int BaseSheetCount = 6;
constexpr std::size_t FirstFigures = 8;
constexpr std::size_t FirstBases = FirstFigures + 2 * FigureSheetCount;
constexpr std::size_t Explosion100 = FirstBases + 2 * BaseSheetCount;
constexpr std::size_t Firing100 = Explosion100 + 2;

void SleepFor(int milliseconds)
{
    // The monotonic clock: a change of the wall clock neither ends the wait nor stretches it.
    std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                  std::chrono::milliseconds(milliseconds));
}

FrameWaitHook frame_wait_hook = nullptr;

} // namespace

const std::vector<std::string> &MapCopy::UnitSheetFiles()
{
    static const std::vector<std::string> files = [] {
        std::vector<std::string> names = {
            "2DSymbols25.bmp",  "2DSymbols50.bmp",   "2DSymbols100.bmp", "2DSymbols25a.bmp",
            "2DSymbols50a.bmp", "2DSymbols100a.bmp", "3DSymbols100.bmp", "3DSymbols50.bmp"};
        for (int k = 0; k < FigureSheetCount; ++k)
            for (const char *scale : {"100", "50"})
                names.push_back(std::string("3DUnits") + scale + static_cast<char>('a' + k) +
                                ".bmp");
        for (int k = 0; k < BaseSheetCount; ++k)
            for (const char *scale : {"100", "50"})
                names.push_back(std::string("3DBases") + scale + static_cast<char>('a' + k) +
                                ".bmp");
        for (const char *name :
             {"3DExplosion100.bmp", "3DExplosion50.bmp", "3DFiring100.bmp", "3DFiring50.bmp"})
            names.emplace_back(name);
        return names;
    }();
    return files;
}

MapCopy::MapCopy(Map *map, QWidget *parent)
    : JumpMap(map, parent)
    , _pointed_hex(0, 0)
    , _range_hex()
    , _beep(true)
    , _smooth(false)
    , _pressed(false)
    , _roaming(false)
{
    XC_TRACE(TraceLevel);
    // Roaming and the range display follow a mouse without a button down.
    viewport()->setMouseTracking(true);
}

MapCopy::~MapCopy()
{
    XC_TRACE(TraceLevel);
}

bool MapCopy::OnCreate()
{
    XC_TRACE(TraceLevel);
    if (!JumpMap::OnCreate()) return false;
    LoadUnitBitmaps();
    return true;
}

void MapCopy::LoadUnitBitmaps()
{
    XC_TRACE(TraceLevel);
    _unit_sheets.clear();
    for (const std::string &name : UnitSheetFiles())
        _unit_sheets.emplace_back(name, &_art_arena);
}

void MapCopy::CollectArt(std::vector<const ArtSheet *> &sheets) const
{
    JumpMap::CollectArt(sheets);
    for (const ArtSheet &sheet : _unit_sheets)
        sheets.push_back(&sheet);
}

HexCoord MapCopy::HexAt(QPoint at) const
{
    return PixelToHex(at.x() + ViewOriginX(), at.y() + ViewOriginY());
}

bool MapCopy::IsInClient(QPoint at) const
{
    return QRect(QPoint(0, 0), ClientSize()).contains(at);
}

void MapCopy::ShowRange(HexCoord hex)
{
    char text[32];
    std::snprintf(text, sizeof text, "Range: %d", HexDistance(_current_hex, hex));
    _range_hex = hex;
    SetHexMessage(text, hex._x, hex._y);
}

namespace {

void Call(const std::unique_ptr<Callbackk> &callback)
{
    if (callback != nullptr) (*callback)();
}

} // namespace

void MapCopy::OnLButtonDown(QPoint at, bool shift)
{
    const HexCoord hex = HexAt(at);
    if (shift && !_roaming) {
        ShowRange(hex);
        return;
    }
    _roaming = false;
    _pressed = true;
    if (hex == _current_hex) return;
    SetCurrentHex(hex._x, hex._y);
    Call(_select_callback);
}

void MapCopy::OnMouseMove(QPoint at)
{
    // The window sees the mouse only over its client, as the platform's window did.
    if (!IsInClient(at)) return;
    const HexCoord hex = HexAt(at);
    if (_roaming) {
        if (hex == _current_hex) return;
        SetCurrentHex(hex._x, hex._y);
        Call(_select_callback);
        return;
    }
    // The same text at the same hex would only be drawn again.
    if (ShowsRange() && hex != _range_hex) ShowRange(hex);
}

void MapCopy::OnLButtonUp(QPoint at)
{
    if (ShowsRange()) {
        SetHexMessage(String(), -1, -1);
        _range_hex = HexCoord();
        return;
    }
    const bool pressed = _pressed;
    _pressed = false;
    // A release outside the window ends the press: taken as the hex at the nearest edge it
    // would drop the selection there.
    if (!IsInClient(at)) return;
    _pointed_hex = HexAt(at);
    if (pressed && _pointed_hex != _current_hex) Call(_drop_callback);
}

void MapCopy::OnLButtonDblClk(QPoint)
{
    _pressed = true;
    Call(_double_click_callback);
}

void MapCopy::OnRButtonDown(QPoint at, bool alt)
{
    _pointed_hex = HexAt(at);
    Call(alt ? _alt_poke_callback : _poke_callback);
}

void MapCopy::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(at, (event->modifiers() & Qt::ShiftModifier) != 0);
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(at, (event->modifiers() & Qt::AltModifier) != 0);
}

void MapCopy::mouseMoveEvent(QMouseEvent *event)
{
    OnMouseMove(event->position().toPoint());
}

void MapCopy::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) OnLButtonUp(event->position().toPoint());
}

void MapCopy::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(at);
    else if (event->button() == Qt::RightButton)
        // A quick second right click is a right click of its own.
        OnRButtonDown(at, (event->modifiers() & Qt::AltModifier) != 0);
}

void MapCopy::StartRoaming()
{
    _roaming = true;
}

void MapCopy::ScrollToHex(int column, int row, bool exact)
{
    XC_TRACE(TraceLevel);
    // The buffer shifts, even at the levels that otherwise redraw on every scroll: smooth steps
    // and a move along one axis draw only the strip they expose, where a whole redraw of the
    // oblique view for each shown action cost more than the action's own hexes.
    const bool cleared = _full_redraw;
    if (cleared) _full_redraw = false;
    QPoint target;
    if (exact) {
        target = CentreScroll(column, row);
    } else {
        // The least move that brings the hex into the middle half of the window.
        const QSize visible = VisibleHexCount();
        auto axis = [](int at, int position, int count, int max) {
            if (at < position + count / 4)
                position = at - count / 4;
            else if (at > position + 3 * count / 4)
                position = at - 3 * count / 4;
            return std::clamp(position, 0, std::max(max, 0));
        };
        target = {axis(column, _pos_x, visible.width(), _max_x),
                  axis(row, _pos_y, visible.height(), _max_y)};
    }
    if (_smooth) {
        while (_pos_x != target.x()) {
            const int before = _pos_x;
            ScrollTo(_pos_x + (target.x() > _pos_x ? 1 : -1), _pos_y);
            if (_pos_x == before) break;
        }
        while (_pos_y != target.y()) {
            const int before = _pos_y;
            ScrollTo(_pos_x, _pos_y + (target.y() > _pos_y ? 1 : -1));
            if (_pos_y == before) break;
        }
    } else {
        ScrollTo(target.x(), target.y());
    }
    if (cleared) _full_redraw = true;
}

bool MapCopy::ChangeZoom(int level, bool keep_window_centre)
{
    HexCoord centre = _current_hex;
    if (keep_window_centre) {
        const QSize visible = VisibleHexCount();
        centre = HexCoord(_pos_x + visible.width() / 2, _pos_y + visible.height() / 2);
    }
    return SetZoomLevel(level, centre._x, centre._y);
}

void MapCopy::JumpTo(QPoint point)
{
    XC_TRACE(TraceLevel);
    const HexCoord hex = PixelToHex(point.x(), point.y());
    const QPoint scroll = CentreScroll(hex._x, hex._y);
    // The view at its new place and the outline at the new hex are drawn together and put on
    // the screen once, with the panels the jump changes (on the window's next turn, or when the
    // caller paints): painted at once, the view would go to the screen with the outline at the
    // old hex, and again for the two hexes.
    const PaintOnNextTurn paint(*this);
    const RedrawBatch batch(*this);
    ScrollTo(scroll.x(), scroll.y());
    SetCurrentHex(hex._x, hex._y);
}

void MapCopy::RedrawHexAndNeighbours(int column, int row)
{
    RedrawHex(column, row);
    for (int direction : DirectionBits) {
        HexCoord next;
        if (NeighbourOf(column, row, direction, next)) RedrawHex(next._x, next._y);
    }
}

void MapCopy::RedrawHexes(const List<HexCoord> &hexes)
{
    ListIterator<HexCoord> each(hexes);
    for (const ListNode<HexCoord> *node = each.Next(); node != nullptr; node = each.Next())
        RedrawHex(node->_value._x, node->_value._y);
}

const ArtSheet *MapCopy::Art(std::size_t index) const
{
    return index < _unit_sheets.size() ? &_unit_sheets[index] : nullptr;
}

const XCBitmap *MapCopy::UnitSheet(int figure_type) const
{
    return UnitSheetAt(_zoom, figure_type);
}

const XCBitmap *MapCopy::UnitSheetAt(int level, int figure_type) const
{
    const ArtSheet *art = UnitArtAt(level, figure_type);
    return art == nullptr ? nullptr : art->Get();
}

const ArtSheet *MapCopy::UnitArtAt(int level, int figure_type) const
{
    std::size_t index = 0;
    switch (level) {
    case 0:
    case 2:
        index = (_unit_symbols ? AltSymbols2D : 0) + (level == 0 ? 0 : 2);
        break;
    case 3:
    case 4: {
        const std::size_t at_50 = level == 3 ? 1 : 0;
        if (figure_type == -1) {
            index = level == 3 ? Symbols3D50 : Symbols3D100;
            break;
        }
        if (figure_type < 0 || figure_type >= FigureSheetCount) return nullptr;
        index = FirstFigures + 2 * static_cast<std::size_t>(figure_type) + at_50;
        break;
    }
    default:
        index = (_unit_symbols ? AltSymbols2D : 0) + 1;
        break;
    }
    return index < _unit_sheets.size() ? &_unit_sheets[index] : nullptr;
}

const ArtSheet *MapCopy::BaseArt(int base_type) const
{
    if (base_type < 0 || base_type >= BaseSheetCount) return nullptr;
    return Art(FirstBases + 2 * static_cast<std::size_t>(base_type) + (_zoom == 3 ? 1 : 0));
}

const XCBitmap *MapCopy::BaseSheet(int base_type) const
{
    const ArtSheet *art = BaseArt(base_type);
    return art == nullptr ? nullptr : art->Get();
}

const XCBitmap *MapCopy::ExplosionSheet() const
{
    const ArtSheet *art = Art(Explosion100 + (_zoom == 3 ? 1 : 0));
    return art == nullptr ? nullptr : art->Get();
}

const XCBitmap *MapCopy::FiringSheet() const
{
    const ArtSheet *art = Art(Firing100 + (_zoom == 3 ? 1 : 0));
    return art == nullptr ? nullptr : art->Get();
}

QPoint MapCopy::UnitSymbolCell(int n) const
{
    const int size = _zoom == 2 || _zoom == 4 ? 64 : 32;
    return {n % SymbolColumns * size, n / SymbolColumns * size};
}

void MapCopy::SetSelectCallback(std::unique_ptr<Callbackk> callback)
{
    _select_callback = std::move(callback);
}

void MapCopy::SetDoubleClickCallback(std::unique_ptr<Callbackk> callback)
{
    _double_click_callback = std::move(callback);
}

void MapCopy::SetPokeCallback(std::unique_ptr<Callbackk> callback)
{
    _poke_callback = std::move(callback);
}

void MapCopy::SetAltPokeCallback(std::unique_ptr<Callbackk> callback)
{
    _alt_poke_callback = std::move(callback);
}

void MapCopy::SetDropCallback(std::unique_ptr<Callbackk> callback)
{
    _drop_callback = std::move(callback);
}

void FrameWait(int milliseconds)
{
    if (milliseconds <= 0) return;
    if (frame_wait_hook != nullptr) {
        frame_wait_hook(milliseconds);
        return;
    }
    SleepFor(milliseconds);
}

FrameWaitHook SetFrameWaitHook(FrameWaitHook hook)
{
    return std::exchange(frame_wait_hook, hook);
}
