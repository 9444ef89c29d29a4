// Draws the hex information panel on a hex of a scenario into PNG pictures, in the vertical and
// the horizontal layout, in the normal and the tab view: the pictures of the documentation are
// made with it. The hex is the one holding the most counters; a few of them are given states so
// that the banners and colours show.
// Usage: PanelShot <home folder> <scenario> <picture folder>

#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Bitmap.h"
#include "gr/MapDraw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "tools/PanelScene.h"

#include <QApplication>
#include <QImage>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The hex with the most hexside features.
HexCoord HexsideHex(const Control &engine)
{
    HexCoord best;
    int most = -1;
    for (int x = 0; x < engine.Width(); ++x) {
        for (int y = 0; y < engine.Height(); ++y) {
            int n = 0;
            for (int layer = 0; layer < FeatureLayerCount; ++layer)
                n += std::popcount(
                    static_cast<unsigned>(engine.SideFeature(x, y, layer).Value() & DirectionAll));
            if (n > most) {
                most = n;
                best = HexCoord(x, y);
            }
        }
    }
    return best;
}

bool Shoot(HexInfo &panel, QSize size, const std::filesystem::path &file)
{
    panel.resize(size);
    QApplication::processEvents();
    panel.Output();
    const QImage whole = panel.grab().toImage();
    if (!whole.save(QString::fromStdString(file.string()))) {
        std::fprintf(stderr, "PanelShot: cannot write %s\n", file.string().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: PanelShot <home> <scenario> <picture folder>\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::filesystem::path out = std::filesystem::absolute(argv[3]);
    std::filesystem::current_path(argv[1]);
    InitLogPaths(std::filesystem::current_path().string(), true);

    Control engine;
    if (!panel_scene::Start(engine, argv[2])) {
        std::fprintf(stderr, "PanelShot: cannot read the scenario %s\n", argv[2]);
        return 1;
    }
    const std::unique_ptr<XCBitmap> symbols = MapDraw::LoadMapBitmap("2DSymbols50.bmp");
    SymbolSheet = symbols.get();
    const HexCoord hex = panel_scene::Crowd(engine, 12);
    const int selected[2] = {0, 2};

    HexInfo panel(&engine);
    panel.show();
    panel.SetHexAndSelection(hex._x, hex._y, selected, 2);
    bool ok = Shoot(panel, {188, 1000}, out / "panel-vertical.png");
    panel.OnTabDown();
    ok = Shoot(panel, {188, 1000}, out / "panel-vertical-tab.png") && ok;
    panel.OnTabUp();
    panel.SetPosition(HexInfoPosition::Bottom);
    ok = Shoot(panel, {1400, 125}, out / "panel-horizontal.png") && ok;
    panel.OnTabDown();
    ok = Shoot(panel, {1400, 125}, out / "panel-horizontal-tab.png") && ok;
    panel.OnTabUp();
    const HexCoord sides = HexsideHex(engine);
    panel.SetPosition(HexInfoPosition::Left);
    panel.SetHex(sides._x, sides._y);
    panel.OnTabDown();
    ok = Shoot(panel, {188, 125}, out / "panel-hexsides.png") && ok;
    panel.OnTabUp();
    SymbolSheet = nullptr;
    return ok ? 0 : 1;
}
