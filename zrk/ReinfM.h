#pragma once
// The reinforcements layer's dialogs: the schedule of reinforcements still to come, the arrived
// reinforcements waiting to be placed, the releases of fixed units, and the unit list of one
// reinforcement (which the status reports reuse for the removed units). The layer itself hands
// each dialog a callback that scrolls the map, places an arrival or shows a released unit; the
// dialogs only keep beside their lines what each line stands for.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Callbackk.h"
#include "common/addons/lib/List.h"
#include "common/vulm/lib/SmartDialog.h"
#include "info/IconList.h"
#include "src/Base/Counter.h"
#include "src/Base/Misc.h"
#include "zrk/AIM.h"
#include "zrk/DialogParts.h"
#include "zrk/ScrollPause.h"

#include <initializer_list>
#include <memory>
#include <vector>

class Date;
class Item;
class QListWidget;
class Release;
class Reinforce;
class Scheduled;
class Units;

// ---- the lines, as the lists show them

// A chance as "45%", or as a word when the opponent is played with fog of war: "Low" up to 33,
// then the middle word ("Med." in the reinforcement lists, "Medium" in the forecast), "High"
// from 67.
String ChanceText(int percent, bool vague, const char *middle = "Med.");
// Whether chances are shown as words: the opponent of the side to move is played with fog of war.
[[nodiscard]] bool ChancesVague(const Units &engine);
// "* " for a passed date, the date, the chance with the bonus of failed rolls, the arrival hex,
// up to three alternatives then "...", the side name and the first unit (", ..." for more).
String ScheduleLine(const Scheduled &entry, const Date &now, bool vague);
// The side name of the first unit, its name, ", ..." for more units, and the hex.
String ArrivedLine(const Reinforce &group);
// "* " for a passed date, the date, the chance, the side name and the unit's name.
String ReleaseLine(const Release &release, const Date &now, bool vague);
// The unit's name, then ", " and each formation above it up to the top of the order of battle.
String UnitLine(const Counter &counter);

// The scheduled entries and releases that the lists show (those of a side played with fog of
// war are left out), and the entry a line stands for: null past the end.
const Scheduled *ShownScheduled(const Units &engine, int line);
const Release *ShownRelease(const Units &engine, int line);
// The side of a release's unit, -1 when it has none.
int ReleaseSide(const Release &release);
// The side of a counter's item, -1 when it has none.
int CounterSide(const Counter &counter);

// ---- the standard list-dialog template

struct DialogButton
{
    int _id;
    const char *_text;
};
inline constexpr int DialogOkId = 1;
inline constexpr int DialogCancelId = 2;
inline constexpr int DialogHelpId = 9;
inline constexpr int DialogListId = 101;
inline constexpr int DialogSecondListId = 102;

// The list of the standard template: the whole width above the button row.
QRect StandardListRect(QSize units);
// Sizes the dialog to its template (dialog units), places the list at list_units (taking it as a
// child with id 101 unless it has one) and the buttons in a row below it, OK the default, Help
// opening the manual. The list gets the focus when the dialog is shown.
void BuildListTemplate(CSmartDialog &dialog, QSize units, QListWidget *list, QRect list_units,
                       std::initializer_list<DialogButton> buttons);
// Places one button of the template: OK accepts (the default), Cancel rejects, Help opens the
// manual.
void AddDialogButton(CSmartDialog &dialog, const DialogButton &button, QRect units);
// The selected line of a list; -1 for none.
int SelectedLine(const QListWidget *list);
// Leaves the list without a current line, so that the first arrow key selects the first line
// (a list otherwise makes its first line current, unselected, when it takes the focus, and the
// first Down then skips it).
void ClearCurrentLine(QListWidget *list);
// Adds a line of the game's one-byte text.
void AddLine(QListWidget *list, const String &text);

// ---- the dialogs

// The units of one reinforcement (or the removed units): line n shows counter n + 1 of its own
// copy of the list.
class CounterList : public IconList
{
public:
    explicit CounterList(QWidget *parent = nullptr);

    void SetCounters(const ::List<Counter> &counters) { _counters = counters; }
    const ::List<Counter> &Counters() const { return _counters; }
    const Counter *GetUnit(int line) const override;

private:
    ::List<Counter> _counters;
};

class UnitListDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "UnitListDialog";
    static constexpr const char *Caption = "Unit List Dialog";

    // The units of the list, less those of a side played with fog of war.
    UnitListDialog(const Units &engine, const ::List<Counter> &units, QWidget *parent);

    bool OnInitDialog() override;
    CounterList &Lines() { return *_list; }

private:
    void Build(const Units &engine, const ::List<Counter> &units);

    CounterList *_list;
};

// The schedule of reinforcements; a selection goes to the line's arrival hex (the layer's
// callback reads SelectedHex), a double click lists the entry's units.
class ScheduleDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "ScheduleDialog";
    static constexpr const char *Caption = "Scheduled Dialog";

    ScheduleDialog(Units *engine, QWidget *parent, Callbackk *selected);

    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    void Fill();
    // The unit list of the selected line's entry, modally over this dialog.
    void ShowList();
    HexCoord SelectedHex() const { return _selected_hex; }
    const std::vector<HexCoord> &Hexes() const { return _hexes; }
    QListWidget *List() const { return _list; }

private:
    void OnSelectionChange();

    Units *_engine;
    QListWidget *_list;
    std::vector<HexCoord> _hexes;
    HexCoord _selected_hex;
    Callbackk *_selected;
};

// The arrived reinforcements of the side to move, numbered from 1 in the side's arrived list. A
// double click or OK places the selected one through the layer's callback.
class ArrivedDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "ArrivedDialog";
    static constexpr const char *Caption = "Arrived Dialog";

    ArrivedDialog(Units *engine, QWidget *parent, Callbackk *place);

    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    void done(int result) override;
    void Fill();
    // The selected line, kept on every change and when the dialog closes; -1 for none.
    int SelectedLine() const { return _selected_line; }
    // The arrived-list entry (from 1) of the selected line; 0 for none.
    int SelectedEntry() const;
    const std::vector<int> &Entries() const { return _entries; }
    QListWidget *List() const { return _list; }
    // Closes this run of the dialog with OK once the events queued before now are handled; a
    // later run of the dialog is never closed by it.
    void PostClose();

private:
    void OnDoubleClick();

    Units *_engine;
    QListWidget *_list;
    std::vector<int> _entries;
    int _selected_line;
    Callbackk *_place;
    // Counts the runs of the dialog, so that a posted close reaches only its own run.
    int _run;
};

// The releases of fixed units; a selection tells the layer the unit (SelectedItem), which
// highlights its organisation and goes to the centre of its forces.
class ReleaseDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "ReleaseDialog";
    static constexpr const char *Caption = "Release Dialog";

    ReleaseDialog(Units *engine, QWidget *parent, Callbackk *selected);

    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    void Fill();
    const Item *SelectedItem() const { return _item; }
    QListWidget *List() const { return _list; }

private:
    void OnSelectionChange();

    Units *_engine;
    QListWidget *_list;
    const Item *_item;
    Callbackk *_selected;
};

// ---- placing an arrival

// What placing arrived entry n (from 1) of the side to move did: the engine's refusal (empty on
// success), the hex it entered and the hexes it changed. On success the entry has left the
// side's arrived list; the layer redraws, tells the peers and asks for reaction fire.
struct ArrivalPlaced
{
    String _refusal;
    HexCoord _hex;
    List<HexCoord> _changed;
    [[nodiscard]] bool Placed() const { return _refusal.IsEmpty() && !_hex.IsNone(); }
};
class Move;
ArrivalPlaced PlaceArrival(Move &engine, int entry);

// The reinforcements layer of the main window: the schedule, the arrived units placed on the map
// and the releases.
class ReinfMenu : public AIMenu
{
public:
    static constexpr int ScheduledCommand = 501;
    static constexpr int ArrivedCommand = 502;
    static constexpr int ReleasesCommand = 503;
    static constexpr const char *ArrivedRemoteRefusal =
        "Cannot show arrived units while under remote control";
    static constexpr const char *ArrivedCommanderRefusal =
        "Only Commander can place reinforcements";
    static constexpr const char *ReleasesRemoteRefusal =
        "Cannot show releases while under remote control";

    ReinfMenu(bool campaign_game, int campaign_side, QWidget *parent = nullptr);
    ~ReinfMenu() override;

    void MakeDialogs() override;
    void DestroyDialogs() override;

    // ---- the commands
    void OnScheduled();
    void OnArrived();
    void OnReleases();
    // The arrived dialog: true when it ended with OK (an arrival placed), which stops Next.
    bool CheckArrived();

    ScheduleDialog *Schedule() const { return _schedule_dialog.get(); }
    ArrivedDialog *Arrived() const { return _arrived_dialog.get(); }
    ReleaseDialog *Releases() const { return _release_dialog.get(); }

private:
    // The dialogs' callbacks.
    void GotoScheduledHex();
    void PlaceSelectedArrival();
    void ShowReleasedUnit();

    ClassCallbackk<ReinfMenu> _schedule_callback;
    ClassCallbackk<ReinfMenu> _arrived_callback;
    ClassCallbackk<ReinfMenu> _release_callback;
    std::unique_ptr<ScheduleDialog> _schedule_dialog;
    std::unique_ptr<ArrivedDialog> _arrived_dialog;
    std::unique_ptr<ReleaseDialog> _release_dialog;
};
