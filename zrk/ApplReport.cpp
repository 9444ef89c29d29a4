// The frame's report box and status bar.

#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/platform/Dc.h"
#include "common/platform/DialogUnits.h"
#include "common/platform/InputGuard.h"
#include "common/vulm/lib/Bitmap.h"
#include "gr/MapDraw.h"
#include "src/Base/Map.h"
#include "zrk/Appl.h"
#include "zrk/DialogParts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimerEvent>

#include <algorithm>

namespace {

// Placement of a modal box (centred) and of the modeless one, and what it remembers.
constexpr float ModalFraction = 0.5F;
constexpr float ModelessVertical = 0.75F;
constexpr float ModelessHorizontal = 0.25F;
constexpr int ReportSaveFlags = CSmartDialog::SavePosition | CSmartDialog::SaveSize;

// The templates, in dialog units: all three 220 by 100.
constexpr QRect ReportRect(0, 0, 220, 100);
constexpr QRect TextRect(7, 7, 206, 66);
// Centred in the 220 units: 85 on the left, 50 for the button, 85 on the right.
constexpr QRect SingleOkRect(85, 79, 50, 14);
// The pair is centred as a whole: 50 units, OK to 100, a gap of 20, Cancel from 120 to 170, then
// 50 again.
constexpr QRect PairOkRect(50, 79, 50, 14);
constexpr QRect PairCancelRect(120, 79, 50, 14);

// Layout: the text keeps its top-left corner and grows both ways; OK follows the bottom (and,
// beside Cancel, keeps to the left); Cancel follows the bottom-right corner.
constexpr int TextMove = 9;
constexpr int TextSize = 3;
constexpr int PairOkMove = 10;
constexpr int CancelMove = 6;
constexpr int SingleOkMove = 2;

constexpr const char *StopText = "Stop";
constexpr const char *LineEnd = "\r\n";

} // namespace

// ---------------------------------------------------------------------------------------------
// ReportDialog

ReportDialog::ReportDialog(const char *template_name, QWidget *parent, bool modal)
    : CSmartDialog(template_name, parent, modal ? ModalFraction : ModelessVertical,
                   modal ? ModalFraction : ModelessHorizontal, ReportSaveFlags)
    , _text_control(nullptr)
    , _modal(modal)
    , _auto_close(false)
    , _auto_close_time(DefaultAutoCloseTime)
    , _timer_id(0)
{
    XC_TRACE(TraceConstructor);
    // Without a template the window and its controls come later, with Create.
    if (template_name != nullptr) CreateControls(QString::fromUtf8(template_name));
    if (!modal) setModal(false);
}

ReportDialog::ReportDialog(bool modal)
    : ReportDialog(nullptr, nullptr, modal)
{}

void ReportDialog::Create(const char *template_name, QWidget *parent)
{
    XC_TRACE(TraceLevel);
    // A window of its own beside the parent, as a modeless dialog is.
    setParent(parent, windowFlags() | Qt::Dialog);
    setModal(false);
    const QString name = QString::fromUtf8(template_name != nullptr ? template_name : "");
    setObjectName(name);
    // The controls are built once. A box constructed with a template keeps them and its _template,
    // so HasCancel goes on describing the buttons that exist.
    if (_text_control == nullptr) CreateControls(name);
    // A modeless box stays hidden until SetText has something to show.
    hide();
}

bool ReportDialog::HasCancel() const
{
    // Both CreateControls and OnInitDialog ask this, so the layout names CancelId just when that
    // button was made.
    return _template.compare(QString::fromLatin1(OkCancelTemplate), Qt::CaseInsensitive) == 0;
}

void ReportDialog::CreateControls(const QString &template_name)
{
    // Stored first, because HasCancel reads it further down.
    _template = template_name;
    // Dialog units scale with the font, and the rectangles are worked out here once, from the font
    // the dialog has at this moment.
    const QFont &units = font();
    setWindowTitle(QString::fromLatin1(TemplateCaption));

    _text_control = new QPlainTextEdit(this);
    // The ids are how AddLayout and FindControl reach the controls later.
    SetControlId(_text_control, TextId);
    _text_control->setGeometry(MapDialogRect(units, TextRect));
    _text_control->setReadOnly(true);

    auto *ok = new QPushButton(QString::fromLatin1(OkText), this);
    SetControlId(ok, OkId);
    ok->setDefault(true);
    ConnectCommand(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    if (HasCancel()) {
        ok->setGeometry(MapDialogRect(units, PairOkRect));
        auto *cancel = new QPushButton(QString::fromLatin1(CancelText), this);
        SetControlId(cancel, CancelId);
        // An auto-default button becomes the default when it gets the focus; without this, Enter
        // could press Cancel instead of OK.
        cancel->setAutoDefault(false);
        cancel->setGeometry(MapDialogRect(units, PairCancelRect));
        ConnectCommand(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    } else {
        ok->setGeometry(MapDialogRect(units, SingleOkRect));
    }
    resize(MapDialogRect(units, ReportRect).size());
}

// Rewrites the text into _buffer with CR LF line ends, cut at BufferSize: "a\nb\r\nc\n" is stored
// as a, b and c with CR LF between them and none at the end.
void ReportDialog::SetText(const char *text, const char *caption)
{
    XC_TRACE(TraceLevel);
    _caption = caption != nullptr ? caption : "";
    _buffer.clear();
    const std::string_view in(text != nullptr ? text : "");
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        // A line end written as CR LF already counts as one.
        if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') continue;
        if (c != '\n') {
            if (_buffer.size() + 1 > BufferSize) break;
            _buffer += c;
            continue;
        }
        // Just one final line end is dropped, so a text ending in two keeps the first.
        if (i + 1 == in.size()) break; // a last line end would show an empty line
        // A line end needs two places and goes in whole or not at all, so the cut never leaves
        // half of one for ShowText.
        if (_buffer.size() + 2 > BufferSize) break;
        _buffer += LineEnd;
    }
    // A modal box only stores the text here; OnInitDialog shows it when the box opens.
    if (_modal) return;
    // Before Create there is no edit to fill, and the text just waits in _buffer.
    if (_text_control == nullptr) return;
    ShowText();
    show();
    raise();
}

void ReportDialog::ShowText()
{
    // An empty caption leaves the title as it is: the template's, or that of an earlier call.
    if (!_caption.IsEmpty()) setWindowTitle(QString::fromLatin1(_caption.Text()));
    // Latin-1 takes one byte for each character, so the cut at BufferSize cannot split one.
    QString shown = QString::fromLatin1(_buffer.data(), static_cast<qsizetype>(_buffer.size()));
    // The edit breaks lines at "\n" alone; a carriage return would show as a stray character.
    shown.replace(QLatin1String(LineEnd), QLatin1String("\n"));
    _text_control->setPlainText(shown);
}

bool ReportDialog::OnInitDialog()
{
    XC_TRACE(TraceLevel);
    (void)CSmartDialog::OnInitDialog();
    if (_text_control != nullptr) ShowText();
    if (_auto_close) {
        // On a second opening the older timer must go first: once its id is overwritten, nothing
        // here could stop it.
        if (_timer_id != 0) killTimer(_timer_id);
        _timer_id = startTimer(_auto_close_time);
        if (auto *ok = qobject_cast<QPushButton *>(FindControl(this, OkId)))
            ok->setText(QString::fromLatin1(StopText));
    }
    if (HasCancel())
        AddLayout({{TextId, TextMove, TextSize}, {OkId, PairOkMove, 0}, {CancelId, CancelMove, 0}},
                  0);
    else
        AddLayout({{TextId, TextMove, TextSize}, {OkId, SingleOkMove, 0}}, 0);
    return true;
}

void ReportDialog::OnOK()
{
    // With auto-close on, the first press only stops the countdown and leaves the box open with
    // its button back to OK. The next press finds _auto_close off and closes it.
    if (!_auto_close) {
        CSmartDialog::OnOK();
        return;
    }
    if (_timer_id != 0) killTimer(_timer_id);
    _timer_id = 0;
    _auto_close = false;
    if (auto *ok = qobject_cast<QPushButton *>(FindControl(this, OkId)))
        ok->setText(QString::fromLatin1(OkText));
}

void ReportDialog::timerEvent(QTimerEvent *event)
{
    // Timers other than the auto-close one belong to the base class.
    if (event->timerId() != _timer_id) {
        CSmartDialog::timerEvent(event);
        return;
    }
    // Qt timers repeat until killed. The base's OnOK is then called by name, since this class's
    // own would only stop the countdown while _auto_close is set.
    killTimer(_timer_id);
    // Cleared so that a later opening does not kill an id that may by then belong to another
    // timer.
    _timer_id = 0;
    // Closed as OK by the base, which keeps the placement.
    CSmartDialog::OnOK();
}

// ---------------------------------------------------------------------------------------------
// MapStatus

// Pane 0: the message, and at its right end the turn timer's icon.
class MapStatus::MessagePane : public QLabel
{
public:
    explicit MessagePane(const MapStatus &bar)
        : _bar(bar)
    {
        // Messages may carry a peer's name: never taken for markup.
        setTextFormat(Qt::PlainText);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The text is painted first, so the icon lies on top of a message that reaches the right
        // end.
        QLabel::paintEvent(event);
        const int cell = IconCell(_bar.IconState());
        if (cell < 0 || SymbolSheet == nullptr) return;
        QPainter painter(this);
        XCDC dc(&painter, size());
        const QRect at(width() - IconSize, (height() - IconSize) / 2, IconSize, IconSize);
        // Cells are counted along the rows of the sheet: if it had 8 columns, cell 19 would be
        // column 3 of row 2.
        const QPoint source((cell % SheetColumns) * IconSize, (cell / SheetColumns) * IconSize);
        SymbolSheet->Draw(&dc, XCRect::FromQRect(at), source);
    }

private:
    // Bound while the bar is still being constructed, so the constructor must not read through it;
    // paintEvent does so later.
    const MapStatus &_bar;
};

MapStatus::MapStatus(QWidget *parent)
    : QStatusBar(parent)
    , _message_pane(new MessagePane(*this))
    , _coordinates_pane(new QLabel(this))
    , _icon(0)
    , _prompting(false)
{
    XC_TRACE(TraceConstructor);
    setSizeGripEnabled(false);
    // Room for the turn timer's icon.
    setMinimumHeight(IconSize + 2);
    // An explicit minimum replaces the label's own size hint, so a long message is cut off instead
    // of forcing the window wider.
    _message_pane->setMinimumWidth(IconSize);
    _coordinates_pane->setFixedWidth(CoordinatesPaneWidth(_coordinates_pane->fontMetrics()));
    // Adding the pane makes the bar its parent and owner; the stretch of 1 gives it the width the
    // coordinates leave.
    addWidget(_message_pane, 1);
    addPermanentWidget(_coordinates_pane, 0);
}

void MapStatus::SetPaneText(int pane, const QString &text)
{
    if (pane == 0) {
        _message = text;
        // A new message ends any prompt, so a following empty ShowPrompt returns early and leaves
        // it alone.
        _prompting = false;
        _message_pane->setText(text);
    }
    if (pane == 1) _coordinates_pane->setText(text);
}

void MapStatus::ShowPrompt(const QString &prompt)
{
    if (prompt.isEmpty()) {
        // With "Ready" as the message, a prompt covers it and an empty prompt brings "Ready" back;
        // _message is not touched by either.
        if (!_prompting) return;
        _prompting = false;
        _message_pane->setText(_message);
        return;
    }
    _prompting = true;
    _message_pane->setText(prompt);
}

QString MapStatus::PaneText(int pane) const
{
    // This is the text on show, so during a prompt it is the prompt and not _message.
    if (pane == 0) return _message_pane->text();
    if (pane == 1) return _coordinates_pane->text();
    return {};
}

QString MapStatus::CoordinatesText(int column, int row)
{
    return QStringLiteral("(%1, %2)").arg(column).arg(row);
}

int MapStatus::CoordinatesPaneWidth(const QFontMetrics &metrics)
{
    // Maps have at most three digits of columns and rows; the widest digit stands for each.
    QChar widest = '0';
    for (char digit = '1'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QChar::fromLatin1(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar::fromLatin1(digit);
    static_assert(Map::MaxMapSize <= 1000, "coordinates of three digits at most");
    const QString digits(3, widest);
    // Each 0 of "(0, 0)" becomes three of the widest digit: if that is 8, the text measured is
    // "(888, 888)".
    const int text = metrics.horizontalAdvance(CoordinatesText(0, 0).replace('0', digits));
    return std::max<int>(CoordinatesWidth, text + 2 * CoordinatesPadding);
}

void MapStatus::ShowHexCoordinates(int column, int row)
{
    SetPaneText(1, CoordinatesText(column, row));
}

void MapStatus::SetIcon(int state)
{
    // Kept unchecked: a state without an icon gets -1 from IconCell, and paintEvent then draws
    // none.
    _icon = state;
    _message_pane->update();
    update();
}

int MapStatus::IconCell(int state)
{
    // States count from 1, so state 1 reads TimerIcons[0]; the initial 0 means no icon.
    if (state < 1 || state > static_cast<int>(TimerIcons.size())) return -1;
    return TimerIcons[static_cast<std::size_t>(state - 1)];
}

QRect MapStatus::IconRect() const
{
    // The same square that paintEvent draws, but in the bar's coordinates, so the two must change
    // together. QRect::right() is one less than the true edge: a pane 300 wide at 0 gives 299,
    // hence the + 1.
    const QRect pane = _message_pane->geometry();
    return {pane.right() + 1 - IconSize, pane.top() + (pane.height() - IconSize) / 2, IconSize,
            IconSize};
}
