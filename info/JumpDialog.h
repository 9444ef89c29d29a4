#pragma once
// The modal dialog that shows the overview of the whole map, sized to the map's proportions and
// redrawn every second so that the frame, the mark and the forces follow the game; a click in it
// chooses the point of the map to jump to, and closing it otherwise chooses nothing.

#include <QDialog>
#include <QPoint>
#include <QSize>

#include <memory>

class JumpMap;
class QLabel;
class QMouseEvent;
class QPaintEvent;
class QShowEvent;
class QTimer;
class XCDeviceBitmap;
class XCMemoryDC;

class JumpDialog : public QDialog
{
public:
    static constexpr int RedrawPeriod = 1000; // ms between redraws of the picture

    // The view is borrowed; the display menu passes the template name "JumpDialog".
    JumpDialog(const char *template_name, QWidget *parent, JumpMap *view);
    ~JumpDialog() override;

    // The dialog's client size for a map of so many columns and rows.
    static QSize SizeFor(int columns, int rows);

    // Sizes and centres the dialog, makes its picture and starts its redraws; runs when the
    // dialog is first shown.
    bool OnInitDialog();
    // One redraw, as each tick of the timer makes it.
    void OnTimer();
    // The point chosen by the click, in whole-map pixels; (0, 0) until then. Only an accepted
    // dialog has a choice.
    QPoint ChosenPoint() const { return {_x, _y}; }
    const XCDeviceBitmap *Picture() const { return _bitmap.get(); }
    bool IsRedrawing() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void DrawPicture();

    JumpMap *_view;
    int _x;
    int _y;
    std::unique_ptr<XCMemoryDC> _dc;
    std::unique_ptr<XCDeviceBitmap> _bitmap;
    QTimer *_timer;
    QLabel *_text;
    bool _initialised;
};
