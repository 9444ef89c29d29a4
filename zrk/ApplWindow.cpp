// The application frame: construction, window creation and destruction, the first paint, the
// layout, keys, window timers, the frame's commands, the settings' handlers of the view, panel
// and toolbar, the toolbar itself, the intro, and the reset and start of a battle.

#include "common/addons/lib/Logging.h"
#include "common/dorq/lib/SoundDS.h"
#include "common/dorq/lib/SplashDS.h"
#include "common/platform/CommandMap.h"
#include "common/platform/Profile.h"
#include "common/vulm/lib/Curtain.h"
#include "common/vulm/lib/HlpPdfHelp.h"
#include "common/vulm/lib/Video.h"
#include "common/vulm/lib/Xc.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "src/Ai/MinPath.h"
#include "zrk/Appl.h"
#include "zrk/Resources.h"
#include "zrk/Zrk.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QStatusTipEvent>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>

namespace {

constexpr const char *InstallSection = "Install";
constexpr const char *StartedDocument = "started.pdf";
constexpr const char *IntroWmv = "intro.wmv";
constexpr const char *IntroAvi = "intro.avi";
constexpr const char *CoverSound = "Media/cover.wav";
constexpr const char *CoverPicture = "Screens/cover.bmp";
constexpr const char *CurtainTemplate = "BlankDialog";
constexpr const char *VideoTemplate = "VideoDialog";
constexpr const char *ContinuousCaption = "Continuous Mode";
// The sound player's buffers and refill period, in seconds.
constexpr int SoundBufferSeconds = 4;
constexpr int SoundRefillSeconds = 1;
// How often the toolbar's buttons and the map cursor follow the commands' states, as the
// platform's idle updates would.

BeepHook &Beeper()
{
    static BeepHook hook;
    return hook;
}

KeyStateHook &KeyState()
{
    static KeyStateHook hook;
    return hook;
}

String FolderFile(const String &folder, const char *name)
{
    return folder.IsEmpty() ? String(name) : folder + "/" + name;
}

} // namespace

void SetBeepHook(BeepHook hook)
{
    Beeper() = std::move(hook);
}

void SystemBeep()
{
    if (Beeper()) {
        Beeper()();
        return;
    }
    QApplication::beep();
}

void SetKeyStateHook(KeyStateHook hook)
{
    KeyState() = std::move(hook);
}

Qt::KeyboardModifiers HeldModifiers()
{
    if (KeyState()) return KeyState()();
    // As of the input being handled, which is what a command asks; asking the X server for the
    // keys' state now costs two round trips within the command, before it draws.
    return QGuiApplication::keyboardModifiers();
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction

ApplWindow::ApplWindow(bool campaign_game, int campaign_side, QWidget *parent)
    : XCWindow(nullptr, parent)
    , _main_menu(nullptr)
    , _move_fire_mode(true)
    , _saved_move_fire_mode(true)
    , _reachable(std::make_unique<List<PathHex>>())
    , _campaign_game(campaign_game)
    , _campaign_side(campaign_side)
    , _continuous(_continuous_start || _test_mode)
    , _report_parent(this)
    , _saved_report_parent(this)
    , _saved_continuous(false)
    , _report_time(DefaultReportTime)
    , _saved_report_time(DefaultReportTime)
    , _client(nullptr)
    , _selection_callback(this, &ApplWindow::SelectionChanged)
    , _update_pending(false)
    , _created(false)
    , _destroyed(false)
{
    XC_TRACE(TraceConstructor);
    _backup_saves = true;
    _full_screen_map = false;
    _engine = std::make_unique<Control>();
    _sounds_folder = GetProfileString(InstallSection, "sounds", "Media").toStdString().c_str();
    _music_folder = GetProfileString(InstallSection, "music", "Music").toStdString().c_str();
    _videos_folder = GetProfileString(InstallSection, "videos", "Media").toStdString().c_str();
    _sound_player = std::make_unique<XCSoundDS>(SoundBufferSeconds, SoundRefillSeconds);
    _draw = std::make_unique<Draw>(_engine.get());
    _hex_info = std::make_unique<HexInfo>(_engine.get());
    _hex_info->SetSelectionCallback(&_selection_callback);

    CommandTable &table = _commands.AddLayer("ApplWindow");
    table.On(ContinuousCommand, this, &ApplWindow::OnContinuous)
        .On(RoamingModeCommand, this, &ApplWindow::OnRoamingMode)
        .OnCommand(NoOpCommand, [] {})
        .On(MoveFireModeCommand, this, &ApplWindow::OnMoveFireMode)
        .OnUpdateUi(MoveFireModeCommand, this, &ApplWindow::OnUpdateMode);
}

ApplWindow::~ApplWindow()
{
    XC_TRACE(TraceConstructor);
    Destroy();
    if (_client != nullptr) _client->removeEventFilter(this);
    qApp->removeEventFilter(this);
    // The panel and the view borrow the engine and the selection callback: they go first.
    _draw.reset();
    _hex_info.reset();
    DeleteToolBar();
    _status.reset();
    _engine.reset();
    _sound_player.reset();
    _reachable.reset();
    _curtain.reset();
}

bool ApplWindow::Create()
{
    if (_created) return true;
    _created = true;
    return OnCreate() == 0;
}

void ApplWindow::Destroy()
{
    if (!_created || _destroyed) return;
    _destroyed = true;
    OnDestroy();
}

void ApplWindow::LoadAccelerators()
{
    // Once: a key bound twice would run neither command.
    if (!_accelerators.empty()) return;
    _accelerators = InstallAccelerators(ProgramAccel(), *this, _draw.get(), _commands);
}

// ---------------------------------------------------------------------------------------------
// Window creation, first paint, destruction

int ApplWindow::OnCreate()
{
    XC_TRACE(TraceLevel);
    // The audio output opens beside the making of the window's children; the player's creation
    // below takes it, and reports a failure there.
    _sound_player->BeginOpen();
    // The frame's client: the area below the menu bar that OnSize lays out by hand.
    _client = new QWidget(this);
    _client->setObjectName("FrameClient");
    setCentralWidget(_client);
    _client->installEventFilter(this);
    qApp->installEventFilter(this);

    _draw->setParent(_client);
    // The view gets its size when the frame is laid out as it shows.
    _draw->AwaitFirstSize();
    if (!_draw->OnCreate())
        XC_LOG(LogToErrorLog, false, LogError, 0, "the map view's drawing surface was not made");
    _draw->show();

    InitializeConfig();
    MakeStatusBar();
    MakeToolBar();

    _hex_info->setParent(_client);
    _hex_info->show();

    _main_menu = menuBar();
    BuildMenuBar(*_main_menu, ::MainMenu(), _commands);

    MakeDialogs();

    _sound_player->setParent(this);
    _sound_player->hide();
    (void)_sound_player->OnCreate();

    // The window may be gone when a command that ended it returns.
    _commands.SetAfterRun([window = QPointer<ApplWindow>(this)] {
        if (window != nullptr) window->RequestCommandUpdate();
    });
    RequestCommandUpdate();

    if (IsOptionSet("intro") && !_campaign_game) PlayIntro();
    if (_show_started) PdfHelp(StartedDocument);
    OnSize(SizeRestored, ClientSize().width(), ClientSize().height());
    return 0;
}

void ApplWindow::OnDestroy()
{
    XC_TRACE(TraceLevel);
    SaveConfig();
    DestroyDialogs();
}

void ApplWindow::OnPaint()
{
    if (!_first_paint) return;
    _first_paint = false;
    XC_TRACE(TraceLevel);
    _curtain.reset();
    // Posted, so that the start-up (with its dialogs) runs after this paint, not inside it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // What the empty window does not show, made ready before the first battle needs it:
            // the map art files mapped while the start-up's dialogs wait for the player.
            _draw->PrepareArt();
            _hex_info->LoadPortraits();
            (void)CheckStartup();
            RequestCommandUpdate();
            if (_startup_observer) _startup_observer(*this);
        },
        Qt::QueuedConnection);
}

bool ApplWindow::event(QEvent *event)
{
    if (event->type() != QEvent::StatusTip) return XCWindow::event(event);
    // The framework's own status bar is none of the frame's: the prompt goes to pane 0.
    if (_status != nullptr) _status->ShowPrompt(static_cast<QStatusTipEvent *>(event)->tip());
    return true;
}

void ApplWindow::paintEvent(QPaintEvent *event)
{
    XCWindow::paintEvent(event);
    OnPaint();
}

void ApplWindow::closeEvent(QCloseEvent *event)
{
    XCWindow::closeEvent(event);
    if (event->isAccepted()) Destroy();
}

void ApplWindow::PlayIntro()
{
    XC_TRACE(TraceLevel);
    _curtain = std::make_unique<XCCurtain>(this);
    _curtain->setObjectName(CurtainTemplate);
    _curtain->Create();

    String video = FolderFile(_videos_folder, IntroWmv);
    if (!FileExists(video.Text())) video = FolderFile(_videos_folder, IntroAvi);
    if (FileExists(video.Text())) {
        XCVideo film(VideoTemplate, _curtain.get(), video.Text(), nullptr, 0);
        film.setObjectName(VideoTemplate);
        (void)film.DoModal();
    }

    const char *sound = IsOptionSet("sound") ? CoverSound : nullptr;
    XCSplashDS splash(CurtainTemplate, _curtain.get(), sound, CoverPicture, _sound_player.get(),
                      SplashTime);
    (void)splash.DoModal();

    raise();
    QMetaObject::invokeMethod(_curtain.get(), "close", Qt::QueuedConnection);
}

void ApplWindow::MakeStatusBar()
{
    XC_TRACE(TraceLevel);
    // A child of the client like the others: OnSize puts it at the bottom.
    _status = std::make_unique<MapStatus>(_client != nullptr ? _client : this);
    _status->show();
}

// ---------------------------------------------------------------------------------------------
// Layout

QSize ApplWindow::ClientSize() const
{
    return _client != nullptr ? _client->size() : size();
}

void ApplWindow::OnClientResized()
{
    OnSize(isMinimized() ? SizeMinimized : SizeRestored, _client->width(), _client->height());
}

void ApplWindow::OnSize(int type, int width, int height)
{
    if (type == SizeMinimized) return;
    XC_TRACE(TraceLevel);
    WrapToolBar(width);
    int top = 0;
    if (_toolbar != nullptr) {
        const bool none = _toolbar_type == static_cast<int>(ToolBarTypeValue::None);
        const int bar_height = none ? NoneToolBarHeight : _toolbar->sizeHint().height();
        _toolbar->setGeometry(0, 0, width, bar_height);
        top = bar_height;
    }
    // The bar takes the height it needs (its icon's at least) whatever it is asked for.
    int status_height = 0;
    if (_status != nullptr) {
        _status->resize(width, _status->sizeHint().height());
        status_height = _status->height();
    }
    const int h = std::max(height - top - status_height, 0);

    QRect map(0, top, width, h);
    QRect panel;
    switch (_hex_info->Position()) {
    case HexInfoPosition::Left:
        if (!_full_screen_map) map = QRect(PanelSideWidth, top, width - PanelSideWidth, h);
        panel = QRect(0, top, PanelSideWidth, h);
        break;
    case HexInfoPosition::Right:
        if (!_full_screen_map) map = QRect(0, top, width - PanelSideWidth, h);
        panel = QRect(width - PanelSideWidth, top, PanelSideWidth, h);
        break;
    case HexInfoPosition::Top:
        if (!_full_screen_map) map = QRect(0, top + PanelTopHeight, width, h - PanelTopHeight);
        panel = QRect(0, top, width, PanelTopHeight);
        break;
    case HexInfoPosition::Bottom:
        if (!_full_screen_map) map = QRect(0, top, width, h - PanelTopHeight);
        panel = QRect(0, top + h - PanelTopHeight, width, PanelTopHeight);
        break;
    }
    map.setWidth(std::max(map.width(), 0));
    map.setHeight(std::max(map.height(), 0));
    _draw->setGeometry(map);
    _hex_info->setVisible(!_full_screen_map);
    _hex_info->setGeometry(panel);
    if (_status != nullptr) _status->setGeometry(0, height - status_height, width, status_height);
    UpdateEdgeMargins();
}

void ApplWindow::ToggleFullScreenMap()
{
    XC_TRACE(TraceLevel);
    _full_screen_map = !_full_screen_map;
    const QSize client = ClientSize();
    OnSize(SizeRestored, client.width(), client.height());
}

// ---------------------------------------------------------------------------------------------
// Keys and timers

bool ApplWindow::IsFrameKeyTarget(const QObject *watched) const
{
    if (watched == this) return true;
    // The map view, the panel, the toolbar and the status bar; the menu bar keeps its keys, and
    // so do dialogs and other windows of their own.
    for (const QObject *o = watched; o != nullptr; o = o->parent()) {
        if (o == _client) return true;
        if (const auto *w = qobject_cast<const QWidget *>(o); w != nullptr && w->isWindow())
            return false;
    }
    return false;
}

bool ApplWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _client && event->type() == QEvent::Resize) {
        OnClientResized();
        return false;
    }
    const QEvent::Type type = event->type();
    // What a person does may change what the commands can do (a unit selected, Ctrl held for
    // the other map cursor): the states follow once the event is handled.
    if (type == QEvent::MouseButtonRelease || type == QEvent::KeyPress ||
        type == QEvent::KeyRelease || type == QEvent::WindowActivate)
        RequestCommandUpdate();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return XCWindow::eventFilter(watched, event);
    // Accelerators have had the key first: what arrives here is a key none of them took.
    if (!IsFrameKeyTarget(watched)) return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const int code = key->key();
    const bool frame_key = code == Qt::Key_Tab || code == Qt::Key_Left || code == Qt::Key_Up ||
                           code == Qt::Key_Right || code == Qt::Key_Down || code == Qt::Key_Shift ||
                           code == Qt::Key_Backtab;
    if (!frame_key) return false;
    if (type == QEvent::KeyPress) {
        OnKeyDown(code == Qt::Key_Backtab ? Qt::Key_Tab : code);
    } else if (!key->isAutoRepeat()) {
        OnKeyUp(code == Qt::Key_Backtab ? Qt::Key_Tab : code);
    }
    // Tab and the arrows are the frame's, ahead of focus moves and the scroll bars' own steps;
    // Shift goes on to the widgets as well.
    return code != Qt::Key_Shift;
}

void ApplWindow::OnKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Tab:
        _hex_info->OnTabDown();
        break;
    case Qt::Key_Left:
        _draw->ScrollLeft();
        break;
    case Qt::Key_Up:
        _draw->ScrollUp();
        break;
    case Qt::Key_Right:
        _draw->ScrollRight();
        break;
    case Qt::Key_Down:
        _draw->ScrollDown();
        break;
    default:
        break;
    }
}

void ApplWindow::OnKeyUp(int key)
{
    if (key == Qt::Key_Shift) {
        // The labels as the setting has them, not simply off: the menu's check mark stays true.
        _draw->SetLabels(IsOptionSet("labels"), true);
    } else if (key == Qt::Key_Tab) {
        _hex_info->OnTabUp();
    }
}

void ApplWindow::SetTimer(int id, int milliseconds)
{
    KillTimer(id);
    _timers[id] = startTimer(milliseconds);
}

void ApplWindow::KillTimer(int id)
{
    const auto found = _timers.find(id);
    if (found == _timers.end()) return;
    killTimer(found->second);
    _timers.erase(found);
}

bool ApplWindow::HasTimer(int id) const
{
    return _timers.count(id) != 0;
}

void ApplWindow::timerEvent(QTimerEvent *event)
{
    for (const auto &[id, qt_id] : _timers) {
        if (qt_id == event->timerId()) {
            OnTimer(id);
            RequestCommandUpdate();
            return;
        }
    }
    XCWindow::timerEvent(event);
}

void ApplWindow::OnTimer(int)
{
    // The frame's timers belong to the layers above.
}

// ---------------------------------------------------------------------------------------------
// Commands

void ApplWindow::OnContinuous()
{
    XC_TRACE(TraceLevel);
    _continuous = !_continuous;
    (void)MessageBoxX(_continuous ? "Continuous mode on" : "Continuous mode off", ContinuousCaption,
                      MB_OK);
}

void ApplWindow::OnRoamingMode()
{
    XC_TRACE(TraceLevel);
    _draw->StartRoaming();
}

void ApplWindow::OnMoveFireMode()
{
    _move_fire_mode = !_move_fire_mode;
}

void ApplWindow::OnUpdateMode(CommandUi &update)
{
    const bool move = MoveFireModeState();
    update.SetCheck(!move);
    const int size = OptionValue("cursorsize");
    _draw->SetCursorIndex(move ? size : size + FireCursorOffset);
}

void ApplWindow::RequestCommandUpdate()
{
    if (_update_pending || _destroyed) return;
    _update_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _update_pending = false;
            if (!_destroyed) UpdateCommandStates();
        },
        Qt::QueuedConnection);
}

void ApplWindow::UpdateCommandStates()
{
    if (_toolbar != nullptr) UpdateToolBarButtons(*_toolbar, _commands);
    // The map cursor follows the mode even when no button shows it.
    CommandUi update(MoveFireModeCommand);
    (void)_commands.Update(update);
}

void ApplWindow::SetMoveFireMode(bool move)
{
    _saved_move_fire_mode = _move_fire_mode;
    _move_fire_mode = move;
}

void ApplWindow::RestoreMoveFireMode()
{
    _move_fire_mode = _saved_move_fire_mode;
}

bool ApplWindow::MoveFireModeState() const
{
    const bool ctrl = HeldModifiers().testFlag(Qt::ControlModifier);
    return ctrl ? !_move_fire_mode : _move_fire_mode;
}

// ---------------------------------------------------------------------------------------------
// The virtual operations

void ApplWindow::ClearSelection()
{}

void ApplWindow::MakeDialogs()
{}

void ApplWindow::DestroyDialogs()
{}

bool ApplWindow::HoldsBattle() const
{
    return _engine->HoldsBattle();
}

String &ApplWindow::GetTitle(String &title)
{
    // An empty engine has a date and a turn too, but no battle to tell of.
    if (!HoldsBattle()) {
        title = String();
        return title;
    }
    return _engine->StatusText(title);
}

bool ApplWindow::AdvanceNext(bool)
{
    return true;
}

bool ApplWindow::HasLocalControl()
{
    return true;
}

bool ApplWindow::CheckStartup()
{
    return true;
}

bool ApplWindow::NewPhase()
{
    return true;
}

void ApplWindow::Reset()
{
    XC_TRACE(TraceLevel);
    _draw->ClearRangeHighlight();
    _draw->ClearHighlight();
    _engine->Reset();
    SetModifiedFlag(false);
    ClearMessage();
    ClearOld();
    ClearSelection();
    _draw->RedrawAll();
    setWindowTitle(QString::fromUtf8(_engine->Title().Text()));
    ShowTitle();
    RefreshCurrentHex();
}

bool ApplWindow::Startup()
{
    XC_TRACE(TraceLevel);
    _draw->ClearRangeHighlight();
    _draw->ClearHighlight();
    ClearMessage();
    SetNextMenuText();
    _draw->Startup();
    ClearSelection();
    setWindowTitle(_campaign_game ? QStringLiteral("Campaign Game")
                                  : QString::fromUtf8(_engine->Title().Text()));
    ShowTitle();
    RefreshCurrentHex();
    const HexCoord centre = _engine->ForcesCentre(nullptr);
    GotoHex(centre._x, centre._y, true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Settings

void ApplWindow::AddFrameOptionHandlers(OptionHandlers &handlers)
{
    Draw *view = _draw.get();
    HexInfo *panel = _hex_info.get();
    handlers.Add<bool>("beep", [view](bool, bool on, bool) { view->SetBeep(on); });
    handlers.Add<bool>("blink", [view](bool, bool on, bool) {
        if (on != view->IsBlinking()) view->ToggleBlink();
    });
    handlers.Add<ScrollingTypeValue>(
        "scrollingtype", [view](ScrollingTypeValue, ScrollingTypeValue type, bool) {
            view->SetAutoScroll(type != ScrollingTypeValue::ScrollBars);
        });
    handlers.Add<bool>("altscroll", [view](bool, bool on, bool) { view->SetFullRedraw(on); });
    handlers.Add<bool>("smooth", [view](bool, bool on, bool) { view->SetSmooth(on); });
    handlers.Add<ToolBarTypeValue>(
        "toolbartype", [this](ToolBarTypeValue, ToolBarTypeValue, bool first) {
            if (!first) RemakeToolBar(static_cast<ToolBarTypeValue>(_toolbar_type));
        });
    handlers.Add<ToolBarCategoryValue>(
        "toolbarcategory", [this](ToolBarCategoryValue, ToolBarCategoryValue, bool first) {
            if (!first) RemakeToolBar(static_cast<ToolBarCategoryValue>(_toolbar_category));
        });
    handlers.Add<HexHighlightValue>("hexhighlighttype",
                                    [view](HexHighlightValue, HexHighlightValue style, bool first) {
                                        _hex_highlight_type = static_cast<int>(style);
                                        if (!first) view->RedrawAll();
                                    });
    handlers.Add<int>("contourscolor", [view](int, int colour, bool first) {
        view->SetContourColour(colour);
        if (!first) view->RedrawAll();
    });
    handlers.Add<int>("contourswidth", [view](int, int width, bool first) {
        view->SetContourWidth(width);
        if (!first) view->RedrawAll();
    });
    handlers.Add<bool>("handdrawn3Dmap",
                       [view](bool, bool on, bool) { view->SetHandDrawn3DMap(on); });
    handlers.Add<bool>("highlight", [view](bool, bool on, bool) { view->SetHighlight(on); });
    handlers.Add<bool>("unitsymbols", [view](bool, bool on, bool) { view->SetUnitSymbols(on); });
    handlers.Add<bool>("altlabels", [view](bool, bool on, bool) { view->SetAltLabels(on); });
    handlers.Add<bool>("unitboxescolor", [panel](bool, bool on, bool first) {
        panel->SetUnitBoxColour(on);
        if (!first) panel->Output();
    });
    handlers.Add<HexInfoPosition>(
        "info", [this, panel](HexInfoPosition, HexInfoPosition position, bool first) {
            panel->SetPosition(position);
            if (first) return;
            const QSize client = ClientSize();
            OnSize(SizeRestored, client.width(), client.height());
        });
    handlers.Add<bool>("leaders", [view](bool, bool on, bool) { view->SetLeadersOnTop(on); });
    handlers.Add<bool>("bases", [view](bool, bool on, bool) { view->SetBases(on); });
    handlers.Add<bool>("carnage", [view](bool, bool on, bool) { view->SetCarnage(on); });
    handlers.Add<bool>("labels",
                       [view](bool, bool on, bool first) { view->SetLabels(on, !first); });
    handlers.Add<bool>("outlines", [view](bool, bool on, bool) {
        if (on != view->Outlines()) view->ToggleOutlines();
    });
    handlers.Add<bool>("slopes", [view](bool, bool on, bool) {
        if (on != view->Slopes()) view->ToggleSlopes();
    });
    handlers.Add<bool>("contours", [view](bool, bool on, bool) {
        if (on != view->Contours()) view->ToggleContours();
    });
    handlers.Add<bool>("colors", [view](bool, bool on, bool) { view->SetColors(on); });
}

void ApplWindow::InitializeConfig()
{
    XC_TRACE(TraceLevel);
    OptionHandlers handlers;
    AddProgramOptionHandlers(handlers, *_engine);
    AddFrameOptionHandlers(handlers);
    AddSoundOptionHandlers(handlers);
    InitializeOptions(handlers, *_engine);
}

void ApplWindow::SaveConfig()
{
    XC_TRACE(TraceLevel);
    SaveOptions(_initial_view, static_cast<ZoomLevel>(_draw->Zoom()));
}

// ---------------------------------------------------------------------------------------------
// The toolbar

void ApplWindow::MakeToolBar()
{
    XC_TRACE(TraceLevel);
    _toolbar = BuildToolBar(_client != nullptr ? _client : this);
    connect(_toolbar.get(), &XCToolBar::CommandTriggered, this,
            [this](unsigned id) { (void)_commands.Run(static_cast<int>(id)); });
    _toolbar->show();
    UpdateToolBarButtons(*_toolbar, _commands);
}

void ApplWindow::DeleteToolBar()
{
    _toolbar.reset();
    // A toolbar made anew under the pointer leaves no prompt of a button that is gone.
    if (_status != nullptr) _status->ShowPrompt(QString());
}

void ApplWindow::RemakeToolBar(ToolBarCategoryValue category)
{
    XC_TRACE(TraceLevel);
    DeleteToolBar();
    _toolbar_category = static_cast<int>(category);
    MakeToolBar();
    const QSize client = ClientSize();
    OnSize(SizeRestored, client.width(), client.height());
}

void ApplWindow::RemakeToolBar(ToolBarTypeValue type)
{
    XC_TRACE(TraceLevel);
    DeleteToolBar();
    _toolbar_type = static_cast<int>(type);
    MakeToolBar();
    const QSize client = ClientSize();
    OnSize(SizeRestored, client.width(), client.height());
}

void ApplWindow::WrapToolBar(int width)
{
    XC_TRACE(TraceLevel);
    // A setting that still holds an older type is stored as the type built. Its handler remakes
    // the toolbar and lays the frame out; this layout then goes on with the new toolbar.
    const int setting = OptionValue("toolbartype");
    if (setting != BuiltToolBarType(setting) && FindOption<ToolBarTypeValue>("toolbartype"))
        (void)SetOption<ToolBarTypeValue>("toolbartype",
                                          static_cast<ToolBarTypeValue>(BuiltToolBarType(setting)));
    XCToolBar *bar = _toolbar.get();
    if (bar == nullptr) return;
    const bool drawn = IsDrawnToolBar(_toolbar_type, _toolbar_category);
    const ToolBarScreen screen = drawn ? ToolBarScreen{0, false} : CurrentToolBarScreen();
    WrapToolBarRows(*bar, _toolbar_type, _toolbar_category, width, screen);
}

void ApplWindow::SetNextMenuText()
{
    ::SetNextMenuText(_main_menu, _toolbar.get(), _engine->_options);
}
