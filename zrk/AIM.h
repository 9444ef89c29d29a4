#pragma once
// The computer opponent's dialogs: the step display that paces its actions when results are not
// shown on the map, the orders of leaders kept under manual command, the choice of those leaders,
// the advantage and the automatic defensive fire levels. None changes the battle: each hands its
// values to the computer-opponent menu through its callbacks or to the caller after its run.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Callbackk.h"
#include "common/addons/lib/List.h"
#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/SmartDialog.h"
#include "info/IconList.h"
#include "src/Ai/Order.h"
#include "zrk/ModemM.h"

#include <QCursor>
#include <QDialog>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

class Control;
struct MapFingerprint;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPaintEvent;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class Units;
class XcPicture;

// The modeless step display: the text of the computer opponent's last action, Step to go on,
// Run/Pause to let its own timer step at the action delay, Cancel to stop the turn.
class AIAction : public QDialog
{
public:
    static constexpr const char *TemplateName = "AIDialog";
    static constexpr const char *Caption = "A/I Action Dialog";
    static constexpr int StepId = 1;
    static constexpr int CancelId = 2;
    static constexpr int HelpId = 9;
    static constexpr int TextId = 1401;
    static constexpr int RunId = 1402;
    // The edit shows at most this many characters of the converted text.
    static constexpr int MaxShown = 1023;
    static constexpr int DefaultDelay = 1024;
    // Slowing down stops at this delay.
    static constexpr int SlowDownLimit = 16384;

    // The window is made hidden; the callbacks are the menu layer's step and cancel.
    AIAction(const char *template_name, QWidget *parent, std::unique_ptr<Callbackk> step,
             std::unique_ptr<Callbackk> cancel);
    ~AIAction() override;

    // Shows the side's action text and waits for Step, or for the timer when Run is on.
    void SetText(int side, const char *text);
    // The bottom right corner of the screen, 20 pixels in from the right and 60 up from the bottom.
    void Position();

    void OnOK();
    void OnCancel();
    void OnToggleStop();
    void OnHelp();
    // Escape cancels and F9 toggles Run wherever the keyboard is in the dialog; true when taken.
    bool PreTranslateMessage(const QKeyEvent &event);

    // The action delay of the side (as the delays' own chooser picks it): 0, × 0.75, 1024, or
    // 0 to 1024 and below 16384 × 4/3; products truncated.
    void TopSpeed(int side);
    void SpeedUp(int side);
    void DefaultSpeed(int side);
    void SlowDown(int side);
    static int FasterDelay(int delay);
    static int SlowerDelay(int delay);

    // The text as the edit shows it: line ends as CR LF, cut at MaxShown characters without
    // splitting a line end.
    static std::string ShownText(const char *text);

    const String &Text() const { return _text; }
    bool IsRunning() const { return _run; }
    bool IsPositioned() const { return _positioned; }
    // The dialog's timer 1: its interval, -1 while it is not running.
    int TimerInterval() const;

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CreateControls();
    void KillTimer();
    void EnableMainWindow(bool enable);
    // The three delays before and after a change, at log level 2 and above.
    static void LogDelays(const XCSourceLocation &where, int side);

    String _text;
    QPlainTextEdit *_edit;
    QPushButton *_run_button;
    std::unique_ptr<Callbackk> _step;
    std::unique_ptr<Callbackk> _cancel;
    bool _positioned;
    bool _run;
    QTimer *_timer;
};

// The modeless dialog in which the player orders the leaders under his command: the formation of
// the order and its subordinates, the order type, the objective (a right click on the map), where
// the formation stands and how strong it is.
class OrderDialog : public QDialog
{
public:
    static constexpr const char *TemplateName = "OrderDialog";
    static constexpr const char *Caption = "Order Dialog";
    static constexpr const char *PortraitSheet = "info/Leaders.bmp";
    static constexpr int OkId = 1;
    static constexpr int CancelId = 2;
    static constexpr int HelpId = 9;
    static constexpr int FormationListId = 102;
    static constexpr int LeaderNameId = 112;
    static constexpr int ObjectiveId = 108;
    static constexpr int LocationId = 109;
    static constexpr int SizeId = 110;
    static constexpr int HealthId = 111;
    // The radio buttons by order type: Defend (Extreme) to Attack (Extreme).
    static constexpr std::array<int, OrderTypeCount> TypeIds = {107, 106, 105, 104, 103};
    static constexpr std::array<const char *, OrderTypeCount> TypeTexts = {
        "Defend (Extreme)", "Defend", "No Order", "Attack", "Attack (Extreme)"};
    // The portrait sheet's cells and where the portrait stands in the client area.
    static constexpr int PortraitColumns = 12;
    static constexpr int PortraitWidth = 70;
    static constexpr int PortraitHeight = 80;
    static constexpr int PortraitLeft = 4;
    static constexpr int PortraitTop = 4;

    // The window is made hidden; the callbacks are the menu layer's change and OK.
    OrderDialog(const char *template_name, QWidget *parent, Control *engine,
                std::unique_ptr<Callbackk> change, std::unique_ptr<Callbackk> ok);
    ~OrderDialog() override;

    void ShowOrders(const Order &order, const List<Order> &list);
    // The objective of the selected order, unless it has no order; a hex off the map is ignored.
    void SetObjective(int column, int row);
    // The order of the selected line: the main order for line 0 or no selection.
    Order *SelectedOrder();
    void OnLeaderChange();
    void OnType(int type);
    void OnOK();
    void OnCancel();

    bool IsActive() const { return _active; }
    const Order &MainOrder() const { return _order; }
    const List<Order> &SubordinateOrders() const { return _list; }
    HexCoord ShownObjective() const { return _objective; }
    // "(%d, %d)", or "None" for no hex.
    static QString HexText(HexCoord hex);

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void CreateControls();
    void CheckType(int type);
    void RunChange();

    Control *_engine;
    std::unique_ptr<XcPicture> _portraits;
    Order _order;
    List<Order> _list;
    QLabel *_leader_name;
    QListWidget *_formations;
    std::array<QRadioButton *, OrderTypeCount> _types;
    QLineEdit *_objective_text;
    QLineEdit *_location_text;
    QLineEdit *_size_text;
    QLineEdit *_health_text;
    std::unique_ptr<Callbackk> _change;
    std::unique_ptr<Callbackk> _ok;
    HexCoord _objective;
    bool _active;
};

// The leaders of one side, a line each, drawn with the symbols of counters of its own.
class LeaderList : public IconList
{
public:
    // The mark of a leader who is not in play (not on the map, not to arrive, not arrived).
    static constexpr unsigned NotInPlay = 0x1000;

    explicit LeaderList(QWidget *parent = nullptr);

    const Counter *GetUnit(int line) const override;
    bool IsGreyed(int line) const override;

    void AddLine(const Counter &counter, const QString &text);
    void Empty();
    // Marks every line, then clears the mark of each leader on the map, in the schedule or among
    // the side's arrived reinforcements.
    void MarkAbsent(const Units &engine, int side);
    const List<Counter> &Counters() const { return _counters; }

private:
    void MarkPresent(const Item *item);

    List<Counter> _counters;
};

// The modal choice of the leaders the player commands himself. Its result, the leaders of the
// selected lines in line order, is taken however it closes.
class LeaderDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "LeaderDialog";
    static constexpr const char *Caption = "Leader Selection Dialog";
    static constexpr int ListId = 101;
    static constexpr int OkId = 1;
    static constexpr int HelpId = 9;

    LeaderDialog(const char *template_name, QWidget *parent, Units *engine, int side);

    bool OnInitDialog() override;
    // The line text of a leader: two blanks per level above its formation, the name, and ", "
    // with the formation's name.
    static QString LineText(const Item &leader);
    void FillList(Item *leader);
    const List<Item *> &Result() const { return _result; }
    LeaderList &Leaders() { return *_list; }

    void done(int result) override;

private:
    void CreateControls();
    void TakeResult();

    Units *_engine;
    int _side;
    LeaderList *_list;
    List<Item *> _result;
};

// The modal slider of the engine's advantage: the left end +100 (Union), the middle 0, the right
// end -100 (Rebel).
class AdvantageDialog : public QDialog
{
public:
    static constexpr const char *TemplateName = "AdvantageDialog";
    static constexpr const char *Caption = "Advantage Dialog";
    static constexpr int SliderId = 101;
    static constexpr int OkId = 1;
    static constexpr int CancelId = 2;
    static constexpr int HelpId = 9;
    static constexpr int Middle = 100;
    static constexpr int TickStep = 10;

    AdvantageDialog(const char *template_name, QWidget *parent, int value);

    int Value() const { return _value; }
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CreateControls();

    int _value;
    QSlider *_slider;
    bool _initialised;
};

// The modal choice of the automatic defensive fire levels, 0 Min, 1 Med, 2 Max, for infantry
// (buttons 101 to 103) and artillery (104 to 106). A level outside them checks nothing and stays.
class ADFDialog : public QDialog
{
public:
    static constexpr const char *TemplateName = "ADFDialog";
    static constexpr const char *Caption = "Auto DF Dialog";
    static constexpr int FirstInfantryId = 101;
    static constexpr int FirstArtilleryId = 104;
    static constexpr int Levels = 3;
    static constexpr int OkId = 1;
    static constexpr int CancelId = 2;
    static constexpr int HelpId = 9;

    ADFDialog(const char *template_name, QWidget *parent, int infantry = 1, int artillery = 1);

    int Infantry() const { return _infantry; }
    int Artillery() const { return _artillery; }
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CreateControls();
    int CheckedLevel(int first_id, int level) const;

    int _infantry;
    int _artillery;
    std::array<QRadioButton *, 2 * Levels> _buttons;
    bool _initialised;
};

// The computer-opponent layer of the main window: who plays each side, the action speed, and the
// computer opponent's turn shown step by step. The turn is a loop of ticks (timer 1 of the main
// window, or the step display's Step and timer): each tick shows one action of the engine, then
// confirms it, then asks for the next, until the engine has none left and the phase is advanced.
class AIMenu : public ModemMenu
{
public:
    // The "A/I" menu: per side Manual, Commander Control, Automatic, Automatic with Fog-of-War.
    static constexpr int FirstModeCommand = 900;
    static constexpr int LastModeCommand = 907;
    static constexpr int AdvantageCommand = 908;
    static constexpr int AdfCommand = 909;
    static constexpr int ActivateCommand = 910;
    // The "Action Speed" submenu of the Settings menu.
    static constexpr int TopSpeedCommand = 1609;
    static constexpr int SpeedUpCommand = 1610;
    static constexpr int DefaultSpeedCommand = 1611;
    static constexpr int SlowDownCommand = 1612;
    static constexpr int AITopSpeedCommand = 1613;
    static constexpr int AISpeedUpCommand = 1614;
    static constexpr int AIDefaultSpeedCommand = 1615;
    static constexpr int AISlowDownCommand = 1616;
    static constexpr int ReplayTopSpeedCommand = 1617;
    static constexpr int ReplaySpeedUpCommand = 1618;
    static constexpr int ReplayDefaultSpeedCommand = 1619;
    static constexpr int ReplaySlowDownCommand = 1620;
    static constexpr int PauseCommand = 1621;
    static constexpr int TopSpeedAllCommand = 1622;
    static constexpr int DefaultSpeedAllCommand = 1623;
    static constexpr int ShowAllSpeedsCommand = 1624;
    static constexpr int ConfirmSpeedChangesCommand = 1625;
    // The window timer of the computer opponent's steps.
    static constexpr int StepTimer = 1;
    // The activities: what the engine is asked for.
    static constexpr int ActivityMove = 0;
    static constexpr int ActivityFire = 1;
    static constexpr int ActivityMelee = 2;
    static constexpr int ActivityConductFire = 3;
    static constexpr int ActivityFireFirst = 4;
    // The step stages.
    static constexpr int StageShown = 0;
    static constexpr int StageChosen = 1;
    static constexpr int StageDone = 2;
    // "Show All Speeds" is cut to this many characters.
    static constexpr int SpeedsTextSize = 511;
    // The most units a reaction shot's selection holds.
    static constexpr int MaxSelection = 128;
    // Optional rules that choose the activity.
    static constexpr int PlayInPhasesRule = 0x100;
    static constexpr int SeparateMeleeRule = 0x400000;
    static constexpr int PbemDefensiveFireRule = 0x400;

    static constexpr const char *SpecialModesRefusal =
        "No A/I changes when special modes are being used";
    static constexpr const char *PausedRefusal =
        "No A/I changes while action is paused, to unpause click the '||' Toolbar button";
    static constexpr const char *AdvantageRefusal =
        "Advantage value cannot be changed during Special modes";
    static constexpr const char *AdfRuleRefusal = "Auto Defensive Fire Optional Rule not set";
    static constexpr const char *AdfRemoteRefusal =
        "Cannot set Auto Defensive Fire while under Remote Control";
    static constexpr const char *CompletedText = "A/I processing completed";
    static constexpr const char *MineHitText = "Torpedo! Ship sunk!";
    static constexpr const char *FireReportCaption = "Fire Report";
    static constexpr const char *SpeedsCaption = "Action Speed";
    static constexpr const char *AIPausedText =
        "If A/I is paused, to unpause click the '||' Toolbar button";
    static constexpr const char *GamePausedText =
        "If game action is paused, to unpause click the '||' Toolbar button (or anywhere else), "
        "otherwise press any key";

    AIMenu(bool campaign_game, int campaign_side, QWidget *parent = nullptr);
    ~AIMenu() override;

    // ---- the computer opponent's turn
    // Plans the side's orders and takes the first step; the Order Dialog first when a leader
    // under the player's command needs orders.
    void StartAI();
    // The computer opponent takes up the side to move when it plays it.
    void ResumeAI();
    // Command 910: the computer opponent plays the side to move's turn, for a side played by hand
    // only its fire.
    void OnActivateAI();
    // Escape: the turn stops until command 910.
    void StopAI();
    // A step of the computer opponent is under way or due (timer 1 runs).
    bool StepDue() const { return _steps_shown > 0 || HasTimer(StepTimer); }
    // Reaction fire drawn by a unit entering or acting in the hex: true when a shot was shown.
    bool CheckTripFire(int column, int row, bool select_units);
    // The engine's pending reaction shot and every further one at the same target.
    void ShowTripFire(bool select_units, bool show_hex);
    // Sends every hex the engine changed since the print was taken, but those already sent.
    void SendOtherChangedHexes(const MapFingerprint &before, List<HexCoord> sent);
    // Sends the hexes whose reaction-fire marks the trip-wire tests cleared since the last call.
    void SendReactionMarksCleared();
    // The engine's call during a computer-opponent move, when the moving stack drew fire.
    void TripFireCallback();
    // A unit destroyed by a mine or torpedo during a move: the message and effects at the mine
    // hex, which is then reset; nothing when there is no mine hex.
    void ShowMineHit();
    // Command 1615: the computer opponent's delay back to its default.
    void OnDefaultSpeedAI();

    // The steps, also the step display's callbacks.
    void SetAIPhase();
    // The activity after one that has run out; false when there is none.
    bool NextActivity();
    void CheckAI();
    String CheckFire(HexCoord &from, HexCoord &to, int &unit, bool first);
    String CheckMove();
    void AICallback();
    void AIOk();
    void ClearActionMarks();
    void ApplyOrders();
    void ShowOrderOnMap();

    // ---- the menus
    void OnModeCommand(int id);
    void OnUpdateAI(CommandUi &update);
    void OnAdvantage();
    void OnSetADF();
    void OnSpeedCommand(int id);
    void OnPause();
    void OnShowAllSpeeds();
    void OnConfirmSpeeds();
    // The text of "Show All Speeds" for the three delays.
    static std::string AllSpeedsText();
    // The delay a speed command changes, after it ran with that value before.
    static int SpeedResult(int id, int before);

    // ---- the chain
    void ClearSelection() override;
    void MakeDialogs() override;
    void DestroyDialogs() override;
    void OnKeyDown(int key) override;
    void OnTimer(int id) override;

    // ---- what the layer holds
    AIAction *ActionDialog() const { return _action_dialog.get(); }
    OrderDialog *Orders() const { return _order_dialog.get(); }
    int Stage() const { return _stage; }
    int Activity() const { return _activity; }
    HexCoord ActionHex() const { return _action_hex; }
    Callbackk *TripFireHook() { return &_trip_fire_hook; }

protected:
    // The computer opponent may play the side to move on this computer: in network play only the
    // side's Commander runs it, so that no side is played on two computers at once; in e-mail
    // play only the computer that holds the turn (or conducts the opponent's defensive fire).
    bool MayRunAI();
    // The pause between actions: waits the time on the program's clock while the window goes on
    // painting; input and network texts wait until afterwards.
    virtual void ActionWait(int milliseconds);
    void SetActivity(int activity) { _activity = activity; }
    // The engine's step report at that hex: on the map with timer 1, else in the step display.
    void ShowStepReport(const String &report, HexCoord hex);

    std::unique_ptr<AIAction> _action_dialog;
    int _stage;
    int _activity;
    HexCoord _action_hex;
    QCursor _wait_cursor;
    QCursor _step_cursor;
    std::unique_ptr<OrderDialog> _order_dialog;
    // The target of the shot being shown, confirmed on the next tick.
    HexCoord _target_hex;
    ClassCallbackk<AIMenu> _trip_fire_hook;
    // Timer 1 was running when the action was paused.
    bool _paused_step;

    // A computer-opponent step or a reaction shot on the stack. The engine holds its orders by
    // reference through the step, and input is let through between shots: a side's mode chosen
    // then waits until the step is over, since the change frees those orders.
    class StepRunning
    {
    public:
        explicit StepRunning(AIMenu &menu);
        ~StepRunning();
        StepRunning(const StepRunning &) = delete;
        StepRunning &operator=(const StepRunning &) = delete;

    private:
        AIMenu &_menu;
    };
    void RunDeferredModes();
    int _steps_running = 0;

    // One step shown: a tick of timer 1, or a turn's first step. Its shots let input through
    // while no timer runs, so an Escape then has nothing to kill: it is noted with its phase, and
    // once the outermost step is over the turn stops, unless a new phase has begun since.
    class StepShown
    {
    public:
        explicit StepShown(AIMenu &menu);
        ~StepShown();
        StepShown(const StepShown &) = delete;
        StepShown &operator=(const StepShown &) = delete;

    private:
        AIMenu &_menu;
    };
    std::tuple<int, int, int> PhaseNow() const;
    int _steps_shown = 0;
    std::optional<std::tuple<int, int, int>> _stopped_in_phase;
    std::vector<int> _deferred_modes;
};
