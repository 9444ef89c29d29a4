// Fire and explosion animations: the rows of each kind of strike and shot, the muzzle and target
// points, frame after frame shown through the window's paint from the back buffer, which ends as
// it began, the waits between the steps by the side's delay (recorded, no time passes), the pause
// at the flat levels, and nothing played without the sheets.

#include "gr/Animate.h"

#include "tests/gr/ForcesKit.h"

#include <QPaintEvent>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The waits asked of FrameWait while a test runs.
std::vector<int> waits;

void RecordWait(int milliseconds)
{
    waits.push_back(milliseconds);
}

// A view that records every paint of its window: the rectangle and the probe cell the back
// buffer holds at a watched whole-map point at that moment.
class AnimateView : public LayerView<AnimateDraw>
{
public:
    using LayerView<AnimateDraw>::LayerView;

    void paintEvent(QPaintEvent *event) override
    {
        _painted.push_back(event->rect());
        if (BackBuffer() != nullptr) _seen.push_back(Hit(_watch));
        LayerView<AnimateDraw>::paintEvent(event);
    }

    QPoint _watch;
    std::vector<QRect> _painted;
    std::vector<ProbeHit> _seen;
};

class AnimateTest : public ForcesWorld<AnimateView>
{
protected:
    void SetUp() override
    {
        ForcesWorld<AnimateView>::SetUp();
        _previous_hook = SetFrameWaitHook(&RecordWait);
        waits.clear();
        _delay = Global_Delay;
        SetExplosionSeed(11);
        // No shot recorded: the hex centres.
        _engine._fire_from_direction = DirectionNone;
        _engine._fire_to_direction = DirectionNone;
    }
    void TearDown() override
    {
        SetExplosionSeed(std::nullopt);
        Global_Delay = _delay;
        SetFrameWaitHook(_previous_hook);
        ForcesWorld<AnimateView>::TearDown();
    }

    AnimateView &Open3D(int level) { return Open(level, 1000, 800); }
    // Ready to watch an animation at the point: no paints or waits recorded yet.
    void Watch(QPoint point)
    {
        QCoreApplication::processEvents();
        _view->_watch = point;
        _view->_painted.clear();
        _view->_seen.clear();
        waits.clear();
    }

    FrameWaitHook _previous_hook = nullptr;
    int _delay = 0;
};

// ---------------------------------------------------------------------------------------------
// Rows and points

TEST_F(AnimateTest, ExplosionRowsByFirerFromTheAnimationsOwnGenerator)
{
    const int dice_seed = Global_RandomSC.Seed();
    EXPECT_EQ(AnimateDraw::ExplosionRow(Find("1.2.2.3")), 5); // infantry
    EXPECT_EQ(AnimateDraw::ExplosionRow(Find("2.2")), 5);     // cavalry
    std::vector<int> rows;
    std::set<int> distinct;
    for (int i = 0; i < 40; ++i) {
        const int row = AnimateDraw::ExplosionRow(i % 2 == 0 ? Find("1.2.2.4") : nullptr);
        EXPECT_GE(row, 0);
        EXPECT_LE(row, 4);
        rows.push_back(row);
        distinct.insert(row);
    }
    EXPECT_GE(distinct.size(), 3u);
    // The same seed gives the same rows; the battle's dice never move.
    SetExplosionSeed(11);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(AnimateDraw::ExplosionRow(nullptr), rows[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(Global_RandomSC.Seed(), dice_seed);
}

TEST_F(AnimateTest, FiringRowsByFacingAndGuns)
{
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(AnimateDraw::FiringRow(Find("1.2.2.3"), DirectionFromIndex(i)), i);
        EXPECT_EQ(AnimateDraw::FiringRow(Find("1.2.2.4"), DirectionFromIndex(i)), i + 6);
        EXPECT_EQ(AnimateDraw::FiringRow(Find("3"), DirectionFromIndex(i)), i + 6); // gunboat
    }
    EXPECT_EQ(AnimateDraw::FiringRow(Find("2.2"), DirectionNone), 0);
}

TEST_F(AnimateTest, MuzzlePointsByFacingAndArm)
{
    const std::vector<QPoint> infantry = {{0, -21}, {10, -7}, {10, 4}, {0, 7}, {-10, 4}, {-10, -7}};
    const std::vector<QPoint> other = {{0, -28}, {20, -14}, {20, 8}, {0, 14}, {-20, 8}, {-20, -14}};
    for (int level : {3, 4}) {
        AnimateView &view = Open3D(level);
        const int s = level == 4 ? 2 : 1;
        const QPoint c = view.HexCentre(3, 3);
        for (int i = 0; i < 6; ++i) {
            const DirectionSet facing = DirectionFromIndex(i);
            const auto k = static_cast<std::size_t>(i);
            EXPECT_EQ(view.MuzzlePoint(Find("1.2.2.3"), facing, 3, 3), c + infantry[k] * s);
            EXPECT_EQ(view.MuzzlePoint(Find("2.2"), facing, 3, 3), c + other[k] * s);
            EXPECT_EQ(view.MuzzlePoint(Find("1.2.2.4"), facing, 3, 3), c + other[k] * s);
        }
        EXPECT_EQ(view.MuzzlePoint(Find("1.2.2.3"), DirectionNone, 3, 3), c);
        // From the firer's place in the hex.
        _engine._fire_from_direction = DirectionDownLeft;
        EXPECT_EQ(view.MuzzlePoint(Find("1.2.2.3"), DirectionUp, 3, 3),
                  view.UnitPoint(3, 3, 4) + infantry[0] * s);
        _engine._fire_from_direction = DirectionNone;
        // The target: the centre, or the target's place.
        EXPECT_EQ(view.TargetPoint(5, 5), view.HexCentre(5, 5));
        _engine._fire_to_direction = DirectionUpRight;
        EXPECT_EQ(view.TargetPoint(5, 5), view.UnitPoint(5, 5, 1));
        _engine._fire_to_direction = DirectionNone;
    }
}

// ---------------------------------------------------------------------------------------------
// Playing

TEST_F(AnimateTest, AStrikePlaysItsTwelveFramesThroughThePaintAndLeavesTheBufferAsItWas)
{
    for (int level : {3, 4}) {
        SCOPED_TRACE(level);
        Place("1.2.2.3", 4, 4);
        AnimateView &view = Open3D(level);
        const std::string sheet = level == 4 ? "Map/3DExplosion100.bmp" : "Map/3DExplosion50.bmp";
        const QImage before = view.Client();
        Watch(view.HexCentre(4, 4));
        Global_Delay = 1024;
        view.AnimateHit(Find("1.2.2.3"), 0, 4, 4); // musketry: row 5
        ASSERT_EQ(view._seen.size(), 13u);
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(view._seen[static_cast<std::size_t>(k)], (ProbeHit{sheet, 5 * 12 + k})) << k;
        EXPECT_NE(view._seen[12]._file, sheet);
        EXPECT_EQ(waits, std::vector<int>(13, 80));
        EXPECT_EQ(view.Client(), before);
        // The painted part is the frame's rectangle, centred on the target.
        const int w = level == 4 ? 63 : 31;
        const int h = level == 4 ? 64 : 32;
        const QPoint c = view.HexCentre(4, 4) - QPoint(view.ViewOriginX(), view.ViewOriginY());
        EXPECT_EQ(view._painted[0], QRect(c.x() - w / 2, c.y() - h / 2, w, h));
        _engine._units[4][4].Clear();
    }
}

TEST_F(AnimateTest, WaitsOnlyWhenTheSidesDelayIsLong)
{
    AnimateView &view = Open3D(3);
    Watch(view.HexCentre(2, 2));
    Global_Delay = 1023;
    view.AnimateBlast(0, 2, 2);
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(view._seen.size(), 13u); // all the frames still
    EXPECT_EQ(view._seen[0], (ProbeHit{"Map/3DExplosion50.bmp", 60}));
    Watch(view.HexCentre(2, 2));
    Global_Delay = 2048;
    view.AnimateBlast(1, 2, 2);
    EXPECT_EQ(waits, std::vector<int>(13, 80));
    // The computer opponent's side takes its own delay.
    _isai[1] = true;
    Global_IsAI = 0;
    Watch(view.HexCentre(2, 2));
    view.AnimateBlast(1, 2, 2);
    EXPECT_TRUE(waits.empty());
    _isai[1] = false;
    Global_IsAI = 1024;
}

TEST_F(AnimateTest, FiringFlashesAtTheMuzzleAfterRedrawingTheFirersHex)
{
    Counter &battery = Place("1.2.2.4", 3, 3, DirectionDownRight);
    AnimateView &view = Open3D(4);
    const QPoint muzzle = view.MuzzlePoint(battery._item, battery._facing, 3, 3);
    Watch(muzzle);
    view._drawn.clear();
    Global_Delay = 1024;
    view.AnimateFiring(battery._item, battery._facing, 3, 3);
    EXPECT_EQ(view._drawn.size(), 1u);
    // The redrawn hex is shown with the next paint; each step paints at once.
    ASSERT_EQ(view._seen.size(), 13u);
    EXPECT_EQ(view._seen[0], (ProbeHit{"Map/3DFiring100.bmp", (2 + 6) * 12}));
    EXPECT_EQ(view._seen[11], (ProbeHit{"Map/3DFiring100.bmp", (2 + 6) * 12 + 11}));
    EXPECT_NE(view._seen[12]._file, "Map/3DFiring100.bmp");
    EXPECT_EQ(waits, std::vector<int>(13, 80));
}

TEST_F(AnimateTest, AtTheFlatLevelsFiringIsAPauseAndStrikesPlayNothing)
{
    Place("1.2.2.3", 3, 3);
    AnimateView &view = Open(1);
    const QImage before = view.Client();
    Watch(view.HexCentre(3, 3));
    Global_Delay = 1024;
    view.AnimateFiring(Find("1.2.2.3"), DirectionUp, 3, 3);
    EXPECT_EQ(waits, std::vector<int>(16, 80));
    EXPECT_TRUE(view._painted.empty());
    Watch(view.HexCentre(3, 3));
    Global_Delay = 512;
    view.AnimateFiring(Find("1.2.2.3"), DirectionUp, 3, 3);
    EXPECT_TRUE(waits.empty());
    view.AnimateHit(nullptr, 0, 3, 3);
    view.AnimateBlast(0, 3, 3);
    EXPECT_TRUE(view._painted.empty());
    EXPECT_EQ(view.Client(), before);
}

TEST_F(AnimateTest, MissingSheetsPlayNothing)
{
    ProbeHome bare;
    bare.Enter("animate-bare",
               {"3DExplosion50.bmp", "3DExplosion100.bmp", "3DFiring50.bmp", "3DFiring100.bmp"});
    AnimateView &view = Open3D(3);
    const QImage before = view.Client();
    Watch(view.HexCentre(3, 3));
    Global_Delay = 1024;
    view.AnimateHit(nullptr, 0, 3, 3);
    view.AnimateBlast(0, 3, 3);
    view.AnimateFiring(Find("1.2.2.3"), DirectionUp, 3, 3);
    EXPECT_TRUE(waits.empty());
    EXPECT_LE(view._painted.size(), 1u); // at most the firer's hex redrawn
    EXPECT_EQ(view.Client(), before);
    _view.reset();
    bare.Leave();
}

} // namespace
