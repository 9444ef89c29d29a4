#pragma once
// The application frame: the lowest layer of the main window above the frame window. It owns the
// engine, the map view, the hex information panel, the status bar, the toolbar and the report
// boxes, and holds the settings. This module gathers its parts: the settings registry, the
// toolbar, the status bar with its two panes, the report box, and the program-wide values of the
// frame's layout.

#include "common/addons/lib/Auxiliary.h"
#include "common/vulm/lib/SmartDialog.h"
#include "zrk/ApplOptions.h"
#include "zrk/ApplToolBar.h"

#include <QLabel>
#include <QStatusBar>
#include <QString>

#include <array>
#include <string>

class QPlainTextEdit;
class QTimerEvent;
class Units;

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
// pixels wide and shows the current hex. In network play the turn timer shows its state as an
// icon of the unit-symbol sheet at the right end of pane 0.
class MapStatus : public QStatusBar
{
public:
    static constexpr int CoordinatesWidth = 50;
    static constexpr int IconSize = 32;
    // The unit-symbol sheet's icons for the turn-timer states 1 to 4.
    static constexpr std::array<int, 4> TimerIcons = {114, 115, 117, 116};
    static constexpr int SheetColumns = 12;

    explicit MapStatus(QWidget *parent = nullptr);

    void SetPaneText(int pane, const QString &text);
    QString PaneText(int pane) const;
    // "(%d, %d)" in pane 1.
    void ShowHexCoordinates(int column, int row);
    static QString CoordinatesText(int column, int row);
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
