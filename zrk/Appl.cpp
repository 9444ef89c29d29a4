// The application frame's settings: the program-wide values of the frame's layout and what each
// setting changes when it changes.

#include "zrk/Appl.h"

#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Scroller.h"
#include "src/Units/Units.h"

#include <algorithm>

// Holds the frame's layout values as globals and gives the settings registry the handlers that
// change them. A handler receives the setting's new value as its second argument and stores it in
// a global or in the engine. The one for "info" goes further: it sets the panel margins, then
// derives the scroller's edge margins from them. Two small helpers shift index arrays in place.
bool _full_screen_map = false;
int _panel_left_margin = 0;
int _panel_right_margin = 0;
int _panel_top_margin = 0;
int _panel_bottom_margin = 0;
bool _first_paint = true;
bool _command_report_allowed = true;

namespace {

// Bounds for the clamps in the handlers below. An enumerator added outside them would be stored as
// the nearest bound until these change too.
constexpr int LowestToolBarType = static_cast<int>(ToolBarTypeValue::None);
constexpr int HighestToolBarType = static_cast<int>(ToolBarTypeValue::Large);
constexpr int LowestCategory = static_cast<int>(ToolBarCategoryValue::StaticAll);
constexpr int HighestCategory = static_cast<int>(ToolBarCategoryValue::Highlight);

} // namespace

void SetPanelMargins(HexInfoPosition position)
{
    // Clearing all four first keeps the old side's room from surviving a move: from Left to Top,
    // the left margin falls from 188 to 0 and the top becomes 125.
    _panel_left_margin = 0;
    _panel_right_margin = 0;
    _panel_top_margin = 0;
    _panel_bottom_margin = 0;
    switch (position) {
    case HexInfoPosition::Left:
        _panel_left_margin = PanelSideWidth;
        break;
    case HexInfoPosition::Right:
        _panel_right_margin = PanelSideWidth;
        break;
    case HexInfoPosition::Top:
        _panel_top_margin = PanelTopHeight;
        break;
    case HexInfoPosition::Bottom:
        _panel_bottom_margin = PanelTopHeight;
        break;
    }
}

void UpdateEdgeMargins()
{
    // Nothing calls this by itself when an input changes, so it must run again after each change.
    // With a toolbar height of 30 and the panel at the top, the top edge is 155, or 30 in full
    // screen.
    const bool panel_shown = !_full_screen_map;
    _edge_left_margin = panel_shown ? _panel_left_margin : 0;
    _edge_top_margin = _toolbar_height + (panel_shown ? _panel_top_margin : 0);
}

void AddProgramOptionHandlers(OptionHandlers &handlers, Units &engine)
{
    handlers.Add<bool>("backupsaves", [](bool, bool on, bool) { _backup_saves = on; });
    handlers.Add<ScrollingTypeValue>("scrollingtype",
                                     [](ScrollingTypeValue, ScrollingTypeValue type, bool) {
                                         _scrolling_type = static_cast<int>(type);
                                     });
    handlers.Add<ToolBarTypeValue>("toolbartype", [](ToolBarTypeValue, ToolBarTypeValue type,
                                                     bool) {
        _toolbar_type = std::clamp(static_cast<int>(type), LowestToolBarType, HighestToolBarType);
    });
    handlers.Add<ToolBarCategoryValue>("toolbarcategory", [](ToolBarCategoryValue,
                                                             ToolBarCategoryValue category, bool) {
        _toolbar_category = std::clamp(static_cast<int>(category), LowestCategory, HighestCategory);
    });
    // The engine is captured by reference, so it must outlive the registered handlers.
    handlers.Add<bool>("onmap", [&engine](bool, bool on, bool) { engine._on_map_results = on; });
    handlers.Add<unsigned>(
        "delay", [](unsigned, unsigned ms, bool) { Global_Delay = static_cast<int>(ms); });
    handlers.Add<unsigned>("delayisai",
                           [](unsigned, unsigned ms, bool) { Global_IsAI = static_cast<int>(ms); });
    handlers.Add<unsigned>("delayinreplay", [](unsigned, unsigned ms, bool) {
        Global_Delay_In_Replay = static_cast<int>(ms);
    });
    handlers.Add<bool>("confirmspeeds", [](bool, bool on, bool) { _confirm_speed_changes = on; });
    handlers.Add<HexInfoPosition>("info", [](HexInfoPosition, HexInfoPosition position, bool) {
        // The order matters: the edge margins are computed from the panel margins just set.
        SetPanelMargins(position);
        UpdateEdgeMargins();
    });
}

void IncrementEach(int *values, int count)
{
    // Works in place, so {0, 3} becomes {1, 4}; a count of 0 or less changes nothing.
    for (int i = 0; i < count; ++i)
        ++values[i];
}

void DecrementEach(int *values, int count)
{
    for (int i = 0; i < count; ++i)
        --values[i];
}
