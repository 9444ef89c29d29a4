// The base of most dialogs: where each first stands, its remembered position and size, and its
// controls following a resize.

#include "common/vulm/lib/SmartDialog.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/platform/Profile.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

namespace
{

// Places a dialog when it is first shown, brings back its saved geometry, and moves and stretches
// its controls as its size changes. The first show runs OnCreate and OnInitDialog, which fix the
// default rectangle; OnShowWindow then restores the saved one, as it does on later shows by the
// program. OK, Cancel, closing and destruction lead to SavePlacement, which writes the profile
// values that RestorePlacement reads. _initialised holds back saving and refitting until a default
// placement exists. Two non-recursive mutexes guard placement and track sizes, so code holding one
// must not call a method that locks the same one.
constexpr int Percent = 100;
constexpr int MoveTop = 1;
constexpr int MoveBottom = 2;
constexpr int MoveRight = 4;
constexpr int MoveLeft = 8;
constexpr int GrowWidth = 1;
constexpr int GrowHeight = 2;

constexpr const char *PosSaved = "POS_SAVED";
constexpr const char *PosX = "POS_X";
constexpr const char *PosY = "POS_Y";
constexpr const char *SizeSaved = "SIZE_SAVED";
constexpr const char *SizeX = "SIZE_X";
constexpr const char *SizeY = "SIZE_Y";

// Keeps a placement fraction within 0 to 1: 1.5 counts as 1, which puts the dialog flush with the
// parent's far edge instead of past it.
float Fraction(float value) { return std::clamp(value, 0.0F, 1.0F); }

// The installed dialog hooks by dialog name; only tests install any.
QHash<QString, DialogHook> &DialogHooks()
{
    static QHash<QString, DialogHook> hooks;
    return hooks;
}

} // namespace

void SetDialogHook(const QString &name, DialogHook hook)
{
    if (hook)
        DialogHooks().insert(name, std::move(hook));
    else
        DialogHooks().remove(name);
}

void ClearDialogHooks() { DialogHooks().clear(); }

// Looks for a hook under the dialog's object name first and under AnyDialog second, so a hook of
// its own wins. Without either, this is a plain exec().
int RunModal(QDialog &dialog)
{
    XC_TRACE(TraceLevel);
    const QHash<QString, DialogHook> &hooks = DialogHooks();
    auto found = hooks.constFind(dialog.objectName());
    if (found == hooks.constEnd())
        found = hooks.constFind(QString::fromLatin1(AnyDialog));
    if (found != hooks.constEnd()) {
        // Answered from inside the modal loop, once the dialog is shown and initialised.
        QTimer::singleShot(0, &dialog, [dialog = QPointer<QDialog>(&dialog), hook = *found] {
            // The timer may fire after the dialog has closed, and the hook itself may close or
            // delete it, so the same test is needed before and after the call.
            if (dialog == nullptr || !dialog->isVisible())
                return;
            const int answer = hook(*dialog);
            if (dialog == nullptr || !dialog->isVisible())
                return;
            // Goes through the virtual accept and reject, so a CSmartDialog still runs OnOK or
            // OnCancel and saves its placement.
            if (answer == IDOK)
                dialog->accept();
            else if (answer == IDCANCEL)
                dialog->reject();
        });
    }
    return dialog.exec();
}

CSmartDialog::CSmartDialog(const char *template_name, QWidget *parent, float vertical,
                           float horizontal, int save_flags)
    : QDialog(parent)
    , _initialised(false)
    , _name(QString::fromUtf8(template_name ? template_name : ""))
    , _vertical(vertical)
    , _horizontal(horizontal)
    , _save_flags(save_flags)
    , _default_x(0)
    , _default_y(0)
    , _default_width(0)
    , _default_height(0)
    , _min_track_width(0)
    , _min_track_height(0)
    , _max_track_width(0)
    , _max_track_height(0)
{
    XC_TRACE(TraceConstructor);
    setObjectName(_name);
    ConnectDisplayChanges();
}

CSmartDialog::CSmartDialog(float vertical, float horizontal, int save_flags, QWidget *parent)
    : CSmartDialog(nullptr, parent, vertical, horizontal, save_flags)
{
}

// Saves the placement if the dialog is still initialised. The call is qualified because the
// derived part is already gone here, so an override of OnDestroy cannot run.
CSmartDialog::~CSmartDialog()
{
    if (_initialised)
        CSmartDialog::OnDestroy();
}

// Passing this as the context object ends the connections with the dialog, so the lambda cannot
// run on a destroyed one.
void CSmartDialog::ConnectDisplayChanges()
{
    const auto changed = [this] { OnDisplayChange(); };
    connect(qGuiApp, &QGuiApplication::screenAdded, this, changed);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, changed);
    for (const QScreen *screen : QGuiApplication::screens())
        connect(screen, &QScreen::availableGeometryChanged, this, changed);
}

bool CSmartDialog::IsResizable() const
{
    // A dialog given a fixed size has equal minimum and maximum sizes, which counts as not
    // resizable even without the window flag.
    return !windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint) &&
           minimumSize() != maximumSize();
}

// The result is in global coordinates, as setGeometry needs for a window. Without a parent the
// primary screen's available area stands in, and without a screen an empty rectangle at the
// origin.
QRect CSmartDialog::ParentClientRect() const
{
    if (const QWidget *parent = parentWidget())
        return {parent->mapToGlobal(QPoint(0, 0)), parent->size()};
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void CSmartDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for instance after minimising. Restoring then
    // would throw away a move the user has made since the last save.
    if (event->spontaneous())
        return;
    if (!_initialised) {
        OnCreate();
        (void)OnInitDialog();
    }
    OnShowWindow(true);
}

// Takes over an object name set after construction. This has to happen before RestorePlacement,
// because _name is the prefix of the profile keys.
void CSmartDialog::OnCreate()
{
    if (!objectName().isEmpty() && objectName() != _name)
        _name = objectName();
}

// Fixes the default rectangle and marks the dialog initialised. An override must call this one,
// since nothing else sets _initialised: without it every show would initialise again and no
// placement would be saved.
bool CSmartDialog::OnInitDialog()
{
    XC_TRACE(TraceLevel);
    const std::lock_guard<std::mutex> lock(_placement_lock);
    // The size the dialog has at its first initialisation becomes the default, and also the
    // minimum unless SetMinTrackSize has already given both dimensions.
    if (_default_width == 0 || _default_height == 0) {
        _default_width = width();
        _default_height = height();
        if (_min_track_width == 0 || _min_track_height == 0) {
            _min_track_width = _default_width;
            _min_track_height = _default_height;
        }
    }
    const QRect parent = ParentClientRect();
    const int w = _default_width;
    const int h = _default_height;
    // Integer halves: an odd size counts one pixel less.
    const int x = parent.left() + static_cast<int>((parent.width() - 2 * (w / 2)) *
                                                   Fraction(_horizontal));
    const int y =
        parent.top() + static_cast<int>((parent.height() - 2 * (h / 2)) * Fraction(_vertical));
    setGeometry(x, y, w, h);
    _default_x = x;
    _default_y = y;
    if (IsResizable())
        setSizeGripEnabled(true);
    // Must be set before OnGetMinMaxInfo, which leaves the maximum size alone until then.
    _initialised = true;
    OnGetMinMaxInfo();
    return true;
}

void CSmartDialog::OnShowWindow(bool show)
{
    if (show)
        RestorePlacement();
}

void CSmartDialog::OnOK()
{
    SavePlacement();
    QDialog::accept();
}

void CSmartDialog::OnCancel()
{
    SavePlacement();
    QDialog::reject();
}

int CSmartDialog::DoModal() { return RunModal(*this); }

void CSmartDialog::accept() { OnOK(); }

void CSmartDialog::reject() { OnCancel(); }

void CSmartDialog::closeEvent(QCloseEvent *event)
{
    OnClose();
    QDialog::closeEvent(event);
}

void CSmartDialog::OnClose() { SavePlacement(); }

void CSmartDialog::OnDestroy()
{
    SavePlacement();
    _initialised = false;
}

// Before initialisation there is no placement to correct; the first show will make one.
void CSmartDialog::OnDisplayChange()
{
    if (!_initialised)
        return;
    const std::lock_guard<std::mutex> lock(_placement_lock);
    FitToMonitor(geometry());
}

void CSmartDialog::OnGetMinMaxInfo()
{
    const std::lock_guard<std::mutex> lock(_track_lock);
    setMinimumSize(std::max(_min_track_width, 0), std::max(_min_track_height, 0));
    if (!_initialised)
        return;
    // A maximum counts only when it is larger than the minimum, so the initial 0 means no limit:
    // with a minimum of 300 and a maximum of 0 the width stays unbounded.
    if (_max_track_width > _min_track_width)
        setMaximumWidth(_max_track_width);
    if (_max_track_height > _min_track_height)
        setMaximumHeight(_max_track_height);
}

void CSmartDialog::SetMinTrackSize(int width, int height)
{
    {
        // The inner scope releases _track_lock before OnGetMinMaxInfo takes it again; holding it
        // across the call would deadlock.
        const std::lock_guard<std::mutex> lock(_track_lock);
        _min_track_width = width;
        _min_track_height = height;
    }
    OnGetMinMaxInfo();
}

void CSmartDialog::SetMaxTrackSize(int width, int height)
{
    {
        const std::lock_guard<std::mutex> lock(_track_lock);
        _max_track_width = width;
        _max_track_height = height;
    }
    OnGetMinMaxInfo();
}

// Keys join the dialog's name and the value's name, so a dialog named Options keeps its left edge
// under Options_POS_X. Two dialogs of one name share their values.
int CSmartDialog::GetPreference(const char *key, int default_value) const
{
    return GetProfileInt(Section, _name + '_' + key, default_value);
}

void CSmartDialog::WritePreference(const char *key, int value) const
{
    WriteProfileInt(Section, _name + '_' + key, value);
}

void CSmartDialog::DeletePreference(const char *key) const
{
    DeleteProfileValue(Section, _name + '_' + key);
}

// Removes only the groups this dialog's save flags cover; values written under other keys stay.
void CSmartDialog::ClearPreferences() const
{
    if ((_save_flags & SavePosition) != 0) {
        for (const char *key : {PosSaved, PosX, PosY})
            DeletePreference(key);
    }
    if ((_save_flags & SaveSize) != 0) {
        for (const char *key : {SizeSaved, SizeX, SizeY})
            DeletePreference(key);
    }
}

// Drops the whole section, and with it the preferences of every dialog, not just one.
void CSmartDialog::ClearAllPreferences() { DeleteProfileSection(Section); }

void CSmartDialog::SavePlacement()
{
    // An unplaced dialog would overwrite good saved values with a geometry the user never saw.
    if (_save_flags == 0 || !_initialised)
        return;
    const std::lock_guard<std::mutex> lock(_placement_lock);
    // geometry() leaves out the window frame, as setGeometry does on restoring, so the dialog does
    // not creep by the frame's width from one run to the next.
    const QRect r = geometry();
    if ((_save_flags & SavePosition) != 0) {
        WritePreference(PosSaved, 1);
        WritePreference(PosX, r.left());
        WritePreference(PosY, r.top());
    }
    if ((_save_flags & SaveSize) != 0) {
        WritePreference(SizeSaved, 1);
        WritePreference(SizeX, r.width());
        WritePreference(SizeY, r.height());
    }
}

void CSmartDialog::RestorePlacement()
{
    if (_save_flags == 0)
        return;
    const std::lock_guard<std::mutex> lock(_placement_lock);
    // The profile is a file anyone may edit: a saved value is only taken within a range where
    // the rectangle's corners stay numbers; the screen fitting below does the rest.
    const auto coordinate = [](int value) {
        return std::clamp(value, -MaxSavedCoordinate, MaxSavedCoordinate);
    };
    const auto extent = [](int value) { return std::clamp(value, 0, MaxSavedCoordinate); };
    QRect r = geometry();
    if ((_save_flags & SavePosition) != 0) {
        // The marker tells a saved 0 from a missing value, since 0 is a valid coordinate. Without
        // it the default position is used.
        if (GetPreference(PosSaved, 0) != 0)
            r.moveTopLeft({coordinate(GetPreference(PosX, _default_x)),
                           coordinate(GetPreference(PosY, _default_y))});
        else
            r.moveTopLeft({_default_x, _default_y});
    }
    if ((_save_flags & SaveSize) != 0) {
        if (GetPreference(SizeSaved, 0) != 0)
            r.setSize({extent(GetPreference(SizeX, _default_width)),
                       extent(GetPreference(SizeY, _default_height))});
        else
            r.setSize({_default_width, _default_height});
    }
    if (r == geometry())
        return;
    // Has to come before the fitting, because FitToMonitor sets a geometry only where it differs
    // from the rectangle it is given.
    setGeometry(r);
    FitToMonitor(r);
}

// Takes no lock itself, because OnDisplayChange and RestorePlacement call it with _placement_lock
// held. The screen under the rectangle's centre decides; if the centre lies on none, the primary
// screen does.
void CSmartDialog::FitToMonitor(QRect rect)
{
    const QScreen *screen = QGuiApplication::screenAt(rect.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect fitted = FittedRect(rect, screen->availableGeometry(), IsResizable(),
                                    QSize(_min_track_width, _min_track_height));
    if (fitted != rect)
        setGeometry(fitted);
}

QRect CSmartDialog::FittedRect(QRect rect, const QRect &work, bool resizable,
                               const QSize &min_track)
{
    // Right and bottom as one past the last pixel, so a window may end exactly at the border.
    const int work_right = work.x() + work.width();
    const int work_bottom = work.y() + work.height();
    QRect r = rect;
    // Right and bottom are corrected before left and top, so the top-left corner has the last
    // word. In a work area from 0 to 1920, a window 400 wide at 1800 moves to 1520.
    if (r.x() + r.width() > work_right)
        r.moveLeft(work_right - r.width());
    if (r.y() + r.height() > work_bottom)
        r.moveTop(work_bottom - r.height());
    if (r.x() < work.x())
        r.moveLeft(work.x());
    if (r.y() < work.y())
        r.moveTop(work.y());
    if (r == rect || !resizable)
        return r;
    // Reached when the window is larger than the work area. One 2000 wide at 100 first moves to
    // -80, then to 0, and is here cut to 1920, or to the minimum track width if that is larger.
    if (r.x() + r.width() > work_right)
        r.setWidth(std::max(work_right - r.x(), min_track.width()));
    if (r.y() + r.height() > work_bottom)
        r.setHeight(std::max(work_bottom - r.y(), min_track.height()));
    return r;
}

// Turns each anchor into percentages of the dialog's growth, for resizeEvent to apply. The control
// pointers are kept as they are, so the controls must live as long as the dialog can be resized.
void CSmartDialog::AddLayout(const std::vector<LayoutAnchor> &anchors, int flags)
{
    XC_TRACE(TraceLevel);
    int nx = 0;
    int ny = 0;
    for (const LayoutAnchor &anchor : anchors) {
        // Counts the controls that share the growth. With two sharing the width each grows by 50%,
        // and one without a left or right flag also moves by 50%, making room for its neighbour.
        if ((flags & ShareWidthGrowth) != 0 && (anchor._size_flags & GrowWidth) != 0)
            ++nx;
        if ((flags & ShareHeightGrowth) != 0 && (anchor._size_flags & GrowHeight) != 0)
            ++ny;
    }
    const int dx = std::max(nx, 1);
    const int dy = std::max(ny, 1);
    // Before the first placement the default size is still unknown: the current one stands in,
    // and a size of 0 puts proportional controls at the start instead of dividing by it.
    const int base_width = _default_width > 0 ? _default_width : width();
    const int base_height = _default_height > 0 ? _default_height : height();
    // Only the first anchors set the base size. Later calls must come while the dialog still has
    // that size, or their recorded rectangles will not match it.
    if (_layout.empty())
        _layout_base = size();
    for (const LayoutAnchor &anchor : anchors) {
        QWidget *control = FindControl(this, anchor._id);
        if (control == nullptr)
            continue;
        const QRect rect = control->geometry();
        const int cx = rect.x() + rect.width() / 2;
        const int cy = rect.y() + rect.height() / 2;
        // The first matching case wins, so top beats bottom and, below, left beats right. The
        // proportional case uses the control's centre: a centre at 50 in a base of 200 gives 25%,
        // so 80 pixels of growth move it by 20.
        const int move_y = (anchor._move_flags & MoveTop) != 0      ? 0
                           : (anchor._move_flags & MoveBottom) != 0 ? Percent
                           : ny > 0                                 ? Percent / ny
                           : base_height > 0                        ? cy * Percent / base_height
                                                                    : 0;
        const int move_x = (anchor._move_flags & MoveLeft) != 0    ? 0
                           : (anchor._move_flags & MoveRight) != 0 ? Percent
                           : nx > 0                                ? Percent / nx
                           : base_width > 0                        ? cx * Percent / base_width
                                                                   : 0;
        const int size_x = ((anchor._size_flags & GrowWidth) != 0 ? Percent : 0) / dx;
        const int size_y = ((anchor._size_flags & GrowHeight) != 0 ? Percent : 0) / dy;
        _layout.push_back({control, rect, move_x, move_y, size_x, size_y});
    }
}

void CSmartDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int dx = width() - _layout_base.width();
    const int dy = height() - _layout_base.height();
    // Each rectangle is computed from the original one, not the current one, so rounding does not
    // add up over many resizes. Growth of 33 at 50% gives 16, and a dialog smaller than its base
    // gives negative shifts.
    for (const LayoutItem &item : _layout) {
        QRect r = item._original;
        r.translate(dx * item._move_x / Percent, dy * item._move_y / Percent);
        r.setSize({r.width() + dx * item._size_x / Percent,
                   r.height() + dy * item._size_y / Percent});
        item._control->setGeometry(r);
    }
}
