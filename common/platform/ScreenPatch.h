#pragma once
// A small picture put straight onto the part of the screen a widget shows, past the widget's
// paint. A paint of a place goes to an X server through the window's shared-memory backing store,
// and the next paint of the same place first waits for the server to have read the last one (a
// round trip: the program and its X reader thread wake for the answer). A picture of a few
// thousand pixels sent as one plain image request needs no answer: the current hex's blink, two
// ticks a second, then wakes the program for its timer only. The window's backing store is given
// the same pixels, so that what the window system shows again later (an expose) is the same.

#include <QImage>
#include <QPoint>

#include <cstdint>

class QWidget;

class XCScreenPatch
{
public:
    XCScreenPatch() = default;
    ~XCScreenPatch();
    XCScreenPatch(const XCScreenPatch &) = delete;
    XCScreenPatch &operator=(const XCScreenPatch &) = delete;

    // Puts the picture (32 bits a pixel) at the widget's pixel: on the screen and into the
    // window's backing store. False, having done nothing, where this cannot be done: not on an X
    // server, the window's pixels not of that layout, a high-dpi scale, the place not wholly
    // visible, a widget with a native window of its own. The caller then asks for a paint.
    [[nodiscard]] bool Put(QWidget &widget, const QImage &picture, QPoint at);

    // Off: Put always answers false (for comparing with the paint).
    static void Use(bool on);

private:
    // What is known of the window last put to: its id, whether its pixels are laid out as the
    // pictures', its depth, and the graphics context the requests use.
    std::uint32_t _window = 0;
    bool _usable = false;
    std::uint8_t _depth = 0;
    std::uint32_t _gc = 0;
    static bool _use;
};
