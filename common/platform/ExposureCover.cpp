#include "common/platform/ExposureCover.h"

#include "common/platform/XServer.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <unordered_map>

namespace {

// Whether request a came after request b in the stream (sequence numbers wrap at 32 bits).
bool SequenceAfter(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::int32_t>(a - b) > 0;
}

} // namespace

void XCPutCovers::Add(std::uint32_t mark, const QRegion &region)
{
    if (region.isEmpty()) return;
    if (_covers.size() == Kept) _covers.erase(_covers.begin());
    _covers.push_back({mark, region});
}

bool XCPutCovers::Answered(std::uint32_t sequence, const QRect &rect, int count)
{
    const bool covered =
        !rect.isEmpty() && std::any_of(_covers.begin(), _covers.end(), [&](const Cover &cover) {
            return !SequenceAfter(sequence, cover._mark) && (QRegion(rect) - cover._region).isEmpty();
        });
    if (!covered) {
        _batch_open = count > 0;
        return false;
    }
    if (count == 0 && _batch_open) {
        _batch_open = false;
        return false;
    }
    return true;
}

#if defined(XC_PLATFORM_XCB) && QT_CONFIG(xcb)

namespace {

constexpr const char *FilterName = "xc-exposure-cover";

// Sees the server's events before Qt's handling of them; lives as long as the application.
class ExposureFilter : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit ExposureFilter(QCoreApplication &application)
        : QObject(&application)
    {
        setObjectName(QString::fromLatin1(FilterName));
        application.installNativeEventFilter(this);
    }

    static ExposureFilter &Of(QCoreApplication &application)
    {
        auto *filter = application.findChild<ExposureFilter *>(QString::fromLatin1(FilterName),
                                                               Qt::FindDirectChildrenOnly);
        return filter != nullptr ? *filter : *new ExposureFilter(application);
    }

    void Add(QWindow &window, std::uint32_t mark, const QRegion &region)
    {
        // A window gone, or given another native window, leaves its entry behind.
        std::erase_if(_windows, [](const auto &entry) { return entry.second._window == nullptr; });
        Window &entry = _windows[static_cast<std::uint32_t>(window.winId())];
        entry._window = &window;
        entry._covers.Add(mark, region);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (_windows.empty() || type != "xcb_generic_event_t") return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // One sent by another client (the high bit) carries no place in this program's stream.
        if (event->response_type != XCB_EXPOSE) return false;
        const auto *expose = static_cast<const xcb_expose_event_t *>(message);
        const auto found = _windows.find(expose->window);
        // Qt learns from the first exposure that a window is shown: that one always goes on.
        if (found == _windows.end() || found->second._window == nullptr ||
            !found->second._window->isExposed())
            return false;
        return found->second._covers.Answered(
            event->full_sequence, QRect(expose->x, expose->y, expose->width, expose->height),
            expose->count);
    }

private:
    struct Window
    {
        QPointer<QWindow> _window;
        XCPutCovers _covers;
    };
    std::unordered_map<std::uint32_t, Window> _windows; // by native window
};

} // namespace

std::optional<std::uint32_t> XCExposureCover::Mark()
{
    xcb_connection_t *connection = XServerConnection();
    if (connection == nullptr) return std::nullopt;
    // A request that does nothing, for its number: the put's requests come after it.
    return xcb_no_operation(connection).sequence;
}

void XCExposureCover::Covered(const QWidget &widget, std::uint32_t mark, const QRegion &region)
{
    if (QCoreApplication::instance() == nullptr || region.isEmpty()) return;
    // The exposures come to the window of the widget's own, or of the nearest widget above it
    // that has one.
    const QWidget *native = widget.internalWinId() != 0 ? &widget : widget.nativeParentWidget();
    if (native == nullptr) return;
    QWindow *window = native->windowHandle();
    // Qt puts nothing in a window not shown; a high-dpi scale puts other pixels than these.
    if (window == nullptr || !window->isExposed() || window->devicePixelRatio() != 1.0) return;
    const QRegion put = region.intersected(widget.visibleRegion())
                            .translated(widget.mapTo(native, QPoint(0, 0)));
    ExposureFilter::Of(*QCoreApplication::instance()).Add(*window, mark, put);
}

#else

std::optional<std::uint32_t> XCExposureCover::Mark()
{
    return std::nullopt;
}

void XCExposureCover::Covered(const QWidget &, std::uint32_t, const QRegion &) {}

#endif
