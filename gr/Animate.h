#pragma once
// The layer of the map view that plays short sprite animations at the oblique levels: the flash
// of a unit firing, a strike at its target and a blast over a melee hex, frame by frame into the
// back buffer, each frame shown at once by repainting its rectangle. At the flat levels the
// firing is only a pause of the same length. No input is handled while an animation plays.

#include "gr/ZoomDr.h"

#include <QPoint>

#include <memory>
#include <optional>

class Item;
class SpriteStrip;

// The explosion rows of artillery strikes come from a generator of the animations' own, never
// the battle's dice, which peers must keep in step. A seed makes them repeatable (tests and
// benchmarks); none returns to a generator seeded from the clock.
void SetExplosionSeed(std::optional<int> seed);

class AnimateDraw : public ZoomDraw
{
public:
    // A row of twelve frames, stepped thirteen times: the last step puts the background back.
    static constexpr int Frames = 12;
    static constexpr int Steps = Frames + 1;
    // The wait before each step, only when the side's action delay is at least SlowDelay.
    static constexpr int FrameDelay = 80;
    static constexpr int SlowDelay = 1024;
    // At the flat levels a firing is this many waits.
    static constexpr int FlatPauseSteps = 16;
    // The backing surface holds the largest frame.
    static constexpr int SpriteSurface = 128;
    // Explosion rows: 0 to 4 artillery strikes, 5 musketry and the melee blast.
    static constexpr int ArtilleryRows = 5;
    static constexpr int MusketryRow = 5;

    explicit AnimateDraw(Control *engine, QWidget *parent = nullptr);
    ~AnimateDraw() override;

    // A unit firing: its flash at the muzzle (oblique levels), else a pause.
    void AnimateFiring(const Item *firer, DirectionSet facing, int column, int row);
    // A strike at the hex by the firer (none: artillery), the delay that of the side.
    void AnimateHit(const Item *firer, int side, int column, int row);
    // A blast over a melee hex.
    void AnimateBlast(int side, int column, int row);

    // Where the flash stands: the firer's place (or the hex centre) moved toward its facing.
    QPoint MuzzlePoint(const Item *firer, DirectionSet facing, int column, int row) const;
    // Where a strike lands: the target's place, or the hex centre.
    QPoint TargetPoint(int column, int row) const;
    static int FiringRow(const Item *firer, DirectionSet facing);
    // Artillery (or no firer) draws one of rows 0 to 4, anything else row 5.
    static int ExplosionRow(const Item *firer);

private:
    // One row of a sheet of cells w x h, centred on the point; the side's delay paces it.
    void Play(const XCBitmap *sheet, int w, int h, int row, QPoint centre, int side);
    // The window's part of a whole-map rectangle shown from the back buffer now.
    void Show(const XCRect &rect);
    // The unit point of a place in the hex, or the centre for "None".
    QPoint PlacePoint(DirectionSet place, int column, int row) const;

    std::unique_ptr<SpriteStrip> _sprite;
};
