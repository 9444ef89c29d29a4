/*
 * Draws a small picture twice over: as one image request to the X server, and row by row into the
 * image behind the window's backing store. Put first runs through its refusals, from the cheap
 * tests on the widget to the layout of the window's pixels, and touches neither place until all
 * have passed. What it learns of a window is kept in the object until a different window id comes,
 * so the server is asked for the visual only then. In a build without xcb, Put refuses each call.
 */
#include "common/platform/ScreenPatch.h"

#include "common/platform/XServer.h"

#include <QBackingStore>
#include <QPaintDevice>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cstring>

bool XCScreenPatch::_use = true;

// The switch is static, so it acts on all patch objects at once.
void XCScreenPatch::Use(bool on)
{
    _use = on;
}

#if defined(XC_PLATFORM_XCB) && QT_CONFIG(xcb)

namespace {

// The depth of a visual whose pixels are 32-bit words of 8-bit red, green and blue from the top,
// stored least significant byte first (as the pictures' are); 0 for any other.
std::uint8_t DepthOfPlainVisual(xcb_connection_t *connection, xcb_visualid_t visual)
{
    // The setup is what the server sent when the connection was opened, so this search costs no
    // round trip.
    const xcb_setup_t *setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return 0;
    std::uint8_t depth = 0;
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem > 0 && depth == 0;
         xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data);
             depths.rem > 0 && depth == 0; xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
                 xcb_visualtype_next(&visuals)) {
                const xcb_visualtype_t &v = *visuals.data;
                if (v.visual_id != visual) continue;
                if (v._class == XCB_VISUAL_CLASS_TRUE_COLOR && v.red_mask == 0xff0000 &&
                    v.green_mask == 0xff00 && v.blue_mask == 0xff)
                    depth = depths.data->depth;
                // Ids are unique, so a match ends the search of this depth; a match with other
                // masks leaves depth at 0.
                break;
            }
        }
    }
    if (depth != 24 && depth != 32) return 0;
    // Depth and storage size are separate: depth 24 may be stored in 32 bits a pixel or packed in
    // fewer, and only 32 fits the pictures' rows.
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0;
         xcb_format_next(&formats))
        if (formats.data->depth == depth) return formats.data->bits_per_pixel == 32 ? depth : 0;
    return 0;
}

} // namespace

XCScreenPatch::~XCScreenPatch()
{
    // Asked for again, not kept: once the application object is gone the answer is null, and there
    // is no connection to free the context on.
    xcb_connection_t *connection = XServerConnection();
    if (_gc == 0 || connection == nullptr) return;
    xcb_free_gc(connection, _gc);
    xcb_flush(connection);
}

bool XCScreenPatch::Put(QWidget &widget, const QImage &picture, QPoint at)
{
    if (!_use || picture.isNull() || picture.depth() != 32) return false;
    xcb_connection_t *connection = XServerConnection();
    if (connection == nullptr) return false;
    QWidget *window = widget.window();
    // The request uses coordinates of the top-level window, so that must be the widget's nearest
    // native ancestor; a scale of 1 makes widget units and pixels the same.
    if (!widget.isVisible() || widget.nativeParentWidget() != window ||
        window->windowHandle() == nullptr || widget.devicePixelRatioF() != 1.0)
        return false;
    const QRect rect(at, picture.size());
    // What is left after taking away the visible region is the covered part; one covered pixel is
    // enough to refuse.
    if (!(QRegion(rect) - widget.visibleRegion()).isEmpty()) return false;
    QBackingStore *store = window->backingStore();
    QPaintDevice *device = store != nullptr ? store->paintDevice() : nullptr;
    // This test is what makes the cast to QImage below valid.
    if (device == nullptr || device->devType() != QInternal::Image) return false;
    auto *stored = static_cast<QImage *>(device);
    if (stored->format() != QImage::Format_RGB32 &&
        stored->format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QRect placed(widget.mapTo(window, at), picture.size());
    // Keeps the row copies at the end inside the store's memory.
    if (!stored->rect().contains(placed)) return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (id != _window) {
        // A window met for the first time: its visual (one round trip), and a context.
        _window = id;
        // Cleared before the lookup, so a window that fails it is refused on later calls without
        // asking the server again.
        _usable = false;
        if (_gc != 0) xcb_free_gc(connection, _gc);
        _gc = 0;
        xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, id), nullptr);
        if (attributes == nullptr) return false;
        _depth = DepthOfPlainVisual(connection, attributes->visual);
        std::free(attributes);
        if (_depth == 0) return false;
        _gc = xcb_generate_id(connection);
        const std::uint32_t no_exposures = 0;
        xcb_create_gc(connection, _gc, id, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
        _usable = true;
    }
    if (!_usable) return false;
    // The request carries one unbroken block, so rows may have no padding: 64 by 48 pixels must be
    // 256 bytes a row, 12288 in all. The server's limit counts units of four bytes.
    const auto row_bytes = static_cast<std::size_t>(picture.width()) * 4;
    const auto bytes = row_bytes * static_cast<std::size_t>(picture.height());
    if (static_cast<std::size_t>(picture.bytesPerLine()) != row_bytes ||
        bytes + sizeof(xcb_put_image_request_t) >
            static_cast<std::size_t>(xcb_get_maximum_request_length(connection)) * 4)
        return false;
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, _gc,
                  static_cast<std::uint16_t>(picture.width()),
                  static_cast<std::uint16_t>(picture.height()),
                  static_cast<std::int16_t>(placed.x()), static_cast<std::int16_t>(placed.y()), 0,
                  _depth, static_cast<std::uint32_t>(bytes), picture.constBits());
    // Without the flush the request could wait in xcb's output buffer.
    xcb_flush(connection);
    // Written in place: the picture holds the window system's memory, and a write through
    // bits() would copy it away from there should another copy of it live.
    auto *target = const_cast<uchar *>(stored->constBits()) +
                   static_cast<std::size_t>(placed.y()) * stored->bytesPerLine() +
                   static_cast<std::size_t>(placed.x()) * 4;
    for (int row = 0; row < picture.height(); ++row, target += stored->bytesPerLine())
        std::memcpy(target, picture.constScanLine(row), row_bytes);
    return true;
}

#else

XCScreenPatch::~XCScreenPatch() = default;

bool XCScreenPatch::Put(QWidget &, const QImage &, QPoint)
{
    return false;
}

#endif
