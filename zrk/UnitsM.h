#pragma once
// The dialogs of the unit and fire commands: the Selection Dialog that picks units of the current
// hex from a list, the modal Target Dialog that picks which unit of the target hex to shoot at,
// and the modeless Artillery Dialog that lists the batteries of the side to move. The dialogs do
// no rules work: they ask the engine for lines and greying, and reach the menu layer only through
// the callbacks it hands them (the layer owns nothing of theirs but the Artillery Dialog).

#include "common/addons/lib/Callbackk.h"
#include "common/vulm/lib/SmartDialog.h"
#include "info/IconList.h"
#include "src/Base/Misc.h"
#include "zrk/PhaseM.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class Control;
class Counter;
class QListWidget;

// The most units a command works on at once.
inline constexpr int MaxSelection = 128;

// The colours of the three dialogs: black text on light grey in the lists, a lighter grey behind
// everything else.
inline constexpr Colour DialogListColour = Rgb(192, 192, 192);
inline constexpr Colour DialogFaceColour = Rgb(240, 240, 240);
void SetDialogColours(QDialog &dialog, QListWidget *list);

// A line of the Selection Dialog for the unit of the hex: "Unknown" when its side is played with
// fog of war and the hex is in no zone of control of its enemy; else a leader's name alone; else
// "[???] " under fog of war or "[" strength, weapon letter "] ", the name, and ", " and the
// formation's name when it has one other than itself.
String SelectionLine(const Control &engine, HexCoord hex, const Counter &counter);

// The top-left corner of a window of the size centred on the cursor, kept at 0 or more and, where
// it passes the parent's right or bottom edge, moved back inside.
QPoint PlaceAtCursor(QPoint cursor, QSize size, QRect parent);

// Units of the current hex picked by list position. The positions handed in and out are 0-based
// positions in the hex's unit list.
class SelectionDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "SelectionDialog";
    static constexpr const char *Caption = "Selection Dialog";

    SelectionDialog(QWidget *parent, Control *engine);

    // Before the run: the positions to show selected and the hex whose units are listed.
    void SetSelection(const int *positions, int count, HexCoord hex);
    // After the run: the positions selected when the dialog closed; their number.
    int GetSelection(int *destination) const;

    bool OnInitDialog() override;
    void done(int result) override;
    UnitList *List() const { return _list; }

private:
    void TakeSelection();

    Control *_engine;
    UnitList *_list;
    HexCoord _hex;
    std::vector<int> _selection;
};

// What the target list needs: the firing units, their hex and the target hex.
class TargetList : public IconList
{
public:
    TargetList(Control *engine, const int *units, int count, HexCoord from, HexCoord to,
               QWidget *parent = nullptr);

    // One line per non-leader unit of the target hex, in stack order.
    void Fill();
    const Counter *GetUnit(int line) const override;
    // Uncrewed, or short of ammunition where fog of war does not hide it.
    bool IsGreyed(int line) const override;

private:
    Control *_engine;
    std::vector<int> _units;
    HexCoord _from;
    HexCoord _to;
};

class TargetDialog : public QDialog
{
public:
    static constexpr const char *TemplateName = "TargetDialog";
    static constexpr const char *Caption = "Target Dialog";
    static constexpr int ListId = 901;

    TargetDialog(Control *engine, const int *units, int count, HexCoord from, HexCoord to,
                 QWidget *parent);

    // The chosen target among the non-leaders of the hex, from 1.
    int Target() const { return _target; }
    TargetList *List() const { return _list; }
    void done(int result) override;

private:
    TargetList *_list;
    int _target;
};

// A battery of the Artillery Dialog: its unit number (from 1) in its hex's list, the hex, and
// whether it can fire at an enemy hex its side sees.
struct BatteryEntry
{
    int _unit = 0;
    HexCoord _hex;
    bool _can_fire = false;

    bool operator==(const BatteryEntry &) const = default;
};

class ArtList : public IconList
{
public:
    explicit ArtList(Control *engine, QWidget *parent = nullptr);

    void AddBattery(const Counter &counter, int unit, HexCoord hex);
    void Empty();
    void RemoveLine(int line);
    // Flags every battery that can fire at an enemy hex seen by the side to move.
    void MarkTargets();
    const std::vector<BatteryEntry> &Entries() const { return _entries; }
    const Counter *GetUnit(int line) const override;
    bool IsGreyed(int line) const override;

private:
    Control *_engine;
    std::vector<BatteryEntry> _entries;
};

// The modeless list of the side's batteries. A selection change runs the selection callback, a
// double click or Find the find callback; OK and Cancel clear the selection first.
class ArtDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "ArtDialog";
    static constexpr const char *Caption = "Artillery Dialog";
    static constexpr int FindId = 102;

    // Takes both callbacks.
    ArtDialog(Control *engine, QWidget *parent, Callbackk *selection, Callbackk *find);
    ~ArtDialog() override;

    // Fills and marks the list again, keeps the selected line, shows or hides the dialog; whether
    // a battery is listed.
    bool Refresh();
    std::optional<BatteryEntry> SelectedBattery() const;
    void RemoveSelected();
    // Hidden with no battery shown; the layer ends the highlight itself.
    void Hide();
    [[nodiscard]] bool Shown() const { return _shown; }
    ArtList *List() const { return _list; }

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void FillBatteries();
    void Select(int line);
    void RunSelection();

    Control *_engine;
    ArtList *_list;
    bool _shown;
    std::unique_ptr<Callbackk> _selection;
    std::unique_ptr<Callbackk> _find;
    // Set while the dialog fills its own list, so that the list's signals do not reach the layer
    // half-way.
    bool _filling;
};

// The selected units of the current hex as the engine numbers them (from 1), at most
// MaxSelection.
struct UnitSelectionSet
{
    std::array<int, MaxSelection> _units{};
    int _count = 0;
};

// The unit commands layer of the main window: moving, turning and firing the selected units of
// the current hex. It does no rules work: each command asks the engine, then redraws, forwards
// the change to the other players and asks for reaction fire.
class UnitsMenu : public PhaseMenu
{
public:
    // The "Command" menu and its keys.
    static constexpr int ToTopCommand = 301;
    static constexpr int ToBottomCommand = 302;
    static constexpr int ClockwiseCommand = 303;
    static constexpr int CounterclockwiseCommand = 304;
    static constexpr int AboutFaceCommand = 305;
    static constexpr int FormationCommand = 306;
    static constexpr int EntrenchCommand = 307;
    static constexpr int RepairBridgeCommand = 308;
    static constexpr int SkirmishersCommand = 309;
    static constexpr int RecrewCommand = 310;
    static constexpr int SpikeCommand = 311;
    static constexpr int RemoveCommand = 312;
    static constexpr int ArtilleryCommand = 313;
    static constexpr int UndoCommand = 314;
    static constexpr int FirstKeypadCommand = 1601;
    static constexpr int LastKeypadCommand = 1606;
    static constexpr int ForwardCommand = 1607;
    static constexpr int BackwardCommand = 1608;
    static constexpr int SelectionCommand = 1626;
    // The path solver's limit for a move to a distant hex.
    static constexpr int PathTimeLimit = 250;
    // The capture report's buffer: the report holds one character less.
    static constexpr int CaptureBufferSize = 512;

    UnitsMenu(bool campaign_game, int campaign_side, QWidget *parent = nullptr);
    ~UnitsMenu() override;

    // ---- moves; true when the units moved
    bool Move(int column, int row);
    bool MoveColumn(int column, int row);
    // A right click or drop in move mode: the selection moves to the view's pointed hex.
    void MoveToClickedHex();
    void MoveAlongPath();
    void MoveColumnAlongPath();
    // "Captured: %s" at the hex and the losses sent; nothing for an empty text.
    void CaptureMessage(const String &text, int column, int row);
    // The Selection Dialog (Space).
    void UnitSelection();

    // ---- the command handlers of the "Command" menu
    // The commands 301 to 312, 1607 and 1608, each a row of one table.
    void OnUnitCommand(int id);
    void OnUndoMovement();
    // 1601 to 1606: one hex in the keypad key's direction.
    void OnKeypadMove(int id);

    // ---- fire
    // A right click or drop in fire mode: the selection fires at the view's pointed hex.
    void FireAtHex();
    // The Artillery Dialog's battery fires at the hex.
    void BatteryFireAtHex(const BatteryEntry &battery, int column, int row);
    // Direct fire: true when the firing hex drew reaction fire (also when the Target Dialog was
    // cancelled and nothing was fired).
    bool FireDir(const int *units, int count, int from_column, int from_row, int to_column,
                 int to_row);
    // Indirect fire: true when the fire took place.
    bool FireIndirect(int from_column, int from_row, int to_column, int to_row, const int *units,
                      int count);
    // A Ctrl-click in fire mode: a friendly unit that can fire at the pointed hex is chosen.
    void AutoFire();
    void OnArtDialog();
    // The Artillery Dialog's selection and find callbacks.
    void ArtSelection();
    void GotoBattery();
    ArtDialog *Artillery() const { return _art_dialog.get(); }

    // ---- the chain
    void MakeDialogs() override;
    void DestroyDialogs() override;
    void ClearSelection() override;
    int OnCreate() override;

protected:
    // The refusal of a command on units the player does not command.
    static constexpr const char *NotYourUnits = "Units are not under your command";

    // The panel's selection converted to the engine's numbers.
    UnitSelectionSet TakeSelection() const;
    HexCoord CurrentHex() const;
    HexCoord TargetHex() const;
    // Reaction fire at the hex (the computer-opponent layer's check); true when a shot was shown.
    virtual bool AskReactionFire(int column, int row);
    // A unit sunk by a mine while moving: the report at the mine hex, which is reset.
    virtual void ReportMineHit();
    // The Alt key is held down: a move becomes a road-column move.
    [[nodiscard]] static bool AltHeld();

private:
    void RefreshRangeHighlight();
    bool PathMove(bool column);

    std::unique_ptr<ArtDialog> _art_dialog;
};
