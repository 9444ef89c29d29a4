#pragma once
// What the panel and list tests share: a small battle on the program's engine in a home holding
// the probe art, the program-wide symbol sheet, the texts drawn (as data) and the probe pixels
// read back into the file and cell drawn there.

#include "common/addons/lib/Callbackk.h"
#include "common/platform/Dc.h"
#include "common/vulm/lib/Bitmap.h"
#include "gr/MapDraw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "tests/GameHome.h"
#include "tests/common/platform/TestApplication.h"
#include "tests/gr/MapViewKit.h"
#include "tests/src/Scenario/EngineWorld.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Counts the calls of a callback.
struct CallCounter
{
    void Call() { ++_calls; }
    int _calls = 0;
};

// A home holding the probe art, entered before the engine is made, which reads its data there.
struct ProbeArtHome
{
    ProbeArtHome() { _home.Enter("panel", HomeArt::Probe); }
    ~ProbeArtHome() { _home.Leave(); }
    GameHome _home;
};

// The sample order of battle on an 8 x 8 Clear map, with the rules of the shipped sample battle,
// in a home holding the probe art; every text drawn is recorded.
class PanelWorld : protected ProbeArtHome, public EngineWorld<Control>
{
protected:
    void SetUp() override
    {
        TestApplication();
        EngineWorld<Control>::SetUp();
        std::ifstream pdt("Data/harrow.pdt");
        ASSERT_TRUE(_engine._pdata.Read(pdt));
        // What the boxes' tests count on, whatever the shipped rules say: movement allowances,
        // the maximum fatigue and the weapons of the sample order of battle (ranges 8 rifle
        // musket, 14 Napoleon, 5 carbine, 4 smoothbore musket).
        _engine._pdata._allowance = {8, 12, 6, 4};
        _engine._pdata._max_fatigue = 1000;
        std::istringstream weapons("R 1 1.2 8 0.2 -1\nN 1 6 14 0.6 -1\nC 1 1.1 5 0.2 -1\n"
                                   "M 1 1.2 4 0.3 -1\n$\n");
        ASSERT_TRUE(_engine._pdata.WeaponRead(weapons));
        _engine._artillery_ammo = {240, 160};
        _symbols = MapDraw::LoadMapBitmap("2DSymbols50.bmp");
        ASSERT_FALSE(_symbols->IsNull());
        SymbolSheet = _symbols.get();
        SetTextRecord(&_texts);
    }

    void TearDown() override
    {
        SetTextRecord(nullptr);
        _panel.reset();
        SymbolSheet = nullptr;
        _symbols.reset();
        ScenarioEditorBuild = false;
    }

    // A shown panel of that size (frame included) at that position, its callback counted.
    HexInfo &OpenPanel(HexInfoPosition position = HexInfoPosition::Left, QSize size = {188, 800})
    {
        _panel = std::make_unique<HexInfo>(&_engine);
        _panel->SetPosition(position);
        _panel->SetSelectionCallback(&_callback);
        _panel->resize(size);
        _panel->show();
        QCoreApplication::processEvents();
        return *_panel;
    }

    // Shows the hex afresh, with only its texts recorded.
    void Show(int column, int row)
    {
        _texts.clear();
        _panel->SetHex(column, row);
    }

    // The texts as the panel shows them: the coloured copies, not the black shadows.
    std::vector<XCDrawnText> Shown() const
    {
        std::vector<XCDrawnText> shown;
        for (const XCDrawnText &text : _texts)
            if (text._colour != BlackColour) shown.push_back(text);
        return shown;
    }

    // The shown text drawn in the rectangle's bounds, null when none.
    const XCDrawnText *Find(const QString &text, const XCRect &within = {0, 0, 10000, 10000}) const
    {
        for (const XCDrawnText &t : _texts) {
            if (t._colour == BlackColour || t._text != text) continue;
            if (t._at.x() >= within._left && t._at.x() < within._right &&
                t._at.y() >= within._top && t._at.y() < within._bottom)
                return &t;
        }
        return nullptr;
    }

    // The file and cell drawn at a client pixel of the panel.
    ProbeHit Pixel(int x, int y) const { return Decode(_panel->Surface()->Image().pixel(x, y)); }

    // A press and release of the button at a client point.
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        Press(at, button);
        Release(at, button);
    }
    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF p = at + _panel->contentsRect().topLeft();
        QMouseEvent event(QEvent::MouseButtonPress, p, _panel->mapToGlobal(p), button, button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(_panel.get(), &event);
    }
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF p = at + _panel->contentsRect().topLeft();
        QMouseEvent event(QEvent::MouseButtonRelease, p, _panel->mapToGlobal(p), button,
                          Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(_panel.get(), &event);
    }

    std::unique_ptr<XCBitmap> _symbols;
    std::vector<XCDrawnText> _texts;
    CallCounter _calls;
    ClassCallbackk<CallCounter> _callback{&_calls, &CallCounter::Call};
    std::unique_ptr<HexInfo> _panel;
};
