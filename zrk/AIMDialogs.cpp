// The computer opponent's dialogs: the step display, the orders of leaders under manual command,
// the choice of those leaders, the advantage and the defensive fire levels.

#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/platform/Dc.h"
#include "common/platform/DialogUnits.h"
#include "common/platform/InputGuard.h"
#include "common/vulm/lib/HlpPdfHelp.h"
#include "common/vulm/lib/Window.h"
#include "common/vulm/lib/Xc.h"
#include "src/Ai/Control.h"
#include "zrk/AIM.h"
#include "zrk/DialogParts.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>

#include <string>

namespace {

// The step display and the order dialog stand this far from the screen's right and bottom edges.
constexpr int RightMargin = 20;
constexpr int BottomMargin = 60;
constexpr int HelpControlId = 9;
constexpr int Percent = 100;
// Pixels between a group box's frame and its buttons, and between a slider and its texts.
constexpr int Inset = 6;
constexpr int LabelGap = 2;
// The leader choice is centred on its parent each time.
constexpr int NoSavedPlacement = 0;

// The dialogs' templates, in dialog units.
constexpr QRect ActionRect(0, 0, 230, 118);
constexpr QRect ActionTextRect(7, 7, 216, 80);
constexpr QRect ActionStepRect(7, 96, 48, 14);
constexpr QRect ActionRunRect(62, 96, 48, 14);
constexpr QRect ActionCancelRect(117, 96, 48, 14);
constexpr QRect ActionHelpRect(175, 96, 48, 14);

// The name and the list start 52 units from the left to leave room for the portrait, which
// paintEvent draws at a fixed place and size in pixels. These rectangles grow with the font and
// the portrait does not, so a move of either has to be tried with the dialog's real font.
constexpr QRect OrderRect(0, 0, 250, 206);
constexpr QRect OrderNameRect(52, 7, 190, 10);
constexpr QRect OrderListRect(52, 20, 190, 38);
constexpr QRect OrderTypesRect(7, 62, 108, 86);
constexpr QRect OrderFieldsRect(122, 62, 120, 86);
constexpr QRect OrderOkRect(7, 184, 50, 14);
constexpr QRect OrderCancelRect(64, 184, 50, 14);
constexpr QRect OrderHelpRect(192, 184, 50, 14);

constexpr QRect LeaderRect(0, 0, 220, 200);
constexpr QRect LeaderListRect(7, 7, 206, 164);
constexpr QRect LeaderOkRect(46, 178, 50, 14);
constexpr QRect LeaderHelpRect(124, 178, 50, 14);

// The texts above and below the slider have no rectangles here: CreateControls works their places
// out from the slider's own.
constexpr QRect AdvantageRect(0, 0, 220, 96);
constexpr QRect AdvantageSliderRect(7, 30, 206, 24);
constexpr QRect AdvantageOkRect(20, 74, 50, 14);
constexpr QRect AdvantageCancelRect(85, 74, 50, 14);
constexpr QRect AdvantageHelpRect(150, 74, 50, 14);

constexpr QRect AdfRect(0, 0, 180, 110);
constexpr QRect AdfInfantryRect(7, 7, 166, 32);
constexpr QRect AdfArtilleryRect(7, 44, 166, 32);
constexpr QRect AdfOkRect(7, 88, 50, 14);
constexpr QRect AdfCancelRect(65, 88, 50, 14);
constexpr QRect AdfHelpRect(123, 88, 50, 14);

// Names in the game's files hold one byte per character.
QString Latin(const String &text)
{
    return QString::fromLatin1(text.Text());
}

// The top-left corner that puts a window of that frame size at the screen's bottom right.
QPoint BottomRight(const QWidget &window)
{
    const QScreen *screen = window.screen();
    // A window without a screen falls back to the primary one; with no screen at all it is left
    // where it stands.
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return window.pos();
    // The full screen area is taken, task bar included. A 400 by 300 frame on a 1920 by 1080
    // screen at the origin goes to x = 1920 - 400 - 20 = 1500 and y = 1080 - 300 - 60 = 720.
    const QRect area = screen->geometry();
    const QSize size = window.frameGeometry().size();
    return {area.x() + area.width() - size.width() - RightMargin,
            area.y() + area.height() - size.height() - BottomMargin};
}

// Centres the dialog on its parent's client area, or on the primary screen's free area when it has
// no parent. It measures the frame, so it is called from showEvent rather than from a constructor.
void CentreOnParent(QWidget &dialog)
{
    const QWidget *parent = dialog.parentWidget();
    QRect area;
    if (parent != nullptr) {
        area = QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(area.center());
    dialog.move(frame.topLeft());
}

// Unchecks a button of an exclusive row, which the row itself never lets go.
void Uncheck(QRadioButton *button)
{
    if (!button->isChecked()) return;
    // Qt ignores setChecked(false) on the checked button of an exclusive row, so exclusivity is
    // lifted for that one call and put back at once.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

} // namespace

// ---- the step display

AIAction::AIAction(const char *template_name, QWidget *parent, std::unique_ptr<Callbackk> step,
                   std::unique_ptr<Callbackk> cancel)
    : QDialog(parent)
    , _edit(nullptr)
    , _run_button(nullptr)
    , _step(std::move(step))
    , _cancel(std::move(cancel))
    , _positioned(false)
    , _run(_test_mode)
    , _timer(new QTimer(this))
{
    XC_TRACE(TraceLevel);
    setObjectName(QString::fromLatin1(template_name));
    setWindowTitle(Caption);
    setModal(false);
    // One timeout is one step: SetText starts the timer afresh for the next action, so a slow step
    // cannot pile up further ones behind it.
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &AIAction::OnOK);
    CreateControls();
    hide();
}

AIAction::~AIAction() = default;

// Builds the controls from the unit rectangles. It reads _run for the Run/Pause caption, so _run
// must be set before this is called.
void AIAction::CreateControls()
{
    const QFont &units = font();
    _edit = new QPlainTextEdit(this);
    SetControlId(_edit, TextId);
    _edit->setGeometry(MapDialogRect(units, ActionTextRect));
    _edit->setReadOnly(true);
    _edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Keys go to the child that has the focus before the dialog sees them, so the edit and the
    // four buttons pass theirs through eventFilter to keep Escape and F9 working everywhere.
    _edit->installEventFilter(this);

    // A button pressed through accessibility while a box (a step's fire report) waits would run
    // the next step inside the box's loop: the buttons act only where input reaches them.
    QPushButton *step = MakeDialogButton(*this, "Step", StepId, ActionStepRect);
    step->setDefault(true);
    ConnectCommand(step, &QPushButton::clicked, this, [this] { OnOK(); });
    _run_button = MakeDialogButton(*this, _run ? "Pause" : "Run", RunId, ActionRunRect);
    ConnectCommand(_run_button, &QPushButton::clicked, this, [this] { OnToggleStop(); });
    QPushButton *cancel = MakeDialogButton(*this, "Cancel", CancelId, ActionCancelRect);
    ConnectCommand(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    QPushButton *help = MakeDialogButton(*this, "Help", HelpId, ActionHelpRect);
    ConnectCommand(help, &QPushButton::clicked, this, [this] { OnHelp(); });
    for (QPushButton *button : {step, _run_button, cancel, help})
        button->installEventFilter(this);
    resize(MapDialogRect(units, ActionRect).size());
}

// Puts a CR before each LF that lacks one, then cuts. "a\nb" becomes "a\r\nb", while "a\r\nb"
// stays as it is; a null text gives an empty string. The added CRs count towards MaxShown.
std::string AIAction::ShownText(const char *text)
{
    std::string shown;
    if (text == nullptr) return shown;
    for (const char *p = text; *p != '\0'; ++p) {
        // The test for the first character comes first, so that p[-1] is not read before the start
        // of the text.
        if (*p == '\n' && (p == text || p[-1] != '\r')) shown += '\r';
        shown += *p;
    }
    if (static_cast<int>(shown.size()) <= MaxShown) return shown;
    shown.resize(MaxShown);
    // Half a line end would show as a stray character.
    if (shown.back() == '\r') shown.pop_back();
    return shown;
}

// Shows one action and starts the wait for the next step: the text is stored whole, the edit gets
// the cut form, the main window is disabled, and OnOK or OnCancel enables it again. With Run on
// the timer ends the wait; otherwise the player does.
void AIAction::SetText(int side, const char *text)
{
    XC_TRACE(TraceLevel);
    _text = String(text != nullptr ? text : "");
    // The cut is made while the CRs are still counted, and they are removed afterwards. A text of
    // many lines therefore shows fewer than MaxShown characters in the edit.
    std::string shown = ShownText(_text.Text());
    // The edit breaks lines at "\n" alone.
    std::erase(shown, '\r');
    _edit->setPlainText(QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size())));
    const bool first = !_positioned;
    if (first) {
        Position();
        _positioned = true;
    }
    const int delay = Delay(side);
    // A negative delay is raised to 0, and a timer of 0 fires as soon as the event loop is reached
    // again.
    if (_run) _timer->start(std::max(delay, 0));
    EnableMainWindow(false);
    // Disabling the parent disables this dialog along with it, as its child. Being a window of its
    // own it can be enabled again while the parent stays disabled, so this line must follow the
    // one above.
    setEnabled(true);
    // At full speed the dialog is not shown at all, which avoids a flicker at each action; the
    // timer already started carries the turn on.
    if (_run && delay == 0) return;
    show();
    // The window's frame is known only once it is shown.
    if (first) Position();
    raise();
    activateWindow();
    // With the focus in the edit, the event filter receives Escape and F9 without a click in the
    // dialog first.
    _edit->setFocus();
}

void AIAction::Position()
{
    XC_TRACE(TraceLevel);
    move(BottomRight(*this));
}

void AIAction::EnableMainWindow(bool enable)
{
    if (QWidget *main = parentWidget()) main->setEnabled(enable);
}

void AIAction::KillTimer()
{
    _timer->stop();
}

int AIAction::TimerInterval() const
{
    return _timer->isActive() ? _timer->interval() : -1;
}

// Ends the wait, whether by the Step button, the timer, accept() or a Run that begins at once. The
// callback must come last: it may lead back to SetText, which disables the main window and starts
// the timer, and enabling or stopping them after that would undo the new wait.
void AIAction::OnOK()
{
    XC_TRACE(TraceLevel);
    QDialog::done(Accepted);
    EnableMainWindow(true);
    KillTimer();
    if (_step != nullptr) (*_step)();
}

// Ends the wait without a step, in the same order as OnOK. _run is left alone, so a turn begun
// later still runs by itself if this one did.
void AIAction::OnCancel()
{
    XC_TRACE(TraceLevel);
    QDialog::done(Rejected);
    EnableMainWindow(true);
    KillTimer();
    if (_cancel != nullptr) (*_cancel)();
    _pause_auto_scrollX = false;
}

// Switches between stepping by hand and by timer. Pausing stops the timer and leaves the dialog
// open on the current action; running takes the waiting step at once through OnOK instead of
// letting a delay pass first.
void AIAction::OnToggleStop()
{
    XC_TRACE(TraceLevel);
    if (_run) KillTimer();
    _run = !_run;
    show();
    _run_button->setText(_run ? QStringLiteral("Pause") : QStringLiteral("Run"));
    if (_run) OnOK();
}

void AIAction::OnHelp()
{
    XC_TRACE(TraceLevel);
    // No step is to come while the player reads. _run stays as it is, so the timer starts again
    // with the next SetText, and until then Step goes on.
    KillTimer();
    PdfHelp(HelpDocument);
}

// Returns true when the key was used up, and both callers then pass it no further.
bool AIAction::PreTranslateMessage(const QKeyEvent &event)
{
    if (event.type() != QEvent::KeyPress) return false;
    if (event.key() == Qt::Key_Escape) {
        OnCancel();
        return true;
    }
    if (event.key() == Qt::Key_F9) {
        OnToggleStop();
        return true;
    }
    return false;
}

bool AIAction::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && PreTranslateMessage(*static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void AIAction::keyPressEvent(QKeyEvent *event)
{
    // QDialog answers Escape with reject(), which leads to OnCancel here, so a key already taken
    // must not reach it or the cancel callback would run twice.
    if (PreTranslateMessage(*event)) return;
    QDialog::keyPressEvent(event);
}

// The caller passes its own source position, so the log names the speed command and not this
// helper.
void AIAction::LogDelays(const XCSourceLocation &where, int side)
{
    if (_loglevel < 2) return;
    // The side is checked before it indexes _isai; a side other than 0 or 1 is logged as false.
    const bool isai = (side == 0 || side == 1) && _isai[side];
    XCDetail(where, "_isai %s, _in_replay %s, delay %d, Global_IsAI %d, Global_Delay_In_Replay %d",
             isai ? "true" : "false", _in_replay ? "true" : "false", Global_Delay, Global_IsAI,
             Global_Delay_In_Replay);
}

// The product is truncated, so repeated use goes 1024, 768, 576, 432 and so on down to 0, since 1
// × 0.75 gives 0.
int AIAction::FasterDelay(int delay)
{
    return static_cast<int>(delay * 0.75);
}

int AIAction::SlowerDelay(int delay)
{
    // No factor can raise a delay of 0, so slowing down from top speed starts again at the
    // default.
    if (delay == 0) return DefaultDelay;
    // The limit is tested before the multiplication: 1024 becomes 1365, and 16383 still becomes
    // 21844, the longest delay this can produce. From 16384 up the delay is returned unchanged.
    if (delay < SlowDownLimit) return delay * 4 / 3;
    return delay;
}

void AIAction::TopSpeed(int side)
{
    XC_TRACE(TraceLevel);
    LogDelays(XC_HERE, side);
    SetDelay(side, 0);
    LogDelays(XC_HERE, side);
    if (!isVisible()) return;
    // A hidden dialog cannot be stepped: the step it was waiting for follows now, so that the
    // main window is not left disabled behind it.
    OnOK();
}

void AIAction::SpeedUp(int side)
{
    XC_TRACE(TraceLevel);
    LogDelays(XC_HERE, side);
    // The timer is not restarted here: SetText reads the delay when it next starts a wait, so one
    // already under way keeps its old length.
    SetDelay(side, FasterDelay(Delay(side)));
    LogDelays(XC_HERE, side);
}

void AIAction::DefaultSpeed(int side)
{
    XC_TRACE(TraceLevel);
    LogDelays(XC_HERE, side);
    SetDelay(side, DefaultDelay);
    LogDelays(XC_HERE, side);
}

void AIAction::SlowDown(int side)
{
    XC_TRACE(TraceLevel);
    LogDelays(XC_HERE, side);
    SetDelay(side, SlowerDelay(Delay(side)));
    LogDelays(XC_HERE, side);
}

// ---- the orders of leaders under the player's command

OrderDialog::OrderDialog(const char *template_name, QWidget *parent, Control *engine,
                         std::unique_ptr<Callbackk> change, std::unique_ptr<Callbackk> ok)
    : QDialog(parent)
    , _engine(engine)
    , _portraits(std::make_unique<XcPicture>(PortraitSheet, nullptr))
    , _leader_name(nullptr)
    , _formations(nullptr)
    , _types{}
    , _objective_text(nullptr)
    , _location_text(nullptr)
    , _size_text(nullptr)
    , _health_text(nullptr)
    , _change(std::move(change))
    , _ok(std::move(ok))
    , _active(false)
{
    XC_TRACE(TraceLevel);
    setObjectName(QString::fromLatin1(template_name));
    setWindowTitle(Caption);
    setModal(false);
    CreateControls();
    hide();
}

OrderDialog::~OrderDialog() = default;

void OrderDialog::CreateControls()
{
    const QFont &units = font();
    _leader_name = new QLabel(this);
    SetControlId(_leader_name, LeaderNameId);
    _leader_name->setGeometry(MapDialogRect(units, OrderNameRect));

    _formations = new QListWidget(this);
    SetControlId(_formations, FormationListId);
    _formations->setGeometry(MapDialogRect(units, OrderListRect));
    _formations->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(_formations, &QListWidget::currentRowChanged, this, [this] { OnLeaderChange(); });

    auto *types = new QGroupBox(QStringLiteral("Order"), this);
    types->setGeometry(MapDialogRect(units, OrderTypesRect));
    const QSize area = types->size();
    // The height is split into one part more than there are buttons, and the spare part is shared
    // between top and bottom. A box 120 high gives steps of 20, with buttons at 10, 30, 50, 70 and
    // 90.
    const int step = area.height() / (OrderTypeCount + 1);
    // From the most aggressive at the top down to the most defensive.
    for (int type = OrderTypeCount - 1; type >= 0; --type) {
        auto *button = new QRadioButton(QString::fromLatin1(TypeTexts[type]), types);
        SetControlId(button, TypeIds[type]);
        // The rows run against the type numbers: type 4, Attack (Extreme), is in row 0 and type 0,
        // Defend (Extreme), in row 4.
        const int row = OrderTypeCount - 1 - type;
        button->setGeometry(Inset, step * row + step / 2, area.width() - 2 * Inset, step);
        // The clicked signal comes from the player and not from setChecked, so showing an order
        // through CheckType does not write it back through OnType.
        connect(button, &QRadioButton::clicked, this, [this, type] { OnType(type); });
        _types[type] = button;
    }

    auto *fields = new QGroupBox(this);
    fields->setGeometry(MapDialogRect(units, OrderFieldsRect));
    constexpr std::size_t FieldCount = 4;
    const int line = fields->height() / static_cast<int>(FieldCount + 1);
    const std::array<std::pair<const char *, int>, FieldCount> rows = {{{"Objective", ObjectiveId},
                                                                        {"Location", LocationId},
                                                                        {"Size", SizeId},
                                                                        {"Health", HealthId}}};
    std::array<QLineEdit *, FieldCount> values{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int y = line * static_cast<int>(i) + line / 2;
        auto *label = new QLabel(QString::fromLatin1(rows[i].first), fields);
        label->setGeometry(Inset, y, fields->width() / 2 - Inset, line);
        auto *value = new QLineEdit(fields);
        SetControlId(value, rows[i].second);
        value->setGeometry(fields->width() / 2, y, fields->width() / 2 - Inset, line);
        // The fields only display. The objective is changed through SetObjective, and
        // OnLeaderChange fills all four.
        value->setReadOnly(true);
        values[i] = value;
    }
    // The indices follow the order of the rows table above, so a row added or moved there has to
    // be matched here.
    _objective_text = values[0];
    _location_text = values[1];
    _size_text = values[2];
    _health_text = values[3];

    QPushButton *ok = MakeDialogButton(*this, "OK", OkId, OrderOkRect);
    ok->setDefault(true);
    ConnectCommand(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    QPushButton *cancel = MakeDialogButton(*this, "Cancel", CancelId, OrderCancelRect);
    ConnectCommand(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    MakeHelpButton(*this, HelpControlId, OrderHelpRect);
    resize(MapDialogRect(units, OrderRect).size());
    move(BottomRight(*this));
}

QString OrderDialog::HexText(HexCoord hex)
{
    if (hex._x < 0 || hex._y < 0) return QStringLiteral("None");
    return QStringLiteral("(%1, %2)").arg(hex._x).arg(hex._y);
}

// Takes over a main order and its subordinates, lists their formations and shows the main one.
// Edits go into _order and _list, which MainOrder and SubordinateOrders give out.
void OrderDialog::ShowOrders(const Order &order, const List<Order> &list)
{
    XC_TRACE(TraceLevel);
    // Set before OnLeaderChange below runs the change callback, so that the callback finds the
    // dialog active.
    _active = true;
    _order = order;
    _list = list;
    _leader_name->setText(Latin(_order._commander.Name()));
    // Clearing and filling the list changes its current row, which would run OnLeaderChange on a
    // half-filled list. The signals are held back, and OnLeaderChange is called once by hand when
    // the list is complete.
    const QSignalBlocker quiet(_formations);
    _formations->clear();
    const auto name = [](const Order &o) {
        // An order without a formation still gets a line, though an empty one, because
        // SelectedOrder finds orders by line number.
        return o._formation != nullptr ? Latin(o._formation->_name) : QString();
    };
    _formations->addItem(name(_order));
    for (const ListNode<Order> *node = _list.Head(); node != nullptr; node = node->_next)
        _formations->addItem(name(node->_value));
    _formations->setCurrentRow(0);
    OnLeaderChange();
    show();
    raise();
    update();
}

Order *OrderDialog::SelectedOrder()
{
    const int line = _formations->currentRow();
    if (line <= 0) return &_order;
    ListNode<Order> *node = _list.Get(line);
    return node != nullptr ? &node->_value : &_order;
}

// Shows the type on the radio buttons. A type outside the row matches none, and since the others
// are cleared through Uncheck, the whole row is then blank.
void OrderDialog::CheckType(int type)
{
    for (int t = 0; t < OrderTypeCount; ++t) {
        if (t == type)
            _types[t]->setChecked(true);
        else
            Uncheck(_types[t]);
    }
}

// Fills the fields from the selected order and runs the change callback. ShowOrders, a new list
// selection and SetObjective all come through here, so the fields and the callback stay in step.
void OrderDialog::OnLeaderChange()
{
    XC_TRACE(TraceLevel);
    const Order &order = *SelectedOrder();
    CheckType(order._type);
    // Kept apart from the order because OnType hands this hex back when the type changes.
    _objective = order._objective;
    _objective_text->setText(HexText(order._objective));
    _location_text->setText(HexText(order._commander_hex));
    int nominal = 0;
    int effective = 0;
    if (_engine != nullptr && order._formation != nullptr) {
        const Assess *assessment = _engine->Orders().FindAssessment(order._formation);
        nominal = assessment->NominalTotal();
        effective = assessment->EffectiveTotal();
    }
    _size_text->setText(QString::number(nominal));
    // Whole per cent, rounded down: 600 effective of 800 nominal gives 75. A formation with no
    // nominal strength, or no formation at all, shows 0 instead of dividing by zero.
    const int health = nominal != 0 ? effective * Percent / nominal : 0;
    _health_text->setText(QStringLiteral("%1%").arg(health));
    update();
    RunChange();
}

void OrderDialog::OnType(int type)
{
    XC_TRACE(TraceLevel);
    if (type < 0 || type >= OrderTypeCount) return;
    Order &order = *SelectedOrder();
    // Set takes type and hex together, so the shown objective and the order's own mode go back in
    // with the new type. _objective is not changed here, so choosing No Order and then Attack
    // passes the same hex again.
    order.Set(type, _objective._x, _objective._y, order._mode, 0);
    // No Order leaves the map and the fields as they were until the next change.
    if (type != OrderNone) RunChange();
}

void OrderDialog::SetObjective(int column, int row)
{
    XC_TRACE(TraceLevel);
    // A map click may arrive when no orders are being shown; it must not alter the orders left
    // from the last time.
    if (!_active) return;
    if (_engine != nullptr && !_engine->IsOnMap(column, row)) return;
    Order &order = *SelectedOrder();
    if (order._type == OrderNone) return;
    order.Set(order._type, column, row, order._mode, 0);
    // Reads the order back into the fields, the remembered objective included, and runs the change
    // callback.
    OnLeaderChange();
}

void OrderDialog::RunChange()
{
    if (_change != nullptr) (*_change)();
}

void OrderDialog::OnOK()
{
    XC_TRACE(TraceLevel);
    if (_active) {
        // Cleared before the callbacks, so that the change callback finds the dialog inactive and
        // a second OK or Cancel from within them does not run them again. The change comes before
        // the OK callback, and the window closes after both.
        _active = false;
        RunChange();
        if (_ok != nullptr) (*_ok)();
    }
    QDialog::done(Accepted);
}

void OrderDialog::OnCancel()
{
    XC_TRACE(TraceLevel);
    // As in OnOK, the change callback runs with the dialog already inactive, but the OK callback
    // is left out.
    if (_active) {
        _active = false;
        RunChange();
    }
    QDialog::done(Rejected);
    _pause_auto_scrollX = false;
}

void OrderDialog::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // The portrait is that of the main order's commander and does not follow the selected line.
    const Item *leader = _order._commander._item;
    if (leader == nullptr) return;
    // A negative number means no portrait. Others count along the sheet's rows of 12: number 14 is
    // in column 2 of row 1, so its cell starts at pixel (140, 80).
    const int n = leader->PictureNumber();
    if (n < 0) return;
    QPainter painter(this);
    XCDC dc(&painter, size());
    const XCRect target{PortraitLeft, PortraitTop, PortraitLeft + PortraitWidth,
                        PortraitTop + PortraitHeight};
    (void)_portraits->Draw(
        &dc, target,
        QPoint((n % PortraitColumns) * PortraitWidth, (n / PortraitColumns) * PortraitHeight));
}

// ---- the leaders of a side

LeaderList::LeaderList(QWidget *parent)
    : IconList(parent)
{
    // Several lines can be selected together, since the choice of leaders is the set of selected
    // lines.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

const Counter *LeaderList::GetUnit(int line) const
{
    if (line < 0) return nullptr;
    // Lines count from 0 and the list's nodes from 1. This holds as long as lines and counters are
    // added and removed together, through AddLine and Empty.
    const ListNode<Counter> *node = _counters.Get(line + 1);
    return node != nullptr ? &node->_value : nullptr;
}

bool LeaderList::IsGreyed(int line) const
{
    const Counter *counter = GetUnit(line);
    return counter != nullptr && counter->Has(NotInPlay);
}

void LeaderList::AddLine(const Counter &counter, const QString &text)
{
    // The counter goes in before its line, so that a line being drawn already finds its counter.
    _counters.Append(counter);
    addItem(text);
}

void LeaderList::Empty()
{
    // The reverse order of AddLine: the lines go first, so that none is left without a counter.
    clear();
    _counters.Clear();
}

// Finds the leader by the identity of its item, not by name, and goes through the whole list, so
// every line of the same leader is cleared.
void LeaderList::MarkPresent(const Item *item)
{
    for (ListNode<Counter> *node = _counters.Head(); node != nullptr; node = node->_next) {
        if (node->_value._item == item) node->_value.ClearFlags(NotInPlay);
    }
}

// Works on the lines already in the list, so it must be called after they are added. A leader
// found in none of the three places keeps the mark and is drawn grey.
void LeaderList::MarkAbsent(const Units &engine, int side)
{
    XC_TRACE(TraceLevel);
    for (ListNode<Counter> *node = _counters.Head(); node != nullptr; node = node->_next)
        node->_value.SetFlags(NotInPlay);
    const auto mark = [this](const List<Counter> &units) {
        for (const ListNode<Counter> *c = units.Head(); c != nullptr; c = c->_next) {
            if (c->_value.IsLeader()) MarkPresent(c->_value._item);
        }
    };
    // An engine without a map has no hexes to index, so the unit table is checked before the
    // loops.
    if (engine._units.Size() != 0) {
        for (int x = 0; x < engine.Width(); ++x) {
            for (int y = 0; y < engine.Height(); ++y)
                mark(engine._units[x][y]);
        }
    }
    for (const ListNode<Scheduled> *s = engine._scheduled.Head(); s != nullptr; s = s->_next)
        mark(s->_value._units);
    // The arrived reinforcements are kept per side and indexed by it; for another value the search
    // ends with the map and the schedule.
    if (side != 0 && side != 1) return;
    for (const ListNode<Reinforce> *r = engine._arrived[side].Head(); r != nullptr; r = r->_next)
        mark(r->_value._units);
}

LeaderDialog::LeaderDialog(const char *template_name, QWidget *parent, Units *engine, int side)
    : CSmartDialog(template_name, parent, PlaceCentre, PlaceCentre, NoSavedPlacement)
    , _engine(engine)
    , _side(side)
    , _list(nullptr)
{
    XC_TRACE(TraceLevel);
    setWindowTitle(Caption);
    CreateControls();
}

void LeaderDialog::CreateControls()
{
    const QFont &units = font();
    _list = new LeaderList(this);
    SetControlId(_list, ListId);
    _list->setGeometry(MapDialogRect(units, LeaderListRect));
    QPushButton *ok = MakeDialogButton(*this, "OK", OkId, LeaderOkRect);
    ok->setDefault(true);
    ConnectCommand(ok, &QPushButton::clicked, this, [this] { accept(); });
    MakeHelpButton(*this, HelpControlId, LeaderHelpRect);
    resize(MapDialogRect(units, LeaderRect).size());
    setFixedSize(size());
}

// The blanks show the level: a leader whose parent is at depth 3 gets six. A leader without a
// parent gets the bare name.
QString LeaderDialog::LineText(const Item &leader)
{
    const CompoundItem *parent = leader._parent;
    QString text;
    if (parent != nullptr) text.fill(QLatin1Char(' '), 2 * parent->Depth());
    text += Latin(Counter(const_cast<Item *>(&leader)).Name());
    // The formation's name is left out when the parent is the leader itself, which would repeat
    // the name.
    if (parent != nullptr && parent != &leader) text += QStringLiteral(", ") + Latin(parent->_name);
    return text;
}

void LeaderDialog::FillList(Item *leader)
{
    // The line has a counter of its own, so the flags set here and by MarkAbsent do not touch the
    // counters on the map.
    Counter counter(leader);
    const Item *formation = counter.Formation();
    // This relies on the order of the type values: those up to the division set the flag and a
    // brigade clears it. For other types, or no formation, the counter keeps the flag as it was
    // made.
    if (formation != nullptr && formation->Type() <= ItemDivision)
        counter.SetFlags(CounterColumn);
    else if (formation != nullptr && formation->Type() == ItemBrigade)
        counter.ClearFlags(CounterColumn);
    _list->AddLine(counter, LineText(*leader));
}

bool LeaderDialog::OnInitDialog()
{
    XC_TRACE(TraceLevel);
    (void)CSmartDialog::OnInitDialog();
    // Emptied first, so that a repeated call does not list the leaders twice.
    _list->Empty();
    if (_engine == nullptr) return true;
    List<Item *> items;
    // This gathers the items of the whole order of battle; the loop keeps the leaders of the
    // dialog's side.
    _engine->_ob.CollectAll(items);
    for (const ListNode<Item *> *node = items.Head(); node != nullptr; node = node->_next) {
        Item *item = node->_value;
        if (item != nullptr && item->Type() == ItemLeader && item->_side == _side) FillList(item);
    }
    _list->MarkAbsent(*_engine, _side);
    // NoUpdate gives the keyboard a starting line without selecting it. Selected lines are the
    // result, so a plain setCurrentRow would choose the first leader unasked.
    _list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    return true;
}

void LeaderDialog::TakeResult()
{
    _result.Clear();
    // Walks the lines instead of asking Qt for its selected items, so the result is in line order.
    // Greyed leaders are taken too when selected.
    for (int line = 0; line < _list->count(); ++line) {
        if (!_list->item(line)->isSelected()) continue;
        const Counter *counter = _list->GetUnit(line);
        if (counter != nullptr) _result.Append(counter->_item);
    }
}

void LeaderDialog::done(int result)
{
    // OK, Escape and the close box all end in done(), so the selection is read here, before the
    // dialog closes and whatever the result code.
    TakeResult();
    CSmartDialog::done(result);
}

// ---- the advantage

AdvantageDialog::AdvantageDialog(const char *template_name, QWidget *parent, int value)
    : QDialog(parent)
    , _value(value)
    , _slider(nullptr)
    , _initialised(false)
{
    XC_TRACE(TraceLevel);
    setObjectName(QString::fromLatin1(template_name));
    setWindowTitle(Caption);
    CreateControls();
}

void AdvantageDialog::CreateControls()
{
    const QFont &units = font();
    _slider = new QSlider(Qt::Horizontal, this);
    SetControlId(_slider, SliderId);
    _slider->setGeometry(MapDialogRect(units, AdvantageSliderRect));
    _slider->setTickPosition(QSlider::TicksBelow);
    const QRect slider = _slider->geometry();
    // Each text takes a third of the slider's width, aligned left, centred and right, so that the
    // outer ones stand at the slider's ends and the middle one over its centre.
    const int third = slider.width() / 3;
    const std::array<std::array<const char *, 2>, 3> labels = {
        {{"Union", "100"}, {"Advantage", "0"}, {"Rebel", "100"}}};
    const std::array<Qt::Alignment, 3> aligns = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    for (int i = 0; i < 3; ++i) {
        const int x = slider.x() + third * i;
        auto *name = new QLabel(QString::fromLatin1(labels[i][0]), this);
        name->setGeometry(x, slider.y() - slider.height() / 2 - LabelGap, third,
                          slider.height() / 2);
        name->setAlignment(aligns[i]);
        auto *number = new QLabel(QString::fromLatin1(labels[i][1]), this);
        number->setGeometry(x, slider.bottom() + LabelGap, third, slider.height() / 2);
        number->setAlignment(aligns[i]);
    }
    QPushButton *ok = MakeDialogButton(*this, "OK", OkId, AdvantageOkRect);
    ok->setDefault(true);
    ConnectCommand(ok, &QPushButton::clicked, this, [this] { accept(); });
    QPushButton *cancel = MakeDialogButton(*this, "Cancel", CancelId, AdvantageCancelRect);
    ConnectCommand(cancel, &QPushButton::clicked, this, [this] { reject(); });
    MakeHelpButton(*this, HelpControlId, AdvantageHelpRect);
    resize(MapDialogRect(units, AdvantageRect).size());
    setFixedSize(size());
}

void AdvantageDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Set up at the first showing alone; a later one keeps the position the player left.
    if (_initialised) return;
    _initialised = true;
    // The range must come before the value. A slider starts with 0 to 99, and an advantage of -30,
    // which is position 130, would be cut to 99.
    _slider->setRange(0, 2 * Middle);
    _slider->setTickInterval(TickStep);
    _slider->setPageStep(TickStep);
    // The scale runs backwards: +100 is position 0 at the left, 0 is 100 and -100 is 200. done()
    // turns it back with the same subtraction.
    _slider->setValue(Middle - _value);
    _slider->setFocus();
    CentreOnParent(*this);
}

void AdvantageDialog::done(int result)
{
    // Before the first showing the slider still stands at 0, which would read as +100, so the
    // value given is kept. Once shown, the slider is read for any result, Cancel included.
    if (_initialised) _value = Middle - _slider->value();
    QDialog::done(result);
}

// ---- the automatic defensive fire levels

ADFDialog::ADFDialog(const char *template_name, QWidget *parent, int infantry, int artillery)
    : QDialog(parent)
    , _infantry(infantry)
    , _artillery(artillery)
    , _buttons{}
    , _initialised(false)
{
    XC_TRACE(TraceLevel);
    setObjectName(QString::fromLatin1(template_name));
    setWindowTitle(Caption);
    CreateControls();
}

void ADFDialog::CreateControls()
{
    const QFont &units = font();
    const std::array<std::pair<const char *, QRect>, 2> rows = {
        {{"Infantry", AdfInfantryRect}, {"Artillery", AdfArtilleryRect}}};
    const std::array<const char *, Levels> names = {"Min", "Med", "Max"};
    for (int r = 0; r < 2; ++r) {
        // Radio buttons exclude one another within one parent, so a box for each row lets infantry
        // and artillery be chosen independently.
        auto *box = new QGroupBox(QString::fromLatin1(rows[r].first), this);
        box->setGeometry(MapDialogRect(units, rows[r].second));
        const int width = box->width() / Levels;
        for (int level = 0; level < Levels; ++level) {
            auto *button = new QRadioButton(QString::fromLatin1(names[level]), box);
            // The numbers run on across the rows: artillery Max is 101 + 1 × 3 + 2 = 106.
            // CheckedLevel depends on this order, as showEvent does on the same order in _buttons.
            SetControlId(button, FirstInfantryId + r * Levels + level);
            button->setGeometry(Inset + width * level, box->height() / 3, width - Inset,
                                box->height() / 2);
            _buttons[r * Levels + level] = button;
        }
    }
    QPushButton *ok = MakeDialogButton(*this, "OK", OkId, AdfOkRect);
    ok->setDefault(true);
    ConnectCommand(ok, &QPushButton::clicked, this, [this] { accept(); });
    QPushButton *cancel = MakeDialogButton(*this, "Cancel", CancelId, AdfCancelRect);
    ConnectCommand(cancel, &QPushButton::clicked, this, [this] { reject(); });
    MakeHelpButton(*this, HelpControlId, AdfHelpRect);
    resize(MapDialogRect(units, AdfRect).size());
    setFixedSize(size());
}

void ADFDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (_initialised) return;
    _initialised = true;
    for (int row = 0; row < 2; ++row) {
        // A level outside 0 to 2 matches no button, so its row starts blank.
        const int level = row == 0 ? _infantry : _artillery;
        for (int i = 0; i < Levels; ++i)
            _buttons[row * Levels + i]->setChecked(i == level);
    }
    CentreOnParent(*this);
}

// Returns the checked button's place in the row that starts at first_id, or the level passed in
// when none is checked. A level of 7 thus comes back as 7 unless the player picks a button.
int ADFDialog::CheckedLevel(int first_id, int level) const
{
    for (int i = 0; i < Levels; ++i) {
        if (IsControlChecked(this, first_id + i)) return i;
    }
    return level;
}

void ADFDialog::done(int result)
{
    // The levels given to the constructor stand until the buttons have been set from them at the
    // first showing. After that the buttons are read whatever the result code.
    if (_initialised) {
        _infantry = CheckedLevel(FirstInfantryId, _infantry);
        _artillery = CheckedLevel(FirstArtilleryId, _artillery);
    }
    QDialog::done(result);
}
