#pragma once
// The program's connection to its X server, for the few requests Qt has no call for.

#include <QtGui/qtguiglobal.h>

#if defined(XC_PLATFORM_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>

// Null where the program shows no windows on an X server: another platform may offer the X11
// interface too (the offscreen one for its GL).
xcb_connection_t *XServerConnection();
#endif
