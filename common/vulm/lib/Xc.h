#pragma once
// Drawing and window helpers: bitmap and picture transfers, palettes from pictures, the pool of
// memory device contexts, created drawing objects and controls, small queries, the wait cursor,
// the opaque picture and the toolbar drawn from one image strip.

#include "common/platform/Dc.h"
#include "common/platform/Gdi.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Dib;
class QAbstractButton;
class QLineEdit;
class QSettings;

// Bitmap and picture transfers; rectangles are in the destination's coordinates.
bool XcBitBlt(XCDC *destination, const XCRect &rect, const XCDC *source, QPoint source_point,
              std::uint32_t rop);
bool XcStretchBlt(XCDC *destination, const XCRect &rect, const XCDC *source,
                  const XCRect &source_rect, std::uint32_t rop);
bool XcPatBlt(XCDC *dc, const XCRect &rect, std::uint32_t rop);
bool XcSetDIBits(XCDC *dc, XCDeviceBitmap &bitmap, const Dib &dib);
bool XcSetDIBitsWithPalette(XCDeviceBitmap &bitmap, const Dib &dib, const XCPalette *palette);
bool XcGetDIBits(XCDC *dc, const XCDeviceBitmap &bitmap, Dib &dib);
bool XcSetDIBitsToDevice(XCDC *dc, const XCRect &rect, QPoint source_point, const Dib &dib);
bool XcStretchDIBits(XCDC *dc, const XCRect &rect, const XCRect &source_rect, const Dib &dib,
                     std::uint32_t rop);
// A device bitmap made from the picture; false (and no bitmap) when the picture is empty.
bool XcCreate(XCDeviceBitmap &bitmap, const Dib &dib, const XCPalette *palette);
int XcBitmapWidth(const XCDeviceBitmap &bitmap);
int XcBitmapHeight(const XCDeviceBitmap &bitmap);
int XcColorCount(int bits);

// Palettes from a picture's header block (header, then colour table); the caller owns them.
std::unique_ptr<XCPalette> XcCreatePalette(const unsigned char *header_block, int flags);
std::unique_ptr<XCPalette> XcDibPalette(const Dib &dib, int flags);

// The process-wide queue of free device-context states, oldest first.
class DcPool
{
public:
    static std::unique_ptr<XCDCState> Pop();
    static void Push(std::unique_ptr<XCDCState> state);
    static int Count();
};

// A memory device context whose state comes from the pool and goes back to it.
class XCMemoryDC : public XCDC
{
public:
    XCMemoryDC();
    ~XCMemoryDC() override;
    XCMemoryDC(const XCMemoryDC &) = delete;
    XCMemoryDC &operator=(const XCMemoryDC &) = delete;

    // Selects back the bitmap that was selected when the state came from the pool.
    void RestoreBitmap();

private:
    XCDeviceBitmap *_initial_bitmap;
};

// Created objects; the caller owns them.
std::unique_ptr<XCFont> XcCreateFont(const QString &face, int height, int width, int escapement,
                                     int orientation, int weight, int pitch_and_family, bool italic,
                                     bool underline, bool strike_out, int char_set,
                                     int out_precision, int clip_precision, int quality);
std::unique_ptr<XCPen> XcCreatePen(int style, int width, Colour colour);

// Button and window styles the control helpers take.
constexpr unsigned BS_PUSHBUTTON = 0x0;
constexpr unsigned BS_CHECKBOX = 0x2;
constexpr unsigned BS_AUTOCHECKBOX = 0x3;
constexpr unsigned BS_RADIOBUTTON = 0x4;
constexpr unsigned BS_AUTORADIOBUTTON = 0x9;
constexpr unsigned ES_READONLY = 0x800;
constexpr unsigned WS_VISIBLE = 0x10000000;

// Controls made as children of the parent, which owns them (deleting one early is safe), with
// an empty caption and rectangle; the control id is kept as the property "controlId".
QAbstractButton *XcCreateButton(QWidget *parent, int id, unsigned style);
QAbstractButton *XcCreateCheckBox(QWidget *parent, int id);
QAbstractButton *XcCreateRadioButton(QWidget *parent, int id);
QLineEdit *XcCreateEdit(QWidget *parent, int id, unsigned style);
bool XcCreateWindow(QWidget *window, QWidget *parent, unsigned style);

bool XcLargeFonts();
bool XcIsMinimized(const QWidget *window);
// True when the file may not be written by its owner, or does not exist.
bool XcIsReadOnly(const char *path);
// Handles every pending event, then returns.
void XcPumpMessages();
// Handles events, sleeping while none come, for as long as the flag is set.
void XcPumpMessagesWhile(const volatile bool &flag);
// A text value at "key/subkey/.../value" of the settings; false for a missing or non-text value,
// a part over 127 characters or a buffer too small; the text is always terminated in the buffer.
bool XcReadRegistryString(const QSettings &root, const char *path, char *buffer, int buffer_size);

// Shows the wait cursor for its scope, or until restored by hand.
class XcWaitCursor
{
public:
    XcWaitCursor();
    ~XcWaitCursor();
    XcWaitCursor(const XcWaitCursor &) = delete;
    XcWaitCursor &operator=(const XcWaitCursor &) = delete;

    void Restore();

private:
    bool _shown; // the cursor shown before is on the application's override stack
};

// An opaque picture with its own memory device context.
class XcPicture
{
public:
    XcPicture(const Dib &dib, const XCPalette *palette);
    XcPicture(const char *file_name, const XCPalette *palette);
    ~XcPicture();
    XcPicture(const XcPicture &) = delete;
    XcPicture &operator=(const XcPicture &) = delete;

    bool Draw(XCDC *destination, const XCRect &rect, QPoint source_point) const;
    bool StretchDraw(XCDC *destination, const XCRect &rect, const XCRect &source_rect) const;
    int Width() const;
    int Height() const;

private:
    void Make(const Dib &dib, const XCPalette *palette);

    std::unique_ptr<XCDeviceBitmap> _bitmap;
    std::unique_ptr<XCMemoryDC> _dc;
};

// The frame's standard toolbar: buttons of one size, each showing its image from one strip (one
// row, one image per button that is not a separator, in button order) centred on the button
// face. White in the strip shows as the button face; a checked or pressed button is drawn sunk,
// a disabled one greyed and deaf to clicks. The buttons stand in rows: a row ends after every
// wrapped button, which the owner sets for the window's width (a tool bar of the platform
// cannot break at given buttons). Each button shows the tooltip of its command, and while the
// pointer rests on it, its status-line prompt (a status-tip event to the window).
class XCToolBar : public QWidget
{
    Q_OBJECT

public:
    // The tooltip or the status-line prompt of a command; an empty text shows none.
    using ToolTipSource = std::function<QString(unsigned id)>;

    explicit XCToolBar(QWidget *parent = nullptr);
    ~XCToolBar() override;

    // The image strip; a null image leaves the buttons without pictures.
    void SetBitmap(const QImage &strip);
    void SetSizes(QSize button, QSize image);
    // Command ids, 0 for a separator.
    [[nodiscard]] virtual bool SetButtons(const unsigned *ids, int count);
    int ButtonCount() const { return static_cast<int>(_buttons.size()); }
    unsigned CommandId(int index) const;
    // The index of the first button with the command; -1 when none has it.
    int CommandToIndex(unsigned id) const;
    // Changes a button's command; its image and state stay.
    void SetCommandId(int index, unsigned id);
    bool IsSeparator(int index) const;
    void SetChecked(int index, bool on);
    bool IsChecked(int index) const;
    void SetButtonEnabled(int index, bool on);
    bool IsButtonEnabled(int index) const;
    void SetSeparatorWidth(int index, int width);
    int SeparatorWidth(int index) const;
    // The row breaks after a wrapped button.
    void SetWrapped(int index, bool on);
    bool IsWrapped(int index) const;
    XCRect ItemRect(int index) const;
    QSize ButtonSize() const { return _button_size; }
    QSize ImageSize() const { return _image_size; }
    // Room above the first row and below the last.
    void SetTopMargin(int margin);
    int TopMargin() const { return _top_margin; }
    QSize sizeHint() const override;

    void SetToolTipSource(ToolTipSource source) { _tool_tips = std::move(source); }
    QString ToolTipOf(int index) const;
    void SetPromptSource(ToolTipSource source) { _prompts = std::move(source); }
    QString PromptOf(int index) const;
    // The button under a point of the toolbar; -1 over a separator or nothing.
    int ButtonAt(QPoint point) const;

    // Paints every button.
    virtual void OnPaint(XCDC &dc) const;

signals:
    void CommandTriggered(unsigned id);

protected:
    struct Button
    {
        unsigned _id = 0;
        int _image = -1; // index in the strip, -1 for a separator
        int _separator_width = 0;
        bool _checked = false;
        bool _enabled = true;
        bool _wrapped = false;
    };
    // A separator is this wide until told otherwise.
    static constexpr int DefaultSeparatorWidth = 8;

    // The strip as it is drawn: the colours given, and a greyed copy for disabled buttons.
    void SetStrip(const QImage &strip);
    const XCMemoryDC &StripDc(bool enabled) const;
    bool HasStrip() const { return !_strip.IsNull(); }
    int StripWidth() const { return _strip.Width(); }
    int StripHeight() const { return _strip.Height(); }
    const Button &ButtonOf(int index) const { return _buttons[static_cast<size_t>(index)]; }
    bool IsDown(int index) const { return ButtonOf(index)._checked || index == _pressed; }
    // The buttons for the ids, images counted in order; false when the set has no button.
    bool MakeButtons(const unsigned *ids, int count);

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

    std::vector<Button> _buttons;
    QSize _button_size;
    QSize _image_size;

private:
    XCDeviceBitmap _strip;
    XCDeviceBitmap _grey_strip;
    std::unique_ptr<XCMemoryDC> _strip_dc;
    std::unique_ptr<XCMemoryDC> _grey_strip_dc;
    // The prompt of the button under the pointer, told to the window when the pointer moves on.
    void Prompt(int index);

    ToolTipSource _tool_tips;
    ToolTipSource _prompts;
    int _prompted = -1; // the button whose prompt stands on the status line
    int _pressed = -1;
    int _top_margin = 0;
};

// A toolbar whose buttons are painted from one strip: two rows of equally wide images, one per
// button that is not a separator, the normal state above and the checked or pressed one below.
class XCDrawnToolBar : public XCToolBar
{
    Q_OBJECT

public:
    // With a colour map of three colours, those colours of the strip become the button face,
    // highlight and shadow colours of the style.
    XCDrawnToolBar(const QImage &strip, const Colour *colour_map, QWidget *parent = nullptr);
    ~XCDrawnToolBar() override;

    // Refused when the strip would have no buttons to share.
    [[nodiscard]] bool SetButtons(const unsigned *ids, int count) override;
    int ImageWidth() const { return _image_width; }
    int RowHeight() const { return _row_height; }

    // Paints every button that is not a separator from the strip.
    void OnPaint(XCDC &dc) const override;

private:
    int _image_width = 1;
    int _row_height = 1;
};
