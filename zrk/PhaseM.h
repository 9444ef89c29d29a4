#pragma once
// The phase layer's own pieces: the phase box that announces each new phase (a picture cell for
// the side and phase with the turn written on it), and the reading of the test runs' "pass" file,
// which says in which phases the computer opponent keeps playing.

#include "common/platform/Gdi.h"
#include "common/vulm/lib/Xc.h"
#include "zrk/StatusM.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Units;
class XCSoundDS;
class XCSplashDS;
struct VictoryShown;

// ---- the test runs' "pass" file

// Whether the computer opponent stops at the start of a phase, given the file's text (null when
// there is no file: it then stops at every phase). The text is a run of digits (the number, 0
// when there is none), then a run of letters: it stops when the number is 0 or the current turn
// and one letter, upper-cased, is the side letter of the side to move.
[[nodiscard]] bool PassStopsAI(const std::string *text, int turn, int side);
// The same for the file "pass" of the folder (the game's home folder when empty).
[[nodiscard]] bool PassFileStopsAI(const std::string &folder, int turn, int side);
inline constexpr const char *PassFileName = "pass";
inline constexpr const char *AIStoppedLine = "AI stopped; toggle AI > Activate AI to restart";

// ---- the end of a phase

// Whether the end of a phase saves the battle into "Saves": the setting "save" is on, the side
// that moved is not automatic (computer-opponent mode 2), this machine is not the caller of a
// network game (play mode 2) and no replay runs.
[[nodiscard]] bool AutoSaves(bool save_setting, int moved_side_ai_mode, int play_mode, bool replay);

// The error log as the start of a phase looks at it: only growth during this run counts, so that
// a log left by an earlier run, or the line that reports the log, does not raise a message box at
// every phase. The size is taken when the watch is made and again by Retake, after each report.
class ErrorLogWatch
{
public:
    explicit ErrorLogWatch(std::string path);
    // The log is now larger than when its size was last taken; a log that was emptied or made
    // afresh counts from nothing.
    [[nodiscard]] bool Grown() const;
    void Retake();
    const std::string &Path() const { return _path; }

private:
    std::string _path;
    std::uintmax_t _size;
};

// ---- the victory screen

inline constexpr int VictorySplashTime = 2000; // ms
// The victory picture of the result, shown modeless over the frame for two seconds with its sound
// when with_sound (the setting "sound" or "music" is on). A missing sound is logged and the
// picture shows without it; a missing picture is logged and nothing shows (null).
std::unique_ptr<XCSplashDS> MakeVictorySplash(const VictoryShown &shown, bool with_sound,
                                              XCSoundDS *player, QWidget *frame);

// ---- the phase box

class PhaseDialog : public QDialog
{
public:
    static constexpr const char *TemplateName = "BlankDialog";
    static constexpr const char *PictureFile = "Screens/phasebox.bmp";
    static constexpr int Width = 266;
    static constexpr int Height = 137;
    static constexpr int TurnX = 49;
    static constexpr int TurnY = 106;
    static constexpr int FontHeight = 14;
    static constexpr int TimerId = 2;
    static constexpr int AutoCloseTime = 1000;
    static constexpr Colour TextColour = PaletteRgb(255, 204, 0);

    // The engine is read for side, phase, turn, last turn and the optional rules; auto close
    // starts as the test mode.
    PhaseDialog(const Units *engine, QWidget *parent, bool auto_close);
    ~PhaseDialog() override;

    // The picture cell's column and row for a side, phase code and the optional rules.
    static int Column(int phase, int options);
    static int Row(int side, int column);
    // "Turn %d of %d".
    static QString TurnText(int turn, int last_turn);

    // Shows the box modally (through the dialog hook of its template name); QDialog::Accepted
    // when it closed with OK.
    int Run();
    [[nodiscard]] bool AutoClose() const { return _auto_close; }
    [[nodiscard]] bool TimerRunning() const { return _timer != 0; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void StopTimer();
    // Reads and converts the picture unless done before.
    void MakePicture();

    const Units *_engine;
    std::unique_ptr<XcPicture> _picture; // null until made
    bool _picture_found;                 // its file could be opened
    XCFont _font;
    bool _auto_close;
    int _timer;
};

// The phase layer of the main window: it ends one phase, starts the next and ends the battle.
class PhaseMenu;
// Test observers (unset in the program): a phase has ended, before the next begins; the battle
// ends.
inline std::function<void(PhaseMenu &)> _phase_end_observer;
inline std::function<void(PhaseMenu &)> _end_game_observer;

class PhaseMenu : public StatusMenu
{
public:
    static constexpr int NextPhaseCommand = 201;
    static constexpr int NextTurnCommand = 202;
    static constexpr const char *RemoteRefusal = "Cannot advance phase while under Remote Control";
    static constexpr const char *ConfirmText =
        "OK to advance to next turn/phase?\n\nPress Cancel to continue reviewing/moving units.";
    static constexpr const char *ConfirmCaption = "Ask Before Advancing";
    static constexpr const char *TimeLimitText = "Time limit reached in scenario";
    static constexpr const char *TimeLimitCaption = "Command Report";
    static constexpr const char *EmailEndText = "End of Play-By-E-Mail local control";
    static constexpr const char *EmailEndCaption = "Play by E-Mail";
    static constexpr const char *ErrorLogLine = "detected errlog %s";
    static constexpr int ErrorLogId = 4;
    // The computer opponent's delay a resumed phase restores when it was 0 without "onmap".
    static constexpr int DefaultAIDelay = 1024;

    PhaseMenu(bool campaign_game, int campaign_side, QWidget *parent = nullptr);
    ~PhaseMenu() override;

    // ---- the commands
    // "Next" (201 and 202).
    void OnNext();
    // True at once without "ask" or in test mode; else the question, true for OK.
    bool ConfirmAdvance(bool ask);

    // ---- the chain's operations
    bool AdvanceNext(bool local) override;
    bool NewPhase() override;
    bool Startup() override;

    // ---- the phase's end, the next one's start and the battle's end
    void EndOfPhase();
    // False when the phase box was cancelled: the computer opponent is then not resumed.
    bool StartOfPhase(bool resume);
    // The time limit is reached.
    void EndGame();
    // The victory picture and sound of the result; the result is kept for the launcher.
    void VictoryScreen();
    // The e-mail turn is over: the file for the opponent is written.
    void EmailSave();

    PhaseDialog &PhaseBox() { return *_phase_box; }
    XCSplashDS *VictorySplash() const { return _victory_splash.get(); }

protected:
    // What the phase layer asks of the computer opponent's layer.
    enum class AIRequest { Start, Stop, Activate, DefaultSpeed, Resume };
    virtual void RequestAI(AIRequest request);

private:
    std::unique_ptr<PhaseDialog> _phase_box;
    std::unique_ptr<XCSplashDS> _victory_splash;
    ErrorLogWatch _error_log;
};
