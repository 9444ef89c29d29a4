// The lists of units with their symbols that the panel and the unit dialogs show.

#include "info/IconList.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/Dc.h"
#include "common/vulm/lib/Bitmap.h"
#include "gr/ArtLayout.h"
#include "gr/ForcesDr.h"
#include "gr/MapDraw.h"
#include "info/DrawnRows.h"
#include "src/Base/Counter.h"
#include "src/Units/Units.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

// The symbol stands 5 pixels left of the line's edge, the text 27 pixels right of it; the
// disrupted mark takes 18 more.
constexpr int SymbolShift = 5;
constexpr int SymbolAdvance = 27;
constexpr int MarkShift = 7;
constexpr int MarkAdvance = 18;
constexpr int MarkLift = 1;
// How far a symbol or the mark reaches beyond its own line, above or below.
constexpr int Overhang = (IconList::SymbolSize - IconList::LineHeight) / 2 + MarkLift;
// The system's colour for grey text. The unit dialogs draw their lists on light grey (192, 192,
// 192) and invert a selected line: a darker grey reads on both, the style's own disabled text
// colour, nearly that light grey, on neither.
constexpr Colour SystemGreyText = Rgb(109, 109, 109);

QPoint SheetCell(int cell)
{
    return {(cell % SymbolColumns) * IconList::SymbolSize,
            (cell / SymbolColumns) * IconList::SymbolSize};
}

} // namespace

IconList::IconList(QWidget *parent)
    : QListWidget(parent)
    , _font("MS Sans Serif", LineHeight, FW_BOLD)
    , _symbol_sheet(SymbolSheet)
    , _grey_text(SystemGreyText)
{
    XC_TRACE(TraceLevel);
    setItemDelegate(new DrawnRowDelegate<IconList>(this, LineHeight));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

IconList::~IconList() = default;

const Counter *IconList::GetUnit(int) const
{
    return nullptr;
}

bool IconList::IsSecondLine(int) const
{
    return false;
}

bool IconList::IsGreyed(int) const
{
    return false;
}

void IconList::DrawItem(QPainter &painter, const QRect &rect, int line, bool selected,
                        bool focus) const
{
    const Counter *counter = GetUnit(line);
    XCRect r = XCRect::FromQRect(rect);
    {
        const QPaintDevice *device = painter.device();
        XCDC dc(&painter, QSize(device->width(), device->height()));
        dc.SelectObject(_font);
        if (counter == nullptr) return;
        int x = r._left;
        int y = r._top + (r.Height() - SymbolSize) / 2;
        if (_symbol_sheet != nullptr)
            _symbol_sheet->Draw(&dc,
                                {x - SymbolShift, y, x - SymbolShift + SymbolSize, y + SymbolSize},
                                SheetCell(ForcesDraw::SymbolCell(*counter, 1)));
        r._left = x + SymbolAdvance;
        if (counter->IsDisrupted() && !counter->IsLeader()) {
            x = r._left;
            y = r._top + (r.Height() - SymbolSize) / 2 - MarkLift;
            if (_symbol_sheet != nullptr)
                _symbol_sheet->Draw(&dc,
                                    {x - MarkShift, y, x - MarkShift + SymbolSize, y + SymbolSize},
                                    SheetCell(DisruptedMarkCell));
            r._left = x + MarkAdvance;
        }
        const QListWidgetItem *entry = item(line);
        const QPalette &colours = palette();
        dc.FillSolidRect(r, FromPixel(colours.color(QPalette::Base).rgb()));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(IsGreyed(line) ? _grey_text
                                       : FromPixel(colours.color(QPalette::Text).rgb()));
        dc.DrawText(entry == nullptr ? QString() : entry->text(), r,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    // The symbol and the mark stay outside the focused and inverted part.
    const QRect text = r.ToQRect();
    if (focus) {
        painter.save();
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(text.adjusted(0, 0, -1, -1));
        painter.restore();
    }
    if (selected) {
        painter.save();
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.fillRect(text, Qt::black);
        painter.restore();
    }
}

void IconList::paintEvent(QPaintEvent *event)
{
    // A symbol reaches into the lines beside its own: every line whose symbol can reach the
    // repainted part is drawn again (clipped to it), so that no symbol is left cut.
    QRegion wider;
    for (const QRect &part : event->region())
        wider += part.adjusted(0, -Overhang, 0, Overhang);
    QPaintEvent grown(wider);
    QListWidget::paintEvent(&grown);
}

UnitList::UnitList(Units *engine, QWidget *parent)
    : IconList(parent)
    , _engine(engine)
{}

const Counter *UnitList::GetUnit(int line) const
{
    if (_engine == nullptr || line < 0 || !_engine->IsOnMap(_hex._x, _hex._y)) return nullptr;
    const auto *node = _engine->_units[_hex._x][_hex._y].Get(line + 1);
    return node == nullptr ? nullptr : &node->_value;
}
