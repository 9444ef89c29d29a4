// The snapshot: the whole map at the current level as the background draws it, into a PNG or
// JPEG file. The picture is drawn band by band of rows and each band streamed into the file, so
// that no picture of the whole map is ever held (at level 4 one can reach a gigabyte).

#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"
#include "common/platform/ImageRows.h"
#include "common/vulm/lib/Xc.h"
#include "gr/MapDraw.h"
#include "src/Base/Map.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// The largest picture the snapshot takes: about a gigabyte of 3-byte pixels.
constexpr long long SnapshotBytesLimit = 1073741783;
constexpr int SnapshotPixelBytes = 3;
// Rows are drawn in bands of about this many bytes of buffer.
constexpr long long BandBytes = 64LL << 20;
constexpr int BufferPixelBytes = 4;
// In 3D a hex's sprites reach beyond its row: each band is drawn from hexes this many rows (plus
// the highest lift on the map) beyond its own, so that nothing is cut at a band's edge.
constexpr int BandOverlapRows3D = 3;
// Rows of hex height drawn above and below a band but not written: a line that leaves a surface
// is cut by the painter at its edge and may then take other pixels than when drawn whole, so the
// band's lines must lie whole on the surface.
constexpr int BandMarginRows = 2;
// The same beside a part of the map drawn on its own.
constexpr int BandMarginColumns = 2;

const char *const SnapshotTooLarge = "The map is too large for a snapshot at this zoom level! Try "
                                     "again after reducing your magnification.";
const char *const SnapshotWriteError = "Error writing snapshot file.";

// The display state of the view while the snapshot renders, put back however it ends.
class SnapshotState
{
public:
    SnapshotState(bool &snapshot, bool &blink_phase)
        : _snapshot(snapshot)
        , _blink_phase(blink_phase)
        , _kept_phase(blink_phase)
    {
        _snapshot = true;
        _blink_phase = false;
    }
    ~SnapshotState()
    {
        _snapshot = false;
        // Put back rather than left hidden: with blinking off no tick would show it again.
        _blink_phase = _kept_phase;
    }
    SnapshotState(const SnapshotState &) = delete;
    SnapshotState &operator=(const SnapshotState &) = delete;

private:
    bool &_snapshot;
    bool &_blink_phase;
    bool _kept_phase;
};

// A band's drawing surface; the surface's state gives its bitmap back before the bitmap goes.
struct BandSurface
{
    ~BandSurface() { _dc.RestoreBitmap(); }

    XCDeviceBitmap _bitmap;
    XCMemoryDC _dc;
};

} // namespace

String MapDraw::SaveSnapshot(const std::string &file_name)
{
    return SaveSnapshotInBands(file_name, 0);
}

String MapDraw::SaveSnapshotInBands(const std::string &file_name, int band_rows)
{
    XC_TRACE(TraceLevel);
    const XcWaitCursor wait;
    const int width = MapPixelWidth();
    const int height = MapPixelHeight();
    if (width > SnapshotBytesLimit / (static_cast<long long>(height) * SnapshotPixelBytes))
        return SnapshotTooLarge;
    const std::optional<ImageFileType> type = ImageFileTypeOf(file_name);
    if (!type) {
        XC_LOG(LogToErrorLog, false, LogError, 0, "in %s(), no picture type for %s",
               "MapDraw::SaveSnapshot", ShownPath(file_name).c_str());
        return SnapshotWriteError;
    }
    bool written = false;
    try {
        const SnapshotState state(_snapshot, _blink_phase);
        XCImageRowWriter writer;
        written = writer.Open(file_name, *type, width, height) &&
                  RenderSnapshot(writer, width, height, band_rows) && writer.Finish();
    } catch (const std::exception &error) {
        XC_LOG(LogToErrorLog, false, LogError, 0, "in %s(), %s", "MapDraw::SaveSnapshot",
               error.what());
        written = false;
    }
    if (!written) {
        XC_LOG(LogToErrorLog, false, LogError, 0, "in %s(), %s not written",
               "MapDraw::SaveSnapshot", ShownPath(file_name).c_str());
        return SnapshotWriteError;
    }
    return String();
}

int MapDraw::SnapshotOverlap() const
{
    if (!Is3D()) return 0;
    int highest = 0;
    for (int column = 0; column < _map->Width(); ++column)
        for (int row = 0; row < _map->Height(); ++row)
            highest = std::max(highest, _map->ElevationLevel(column, row));
    return BandOverlapRows3D * RowHeight() + ElevationStep() * highest;
}

void MapDraw::DrawSnapshotPart(XCMemoryDC &dc, QSize surface, const XCRect &rect, QPoint margin,
                               int overlap)
{
    // Every part starts as a new picture does: black, with the surface's default state.
    dc.SetViewportOrg(0, 0);
    dc.SelectClipRgn(nullptr);
    dc.FillSolidRect({0, 0, surface.width(), surface.height()}, BlackColour);
    dc.SetBkMode(OPAQUE);
    dc.SetTextColor(BlackColour);
    dc.SetBkColor(WhiteColour);
    // The part's first pixel lies within the margin: the surface's pixels are whole-map pixels
    // less the rectangle's corner less the margin.
    dc.SetViewportOrg(margin.x() - rect._left, margin.y() - rect._top);
    DrawBackground(&dc, {rect._left, rect._top - overlap, rect._right, rect._bottom + overlap});
    dc.SetViewportOrg(0, 0);
}

QImage MapDraw::SnapshotPart(const XCRect &rect)
{
    const QPoint margin(BandMarginColumns * ColumnPitch(), BandMarginRows * RowHeight());
    const SnapshotState state(_snapshot, _blink_phase);
    BandSurface surface;
    if (rect.IsEmpty() || !surface._bitmap.Create(rect.Width() + 2 * margin.x(),
                                                  rect.Height() + 2 * margin.y(), false))
        return {};
    surface._dc.SelectObject(&surface._bitmap);
    DrawSnapshotPart(surface._dc, std::as_const(surface._bitmap).Image().size(), rect, margin,
                     SnapshotOverlap());
    return std::as_const(surface._bitmap)
        .Image()
        .copy(margin.x(), margin.y(), rect.Width(), rect.Height());
}

bool MapDraw::RenderSnapshot(XCImageRowWriter &writer, int width, int height, int band_rows)
{
    const long long rows_in_budget = BandBytes / (static_cast<long long>(width) * BufferPixelBytes);
    const int band = static_cast<int>(
        std::clamp<long long>(band_rows > 0 ? band_rows : rows_in_budget, 1, height));
    const int margin = BandMarginRows * RowHeight();
    BandSurface surface;
    if (!surface._bitmap.Create(width, band + 2 * margin, false)) return false;
    XCMemoryDC &dc = surface._dc;
    dc.SelectObject(&surface._bitmap);
    const int overlap = SnapshotOverlap();
    for (int top = 0; top < height; top += band) {
        const int rows = std::min(band, height - top);
        // The band's first row is the picture's row top, below the margin; the whole width is
        // the map's, with nothing beside it.
        DrawSnapshotPart(dc, QSize(width, band + 2 * margin), {0, top, width, top + rows},
                         QPoint(0, margin), overlap);
        if (!writer.WriteRows(surface._bitmap.Image(), margin, rows)) return false;
    }
    return true;
}
