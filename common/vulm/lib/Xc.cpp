// The drawing and window helpers the user interface shares: picture transfers, palettes, drawing
// objects, waits and the toolbar strips.

#include "common/vulm/lib/Xc.h"

#include "common/platform/FilePath.h"
#include "common/vulm/lib/Dib.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

namespace {

// XcLargeFonts counts a screen as having large fonts only above this value, so exactly 96 is still
// normal and 120 is large.
constexpr int LogicalDpi = 96;
// Longest single part of a slash-separated key that XcReadRegistryString accepts, counted in
// QString characters and not in UTF-8 bytes.
constexpr int MaxRegistryPart = 127;
// While waiting on a flag, wake this often even without events, in case it was cleared
// from outside the event loop.
constexpr int FlagPollMilliseconds = 50;
// The framework's button keeps this much of the button around its image.
constexpr int ImageMarginX = 7;
constexpr int ImageMarginY = 6;

// Callers hold PoolMutex for as long as they use the returned reference, since the deque itself
// has no locking. Being a local static, it is built on first use, whichever thread or static
// object asks first.
std::deque<std::unique_ptr<XCDCState>> &Pool()
{
    static std::deque<std::unique_ptr<XCDCState>> pool;
    return pool;
}

// Map sheets are converted on a worker thread while the window makes its own pictures: both
// take and give back contexts.
std::mutex &PoolMutex()
{
    // The language makes the first initialisation of a local static thread-safe, so two threads
    // may race to the first lock.
    static std::mutex mutex;
    return mutex;
}

// A context standing for the whole screen, with the palette selected and realised.
std::unique_ptr<XCDC> ScreenDc(const XCPalette *palette)
{
    // The state is newly made here, not taken from the pool. The palette is selected and realised
    // before the caller gets the context, so a conversion through it already has the palette in
    // place.
    auto dc = std::make_unique<XCDC>();
    dc->Attach(std::make_unique<XCDCState>());
    dc->SelectPalette(palette, false);
    dc->RealizePalette();
    return dc;
}

} // namespace

// The destination is the only pointer checked here; the source goes on to BitBlt as given. The
// size copied is that of rect, and source_point only says where reading starts.
bool XcBitBlt(XCDC *destination, const XCRect &rect, const XCDC *source, QPoint source_point,
              std::uint32_t rop)
{
    if (destination == nullptr) return false;
    return destination->BitBlt(rect._left, rect._top, rect.Width(), rect.Height(), source,
                               source_point.x(), source_point.y(), rop);
}

// The two rectangles may differ in size, which is what makes this a stretch. A null destination
// gives false, the same answer as a failed transfer.
bool XcStretchBlt(XCDC *destination, const XCRect &rect, const XCDC *source,
                  const XCRect &source_rect, std::uint32_t rop)
{
    if (destination == nullptr) return false;
    return destination->StretchBlt(rect._left, rect._top, rect.Width(), rect.Height(), source,
                                   source_rect._left, source_rect._top, source_rect.Width(),
                                   source_rect.Height(), rop);
}

bool XcPatBlt(XCDC *dc, const XCRect &rect, std::uint32_t rop)
{
    return dc != nullptr && dc->PatBlt(rect._left, rect._top, rect.Width(), rect.Height(), rop);
}

bool XcSetDIBits(XCDC *dc, XCDeviceBitmap &bitmap, const Dib &dib)
{
    return dc != nullptr && dc->SetDIBits(bitmap, dib.Ref());
}

bool XcSetDIBitsWithPalette(XCDeviceBitmap &bitmap, const Dib &dib, const XCPalette *palette)
{
    // The temporary screen context lives until the end of the full expression, so it outlasts the
    // SetDIBits call and is gone on return.
    return ScreenDc(palette)->SetDIBits(bitmap, dib.Ref());
}

bool XcGetDIBits(XCDC *dc, const XCDeviceBitmap &bitmap, Dib &dib)
{
    return dc != nullptr && dc->GetDIBits(bitmap, dib.Ref());
}

bool XcSetDIBitsToDevice(XCDC *dc, const XCRect &rect, QPoint source_point, const Dib &dib)
{
    return dc != nullptr &&
           dc->SetDIBitsToDevice(rect._left, rect._top, rect.Width(), rect.Height(),
                                 source_point.x(), source_point.y(), dib.Ref());
}

bool XcStretchDIBits(XCDC *dc, const XCRect &rect, const XCRect &source_rect, const Dib &dib,
                     std::uint32_t rop)
{
    return dc != nullptr &&
           dc->StretchDIBits(rect._left, rect._top, rect.Width(), rect.Height(), source_rect._left,
                             source_rect._top, source_rect.Width(), source_rect.Height(), dib.Ref(),
                             rop);
}

// Any earlier picture is deleted first, so after a failure the bitmap is empty and does not still
// hold the old picture. XcPicture depends on this: it tests IsNull instead of the result.
bool XcCreate(XCDeviceBitmap &bitmap, const Dib &dib, const XCPalette *palette)
{
    bitmap.Delete();
    if (dib.IsEmpty() || !bitmap.Create(dib.Width(), dib.Height(), false)) return false;
    // The bitmap exists by now but has no pixels from the dib. It is deleted again so that a
    // failed transfer does not leave something that looks like a valid picture.
    if (!ScreenDc(palette)->SetDIBits(bitmap, dib.Ref())) {
        bitmap.Delete();
        return false;
    }
    return true;
}

int XcBitmapWidth(const XCDeviceBitmap &bitmap)
{
    return bitmap.Width();
}

int XcBitmapHeight(const XCDeviceBitmap &bitmap)
{
    return bitmap.Height();
}

int XcColorCount(int bits)
{
    return BmpColorsForBits(bits);
}

// The block must hold an info header followed directly by its colour table, four bytes to an
// entry. The result is never null: a null block or a depth without a table gives a palette with no
// entries.
std::unique_ptr<XCPalette> XcCreatePalette(const unsigned char *header_block, int flags)
{
    if (header_block == nullptr) return std::make_unique<XCPalette>();
    const BmpInfoHeader header = DecodeBmpInfoHeader(header_block);
    // The reader keeps at most a full table for the depth; more entries would be read past it.
    const int table = XcColorCount(header._bit_count);
    // Zero colours used means a full table for the depth. With a table of 256, a header saying 0
    // gives 256 entries, 16 gives 16 and 300 is cut to 256. The comparison is unsigned, so a huge
    // value is cut too and cannot turn negative.
    const int count = header._clr_used == 0
                          ? table
                          : static_cast<int>(std::min<std::uint32_t>(
                                header._clr_used, static_cast<std::uint32_t>(table)));
    if (count == 0) return std::make_unique<XCPalette>();
    std::vector<XCPaletteEntry> entries(static_cast<size_t>(count));
    const unsigned char *colours = header_block + BmpInfoHeaderSize;
    for (int i = 0; i < count; ++i) {
        // The table stores blue, green, red and a fourth byte, while a palette entry wants red
        // first. The fourth byte is dropped and the low eight bits of flags take its place.
        const unsigned char *c = colours + 4 * i;
        entries[static_cast<size_t>(i)] = {c[2], c[1], c[0], static_cast<std::uint8_t>(flags)};
    }
    return std::make_unique<XCPalette>(std::move(entries));
}

std::unique_ptr<XCPalette> XcDibPalette(const Dib &dib, int flags)
{
    return XcCreatePalette(dib.Header(), flags);
}

// Null means the pool is empty, and the caller then makes its own state, as XCMemoryDC does.
// States leave at the front and come back at the end, so the one that has rested longest is reused
// first.
std::unique_ptr<XCDCState> DcPool::Pop()
{
    const std::lock_guard<std::mutex> lock(PoolMutex());
    if (Pool().empty()) return nullptr;
    std::unique_ptr<XCDCState> state = std::move(Pool().front());
    Pool().pop_front();
    return state;
}

void DcPool::Push(std::unique_ptr<XCDCState> state)
{
    // A null state must not enter the pool, or Pop could return null while usable states were
    // still waiting.
    if (state == nullptr) return;
    const std::lock_guard<std::mutex> lock(PoolMutex());
    Pool().push_back(std::move(state));
}

// The number holds only for the moment of the lock; another thread may take or return a state
// before the caller looks at it.
int DcPool::Count()
{
    const std::lock_guard<std::mutex> lock(PoolMutex());
    return static_cast<int>(Pool().size());
}

// A pooled state is reused when there is one. Either way the context owns it until the destructor
// hands it back.
XCMemoryDC::XCMemoryDC()
{
    std::unique_ptr<XCDCState> state = DcPool::Pop();
    if (state == nullptr) state = std::make_unique<XCDCState>();
    Attach(std::move(state));
    // Remembered before anyone selects a picture, so that RestoreBitmap can put it back and free
    // the caller's bitmap for deletion.
    _initial_bitmap = SelectedBitmap();
}

// The state outlives the context: it is detached, reset and given to the pool. If it was already
// detached there is nothing to return.
XCMemoryDC::~XCMemoryDC()
{
    std::unique_ptr<XCDCState> state = Detach();
    if (state == nullptr) return;
    // Selections would point at objects the last user may delete; the next starts afresh.
    state->Reset();
    DcPool::Push(std::move(state));
}

// Owners call this before they delete a bitmap that is selected here, as XcPicture and XCToolBar
// do; otherwise the context would keep a pointer to a deleted object.
void XCMemoryDC::RestoreBitmap()
{
    SelectObject(_initial_bitmap);
}

// The unnamed parameters only keep the argument list in shape: their values are ignored, and just
// the face, height, weight, three style flags and quality reach the font.
std::unique_ptr<XCFont> XcCreateFont(const QString &face, int height, int, int, int, int weight,
                                     int, bool italic, bool underline, bool strike_out, int, int,
                                     int, int quality)
{
    return std::make_unique<XCFont>(face, height, weight, italic, underline, strike_out, quality);
}

std::unique_ptr<XCPen> XcCreatePen(int style, int width, Colour colour)
{
    return std::make_unique<XCPen>(XCPen{style, width, colour});
}

// With a parent, Qt deletes the button together with it; without one, the caller has to. The id is
// kept as the "controlId" property.
QAbstractButton *XcCreateButton(QWidget *parent, int id, unsigned style)
{
    QAbstractButton *button = nullptr;
    // Only the low four bits choose the kind of button, so 0x50010003 is looked up as 3. The other
    // style bits have no effect here.
    switch (style & 0xF) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
        button = new QCheckBox(parent);
        break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        button = new QRadioButton(parent);
        break;
    default:
        button = new QPushButton(parent);
        break;
    }
    button->setProperty("controlId", id);
    // The button starts with no area, so the caller has to place it before it can be seen or
    // clicked.
    button->setGeometry(0, 0, 0, 0);
    // A widget without a parent would open as a window of its own, so it stays hidden.
    button->setVisible(parent != nullptr);
    return button;
}

// The plain and the automatic styles lead to the same Qt class, so the box changes its own mark
// when clicked, even though the plain style is passed.
QAbstractButton *XcCreateCheckBox(QWidget *parent, int id)
{
    return XcCreateButton(parent, id, BS_CHECKBOX);
}

QAbstractButton *XcCreateRadioButton(QWidget *parent, int id)
{
    return XcCreateButton(parent, id, BS_RADIOBUTTON);
}

QLineEdit *XcCreateEdit(QWidget *parent, int id, unsigned style)
{
    auto *edit = new QLineEdit(parent);
    edit->setProperty("controlId", id);
    // ES_READONLY is the one style bit looked at; the rest of the style is ignored.
    edit->setReadOnly((style & ES_READONLY) != 0);
    edit->setGeometry(0, 0, 0, 0);
    edit->setVisible(parent != nullptr);
    return edit;
}

// Nothing is constructed: an existing widget is moved under the parent and its title, id and
// geometry are cleared. With a null parent it becomes a top-level window.
bool XcCreateWindow(QWidget *window, QWidget *parent, unsigned style)
{
    if (window == nullptr) return false;
    window->setParent(parent);
    window->setWindowTitle(QString());
    window->setProperty("controlId", 0);
    window->setGeometry(0, 0, 0, 0);
    // This has to follow setParent, because Qt hides a widget when its parent is changed.
    window->setVisible((style & WS_VISIBLE) != 0);
    return true;
}

bool XcLargeFonts()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen != nullptr && screen->logicalDotsPerInchY() > LogicalDpi;
}

bool XcIsMinimized(const QWidget *window)
{
    return window != nullptr && window->isMinimized();
}

// A null path and a missing file both count as read-only. For an existing file the owner's write
// permission decides; the file is not opened to try.
bool XcIsReadOnly(const char *path)
{
    if (path == nullptr) return true;
    const QFileInfo info(QString::fromStdString(RealPath(path)));
    return !info.exists() || (info.permissions() & QFileDevice::WriteOwner) == 0;
}

// Handles the events already waiting and returns without waiting for more. Their handlers run
// inside this call, so the caller's state may have changed when it comes back.
void XcPumpMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The flag is expected to be cleared by an event handler or from elsewhere during the wait;
// volatile makes the loop read it afresh on each pass.
void XcPumpMessagesWhile(const volatile bool &flag)
{
    // Without an application there are no events to wait for, so this returns at once even though
    // the flag may still be set.
    if (QCoreApplication::instance() == nullptr) return;
    QTimer wake;
    // The timer repeats, and each tick is an event that ends a blocking processEvents call, which
    // lets the loop test the flag again. It stops when it goes out of scope.
    wake.start(FlagPollMilliseconds);
    while (flag)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Copies a string value as zero-terminated UTF-8. The result is all or nothing: a text that does
// not fit is refused, not cut.
bool XcReadRegistryString(const QSettings &root, const char *path, char *buffer, int buffer_size)
{
    if (path == nullptr || buffer == nullptr || buffer_size <= 0) return false;
    // Emptied before the remaining checks, so every failure from here on leaves the caller an
    // empty string and not old contents.
    buffer[0] = '\0';
    const QString key = QString::fromUtf8(path);
    const QStringList parts = key.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        // An empty part comes from a leading, trailing or doubled slash, and also from an empty
        // path, which splits into one empty part. A part of 127 characters passes and one of 128
        // fails.
        if (part.isEmpty() || part.size() > MaxRegistryPart) return false;
    }
    const QVariant value = root.value(key);
    // A missing key and a value stored as another type, such as a number, are both refused;
    // nothing is converted to text.
    if (!value.isValid() || value.typeId() != QMetaType::QString) return false;
    const QByteArray text = value.toString().toUtf8();
    // The size is in UTF-8 bytes plus the terminator: a text of 10 bytes needs a buffer of at
    // least 11.
    if (text.size() + 1 > buffer_size) return false;
    std::memcpy(buffer, text.constData(), static_cast<size_t>(text.size()));
    buffer[text.size()] = '\0';
    return true;
}

XcWaitCursor::XcWaitCursor()
    : _shown(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
{
    if (_shown) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

XcWaitCursor::~XcWaitCursor()
{
    Restore();
}

// Override cursors form a stack in Qt, so each one set must be taken off exactly once. Clearing
// the flag lets a caller restore early without the destructor popping someone else's cursor.
void XcWaitCursor::Restore()
{
    if (!_shown) return;
    QGuiApplication::restoreOverrideCursor();
    _shown = false;
}

XcPicture::XcPicture(const Dib &dib, const XCPalette *palette)
{
    Make(dib, palette);
}

XcPicture::XcPicture(const char *file_name, const XCPalette *palette)
{
    const Dib dib(file_name);
    Make(dib, palette);
}

void XcPicture::Make(const Dib &dib, const XCPalette *palette)
{
    // The bitmap object is made even if filling it fails, so the other methods can use _bitmap
    // without a null check and ask IsNull instead.
    _bitmap = std::make_unique<XCDeviceBitmap>();
    (void)XcCreate(*_bitmap, dib, palette);
    _dc = std::make_unique<XCMemoryDC>();
    // A picture that could not be made is never selected; the context then keeps its initial
    // bitmap, and Draw and StretchDraw return false.
    if (!_bitmap->IsNull()) _dc->SelectObject(_bitmap.get());
}

XcPicture::~XcPicture()
{
    // The order matters: the bitmap is deselected, then the context is destroyed and its state
    // goes back to the pool, and only after this body is the _bitmap member deleted.
    _dc->RestoreBitmap();
    _dc.reset();
}

bool XcPicture::Draw(XCDC *destination, const XCRect &rect, QPoint source_point) const
{
    if (_bitmap->IsNull()) return false;
    return XcBitBlt(destination, rect, _dc.get(), source_point, SRCCOPY);
}

bool XcPicture::StretchDraw(XCDC *destination, const XCRect &rect, const XCRect &source_rect) const
{
    if (_bitmap->IsNull()) return false;
    return XcStretchBlt(destination, rect, _dc.get(), source_rect, SRCCOPY);
}

int XcPicture::Width() const
{
    return _bitmap->Width();
}

int XcPicture::Height() const
{
    return _bitmap->Height();
}

// ---------------------------------------------------------------------------------------------
// Toolbars

XCToolBar::XCToolBar(QWidget *parent)
    : QWidget(parent)
    , _strip_dc(std::make_unique<XCMemoryDC>())
    , _grey_strip_dc(std::make_unique<XCMemoryDC>())
{
    // The pointer is followed without a button held, for the prompts.
    setMouseTracking(true);
}

XCToolBar::~XCToolBar()
{
    // Both contexts let go of the strips and are destroyed here, while the strip bitmaps, which
    // are members, still exist.
    _strip_dc->RestoreBitmap();
    _strip_dc.reset();
    _grey_strip_dc->RestoreBitmap();
    _grey_strip_dc.reset();
}

// Replaces both the normal and the greyed strip. A null image is the way to remove the pictures:
// the old ones are deleted and the repaint is already requested when the method returns.
void XCToolBar::SetStrip(const QImage &strip)
{
    // Both strips may be selected from an earlier call, so they are released before they are
    // deleted.
    _strip_dc->RestoreBitmap();
    _grey_strip_dc->RestoreBitmap();
    _strip.Delete();
    _grey_strip.Delete();
    update();
    if (strip.isNull() || !_strip.Attach(strip)) return;
    // Disabled buttons show their picture washed towards the face, as the platform greys them.
    QImage grey = _strip.Image().convertToFormat(QImage::Format_RGB32);
    // The face colour is read at this moment, and the grey strip keeps it until the next SetStrip.
    const QRgb face = palette().color(QPalette::Button).rgb();
    // The washed colour of each grey level, worked out once: the strip is made with the window,
    // and a sum and three divisions for each of its pixels were most of the toolbar's making.
    std::array<QRgb, 256> washed{};
    // One part of the pixel's grey is mixed with two parts of the face. With a face channel of
    // 240, black becomes (0 + 480) / 3 = 160 and white (255 + 480) / 3 = 245, so the picture keeps
    // its shape with little contrast.
    for (int level = 0; level < static_cast<int>(washed.size()); ++level)
        washed[static_cast<std::size_t>(level)] =
            qRgb((level + 2 * qRed(face)) / 3, (level + 2 * qGreen(face)) / 3,
                 (level + 2 * qBlue(face)) / 3);
    const int width = grey.width();
    for (int y = 0; y < grey.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(grey.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = washed[static_cast<std::size_t>(qGray(row[x]))];
    }
    (void)_grey_strip.Attach(grey);
    _strip_dc->SelectObject(&_strip);
    _grey_strip_dc->SelectObject(&_grey_strip);
    update();
}

const XCMemoryDC &XCToolBar::StripDc(bool enabled) const
{
    return enabled ? *_strip_dc : *_grey_strip_dc;
}

void XCToolBar::SetBitmap(const QImage &strip)
{
    if (strip.isNull()) {
        SetStrip(QImage());
        return;
    }
    // White is the button face of the style.
    QImage mapped = strip.convertToFormat(QImage::Format_RGB32);
    // The alpha byte is forced to 255 here and in the comparison below, so that only the three
    // colour channels decide whether a pixel is white.
    const QRgb face = palette().color(QPalette::Button).rgb() | 0xFF000000u;
    for (int y = 0; y < mapped.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(mapped.scanLine(y));
        for (int x = 0; x < mapped.width(); ++x)
            if ((row[x] | 0xFF000000u) == 0xFFFFFFFFu) row[x] = face;
    }
    // The white is replaced before this call, so the greyed strip is made from the mapped picture
    // as well.
    SetStrip(mapped);
}

// The two sizes are independent: the button size sets the layout and the mouse areas, the image
// size the step along the strip and the area copied from it.
void XCToolBar::SetSizes(QSize button, QSize image)
{
    _button_size = button;
    _image_size = image;
    updateGeometry();
    update();
}

// Id 0 makes a separator with image -1, and the other ids take the strip's images in order: ids
// 10, 0, 11 get images 0, -1, 1. Without a single real button it returns false and changes
// nothing.
bool XCToolBar::MakeButtons(const unsigned *ids, int count)
{
    if (ids == nullptr || count <= 0) return false;
    // Built aside and moved in only at the end, so a refused list leaves the current buttons
    // untouched.
    std::vector<Button> buttons(static_cast<size_t>(count));
    int image = 0;
    for (int i = 0; i < count; ++i) {
        Button &b = buttons[static_cast<size_t>(i)];
        b._id = ids[i];
        b._image = ids[i] == 0 ? -1 : image++;
        b._separator_width = DefaultSeparatorWidth;
    }
    if (image == 0) return false;
    _buttons = std::move(buttons);
    // The held button was an index into the old list, which may mean another button now.
    _pressed = -1;
    updateGeometry();
    update();
    return true;
}

bool XCToolBar::SetButtons(const unsigned *ids, int count)
{
    // A set of separators alone is a toolbar too (the "None" toolbar holds one).
    if (ids == nullptr || count <= 0) return false;
    // If this fails after the check above, every id was 0, so the line below can fill the list
    // with separators without looking at the ids.
    if (MakeButtons(ids, count)) return true;
    _buttons.assign(static_cast<size_t>(count), Button{0, -1, DefaultSeparatorWidth});
    _pressed = -1;
    updateGeometry();
    update();
    return true;
}

unsigned XCToolBar::CommandId(int index) const
{
    return index >= 0 && index < ButtonCount() ? ButtonOf(index)._id : 0;
}

// Gives the first match, or -1. Separators are skipped, so looking for id 0 does not find one of
// them.
int XCToolBar::CommandToIndex(unsigned id) const
{
    for (int i = 0; i < ButtonCount(); ++i)
        if (!IsSeparator(i) && ButtonOf(i)._id == id) return i;
    return -1;
}

// Only the command changes. The picture stays, because the image number was fixed by the position
// in MakeButtons.
void XCToolBar::SetCommandId(int index, unsigned id)
{
    if (index < 0 || index >= ButtonCount() || IsSeparator(index)) return;
    _buttons[static_cast<size_t>(index)]._id = id;
}

// The image number marks a separator, not the id. An index out of range gives false, so callers
// that need a real button check the range as well.
bool XCToolBar::IsSeparator(int index) const
{
    return index >= 0 && index < ButtonCount() && ButtonOf(index)._image < 0;
}

void XCToolBar::SetChecked(int index, bool on)
{
    if (index < 0 || index >= ButtonCount() || ButtonOf(index)._checked == on) return;
    _buttons[static_cast<size_t>(index)]._checked = on;
    update();
}

bool XCToolBar::IsChecked(int index) const
{
    return index >= 0 && index < ButtonCount() && ButtonOf(index)._checked;
}

void XCToolBar::SetButtonEnabled(int index, bool on)
{
    if (index < 0 || index >= ButtonCount() || ButtonOf(index)._enabled == on) return;
    _buttons[static_cast<size_t>(index)]._enabled = on;
    // A button disabled while it is held loses its press, so letting go of the mouse does not send
    // its command.
    if (!on && _pressed == index) _pressed = -1;
    update();
}

// Out of range gives false, which mousePressEvent uses: the -1 from ButtonAt for empty space is
// treated like a disabled button.
bool XCToolBar::IsButtonEnabled(int index) const
{
    return index >= 0 && index < ButtonCount() && ButtonOf(index)._enabled;
}

void XCToolBar::SetSeparatorWidth(int index, int width)
{
    // IsSeparator also rejects an index out of range, so no separate check is needed.
    if (!IsSeparator(index) || width < 0) return;
    _buttons[static_cast<size_t>(index)]._separator_width = width;
    updateGeometry();
    update();
}

int XCToolBar::SeparatorWidth(int index) const
{
    return IsSeparator(index) ? ButtonOf(index)._separator_width : 0;
}

// The flag ends a row after this item: the item itself stays where it is and the next one starts
// the new row.
void XCToolBar::SetWrapped(int index, bool on)
{
    if (index < 0 || index >= ButtonCount()) return;
    _buttons[static_cast<size_t>(index)]._wrapped = on;
    updateGeometry();
    update();
}

bool XCToolBar::IsWrapped(int index) const
{
    return index >= 0 && index < ButtonCount() && ButtonOf(index)._wrapped;
}

// Walks from the first item, adding widths. With 24 by 22 buttons, a separator 8 wide and a top
// margin of 2, ids 10, 0, 11 wrapped at index 1 give x 0 to 24, then 24 to 32, both at y 2, and
// the last button at x 0, y 24.
XCRect XCToolBar::ItemRect(int index) const
{
    if (index < 0 || index >= ButtonCount()) return XCRect{};
    const int height = _button_size.height();
    int x = 0;
    int y = _top_margin;
    // The loop has no end test of its own; the index was checked above, so the walk is certain to
    // reach it.
    for (int i = 0;; ++i) {
        const Button &b = ButtonOf(i);
        const int width = b._image < 0 ? b._separator_width : _button_size.width();
        if (i == index) return XCRect{x, y, x + width, y + height};
        x += width;
        if (b._wrapped) {
            x = 0;
            y += height;
        }
    }
}

void XCToolBar::SetTopMargin(int margin)
{
    _top_margin = std::max(margin, 0);
    updateGeometry();
    update();
}

// QRect's right and bottom name the last pixel inside, hence the + 1. The items already start
// below the top margin, so adding it once more leaves the same space at the bottom: one row of 22
// with margin 2 gives 26.
QSize XCToolBar::sizeHint() const
{
    QRect all;
    for (int i = 0; i < ButtonCount(); ++i)
        all = all.united(ItemRect(i).ToQRect());
    // Reached with no items, or when they cover no area, such as separators of width 0. The height
    // of one row is still reserved.
    if (all.isEmpty()) return QSize(0, _button_size.height() + 2 * _top_margin);
    return QSize(all.right() + 1, all.bottom() + 1 + _top_margin);
}

// An empty text stands for no tip: no provider set, empty space (-1) or a separator. The provider
// is asked by command id, not by index.
QString XCToolBar::ToolTipOf(int index) const
{
    if (!_tool_tips || index < 0 || index >= ButtonCount() || IsSeparator(index)) return {};
    return _tool_tips(ButtonOf(index)._id);
}

QString XCToolBar::PromptOf(int index) const
{
    if (!_prompts || index < 0 || index >= ButtonCount() || IsSeparator(index)) return {};
    return _prompts(ButtonOf(index)._id);
}

void XCToolBar::Prompt(int index)
{
    // Mouse moves arrive in a stream, so an event is sent only when the pointer reaches another
    // item.
    if (index == _prompted) return;
    _prompted = index;
    // Index -1 gives an empty text, which clears the prompt. Qt passes a status tip event up
    // through the parents until one handles it, and sendEvent finishes before returning, so the
    // event can live on the stack.
    QStatusTipEvent tip(PromptOf(index));
    QCoreApplication::sendEvent(this, &tip);
}

// Disabled buttons are found too, so they still show tips and prompts; the mouse handlers test for
// enabled themselves.
int XCToolBar::ButtonAt(QPoint point) const
{
    for (int i = 0; i < ButtonCount(); ++i) {
        if (!IsSeparator(i) && ItemRect(i).ToQRect().contains(point)) return i;
    }
    return -1;
}

// Each item is painted in layers: the face first, then the sunken edges if it is down, then the
// picture, so a later step covers an earlier one.
void XCToolBar::OnPaint(XCDC &dc) const
{
    const Colour face = FromPixel(palette().color(QPalette::Button).rgb());
    const Colour light = FromPixel(palette().color(QPalette::Light).rgb());
    const Colour shadow = FromPixel(palette().color(QPalette::Dark).rgb());
    for (int i = 0; i < ButtonCount(); ++i) {
        const XCRect r = ItemRect(i);
        dc.FillSolidRect(r, face);
        if (IsSeparator(i)) continue;
        const bool down = IsDown(i);
        if (down) {
            // Sunk: shadow along the top and left, light along the bottom and right.
            dc.FillSolidRect({r._left, r._top, r._right, r._top + 1}, shadow);
            dc.FillSolidRect({r._left, r._top, r._left + 1, r._bottom}, shadow);
            dc.FillSolidRect({r._left, r._bottom - 1, r._right, r._bottom}, light);
            dc.FillSolidRect({r._right - 1, r._top, r._right, r._bottom}, light);
        }
        if (!HasStrip()) continue;
        const int shift = down ? 1 : 0;
        // The picture is centred and moves one pixel right and down while the button is down. A 16
        // by 15 image in a 24 by 22 button starts at 4, 3 from its corner, or at 5, 4 when down.
        const int x = r._left + (r.Width() - _image_size.width()) / 2 + shift;
        const int y = r._top + (r.Height() - _image_size.height()) / 2 + shift;
        // Images lie side by side in a single row, so image 3 of width 16 starts at x 48.
        const QPoint source(_image_size.width() * ButtonOf(i)._image, 0);
        (void)XcBitBlt(&dc, {x, y, x + _image_size.width(), y + _image_size.height()},
                       &StripDc(ButtonOf(i)._enabled), source, SRCCOPY);
    }
}

void XCToolBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Margins and separators show the face.
    painter.fillRect(rect(), palette().color(QPalette::Button));
    // Declared after the painter it draws through, so it is destroyed before the painter.
    XCDC dc(&painter, size());
    OnPaint(dc);
}

bool XCToolBar::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const int index = ButtonAt(help->pos());
    const QString text = ToolTipOf(index);
    if (text.isEmpty()) {
        QToolTip::hideText();
        // Ignoring the event lets Qt offer it to the parent widget, although true is returned.
        event->ignore();
        return true;
    }
    // The rectangle ties the tip to its button: Qt hides it once the pointer leaves that area. It
    // is in widget coordinates, while the position is global.
    QToolTip::showText(help->globalPos(), text, this, ItemRect(index).ToQRect());
    return true;
}

// Only the press is recorded here; the command goes out on release. Pressing empty space, a
// separator or a disabled button records -1.
void XCToolBar::mousePressEvent(QMouseEvent *event)
{
    const int at = ButtonAt(event->position().toPoint());
    _pressed = IsButtonEnabled(at) ? at : -1;
    update();
}

void XCToolBar::mouseReleaseEvent(QMouseEvent *event)
{
    // The press is cleared before the signal goes out, so the button is no longer held when the
    // receivers run, whatever they do to the toolbar.
    const int pressed = std::exchange(_pressed, -1);
    update();
    // The pointer must be released over the button where it was pressed, so sliding off it cancels
    // the command.
    if (pressed >= 0 && ButtonAt(event->position().toPoint()) == pressed &&
        IsButtonEnabled(pressed))
        emit CommandTriggered(ButtonOf(pressed)._id);
}

void XCToolBar::mouseMoveEvent(QMouseEvent *event)
{
    Prompt(ButtonAt(event->position().toPoint()));
}

void XCToolBar::leaveEvent(QEvent *event)
{
    // No move event comes once the pointer is outside, so the last prompt is cleared here.
    Prompt(-1);
    QWidget::leaveEvent(event);
}

// A colour map, when given, must hold at least three colours; they are replaced by the style's
// button, light and dark colours in that order. Without a map the strip is used as it is.
XCDrawnToolBar::XCDrawnToolBar(const QImage &strip, const Colour *colour_map, QWidget *parent)
    : XCToolBar(parent)
{
    if (strip.isNull()) return;
    if (colour_map == nullptr) {
        SetStrip(strip);
        return;
    }
    const QPalette &style = palette();
    const QRgb to[3] = {style.color(QPalette::Button).rgb(), style.color(QPalette::Light).rgb(),
                        style.color(QPalette::Dark).rgb()};
    QImage image = strip.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            for (int i = 0; i < 3; ++i) {
                if ((row[x] | 0xFF000000u) == ToPixel(colour_map[i])) {
                    row[x] = to[i] | 0xFF000000u;
                    // Stops at the first match, so a pixel just replaced is not compared with the
                    // later map entries and changed a second time.
                    break;
                }
            }
        }
    }
    SetStrip(image);
}

XCDrawnToolBar::~XCDrawnToolBar() = default;

// The strip has to be in place first, since the button size is worked out from it. Unlike the base
// class, this refuses a list made only of separators.
bool XCDrawnToolBar::SetButtons(const unsigned *ids, int count)
{
    // No button to share the strip among: the image width would divide by zero.
    if (!MakeButtons(ids, count)) return false;
    int images = 0;
    for (const Button &b : _buttons)
        images += b._image < 0 ? 0 : 1;
    // The strip's width is shared among the real buttons and its height between two rows, the
    // upper for buttons that are up and the lower for those down. A strip of 300 by 56 for 10
    // buttons gives buttons of 30 by 28 and an image size of 23 by 22.
    _image_width = StripWidth() / images;
    _row_height = StripHeight() / 2;
    SetSizes(QSize(_image_width, _row_height),
             QSize(_image_width - ImageMarginX, _row_height - ImageMarginY));
    return true;
}

// The strip holds whole buttons with their edges, so each picture fills its item and nothing is
// centred, shifted or framed here. Separators are skipped and keep the background already painted.
void XCDrawnToolBar::OnPaint(XCDC &dc) const
{
    for (int i = 0; i < ButtonCount(); ++i) {
        const Button &b = ButtonOf(i);
        if (b._image < 0 || !HasStrip()) continue;
        const QPoint source(_image_width * b._image, IsDown(i) ? _row_height : 0);
        (void)XcBitBlt(&dc, ItemRect(i), &StripDc(b._enabled), source, SRCCOPY);
    }
}
