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

#include <QDialog>

#include <array>
#include <memory>

class Control;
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
// computer opponent's turn shown step by step.
class AIMenu : public ModemMenu
{
public:
    AIMenu(bool campaign_game, int campaign_side, QWidget *parent = nullptr);
    ~AIMenu() override;

    // The computer opponent takes up the side to move when it plays it.
    void ResumeAI();
    // Reaction fire drawn by a unit entering or acting in the hex: true when a shot was shown.
    bool CheckTripFire(int column, int row, bool select_units);
    // A unit destroyed by a mine or torpedo during a move: the message and effects at the mine
    // hex, which is then reset; nothing when there is no mine hex.
    void ShowMineHit();
};
