#pragma once
// The application frame: the lowest layer of the main window above the frame window. It owns the
// engine, the map view, the hex information panel, the status bar, the toolbar and the report
// boxes, and holds the settings. This module gathers its parts: the settings registry, the
// toolbar, the status bar with its two panes, the report box, and the program-wide values of the
// frame's layout.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Callbackk.h"
#include "common/addons/lib/List.h"
#include "common/vulm/lib/SmartDialog.h"
#include "common/vulm/lib/Window.h"
#include "zrk/ApplOptions.h"
#include "zrk/ApplToolBar.h"
#include "zrk/SoundsDat.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Control;
class Counter;
class Draw;
class HexInfo;
class Item;
class QAction;
class QKeyEvent;
class QMenuBar;
class QPaintEvent;
class QPlainTextEdit;
class QTimer;
class QTimerEvent;
struct SoundNotify;
class Units;
class XCCurtain;
class XCSoundDS;
enum class OutputBlock : std::uint8_t;
class XCToolBar;
struct PathHex;

// Program-wide values of the frame.
extern bool _full_screen_map;   // the map fills the frame, the hex panel hidden; off at start
extern int _panel_left_margin;  // the hex panel's room on each side of the map view, set by
extern int _panel_right_margin; // the setting "info": one side 188 (left, right) or 125
extern int _panel_top_margin;   // (top, bottom) pixels, the others 0
extern int _panel_bottom_margin;
extern bool _first_paint;            // the frame's first paint is still to come
extern bool _command_report_allowed; // false while a command report is open

inline constexpr int PanelSideWidth = 188;
inline constexpr int PanelTopHeight = 125;

// The four panel margins for the panel on that side.
void SetPanelMargins(HexInfoPosition position);
// The scroller's edge-scrolling margins from the panel margins, the full-screen flag and the
// toolbar height.
void UpdateEdgeMargins();

// The handlers of the settings whose values belong to no window: the backup-saves and
// confirm-speed-changes flags, the scrolling type, the toolbar type and category, the engine's
// on-map results flag, the three action delays and the panel margins. The frame adds the
// handlers of its view, panel, toolbar and music after these.
void AddProgramOptionHandlers(OptionHandlers &handlers, Units &engine);

// List-box indices (from 0) to list positions (from 1) and back.
void IncrementEach(int *values, int count);
void DecrementEach(int *values, int count);

// The frame's status bar: pane 0 stretches and shows messages and the title, pane 1 is 50
// pixels wide, or as wide as the widest hex a map may have takes in the bar's font, and shows
// the current hex. In network play the turn timer shows its state as an
// icon of the unit-symbol sheet at the right end of pane 0.
class MapStatus : public QStatusBar
{
public:
    static constexpr int CoordinatesWidth = 50;
    // Room around the coordinates' text in their pane.
    static constexpr int CoordinatesPadding = 4;
    static constexpr int IconSize = 32;
    // The unit-symbol sheet's icons for the turn-timer states 1 to 4.
    static constexpr std::array<int, 4> TimerIcons = {114, 115, 117, 116};
    static constexpr int SheetColumns = 12;

    explicit MapStatus(QWidget *parent = nullptr);

    // A new text of pane 0 also ends a prompt that stands in its place.
    void SetPaneText(int pane, const QString &text);
    // The text a pane shows: for pane 0 the prompt while one stands there.
    QString PaneText(int pane) const;
    // A command's status-line prompt shown in pane 0 while the pointer rests on its menu item or
    // toolbar button; an empty prompt gives the pane its own text back.
    void ShowPrompt(const QString &prompt);
    bool ShowsPrompt() const { return _prompting; }
    // "(%d, %d)" in pane 1.
    void ShowHexCoordinates(int column, int row);
    static QString CoordinatesText(int column, int row);
    // The coordinates pane's width in a font: the widest text of any hex of any map.
    static int CoordinatesPaneWidth(const QFontMetrics &metrics);
    // The turn-timer state, 0 none or 1 to 4; the bar is painted again.
    void SetIcon(int state);
    int IconState() const { return _icon; }
    // The icon's place in the bar: the right end of pane 0, centred vertically.
    QRect IconRect() const;
    // The icon's cell in the unit-symbol sheet; -1 for none.
    static int IconCell(int state);

private:
    class MessagePane;

    MessagePane *_message_pane;
    QLabel *_coordinates_pane;
    int _icon;
    QString _message; // pane 0's own text, kept while a prompt stands in its place
    bool _prompting;
};

// A box showing a report text, with OK (and Cancel in one template). It may close by itself
// after a time, when its OK button reads "Stop" until pressed. Modal boxes are centred on their
// parent; the modeless one stands lower and to the left.
class ReportDialog : public CSmartDialog
{
public:
    static constexpr int BufferSize = 10240;
    static constexpr int TextId = 101;
    static constexpr int OkId = 1;
    static constexpr int CancelId = 2;
    static constexpr int DefaultAutoCloseTime = 1500;
    static constexpr const char *OkTemplate = "ReportOKDialog";
    static constexpr const char *OkCancelTemplate = "ReportOKCancelDialog";
    static constexpr const char *CommandTemplate = "CommandDialog";
    static constexpr const char *TemplateCaption = "Report Dialog";

    // A box on a template: "ReportOKDialog", "ReportOKCancelDialog" or "CommandDialog" (names
    // compared without case; any other gets the OK box).
    ReportDialog(const char *template_name, QWidget *parent, bool modal);
    // A box whose window is made later from a template (the multi-player layer keeps one).
    explicit ReportDialog(bool modal);

    // Makes the window of a box constructed without a template: modeless, hidden.
    void Create(const char *template_name, QWidget *parent);
    // Keeps the text (each line end as CR LF, a final one dropped, at most 10240 characters,
    // a line break never split) and the caption (empty: the template's). A modeless box shows
    // them and itself at once; a modal one when it is run.
    void SetText(const char *text, const char *caption);
    void SetAutoClose(bool on) { _auto_close = on; }
    void SetAutoCloseTime(int milliseconds) { _auto_close_time = milliseconds; }

    bool OnInitDialog() override;
    // While the box would close by itself: stops that and stays open; else closes as OK.
    void OnOK() override;

    const std::string &Text() const { return _buffer; }
    const String &Caption() const { return _caption; }
    bool IsModalBox() const { return _modal; }
    bool AutoClose() const { return _auto_close; }
    int AutoCloseTime() const { return _auto_close_time; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void CreateControls(const QString &template_name);
    bool HasCancel() const;
    void ShowText();

    QPlainTextEdit *_text_control;
    std::string _buffer;
    String _caption;
    bool _modal;
    bool _auto_close;
    int _auto_close_time;
    int _timer_id;
    QString _template;
};

// The system beep of a refusal; tests record it instead.
using BeepHook = std::function<void()>;
void SetBeepHook(BeepHook hook);
void SystemBeep();
class ApplWindow;
// Test observer (unset in the program): the window's start-up has run.
inline std::function<void(ApplWindow &)> _startup_observer;
// The modifier keys held down as of the input being handled; tests give their own.
using KeyStateHook = std::function<Qt::KeyboardModifiers()>;
void SetKeyStateHook(KeyStateHook hook);
Qt::KeyboardModifiers HeldModifiers();

// The application frame: the lowest layer of the main window's chain above the frame window. It
// owns the engine, the map view, the hex information panel, the status bar, the toolbar and the
// sound player; it creates the window's children in a fixed order, lays them out, shows messages
// and reports, and turns the panel's selection into map highlights. Every menu layer derives
// from it; overrides of its virtual operations call the version here explicitly.
class ApplWindow : public XCWindow
{
public:
    // Commands of the frame.
    static constexpr int ContinuousCommand = 1505;
    static constexpr int RoamingModeCommand = 1506;
    static constexpr int NoOpCommand = 1507;
    static constexpr int MoveFireModeCommand = 1627;
    // OnSize's kinds of resize.
    static constexpr int SizeRestored = 0;
    static constexpr int SizeMinimized = 1;
    // Report boxes are run only when the side to move waits at least this long between actions.
    static constexpr int SlowReportDelay = 1024;
    static constexpr int DefaultReportTime = 1024;
    // The intro's splash shows this long.
    static constexpr int SplashTime = 2000;
    // In fire mode the map cursor is the move mode's one of the same size plus this.
    static constexpr int FireCursorOffset = 3;

    ApplWindow(bool campaign_game, int campaign_side, QWidget *parent = nullptr);
    ~ApplWindow() override;
    ApplWindow(const ApplWindow &) = delete;
    ApplWindow &operator=(const ApplWindow &) = delete;

    // Creates the window's children: OnCreate of the most-derived layer. False when it failed.
    bool Create();
    // Destroys the window's part of the frame once (OnDestroy of the most-derived layer); the
    // frame's accepted close request does it, and the destructor when nothing did before.
    void Destroy();
    // A battle is in the engine: one has been read or made in it, and not forgotten since.
    bool HoldsBattle() const;
    // Installs the accelerator table "ProgramAccel" once: the main window does it at the end of
    // its creation, a test of a lower layer when it presses the keys.
    void LoadAccelerators();

    // ---- the virtual operations of the frame chain, in their order
    virtual void ClearSelection();
    virtual void Reset();
    virtual bool Startup();
    virtual void MakeDialogs();
    virtual void DestroyDialogs();
    // The status line's title: the battle's date, side, turn and conditions; empty without a
    // battle.
    virtual String &GetTitle(String &title);
    virtual bool AdvanceNext(bool confirm);
    virtual bool HasLocalControl();
    virtual bool CheckStartup();
    virtual bool NewPhase();

    // ---- window messages; the layers above extend them and call the version here first
    // Window creation: 0, or -1 when it failed.
    virtual int OnCreate();
    virtual void OnDestroy();
    // The default painting; the first paint of the program removes the intro's curtain and posts
    // CheckStartup to run right after it.
    virtual void OnPaint();
    virtual void OnSize(int type, int width, int height);
    // Keys reach these only when no accelerator took them.
    virtual void OnKeyDown(int key);
    virtual void OnKeyUp(int key);
    // A window timer of the frame set with SetTimer.
    virtual void OnTimer(int id);

    // Window timers by the frame's own ids: setting one again restarts it.
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    bool HasTimer(int id) const;

    // ---- settings
    void InitializeConfig();
    void SaveConfig();

    // ---- the toolbar
    void MakeToolBar();
    void DeleteToolBar();
    void RemakeToolBar(ToolBarCategoryValue category);
    void RemakeToolBar(ToolBarTypeValue type);
    void WrapToolBar(int width);
    void SetNextMenuText();
    // The toolbar's buttons greyed and checked by the commands' update handlers, and the map
    // cursor set by the Move/Fire mode's.
    void UpdateCommandStates();
    // Brings the command states up to date once the events now queued are handled; requests
    // made in between are one update. Called after every command, every input event, every
    // timer of the layers and every received message: there is no polling.
    void RequestCommandUpdate();

    // ---- messages and titles
    void ErrorMessage(const char *text);
    void StatusMessage(const char *text);
    void ShowTitle();
    // The title composed again while the line shows it: what it tells of the battle changed
    // under it. A message on the line stays.
    void RefreshTitle();
    void ClearMessage();
    void ClearOld();
    void ShowHexCoordinates(int column, int row);

    // ---- the current hex and the selection
    void SelectHex(int column, int row);
    void SelectHexIfNew(int column, int row);
    void SelectUnits(int column, int row, const int *positions, int count);
    void RefreshCurrentHex();
    void ShowActionHex(int column, int row, bool centre);
    void GotoHex(int column, int row, bool centre);
    void ClearMarks();
    void RedrawHexAndPanel(int column, int row);
    void RedrawAround(int column, int row, bool nearby);
    void RedrawNearby(int column, int row);
    void ShowFireLine(int column1, int row1, int column2, int row2);
    void UpdateAfterMelee(int column, int row);
    void ClearMelee();
    // The panel's selection callback, also called after every change of the current hex.
    void SelectionChanged();
    void HighlightCommandRange();
    void HighlightFireRange();
    void HighlightReachableHexes();
    void HighlightOrganization();

    // ---- reports
    void ReportMessage(const char *text, const char *caption, int column, int row);
    void CommandReport(const char *text, int side);
    void SetReportTime(int milliseconds);
    void RestoreReportTime();
    void PushReportMode(QWidget *parent, bool force_continuous, int milliseconds);
    void PopReportMode();

    // ---- Move/Fire mode and the full-screen map
    void SetMoveFireMode(bool move);
    void RestoreMoveFireMode();
    // The mode, inverted while Ctrl is held down: true is move mode.
    bool MoveFireModeState() const;
    void ToggleFullScreenMap();

    // ---- commands
    void OnContinuous();
    void OnRoamingMode();
    void OnMoveFireMode();
    void OnUpdateMode(CommandUi &update);

    // ---- the intro
    void PlayIntro();

    // ---- what the frame holds
    Control *Engine() const { return _engine.get(); }
    Draw *MapView() const { return _draw.get(); }
    HexInfo *Panel() const { return _hex_info.get(); }
    MapStatus *StatusBar() const { return _status.get(); }
    XCToolBar *ToolBar() const { return _toolbar.get(); }
    QMenuBar *MainMenuBar() const { return _main_menu; }
    XCSoundDS *SoundPlayer() const { return _sound_player.get(); }
    XCCurtain *Curtain() const { return _curtain.get(); }
    // The area below the menu bar that the frame lays out.
    QWidget *Client() const { return _client; }
    QSize ClientSize() const;
    bool IsCampaignGame() const { return _campaign_game; }
    int CampaignSide() const { return _campaign_side; }
    bool IsContinuous() const { return _continuous; }
    bool MoveFireMode() const { return _move_fire_mode; }
    QWidget *ReportParent() const { return _report_parent; }
    int ReportTime() const { return _report_time; }
    const String &SoundsFolder() const { return _sounds_folder; }
    const String &MusicFolder() const { return _music_folder; }
    const String &VideosFolder() const { return _videos_folder; }
    const List<PathHex> &ReachableResult() const { return *_reachable; }

protected:
    // The prompts of menu items and toolbar buttons go to the frame's own status bar.
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The frame's own handlers of the settings that belong to its view, panel and toolbar.
    void AddFrameOptionHandlers(OptionHandlers &handlers);
    // The frame's status bar: the framework's standard one with the frame's two panes.
    void MakeStatusBar();
    // Whether a key event aimed at that object is the frame's to handle.
    bool IsFrameKeyTarget(const QObject *watched) const;
    // The counters of the current hex's selection (positions from 0 in the panel), in order.
    std::vector<const Counter *> SelectedCounters() const;
    // The unit of the fire-range and reachable-hexes highlights: the first selected counter that
    // is no leader, or the first when all are leaders; null with no selection.
    const Counter *HighlightUnit() const;

    QMenuBar *_main_menu;
    std::unique_ptr<XCCurtain> _curtain;
    bool _move_fire_mode;
    bool _saved_move_fire_mode;
    std::unique_ptr<List<PathHex>> _reachable;
    std::unique_ptr<Control> _engine;
    String _sounds_folder;
    String _music_folder;
    String _videos_folder;
    std::unique_ptr<Draw> _draw;
    std::unique_ptr<XCToolBar> _toolbar;
    std::unique_ptr<XCSoundDS> _sound_player;
    bool _campaign_game;
    int _campaign_side;
    bool _continuous;
    std::unique_ptr<HexInfo> _hex_info;
    std::unique_ptr<MapStatus> _status;
    QWidget *_report_parent;
    QWidget *_saved_report_parent;
    bool _saved_continuous;
    int _report_time;
    int _saved_report_time;

private:
    void OnClientResized();

    QWidget *_client;
    ClassCallbackk<ApplWindow> _selection_callback;
    std::vector<QAction *> _accelerators;
    // Frame timer ids to Qt's.
    std::map<int, int> _timers;
    // An update of the command states is queued.
    bool _update_pending;
    bool _created;
    bool _destroyed;
    // The status line shows the title, no message.
    bool _title_shown = false;

    // ---- sound effects and music
public:
    // The movement sound's hold: a move of the same kind of unit within it starts no new sound.
    static constexpr int MovementSoundTimer = 9;
    static constexpr int MovementSoundHold = 4000;
    // Effect sounds play only when the side to move waits at least this long between actions.
    static constexpr int SlowSoundDelay = 1024;
    // The end notice of a music piece: MM_MCINOTIFY with code 1, a successful end.
    static constexpr int MusicNotifyMessage = 0x3B9;
    static constexpr int MusicEndedCode = 1;
    static constexpr const char *SoundsFile = "sounds.dat";
    // No movement sound is held.
    static constexpr char NoMovementLetter = ' ';

    // What the frame hands its sound player, as a test sees it: each file given to Play (with
    // whether it asked for an end notice) and each Stop.
    struct SoundCall
    {
        bool _stop;
        std::string _file;
        int _id;
        bool _notify;
    };
    using SoundRecorder = std::function<void(const SoundCall &call)>;

    // The sounds folder's file through the player when "sound" is on and the side to move is
    // slow enough; its play id, else 0.
    int PlaySound(const char *file_name);
    // One shot: the redraw, the weapon sound, the firing animation, the impact sound and, at the
    // oblique levels, the hit animation.
    void FireEffects(const Item *item, DirectionSet facing, int from_column, int from_row,
                     int target_column, int target_row);
    // The same for the counter at that position (from 1, as the engine numbers units) of the
    // hex's unit list; none there: as a shot without an item.
    void UnitFireEffects(int column, int row, int position, int target_column, int target_row);
    // A weapon sound, or the matching impact sound, of the item (none: artillery).
    void FireSound(const Item *item, bool weapon);
    // An explosion that is no shot (a mine, a torpedo): sound and animation.
    void ExplosionEffects(const Item *item, int column, int row);
    // The melee sound and blast at the hex.
    void MeleeEffects(int column, int row);
    // Every combat unit of the hex is mounted cavalry (a hex without one counts as mounted).
    bool IsMountedMelee(int column, int row) const;
    // The movement sound of the hex's highest-ranking counter, or of its highest-ranking one of
    // the selected positions (from 1).
    void MovementSoundAt(int column, int row);
    void MovementSoundFor(int column, int row, const int *positions, int count);
    void MovementSound(int column, int row, const Counter &counter);
    // Music from the music folder: the named piece, a piece chosen at random other than the
    // current one, or silence.
    void PlayMusic(const char *file_name);
    void PlayRandomMusic();
    void StopMusic();
    // The end notice of a sound posted to the frame: a piece that ended well starts the next.
    void OnMciNotify(std::intptr_t code, std::intptr_t lparam);
    // Timer 9 ran out: the next movement of any kind sounds again.
    void OnMovementSoundTimer();
    // The handler of "music": nothing on the first call, then music on or off.
    void AddSoundOptionHandlers(OptionHandlers &handlers);

    // The sound letter of a shot: 'A' without an item, else the table's letter for its weapon
    // code, and for none 'A' with guns or 'I'.
    static char FireLetter(const SoundsDat &table, const Item *item);
    // The movement letter of a counter on terrain of that kind: gunboat, boat on water, leader,
    // wagon, guns, cavalry, infantry.
    static char MovementLetterOf(const Counter &counter, int terrain);
    // Every time-seeded choice of the sounds and music from a fixed seed (none: the clock again),
    // each generator made anew at its next use.
    static void SetSoundSeed(std::optional<int> seed);

    void SetSoundRecorder(SoundRecorder recorder) { _sound_recorder = std::move(recorder); }
    const SoundsDat &SoundTable() const { return *_sounds_dat; }
    int MusicPlayId() const { return _music_id; }
    const String &MusicFile() const { return _music_file; }
    int MovementSoundId() const { return _movement_sound_id; }
    char MovementLetter() const { return _movement_letter; }

protected:
    // The sound table, read from "Data" when the frame is made (the defaults when it cannot be).
    std::unique_ptr<SoundsDat> _sounds_dat = std::make_unique<SoundsDat>(SoundsFile);
    int _music_id = 0;
    int _movement_sound_id = 0;
    char _movement_letter = NoMovementLetter;
    String _music_file;
    SoundRecorder _sound_recorder;

private:
    // The effect sounds' gate: the side to move waits at least SlowSoundDelay.
    bool EffectDelayGate() const;
    bool IsObliqueView() const;
    int PlayerPlay(const String &path, std::unique_ptr<SoundNotify> notify, OutputBlock block);
    void PlayerStop(int id);
};

// The folder, a backslash unless the folder is empty or ends with one, and the name.
String &JoinPath(String &buffer, const char *folder, const char *name);
