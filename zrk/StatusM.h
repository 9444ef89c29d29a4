#pragma once
// The status layer's reports: strengths, objectives, supply sources, leader casualties, the
// victory report, locations, the music playing and the weather forecast; and the one reading of
// the victory score that both the victory report and the victory screen show. Every report only
// reads the engine; a side played by the computer opponent with fog of war is left out or shown
// with vague words.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Callbackk.h"
#include "common/vulm/lib/SmartDialog.h"
#include "src/Base/Misc.h"
#include "zrk/ReinfM.h"

#include <memory>
#include <string>
#include <vector>

class Count;
class Fallen;
class MapLabel;
class QListWidget;
class Units;
struct Organization;

// ---- the victory score as the interface shows it

struct VictoryShown
{
    int _result; // read from the Union's side: 0 major Confederate victory .. 4 major Union
    const char
        *_picture;      // "Screens/uvictory.bmp", "Screens/cvictory.bmp" or "Screens/nvictory.bmp"
    const char *_sound; // "Media/uvictory.wav", ...
    String _outcome; // "%s Major Defeat" .. "%s Major Victory" with the first side's name, "Draw"
};
// The engine's level (from the first side's view, 0 major defeat .. 4 major victory) of the
// first side turned into the result, picture, sound and outcome text.
VictoryShown ShowVictory(int level, int first_side);

// ---- the report lines

// Tabs by depth, the strength in 6 places, a tab and the name, and " [n%]" of the strength in
// good order when some is routed or disrupted (none for a strength of 0).
String StrengthLine(const Organization &tally);

// What the objective value filter depends on.
struct ObjectiveFog
{
    bool _extreme = false; // optional rule "Extreme Fog of War"
    int _side = 0;         // the side to move
    int _first_side = 0;   // the parameter data's first side
    bool _ai_fog = false;  // the side to move is run by the computer with fog of war
    bool _opponent_fog = false;
};
ObjectiveFog ObjectiveFogOf(const Count &engine);
// The line through the filter: blank-separated tokens, each written back with one blank after
// it, the value tokens with the hidden numbers replaced.
String FilterObjectiveValues(const std::string &line, const ObjectiveFog &fog);
// The owner, column and row, and the value: "n X" or "?? X" for an exit objective, else its text.
String ObjectiveLine(const Units &engine, int x, int y);
// The side name and "\t( c,  r)".
String SourceLine(int side, int x, int y);
// "K", "W" or "C", " (nVP)" with leader points, "-" and the name.
String CasualtyLine(const Units &engine, const Fallen &fallen);
// The label text and " (c, r)".
String LocationLine(const MapLabel &label);
HexCoord LabelHex(const MapLabel &label);
// The music name box's text; the name is the file's name with its extension.
String MusicText(const std::string &name);
inline constexpr const char *MusicCaption = "Background Music";
// The weather forecast's text.
String ForecastText(const Count &engine);
inline constexpr const char *ForecastCaption = "Weather Forecast";
// "KILLED", "WOUNDED", "CAPTURED".
const char *FateMessage(int fate);

// ---- the dialogs

// A list dialog whose lines stand for hexes: a selection remembers the line's hex and calls the
// layer back, which scrolls the map there.
class HexListDialog : public CSmartDialog
{
public:
    HexListDialog(const char *template_name, const char *caption, const char *label, QSize units,
                  Units *engine, QWidget *parent, Callbackk *selected);

    void OnShowWindow(bool show) override;
    bool OnInitDialog() override;
    virtual void Fill() = 0;
    HexCoord SelectedHex() const { return _selected_hex; }
    const std::vector<HexCoord> &Hexes() const { return _hexes; }
    QListWidget *List() const { return _list; }

protected:
    void Add(const String &line, HexCoord hex);
    void Clear();

    Units *_engine;
    QListWidget *_list;

private:
    void OnSelectionChange();

    std::vector<HexCoord> _hexes;
    HexCoord _selected_hex;
    Callbackk *_selected;
};

class ObjectiveDialog : public HexListDialog
{
public:
    static constexpr const char *TemplateName = "ObjectiveDialog";
    static constexpr int TabStop = 16; // dialog units
    ObjectiveDialog(Count *engine, QWidget *parent, Callbackk *selected);
    void Fill() override;

private:
    Count *_count;
};

class SourceDialog : public HexListDialog
{
public:
    static constexpr const char *TemplateName = "SourceDialog";
    SourceDialog(Units *engine, QWidget *parent, Callbackk *selected);
    void Fill() override;
};

class LocationDialog : public HexListDialog
{
public:
    static constexpr const char *TemplateName = "LocationDialog";
    LocationDialog(Units *engine, QWidget *parent, Callbackk *selected);
    void Fill() override;
};

// Strengths by formation: the Union's in list 101, the Confederacy's in 102.
class StrengthDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "StrengthDialog";
    StrengthDialog(Count *engine, QWidget *parent);
    bool OnInitDialog() override;
    QListWidget *List(int side) const { return _lists[side == 1 ? 1 : 0]; }

private:
    Count *_engine;
    QListWidget *_lists[2];
};

// Leader casualties: the Union's in list 101, the Confederacy's in 102; a selection in one
// clears the other's and calls the layer back with the casualty's hex and fate.
class CasualtyDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "CasualtyDialog";
    CasualtyDialog(Units *engine, QWidget *parent, Callbackk *selected);
    void OnShowWindow(bool show) override;
    bool OnInitDialog() override;
    void Fill();
    HexCoord SelectedHex() const { return _selected_hex; }
    int SelectedFate() const { return _selected_fate; }
    QListWidget *List(int side) const { return _lists[side == 1 ? 1 : 0]; }

private:
    void OnSelectionChange(int side);

    Units *_engine;
    QListWidget *_lists[2];
    HexCoord _selected_hex;
    int _selected_fate;
    Callbackk *_selected;
};

// The losses, objective points, levels, total and outcome; "VictoryLeader" with leader losses.
class VictoryDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "VictoryDialog";
    static constexpr const char *LeaderTemplateName = "VictoryLeader";
    VictoryDialog(Count *engine, QWidget *parent, bool leader_losses);
    bool OnInitDialog() override;

private:
    void Value(int id, int value);

    Count *_engine;
    bool _leader_losses;
};

// The status reports layer of the main window: objectives, supply sources, locations, strength,
// casualties and victory.
class StatusMenu : public ReinfMenu
{
public:
    static constexpr int StrengthCommand = 601;
    static constexpr int ObjectivesCommand = 602;
    static constexpr int SourcesCommand = 603;
    static constexpr int CasualtiesCommand = 604;
    static constexpr int RemovedCommand = 605;
    static constexpr int VictoryCommand = 606;
    static constexpr int LocationsCommand = 607;
    static constexpr int MusicCommand = 608;
    static constexpr int ForecastCommand = 609;

    StatusMenu(bool campaign_game, int campaign_side, QWidget *parent = nullptr);
    ~StatusMenu() override;

    void MakeDialogs() override;
    void DestroyDialogs() override;

    // ---- the commands
    void OnStrength();
    void OnObjectives();
    void OnSources();
    void OnCasualties();
    void OnRemoved();
    // The victory report; in test mode the scenario's name on standard output instead.
    void OnVictory();
    // The labels show while the dialog is open, and return to their state before it.
    void OnLocations();
    void OnMusicName();
    void OnForecast();

    ObjectiveDialog *Objectives() const { return _objective_dialog.get(); }
    SourceDialog *Sources() const { return _source_dialog.get(); }
    CasualtyDialog *Casualties() const { return _casualty_dialog.get(); }
    LocationDialog *Locations() const { return _location_dialog.get(); }

private:
    // The dialogs' callbacks.
    void GotoObjective();
    void GotoSource();
    void GotoLocation();
    void ShowCasualty();

    ClassCallbackk<StatusMenu> _objective_callback;
    ClassCallbackk<StatusMenu> _source_callback;
    ClassCallbackk<StatusMenu> _location_callback;
    ClassCallbackk<StatusMenu> _casualty_callback;
    std::unique_ptr<ObjectiveDialog> _objective_dialog;
    std::unique_ptr<CasualtyDialog> _casualty_dialog;
    std::unique_ptr<LocationDialog> _location_dialog;
    std::unique_ptr<SourceDialog> _source_dialog;
};
