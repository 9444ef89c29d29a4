/*
 * Lends out the connection Qt itself holds, or null before the application object exists; it stays
 * Qt's, so callers must not close it.
 */
#include "common/platform/XServer.h"

#include <QGuiApplication>
#include <QLatin1String>

#if defined(XC_PLATFORM_XCB) && QT_CONFIG(xcb)

xcb_connection_t *XServerConnection()
{
    if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

#endif
