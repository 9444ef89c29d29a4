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

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

HexCoord FullestHex(const Control &engine)
{
    HexCoord best;
    int most = 0;
    for (int x = 0; x < engine.Width(); ++x) {
        for (int y = 0; y < engine.Height(); ++y) {
            const int n = engine._units[x][y].Count();
            if (n > most) {
                most = n;
                best = HexCoord(x, y);
            }
        }
    }
    return best;
}

// Brings counters of the hex's side from other hexes until it holds `wanted`, so that the boxes
// overflow the panel.
void Gather(Control &engine, HexCoord hex, int wanted)
{
    const int side = engine.HexSide(hex._x, hex._y);
    for (int x = 0; x < engine.Width(); ++x) {
        for (int y = 0; y < engine.Height(); ++y) {
            if (HexCoord(x, y) == hex) continue;
            HexStack &stack = engine._units[x][y];
            while (stack.Head() != nullptr && engine._units[hex._x][hex._y].Count() < wanted &&
                   stack.Head()->_value._item->_side == side) {
                engine._units[hex._x][hex._y].Append(stack.Head()->_value);
                stack.Remove(stack.Head());
            }
        }
    }
}

// States that show the panel's banners and colours.
void Dress(Control &engine, HexCoord hex)
{
    int n = 0;
    for (auto *node = engine._units[hex._x][hex._y].Head(); node != nullptr; node = node->_next) {
        Counter &counter = node->_value;
        if (counter.IsLeader()) continue;
        switch (n++) {
        case 0:
            counter._movement_used = 2;
            counter._fatigue = 350;
            counter.SetFlags(CounterLowAmmo);
            break;
        case 1:
            counter.SetFlags(CounterDisrupted | CounterIsolated);
            counter._strength = counter._strength * 3 / 4;
            break;
        case 2:
            counter.SetFlags(CounterBuildingWorks);
            counter._fatigue = 700;
            break;
        default:
            break;
        }
    }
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
    String report;
    List<Arrival> arrivals;
    List<int> releases;
    List<HexCoord> hexes;
    const int modes[2] = {0, 0};
    const bool fogs[2] = {false, false};
    if (!engine.New(argv[2], report, arrivals, releases, hexes, modes, fogs)) {
        std::fprintf(stderr, "PanelShot: cannot read the scenario %s\n", argv[2]);
        return 1;
    }
    const std::unique_ptr<XCBitmap> symbols = MapDraw::LoadMapBitmap("2DSymbols50.bmp");
    SymbolSheet = symbols.get();
    const HexCoord hex = FullestHex(engine);
    Gather(engine, hex, 12);
    Dress(engine, hex);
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
    SymbolSheet = nullptr;
    return ok ? 0 : 1;
}
