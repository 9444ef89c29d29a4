#pragma once
// The base of the map view's chain: a child window with both scroll bars whose positions count
// units of a fixed number of pixels. It moves its contents when a position changes and leaves the
// drawing to five hooks; it also scrolls by itself while the mouse rests at an edge.

#include <QAbstractScrollArea>
#include <QCursor>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <array>
#include <optional>

class QTimer;

// Layout values of the main window base that edge scrolling reads: the width of the hex panel
// when docked at the left and shown, and the toolbar height plus the panel's when docked on top.
extern int _edge_left_margin;
extern int _edge_top_margin;

// What one tick of edge scrolling looks at.
struct EdgeScrollInput
{
    int _scrolling_type;     // 1 window edge, anything else screen edge
    bool _program_active;    // some window of the program is active
    QRect _active_window;    // in screen coordinates
    QPoint _client_cursor;   // in the scroller's client coordinates
    QPoint _screen_cursor;
    QSize _screen;           // the primary screen
    int _left_margin;
    int _top_margin;
};

class XCScroller : public QAbstractScrollArea
{
public:
    static constexpr int CursorCount = 9;
    static constexpr int EdgeScrollPeriod = 30; // ms between edge-scrolling steps

    // Scroll request codes, with the platform's values.
    enum ScrollCode : int
    {
        LineUp = 0,
        LineDown = 1,
        PageUp = 2,
        PageDown = 3,
        ThumbPosition = 4,
        ThumbTrack = 5,
        Top = 6,
        Bottom = 7
    };
    enum class EdgeStep
    {
        None,
        Left,
        Up,
        Right,
        Down
    };

    explicit XCScroller(QWidget *parent = nullptr);
    ~XCScroller() override;

    void SetScrollSizesX(int step, int max);
    void SetScrollSizesY(int step, int max);
    void SetPositionX(int pos);
    void SetPositionY(int pos);
    void SetScrollX(int pos);
    void SetScrollY(int pos);
    void ScrollLeft();
    void ScrollRight();
    void ScrollUp();
    void ScrollDown();
    void ScrollTo(int col, int row);
    // Shows or hides the scroll bars for the ranges set, and sizes the viewport, now (the
    // window would otherwise do it on its next turn, after a drawing at the old size).
    void LayOutBars();
    void SetAutoScroll(bool on);
    static void PauseAutoScroll(bool pause);
    void SetCursorIndex(int index);
    // One tick of edge scrolling, reading the cursor and the windows.
    void AutoScrolling();
    // One tick with what it looks at given: at most one unit is scrolled.
    void AutoScrollingStep(const EdgeScrollInput &input);
    static EdgeStep EdgeScrollStep(const EdgeScrollInput &input);

    // The scroll-bar requests: a code and, for the thumb codes, the position it carries.
    void OnHScroll(int code, int position);
    void OnVScroll(int code, int position);

    int PosX() const { return _pos_x; }
    int PosY() const { return _pos_y; }
    int MaxX() const { return _max_x; }
    int MaxY() const { return _max_y; }
    int PageX() const { return _page_x; }
    int PageY() const { return _page_y; }
    bool AutoScroll() const { return _auto_scroll; }
    int CursorIndex() const { return _cursor_index; }
    void SetFullRedraw(bool on) { _full_redraw = on; }
    void SetThumbTracking(bool on) { _thumb_tracking = on; }

    // Marks a part of the viewport (all of it without a rectangle) to be painted, and remembers
    // it until a paint covers it.
    void UpdateViewport(const QRect &rect);
    void UpdateViewport();
    // Paints now what is marked and not painted yet, and everything else of the window that
    // waits; nothing when the viewport has nothing marked. A step that changed a few hexes so
    // paints those, not the whole viewport.
    void PaintPending();
    // The marked part of the viewport no paint has covered yet.
    const QRegion &Unpainted() const { return _unpainted; }
    // How a step shows the moved picture: the window system's scroll of the window's pixels
    // with only the strip painted, or the whole viewport painted from the owner's buffer (which
    // the shift hooks have already moved).
    enum class StepShow
    {
        ByAxis,       // columns painted whole, rows scrolled: the cheaper of the two on each axis
        WindowScroll, // every step scrolled (for comparing)
        PaintWhole    // every step painted whole (for comparing)
    };
    static void SetStepShow(StepShow how);

protected:
    // d = step x (old position - new position): positive moves the picture right or down and
    // exposes a strip of d pixels at the left or top; negative exposes |d| at the right or bottom.
    virtual void ShiftBufferX(int d);
    virtual void ShiftBufferY(int d);
    virtual void DrawExposedX(int d);
    virtual void DrawExposedY(int d);
    virtual void RedrawAll();

    // The scroll bars only report requests; the contents move in SetScrollX and SetScrollY.
    void scrollContentsBy(int dx, int dy) override;
    // Forgets the marks a paint covers.
    bool viewportEvent(QEvent *event) override;
    // The keyboard's coming or going changes the frame's look at most: the viewport and the
    // bars, which would be painted again with the whole area (a window made active again, a
    // dialog closed), show the same.
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Shows the current entry of the cursor table, or the default cursor when it has none.
    void ApplyCursor();
    // Paints what is pending now, so steps of edge scrolling show one by one.
    void UpdateWindow();
    // While one lives, the scrolls mark what they move and leave the painting to the window's
    // next turn: a move that changes more than the view's place (the current hex, the panels
    // around the view) is put on the screen once, with the rest.
    class PaintOnNextTurn
    {
    public:
        explicit PaintOnNextTurn(XCScroller &scroller)
            : _scroller(scroller)
        {
            ++_scroller._paint_later;
        }
        ~PaintOnNextTurn() { --_scroller._paint_later; }
        PaintOnNextTurn(const PaintOnNextTurn &) = delete;
        PaintOnNextTurn &operator=(const PaintOnNextTurn &) = delete;

    private:
        XCScroller &_scroller;
    };

    int _pos_y;
    int _step_y;
    int _max_y;
    int _page_y;
    int _pos_x;
    int _step_x;
    int _max_x;
    int _page_x;
    bool _auto_scroll;
    bool _thumb_tracking;
    bool _full_redraw;
    std::array<std::optional<QCursor>, CursorCount> _cursors;
    int _cursor_index;

private:
    // While one lives, a change of a bar's value is the scroller's own (a position shown, a
    // range set), not a request.
    class SettingBars
    {
    public:
        explicit SettingBars(XCScroller &scroller)
            : _scroller(scroller)
        {
            ++_scroller._setting_bars;
        }
        ~SettingBars() { --_scroller._setting_bars; }
        SettingBars(const SettingBars &) = delete;
        SettingBars &operator=(const SettingBars &) = delete;

    private:
        XCScroller &_scroller;
    };

    void OnBarAction(Qt::Orientation orientation, int action);
    // A bar's value changed by nothing of the scroller's nor by the bar's own requests: set on
    // the bar directly, as an accessibility client sets it.
    void OnBarValue(Qt::Orientation orientation, int value);
    // Shows the viewport moved by d: marks all of it to be painted from the owner's buffer, or
    // moves its pixels and the marks with them (SetStepShow).
    void ScrollViewport(int dx, int dy);
    void ResetBars();
    static int Limit(int pos, int max);

    QTimer *_edge_timer;
    QRegion _unpainted;
    int _paint_later = 0;
    int _setting_bars = 0;
    static StepShow _step_show;
};
