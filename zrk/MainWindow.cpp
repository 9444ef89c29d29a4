// The main window: the top of the frame chain, which hands the map view's mouse actions to the
// command layers and carries the Help menu.

#include "common/addons/lib/Logging.h"
#include "common/platform/CommandMap.h"
#include "common/platform/Dc.h"
#include "common/platform/FilePath.h"
#include "common/vulm/lib/Dib.h"
#include "common/vulm/lib/HlpPdfHelp.h"
#include "common/vulm/lib/Scroller.h"
#include "gr/ArtLayout.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "info/ParamDialog.h"
#include "src/Ai/Control.h"
#include "zrk/Resources.h"
#include "zrk/Zrk.h"

#include <QIcon>
#include <QPixmap>

namespace {

// ReadMapClick samples local control once per gesture, and the decision functions test it before
// anything else, so this text wins over every other outcome of a click.
constexpr const char *RemoteControlRefusal = "Invalid command while under Remote Control";
constexpr const char *RemoteSelectRefusal = "Cannot select units while under Remote Control";
constexpr const char *MovementPhaseRefusal = "Cannot move units unless in Movement Phase";

// Edge scrolling in its window-edge mode.
constexpr int WindowEdgeScrolling = 1;

// A right click, an Alt right click or a drop that is neither fire nor the start of a melee:
// melee status on a melee target, else the move.
MapAction MeleeOrMove(const MapClick &click)
{
    // The melee target test has already been made in ReadMapClick, from the current hex to the
    // pointed one, so this choice needs no engine and depends on nothing but the click record.
    return click._melee_target ? MapAction::MeleeStatus : MapAction::Move;
}

// An icon picture of the art folder; its transparent colour is its pixel (0, 0), as the
// cursors' is. Null when the file is missing.
QPixmap IconPicture(const char *resource)
{
    // A file that cannot be loaded leaves the Dib empty, and the null pixmap returned then is what
    // LoadIcons tests to skip the picture.
    const Dib dib(ResourceFileName(resource).c_str());
    if (dib.IsEmpty()) return {};
    // The loop below treats a scan line as an array of 32-bit QRgb values, which holds for ARGB32
    // but not for a palette or 24-bit image. The format also has the alpha channel that
    // transparency needs.
    QImage image = DibToImage(dib.Ref(), nullptr, QRect(0, 0, dib.Width(), dib.Height()))
                       .convertToFormat(QImage::Format_ARGB32);
    // Copied before the loop, because pixel (0, 0) matches itself and is the first one to be
    // zeroed. Reading it again inside the loop would compare the later pixels with 0.
    const QRgb key = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        // A zeroed QRgb has alpha 0, so a matching pixel becomes fully transparent. Pixels of the
        // key colour inside the drawing vanish as well, not just those of the background.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == key) line[x] = 0;
    }
    return QPixmap::fromImage(image);
}

} // namespace

// The order of the tests is the priority of the modes: remote control refuses first, then an open
// order dialog takes the click as an objective, then a chosen battery fires, and fire mode comes
// after these. With both the order dialog open and a battery chosen, the click sets the objective.
MapAction PokeAction(const MapClick &click)
{
    if (!click._local_control) return MapAction::RemoteRefusal;
    if (click._order_dialog) return MapAction::SetObjective;
    if (click._battery.has_value()) return MapAction::BatteryFire;
    if (!click._move_mode) return MapAction::Fire;
    // In the melee phase a right click cannot move units. Without a selection it declares a melee
    // on the pointed hex; with units selected it commits them if the hex is a melee target and is
    // refused otherwise.
    if (click._phase == MeleePhase) {
        if (!click._selection) return MapAction::BeginMelee;
        return click._melee_target ? MapAction::MeleeStatus : MapAction::MoveRefusal;
    }
    return MeleeOrMove(click);
}

// The order dialog and a chosen battery play no part here: in fire mode an Alt right click gives
// AutoFire even when a plain right click would set an objective or fire the battery.
MapAction AltPokeAction(const MapClick &click)
{
    if (!click._local_control) return MapAction::RemoteRefusal;
    if (!click._move_mode) return MapAction::AutoFire;
    return MeleeOrMove(click);
}

// The selection is tested before the fire mode, so a drop with nothing selected just selects the
// hex it ended on, whether the window is in move or in fire mode.
MapAction DropAction(const MapClick &click)
{
    if (!click._local_control) return MapAction::RemoteRefusal;
    if (!click._selection) return MapAction::SelectTarget;
    if (!click._move_mode) return MapAction::Fire;
    return MeleeOrMove(click);
}

const char *MapActionRefusal(MapAction action)
{
    // Null means that the action is not a refusal. RunMapAction asks for the text under the three
    // refusal cases and nowhere else, so a new refusal needs a case both here and there.
    switch (action) {
    case MapAction::RemoteRefusal:
        return RemoteControlRefusal;
    case MapAction::SelectRefusal:
        return RemoteSelectRefusal;
    case MapAction::MoveRefusal:
        return MovementPhaseRefusal;
    default:
        return nullptr;
    }
}

MainWindow::MainWindow(const String &scenario, int start_mode, bool open_saved, bool campaign_game,
                       int campaign_side, QWidget *parent)
    : FileMenu(scenario, start_mode, open_saved, campaign_game, campaign_side, parent)
{
    XC_TRACE(TraceConstructor);
    // The callbacks carry no arguments. The handlers ask the view for its current and pointed hex
    // themselves, and each callback holds a bare pointer to this window, which must therefore
    // outlive its use by the view.
    _draw->SetSelectCallback(
        std::make_unique<ClassCallbackk<MainWindow>>(this, &MainWindow::OnMapClear));
    _draw->SetDoubleClickCallback(
        std::make_unique<ClassCallbackk<MainWindow>>(this, &MainWindow::OnMapSelect));
    _draw->SetPokeCallback(std::make_unique<ClassCallbackk<MainWindow>>(this, &MainWindow::Poke));
    _draw->SetAltPokeCallback(
        std::make_unique<ClassCallbackk<MainWindow>>(this, &MainWindow::AltPoke));
    _draw->SetDropCallback(std::make_unique<ClassCallbackk<MainWindow>>(this, &MainWindow::Drop));
    // Created here but given its window in OnCreate through Make, once the base layers have been
    // created.
    _parameter_dialog = std::make_unique<ParameterDialog>();

    // The window adds its own layer to the command map it shares with its base classes. The log
    // level commands are one range whose handler receives the id, since the level is worked out
    // from it.
    CommandTable &table = _commands.AddLayer("MainWindow");
    table.On(GeneralHelpCommand, this, &MainWindow::OnGeneral)
        .On(UserManualCommand, this, &MainWindow::OnUser)
        .On(ParameterDataCommand, this, &MainWindow::OnParameter)
        .On(CampaignNotesCommand, this, &MainWindow::OnNotes)
        .On(GettingStartedCommand, this, &MainWindow::OnStarted)
        .On(ChangesFileCommand, this, &MainWindow::OnChanges)
        .On(AboutCommand, this, &MainWindow::OnAbout)
        .OnCommandRange(FirstLogLevelCommand, LastLogLevelCommand,
                        [this](int id) { OnLogLevel(id); })
        .On(FirstCtrlAltFCommand, this, &MainWindow::OnCtrlAltF1)
        .On(FirstCtrlAltFCommand + 1, this, &MainWindow::OnCtrlAltF2)
        .On(FirstCtrlAltFCommand + 2, this, &MainWindow::OnCtrlAltF3)
        .On(FirstCtrlAltFCommand + 3, this, &MainWindow::OnCtrlAltF4)
        .On(FirstCtrlAltFCommand + 4, this, &MainWindow::OnCtrlAltF5)
        .On(LastCtrlAltFCommand, this, &MainWindow::OnCtrlAltF6);
}

MainWindow::~MainWindow()
{
    XC_TRACE(TraceConstructor);
    // The panel's window is a child of this one: it goes before the chain's destructors run.
    _parameter_dialog.reset();
}

int MainWindow::OnCreate()
{
    XC_TRACE(TraceLevel);
    // The base layers are created first, and their failure ends the creation before accelerators,
    // icons or the parameter window are touched. The caller sees -1 whatever nonzero value the
    // base gave.
    if (FileMenu::OnCreate() != 0) return -1;
    LoadAccelerators();
    LoadIcons();
    _parameter_dialog->Make(this);
    return 0;
}

void MainWindow::HideAllModeless()
{
    if (_parameter_dialog != nullptr) _parameter_dialog->hide();
}

void MainWindow::LoadIcons()
{
    QIcon icon;
    // The two pictures go into one QIcon, from which the platform picks the size that suits the
    // title bar or the task switcher. If one is missing, the other is still used.
    for (const char *resource : {LargeIcon, SmallIcon}) {
        const QPixmap picture = IconPicture(resource);
        if (picture.isNull()) {
            // The window keeps the platform's icon: nothing the player need be told about.
            XC_LOG(LogToEngineLog, false, LogWarning, NotFoundId, "%s not found",
                   ShownPath(ResourceFileName(resource)).c_str());
            continue;
        }
        icon.addPixmap(picture);
    }
    // With neither picture loaded the call is skipped, since setting an empty icon would not be
    // the same as leaving the window's icon alone.
    if (!icon.isNull()) setWindowIcon(icon);
}

// ---------------------------------------------------------------------------------------------
// The map view's callbacks

MapClick MainWindow::ReadMapClick()
{
    // Everything a mouse action depends on is gathered into one record, so that the decision
    // functions stay free of window state and RunMapAction acts on the same target hex the
    // decision was made for.
    MapClick click;
    click._current = _draw->CurrentHex();
    click._target = _draw->PointedHex();
    click._local_control = HasLocalControl();
    click._move_mode = MoveFireModeState();
    click._phase = _engine->CurrentPhase();
    click._selection = !_hex_info->SelectedIndices().empty();
    // Open: shown and still waiting for the player's orders.
    if (const OrderDialog *orders = Orders())
        click._order_dialog = orders->IsActive() && orders->isVisible();
    // Without an artillery dialog the battery stays empty, and PokeAction then goes on to the fire
    // and move tests.
    if (const ArtDialog *artillery = Artillery()) click._battery = artillery->SelectedBattery();
    click._melee_target =
        IsMeleeTarget(click._current._x, click._current._y, click._target._x, click._target._y);
    return click;
}

void MainWindow::RunMapAction(MapAction action, const MapClick &click)
{
    XC_DETAIL("map action %d at (%d, %d)", static_cast<int>(action), click._target._x,
              click._target._y);
    switch (action) {
    case MapAction::RemoteRefusal:
    case MapAction::SelectRefusal:
    case MapAction::MoveRefusal:
        ErrorMessage(MapActionRefusal(action));
        return;
    case MapAction::ToggleSelectAll:
        _hex_info->ToggleSelectAll();
        return;
    case MapAction::SelectTarget:
        SelectHex(click._target._x, click._target._y);
        return;
    case MapAction::SetObjective:
        if (OrderDialog *orders = Orders())
            orders->SetObjective(click._target._x, click._target._y);
        // The whole map is redrawn after the objective is set, then the target becomes the
        // selected hex.
        _draw->RedrawAll();
        SelectHex(click._target._x, click._target._y);
        return;
    case MapAction::BatteryFire: {
        // The earlier pause state is kept and put back after the fire, so a pause that was already
        // in force survives. Setting false instead would end someone else's pause.
        const bool paused = _pause_auto_scrollX;
        if (_scrolling_type == WindowEdgeScrolling) XCScroller::PauseAutoScroll(true);
        // PokeAction yields BatteryFire just when a battery is present, but the optional is tested
        // again because reading an empty one is undefined.
        if (click._battery.has_value())
            BatteryFireAtHex(*click._battery, click._target._x, click._target._y);
        XCScroller::PauseAutoScroll(paused);
        return;
    }
    case MapAction::Fire:
        FireAtHex();
        return;
    case MapAction::AutoFire:
        AutoFire();
        return;
    case MapAction::BeginMelee:
        BeginMelee(click._target._x, click._target._y);
        return;
    case MapAction::MeleeStatus:
        MeleeStatus();
        return;
    case MapAction::Move:
        MoveToClickedHex();
        return;
    }
}

void MainWindow::OnMapClear()
{
    ClearMessage();
    ClearOld();
    RefreshCurrentHex();
}

void MainWindow::OnMapSelect()
{
    // A double click bypasses the three decision functions: local control alone chooses between
    // toggling the selection of the hex's units and the refusal.
    const MapClick click = ReadMapClick();
    RunMapAction(click._local_control ? MapAction::ToggleSelectAll : MapAction::SelectRefusal,
                 click);
}

void MainWindow::Poke()
{
    // Cleared before the action runs, so that a refusal or other message the action itself writes
    // stays on the status line.
    ClearMessage();
    // A right click ends an action pause.
    _in_pause = false;
    const MapClick click = ReadMapClick();
    RunMapAction(PokeAction(click), click);
}

void MainWindow::AltPoke()
{
    const MapClick click = ReadMapClick();
    RunMapAction(AltPokeAction(click), click);
}

void MainWindow::Drop()
{
    // Reset before the action runs, as in Poke, so a drop also ends an action pause.
    _in_pause = false;
    const MapClick click = ReadMapClick();
    RunMapAction(DropAction(click), click);
}

// ---------------------------------------------------------------------------------------------
// The Help menu and the hidden keys

void MainWindow::OnGeneral()
{
    PdfHelp(GeneralDocument);
}

void MainWindow::OnUser()
{
    PdfHelp(UserDocument);
}

void MainWindow::OnNotes()
{
    PdfHelp(NotesDocument);
}

void MainWindow::OnStarted()
{
    PdfHelp(StartedDocument);
}

void MainWindow::OnChanges()
{
    PdfHelp(ChangesDocument);
}

void MainWindow::OnParameter()
{
    XC_TRACE(TraceLevel);
    if (_scrolling_type == WindowEdgeScrolling) XCScroller::PauseAutoScroll(true);
    // The window shown here is the modeless one prepared in OnCreate, and it gets the engine's
    // current parameter data at each call.
    _parameter_dialog->Display(_engine->_pdata);
    XCScroller::PauseAutoScroll(false);
}

String MainWindow::AboutText()
{
    String text(ProgramName);
    text += "\nVersion ";
    text += Application::Version;
    return text;
}

void MainWindow::OnAbout()
{
    (void)MessageBoxX(AboutText().Text(), AboutCaption, MB_OK);
}

void MainWindow::OnLogLevel(int id)
{
    // Levels count from 0 at the first command of the range: the command FirstLogLevelCommand + 2
    // sets level 2. The ids in the range must therefore stay consecutive and in the order of the
    // levels.
    SetLogLevel(id - FirstLogLevelCommand);
}
