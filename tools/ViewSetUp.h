#pragma once
// A map view set up on a map or on a battle as the program sets up its own: shown, its drawing
// surface made and started. The map pictures and the map view's benchmark draw through it.

#include "gr/Draw.h"
#include "src/Ai/Control.h"
#include "tools/PanelScene.h"
#include "tools/WholeMapView.h"

#include <QApplication>
#include <QSize>

#include <memory>

namespace view_set_up {

// Shows the view with its client at that size and starts it; false when it has no drawing
// surface.
template <class View>
bool Open(View &view, QSize client)
{
    view.resize(client);
    view.show();
    QApplication::processEvents();
    if (!view.OnCreate()) return false;
    view.Startup();
    return true;
}

// A battle with both sides played by hand without fog of war, its units shown, and a view on it
// (not yet opened).
struct Battle
{
    Control _engine;
    std::unique_ptr<AllClientView<Draw>> _view;
};

// False when the scenario cannot be started.
inline bool Start(Battle &battle, const char *scenario)
{
    if (!panel_scene::Start(battle._engine, scenario)) return false;
    _game_ready = true;
    battle._view = std::make_unique<AllClientView<Draw>>(&battle._engine);
    return true;
}

} // namespace view_set_up
