// Plays the short fire, strike and melee animations on the map view at the oblique levels.

#include "gr/Animate.h"

#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Bitmap.h"
#include "src/Ai/Control.h"

#include <QRect>

#include <array>

namespace {

// The muzzle's shift from the firer's place by facing, at level 3 (doubled at 4): infantry, and
// every other arm.
struct Muzzle
{
    QPoint _infantry;
    QPoint _other;
};
constexpr std::array<Muzzle, 6> Muzzles = {{
    {QPoint(0, -21), QPoint(0, -28)},
    {QPoint(10, -7), QPoint(20, -14)},
    {QPoint(10, 4), QPoint(20, 8)},
    {QPoint(0, 7), QPoint(0, 14)},
    {QPoint(-10, 4), QPoint(-20, 8)},
    {QPoint(-10, -7), QPoint(-20, -14)},
}};
// Firing rows: the facing, plus this for a unit with guns.
constexpr int GunRows = 6;

// The generator of the explosion rows, made on first use.
std::optional<RandomSC> explosion_random;
std::optional<int> explosion_seed;

RandomSC &ExplosionRandom()
{
    if (!explosion_random.has_value()) {
        if (explosion_seed.has_value())
            explosion_random.emplace(*explosion_seed);
        else
            explosion_random.emplace();
    }
    return *explosion_random;
}

} // namespace

void SetExplosionSeed(std::optional<int> seed)
{
    explosion_seed = seed;
    explosion_random.reset();
}

AnimateDraw::AnimateDraw(Control *engine, QWidget *parent)
    : ZoomDraw(engine, parent)
    , _sprite(std::make_unique<SpriteStrip>(nullptr, SpriteSurface, SpriteSurface))
{
    XC_TRACE(TraceLevel);
}

AnimateDraw::~AnimateDraw()
{
    XC_TRACE(TraceLevel);
}

int AnimateDraw::FiringRow(const Item *firer, DirectionSet facing)
{
    const int f = DirectionIndex(facing);
    return (f < GunRows ? f : 0) + (firer != nullptr && firer->HasGuns() ? GunRows : 0);
}

int AnimateDraw::ExplosionRow(const Item *firer)
{
    if (firer != nullptr && !firer->HasGuns()) return MusketryRow;
    return static_cast<int>(ExplosionRandom().Next() * ArtilleryRows);
}

QPoint AnimateDraw::PlacePoint(DirectionSet place, int column, int row) const
{
    const int i = DirectionIndex(place);
    if (i >= Places) return HexCentre(column, row);
    return UnitPoint(column, row, i);
}

QPoint AnimateDraw::TargetPoint(int column, int row) const
{
    return PlacePoint(_engine->_fire_to_direction, column, row);
}

QPoint AnimateDraw::MuzzlePoint(const Item *firer, DirectionSet facing, int column, int row) const
{
    QPoint point = PlacePoint(_engine->_fire_from_direction, column, row);
    const int f = DirectionIndex(facing);
    if (f >= static_cast<int>(Muzzles.size())) return point;
    const int s = Zoom() == Level4 ? 2 : 1;
    const Muzzle &m = Muzzles[static_cast<std::size_t>(f)];
    const bool infantry = firer != nullptr && firer->Arm() == ArmInfantry;
    return point + (infantry ? m._infantry : m._other) * s;
}

void AnimateDraw::AnimateFiring(const Item *firer, DirectionSet facing, int column, int row)
{
    XC_TRACE(TraceLevel);
    const int side = firer == nullptr ? -1 : firer->_side;
    if (!Is3D()) {
        if (Delay(side) < SlowDelay) return;
        for (int i = 0; i < FlatPauseSteps; ++i)
            FrameWait(FrameDelay);
        return;
    }
    RedrawHex(column, row);
    const int s = Zoom() == Level4 ? 2 : 1;
    Play(FiringSheet(), ::FiringSheet._w * s, ::FiringSheet._h * s, FiringRow(firer, facing),
         MuzzlePoint(firer, facing, column, row), side);
}

void AnimateDraw::AnimateHit(const Item *firer, int side, int column, int row)
{
    XC_TRACE(TraceLevel);
    if (!Is3D()) return;
    const FigureSheet &cell = Zoom() == Level4 ? ExplosionSheet100 : ::ExplosionSheet;
    Play(ExplosionSheet(), cell._w, cell._h, ExplosionRow(firer), TargetPoint(column, row), side);
}

void AnimateDraw::AnimateBlast(int side, int column, int row)
{
    XC_TRACE(TraceLevel);
    if (!Is3D()) return;
    const FigureSheet &cell = Zoom() == Level4 ? ExplosionSheet100 : ::ExplosionSheet;
    Play(ExplosionSheet(), cell._w, cell._h, MusketryRow, HexCentre(column, row), side);
}

void AnimateDraw::Play(const XCBitmap *sheet, int w, int h, int row, QPoint centre, int side)
{
    if (sheet == nullptr || _back_dc == nullptr) return;
    // The frames are drawn over the buffer as it is now, and its parts put back after them.
    FlushRedraws();
    XCDC *dc = _back_dc.get();
    const XCRect rect{centre.x() - w / 2, centre.y() - h / 2, centre.x() - w / 2 + w,
                      centre.y() - h / 2 + h};
    const bool paced = Delay(side) >= SlowDelay;
    // Map pixels, as every drawing of the view takes them.
    dc->SetViewportOrg(-ViewOriginX(), -ViewOriginY());
    _sprite->Start(dc, rect, sheet, QPoint(0, row * h), Frames, -1);
    for (int step = 0; step < Steps; ++step) {
        if (paced) FrameWait(FrameDelay);
        _sprite->Step(dc);
        Show(rect);
    }
    dc->SetViewportOrg(0, 0);
}

void AnimateDraw::Show(const XCRect &rect)
{
    const QRect shown =
        QRect(rect._left - ViewOriginX(), rect._top - ViewOriginY(), rect.Width(), rect.Height())
            .intersected(QRect(QPoint(0, 0), ClientSize()));
    // Painted now, through the window's paint, from the back buffer.
    if (!shown.isEmpty()) viewport()->repaint(shown);
}
