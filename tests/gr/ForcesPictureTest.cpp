// The sample battle with its units at every zoom level, drawn with the shipped art into pictures
// kept in the build folder (forces-pictures/), for people to look at; each hex that holds units
// looks different from the same hex drawn without them.

#include "common/addons/lib/Logging.h"
#include "gr/Animate.h"
#include "src/Ai/Control.h"
#include "tests/GameHome.h"
#include "tests/common/platform/TestApplication.h"
#include "tools/PanelScene.h"
#include "tools/WholeMapView.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using PictureView = AllClientView<AnimateDraw>;

class ForcesPicture : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        TestApplication();
        _home.Enter("forces-picture", HomeArt::Normal);
        ASSERT_TRUE(panel_scene::Start(_engine, "main.scn"));
        _game_ready = true;
    }
    void TearDown() override
    {
        _view.reset();
        _game_ready = false;
        _home.Leave();
    }

    // The whole map at the level in a window as large as the map.
    QImage Draw(int level)
    {
        _view = std::make_unique<PictureView>(&_engine);
        _view->SetZoomLevel(level, 0, 0);
        _view->resize(_view->MapPixelWidth(), _view->MapPixelHeight());
        _view->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(_view->OnCreate());
        _view->Startup();
        _view->ToggleBlink();
        _view->SetCurrentHex(-1, -1);
        _view->SetZoomLevel(level, 0, 0);
        return _view->BackBuffer()->Image().copy(0, 0, _view->ClientSize().width(),
                                                 _view->ClientSize().height());
    }

    GameHome _home;
    Control _engine;
    std::unique_ptr<PictureView> _view;
};

TEST_P(ForcesPicture, UnitsShowOnTheSampleBattle)
{
    const int level = GetParam();
    const std::filesystem::path folder =
        std::filesystem::path(XC_TEST_BINARY_DIR) / "forces-pictures";
    std::filesystem::create_directories(folder);
    const std::string stem = (folder / ("main-level" + std::to_string(level))).string();
    const QImage picture = Draw(level);
    ASSERT_TRUE(picture.save(QString::fromStdString(stem + ".png"))) << stem;
    // The same map before the battle is ready: terrain alone.
    _game_ready = false;
    const QImage terrain = Draw(level);
    int hexes = 0;
    for (int x = 0; x < _engine.Width(); ++x)
        for (int y = 0; y < _engine.Height(); ++y) {
            if (_engine._units[x][y].IsEmpty()) continue;
            ++hexes;
            const QPoint c = _view->HexCentre(x, y);
            int changed = 0;
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx)
                    changed += picture.pixel(c.x() + dx, c.y() + dy) !=
                                       terrain.pixel(c.x() + dx, c.y() + dy)
                                   ? 1
                                   : 0;
            EXPECT_GT(changed, 20) << "hex " << x << "," << y;
        }
    EXPECT_GT(hexes, 10);
    // A crowded hex with works and casualties, two of its units selected, moved units
    // highlighted, with colour bars (flat levels) and strengths as a player may turn them on.
    _game_ready = true;
    const HexCoord crowd = panel_scene::Crowd(_engine, 7);
    _engine.SetBreastworks(crowd._x, crowd._y, DirectionUp | DirectionDownLeft);
    _engine._casualties[1][crowd._x][crowd._y + 1] = 300 | BodiesMark;
    Draw(level);
    const int selected[] = {0, 2};
    _view->MakeCurrent(crowd._x, crowd._y, selected, 2);
    _view->ToggleHighlight(ForcesDraw::MovedUnits);
    _view->SetLeadersOnTop(true);
    // At the oblique levels the bars would stand for the bases, whose marks show here.
    _view->SetColors(level < 3);
    _view->ToggleUnitStrength();
    const QImage dressed = _view->BackBuffer()->Image().copy(0, 0, _view->ClientSize().width(),
                                                             _view->ClientSize().height());
    ASSERT_TRUE(dressed.save(QString::fromStdString(stem + "-dressed.png"))) << stem;
    EXPECT_NE(dressed, picture);
}

INSTANTIATE_TEST_SUITE_P(Levels, ForcesPicture, ::testing::Values(0, 1, 2, 3, 4),
                         [](const auto &info) { return "Level" + std::to_string(info.param); });

} // namespace
