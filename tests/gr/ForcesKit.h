#pragma once
// What the tests of the forces layers share: the small battle of the rules tests on the program's
// engine, in a home holding the probe art, drawn by a view of the layer under test whose client
// shows the whole map; the probe pixels and the texts drawn read back as data.

#include "common/platform/Dc.h"
#include "gr/ForcesDr.h"
#include "src/Ai/Control.h"
#include "tests/GameHome.h"
#include "tests/common/platform/TestApplication.h"
#include "tests/gr/MapViewKit.h"
#include "tests/src/Scenario/EngineWorld.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A view of a layer of the forces whose drawing steps a test may reach.
template <class Layer>
class LayerView : public AllClientView<Layer>
{
public:
    explicit LayerView(Control *engine)
        : AllClientView<Layer>(engine)
    {}
    // The class-wide settings go back to their defaults with the view.
    ~LayerView() override
    {
        this->SetHighlight(false);
        this->SetUnitSymbols(false);
    }

    // Records the rectangle of every background drawn.
    void DrawBackground(XCDC *dc, const XCRect &rect) override
    {
        _drawn.push_back(rect);
        Layer::DrawBackground(dc, rect);
    }

    XCMemoryDC *Dc() { return this->_back_dc.get(); }
    const String &MapFileName() const { return this->_map_file_name; }
    // The colour at a whole-map pixel, and the probe cell it names.
    QRgb At(int x, int y) const
    {
        return this->BackBuffer()->Image().pixel(x - this->ViewOriginX(), y - this->ViewOriginY());
    }
    ProbeHit Hit(int x, int y) const { return Decode(At(x, y)); }
    ProbeHit Hit(QPoint p) const { return Hit(p.x(), p.y()); }
    QImage Client() const
    {
        return this->BackBuffer()->Image().copy(0, 0, this->ClientSize().width(),
                                                this->ClientSize().height());
    }
    void SetShowStrength(bool on) { this->_show_strength = on; }
    void SetShowModifiers(bool on) { this->_show_modifiers = on; }

    std::vector<XCRect> _drawn;
};

// A home holding the probe art, entered before the engine is made, which reads its data there.
struct ForcesHome
{
    ForcesHome() { _home.Enter("forces", HomeArt::Probe); }
    ~ForcesHome() { _home.Leave(); }
    GameHome _home;
};

// The small battle (8 x 8 Clear, the rules tests' order of battle) shown by a view of the layer
// that fills its client; units are drawn, as once a battle is loaded.
template <class View>
class ForcesWorld : protected ForcesHome, public EngineWorld<Control>
{
protected:
    static constexpr int ClientWidth = 640;
    static constexpr int ClientHeight = 720;

    void SetUp() override
    {
        TestApplication();
        EngineWorld<Control>::SetUp();
        _game_ready = true;
        SetTextRecord(&_texts);
    }
    void TearDown() override
    {
        SetTextRecord(nullptr);
        _view.reset();
        _game_ready = false;
        ScenarioEditorBuild = false;
    }

    // The view at a level, showing the whole map from its top-left corner.
    View &Open(int level, int width = ClientWidth, int height = ClientHeight)
    {
        _view = std::make_unique<View>(&_engine);
        _view->resize(width, height);
        _view->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(_view->OnCreate());
        _view->Startup();
        // No blinking outline over the cells read.
        _view->ToggleBlink();
        _view->SetCurrentHex(-1, -1);
        EXPECT_TRUE(_view->SetZoomLevel(level, 0, 0));
        return *_view;
    }

    // Draws the whole view afresh with only its texts recorded.
    void Redraw()
    {
        _texts.clear();
        _view->RedrawAll();
    }

    // The texts drawn with that string, in drawing order.
    std::vector<XCDrawnText> Texts(const QString &text) const
    {
        std::vector<XCDrawnText> found;
        for (const XCDrawnText &t : _texts)
            if (t._text == text) found.push_back(t);
        return found;
    }

    // The probe file of the level's symbol sheet, and of a 3D one.
    std::string Symbols() const
    {
        switch (_view->Zoom()) {
        case 0:
            return "Map/2DSymbols25.bmp";
        case 2:
            return "Map/2DSymbols100.bmp";
        case 3:
            return "Map/3DSymbols50.bmp";
        case 4:
            return "Map/3DSymbols100.bmp";
        default:
            return "Map/2DSymbols50.bmp";
        }
    }
    ProbeHit Cell(int cell) const { return {Symbols(), cell}; }

    std::vector<XCDrawnText> _texts;
    std::unique_ptr<View> _view;
};
