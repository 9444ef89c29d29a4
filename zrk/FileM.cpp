// The file layer of the main window: new battles, opening and saving them, snapshots and replays,
// and the program's start-up.

#include "zrk/FileM.h"

#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"
#include "common/vulm/lib/FileDialog.h"
#include "common/vulm/lib/SmartDialog.h"
#include "common/vulm/lib/Xc.h"
#include "gr/Draw.h"
#include "src/Ai/Control.h"
#include "src/Base/Misc.h"
#include "zrk/AIM.h"
#include "zrk/OptionsM.h"
#include "zrk/ScrollPause.h"
#include "zrk/Zrk.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr const char *BattleName = "battle";
constexpr const char *ScenarioFilter = "Scenario Files (*.scn)|*.scn|";
constexpr const char *ScenarioProposal = "main.scn";
constexpr const char *SnapshotFilter = "PNG Files (*.png)|*.png|JPEG Files (*.jpg)|*.jpg|";
constexpr const char *SnapshotProposal = "snapshot.png";
constexpr const char *ReplayFilter = "Replay Files (*.btr)|*.btr|";
constexpr const char *ReplayProposal = "main.btr";
constexpr int ReplayRefusalId = 4;
constexpr int PathSize = 512;

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The name begins with the folder and a separator.
bool BeginsWithFolder(const char *name, const String &folder)
{
    const std::string text = name != nullptr ? name : "";
    const std::string prefix = folder.Str();
    return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
           IsSeparator(text[prefix.size()]);
}

bool HasSeparator(const char *name)
{
    for (const char *c = name; c != nullptr && *c != '\0'; ++c)
        if (IsSeparator(*c)) return true;
    return false;
}

// A path the file dialog chose, in the program's form: inside the game's home folder relative to
// it with backslashes, as the names of the data files are; elsewhere as it is.
String ProgramPath(const QString &chosen)
{
    const QString home = QDir(QString::fromStdString(_GameHomeDirectory)).absolutePath();
    const QString path = QDir::cleanPath(chosen);
    if (!home.isEmpty() && path.startsWith(home + QLatin1Char('/'))) {
        QString relative = path.mid(home.size() + 1);
        relative.replace(QLatin1Char('/'), QLatin1Char('\\'));
        return String(relative.toStdString());
    }
    return String(path.toStdString());
}

// Battles and snapshots are saved into "Saves", which a fresh game folder may not have yet.
void EnsureSavesFolder()
{
    (void)QDir().mkpath(QString::fromStdString(RealPath(SavesFolder.Str())));
}

} // namespace

FileMenu::FileMenu(const String &filename, int start_mode, bool open_saved, bool campaign_game,
                   int campaign_side, QWidget *parent)
    : DisplayMenu(campaign_game, campaign_side, parent)
    , _filename(filename)
    , _start_mode(start_mode)
    , _open_saved(open_saved)
{
    XC_TRACE(TraceConstructor);
    SetFolder("");
    if (start_mode == ModeEmail && campaign_game) _campaign_mail_state = 1;
    if (_campaign_game && !_filename.IsEmpty()) {
        _filename += CampaignExtension;
        XC_DETAIL("_filename is %s", _filename.Text());
    }
    _pending_host_start = start_mode == ModeHost;

    CommandTable &table = _commands.AddLayer("FileMenu");
    table.On(NewCommand, this, &FileMenu::OnFileNew)
        .On(OpenCommand, this, &FileMenu::OnFileOpen)
        .On(SaveCommand, this, &FileMenu::OnSave)
        .On(SaveAsCommand, this, &FileMenu::OnSaveAs)
        .On(SelectionCommand, this, &FileMenu::OnFileSelection)
        .On(SnapshotCommand, this, &FileMenu::OnSnapshot)
        .On(ReplayCommand, this, &FileMenu::OnReplay)
        .OnCommand(ExitCommand, [this] { OnFileExit(); });
    // Without a battle there is no phase to end: Next is greyed and its keys do nothing.
    const CommandTable::UpdateHandler next = [this](CommandUi &update) {
        update.Enable(HoldsBattle());
    };
    table.OnUpdate(PhaseMenu::NextPhaseCommand, next).OnUpdate(PhaseMenu::NextTurnCommand, next);
}

FileMenu::~FileMenu()
{
    XC_TRACE(TraceConstructor);
}

// ---------------------------------------------------------------------------------------------
// File kinds and names

void FileMenu::FillFileSpec(int mode, XCData &data)
{
    const char *extension = "btl";
    const char *filter = "Battle Files (*.btl)|*.btl|";
    bool binary = false;
    switch (mode) {
    case ModeEmail:
        extension = "bte";
        filter = "PBEM Battle Files (*.bte)|*.bte|";
        break;
    case ModeHotSeat:
        extension = "btt";
        filter = "Hot Seat Battle Files (*.btt)|*.btt|";
        break;
    case ModeHost:
    case ModeCaller:
        extension = "btx";
        filter = "Encrypted Battle Files (*.btx)|*.btx|";
        binary = true;
        break;
    default:
        break;
    }
    char name[PathSize];
    std::snprintf(name, sizeof name, "%s\\%s.%s", SavesFolder.Text(), BattleName, extension);
    data.SetFileName(name);
    data.SetFilter(filter);
    data.SetDefaultExt(extension);
    data._binary = binary;
}

void FileMenu::GetOpenFileSpec(XCData &data)
{
    FillFileSpec(_mode, data);
    data._flags = OpenFlags;
}

void FileMenu::GetSaveFileSpec(XCData &data)
{
    FillFileSpec(_mode, data);
    data._flags = SaveFlags;
}

String FileMenu::WithoutScenariosFolder(const char *name)
{
    if (!BeginsWithFolder(name, ScenariosFolder)) return String(name);
    return String(name + ScenariosFolder.Length() + 1);
}

String FileMenu::InSavesFolder(const char *name)
{
    // A name with a folder of its own is a path and stays as it is.
    if (BeginsWithFolder(name, SavesFolder) || HasSeparator(name)) return String(name);
    return SavesFolder + "\\" + name;
}

bool FileMenu::HasBattle()
{
    return _game_ready;
}

// ---------------------------------------------------------------------------------------------
// The File menu

bool FileMenu::RefuseNewOrOpen(const NewOrOpenRefusals &texts)
{
    const char *refusal = nullptr;
    if (_campaign_game)
        refusal = texts._campaign;
    else if (_pending_host_start)
        refusal = WaitingForCaller;
    else if (_mode == ModeCaller)
        refusal = texts._caller;
    else if (!HasLocalControl() && _mode != ModeEmail && _mode != ModeHost)
        refusal = texts._remote;
    if (refusal != nullptr) ErrorMessage(refusal);
    return refusal != nullptr;
}

void FileMenu::OnFileNew()
{
    XC_TRACE(TraceLevel);
    if (RefuseNewOrOpen({"New battle cannot be started during campaign battle",
                         "Modem host is responsible for starting scenario",
                         "Cannot start new scenario while under Remote Control"}))
        return;
    SetFolder(ScenariosFolder.Text());
    // The frame forgets the window's file before it asks for the scenario; a scenario that does
    // not start must not cost it, or the next save would ask for a name for the battle of before.
    const String previous_path = FileName();
    const std::string previous_name = _scenario_name;
    const bool was_modified = IsModified();
    _new_failed = false;
    XCWindow::OnFileNew();
    if (!_new_failed) return;
    SetFileName(previous_path.Text());
    std::snprintf(_scenario_name, sizeof _scenario_name, "%s", previous_name.c_str());
    SetModifiedFlag(was_modified);
}

void FileMenu::OnFileOpen()
{
    XC_TRACE(TraceLevel);
    if (RefuseNewOrOpen({"New battle cannot be opened during campaign battle",
                         "Modem host is responsible for reading battle file",
                         "Cannot read battle file while under Remote Control"}))
        return;
    SetFolder(SavesFolder.Text());
    // The frame takes the chosen path before it reads; a file that does not read must not stay
    // the window's file, or the next save would write the battle of before over it.
    const String previous_path = FileName();
    const std::string previous_name = _scenario_name;
    _read_succeeded = false;
    const bool was_modified = IsModified();
    // A file that does not read is reported by the frame's read, in one box.
    XCWindow::OnFileOpen();
    if (FileName() != previous_path && !_read_succeeded) {
        SetFileName(previous_path.Text());
        std::snprintf(_scenario_name, sizeof _scenario_name, "%s", previous_name.c_str());
        SetModifiedFlag(was_modified);
    }
}

void FileMenu::OnSave()
{
    OnFileSave();
}

void FileMenu::OnSaveAs()
{
    OnFileSaveAs();
}

bool FileMenu::PrepareSave()
{
    if (_mode == ModeCaller) {
        ErrorMessage("Modem host is responsible for saving battle file");
        return false;
    }
    // Without a battle there is nothing to write, and a file must not be emptied for it.
    if (!HasBattle()) return false;
    SetFolder(SavesFolder.Text());
    EnsureSavesFolder();
    return true;
}

void FileMenu::OnFileSave()
{
    XC_TRACE(TraceLevel);
    if (PrepareSave()) DisplayMenu::OnFileSave();
}

void FileMenu::OnFileSaveAs()
{
    XC_TRACE(TraceLevel);
    if (_campaign_game) {
        ErrorMessage("Battle cannot be saved during campaign battle");
        return;
    }
    if (PrepareSave()) DisplayMenu::OnFileSaveAs();
}

bool FileMenu::CanClose()
{
    XC_TRACE(TraceLevel);
    if (_campaign_game) {
        SetFolder(SavesFolder.Text());
        OnFileSave();
        return true;
    }
    return DisplayMenu::CanClose();
}

void FileMenu::OnSnapshot()
{
    XC_TRACE(TraceLevel);
    if (IsReplaying() || _in_replay) {
        ErrorMessage(SnapshotRefusal);
        return;
    }
    SetFolder(SavesFolder.Text());
    EnsureSavesFolder();
    XCFileSaveDialog dialog(Folder().Text(), "png", SnapshotProposal, SaveFlags, SnapshotFilter,
                            this);
    if (!dialog.DoModal()) return;
    update();
    const String error = ApplWindow::MapView()->SaveSnapshot(dialog.PathName().toStdString());
    if (!error.IsEmpty()) (void)MessageBoxX(error.Text(), SnapshotErrorCaption, MB_OK);
}

void FileMenu::OnReplay()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    if (_mode != ModeOff) {
        XC_LOG(LogToErrorLog, false, LogError, ReplayRefusalId, "%s", ReplayRefusal);
        (void)MessageBoxX(ReplayRefusal, ReplayErrorCaption, MB_OK);
        return;
    }
    if (!CanClose()) return;
    SetFolder(SavesFolder.Text());
    XCFileOpenDialog dialog(Folder().Text(), "btr", ReplayProposal, OpenFlags, ReplayFilter, this);
    if (!dialog.DoModal()) return;
    HideAllModeless();
    StartReplay(dialog.PathName().toStdString().c_str());
}

void FileMenu::OnFileSelection()
{
    XC_TRACE(TraceLevel);
    if (!FileSelection()) return;
    HideAllModeless();
    // Leaving the mode may ask to save the battle; a player who cancels keeps it.
    if (!LeaveMode()) return;
    StartModeAction(_start_mode);
    const bool network = _start_mode == ModeHost || _start_mode == ModeCaller;
    if (network) return;
    if (_open_saved) {
        OpenSavedAtStart();
    } else if (!_filename.IsEmpty()) {
        SetFileName("");
        (void)NewScenario(_filename.Text());
    }
}

// ---------------------------------------------------------------------------------------------
// Reading and writing

void FileMenu::NewData()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    SetFolder(ScenariosFolder.Text());
    XCFileOpenDialog dialog(Folder().Text(), "scn", ScenarioProposal, OpenFlags, ScenarioFilter,
                            this);
    if (!dialog.DoModal()) return;
    const String path = ProgramPath(dialog.PathName());
    if (std::strstr(path.Text(), ".scn") != nullptr) SetOpenedScenarioName(path.Text());
    HideAllModeless();
    (void)NewScenario(path.Text());
}

void FileMenu::ResetBattleFlags()
{
    _game_ended = false;
    _in_replay = false;
    _in_pause = false;
}

bool FileMenu::ReadBattle(std::istream &in)
{
    // The battle of before, kept in memory: a file that does not read must not cost it.
    const std::string before = KeepBattle();
    bool ok = false;
    if (IsLocalGame())
        ok = Engine()->Read(in, true);
    else if (IsPbemOrHotSeat())
        ok = EmailRead(in);
    else
        ok = ModemRead(in);
    if (!ok) RestoreBattle(before);
    return ok;
}

std::string FileMenu::KeepBattle() const
{
    if (!HasBattle() || !HoldsBattle()) return {};
    std::ostringstream out;
    if (!Engine()->Write(out)) return {};
    return out.str();
}

void FileMenu::RestoreBattle(const std::string &kept)
{
    XC_TRACE(TraceLevel);
    if (kept.empty()) {
        ForgetBattle();
        return;
    }
    // The failed read's data error stays the one reported.
    const bool read_error = _read_error;
    std::istringstream again(kept);
    _read_error = false;
    const bool back = Engine()->Read(again, true);
    _read_error = read_error;
    if (!back) {
        XC_LOG(LogToErrorLog, false, LogError, XCWindow::DataErrorId,
               "in %s(), the battle of before did not read back", "RestoreBattle");
        ForgetBattle();
        return;
    }
    _game_ready = true;
    ApplWindow::MapView()->RedrawAll();
    ShowTitle();
    RefreshCurrentHex();
}

void FileMenu::ForgetBattle()
{
    XC_TRACE(TraceLevel);
    Engine()->Forget();
    _isai[0] = false;
    _isai[1] = false;
    // The view takes the empty map's size; the reset clears the marks and the selection, leaves
    // the window without a title and the status line without a battle's.
    ApplWindow::MapView()->Startup();
    Reset();
}

FileMenu::BattleMarks FileMenu::Marks() const
{
    return {_game_ended, _in_replay, _in_pause, _pemx_loaded};
}

void FileMenu::SetMarks(const BattleMarks &marks)
{
    _game_ended = marks._game_ended;
    _in_replay = marks._in_replay;
    _in_pause = marks._in_pause;
    _pemx_loaded = marks._pemx_loaded;
}

bool FileMenu::ReadData(std::istream &in, const char *path)
{
    XC_TRACE(TraceLevel);
    XC_DETAIL("path is %s", path != nullptr ? ShownPath(path).c_str() : "(none)");
    HideAllModeless();
    update();
    bool ok = false;
    {
        const XcWaitCursor wait;
        ok = ReadBattle(in);
    }
    if (!ok) return false;
    _game_ready = true;
    _read_succeeded = true;
    if (_mode == ModeHost || _mode == ModeRecord) SendAll();
    // The e-mail reader sets its turn up itself. A test run plays on as a new battle does: both
    // sides go to the computer opponent, whoever played them when the battle was saved, for
    // nobody is there to start it or to play a side by hand.
    if (IsPbemOrHotSeat()) return true;
    if (_test_mode) {
        for (int side = 0; side < 2; ++side)
            if (Engine()->SideAIMode(side) != Control::ModeAutomatic)
                Engine()->SetAutomatic(side, false);
    }
    if (Startup() && _test_mode) ResumeAI();
    return true;
}

bool FileMenu::WriteData(std::ostream &out)
{
    XC_TRACE(TraceLevel);
    XC_DETAIL("_filename is %s", _filename.Text());
    bool ok = false;
    {
        const XcWaitCursor wait;
        if (IsLocalGame())
            ok = Engine()->Write(out);
        else if (IsPbemOrHotSeat())
            ok = EmailWrite(out);
        else
            ok = ModemWrite(out);
    }
    XC_DETAIL("_filename is %s", _filename.Text());
    return ok;
}

bool FileMenu::NewScenario(const char *name)
{
    XC_TRACE(TraceMain);
    const String path = GameFile(ScenariosFolder, name);
    // A test run without its scenario has nothing to play: it ends, saying which file it lacks.
    const auto unable = [&] {
        if (_test_mode)
            FailTestRun(String("Unable to open scenario file ") + ShownPath(path.Str()).c_str());
        _new_failed = true;
        return false;
    };
    if (!FileExists(path.Text())) {
        (void)XC_FILE_ERROR(XCWindow::NotFoundId, path.Str(), "not found");
        return unable();
    }
    {
        std::ifstream file(RealPath(path.Str()));
        if (!file) {
            (void)XC_FILE_ERROR(XCWindow::OpenErrorId, path.Str(), "file open error");
            return unable();
        }
    }
    const BattleMarks marks = Marks();
    ResetBattleFlags();
    _pemx_loaded = false;

    int modes[2] = {0, 0};
    bool fogs[2] = {false, false};
    int advantage = 0;
    int rules = OptionValue("rules");
    NewAIFOWSettings(modes, fogs, advantage, rules);

    String report;
    List<Arrival> arrivals;
    List<int> releases;
    List<HexCoord> hexes;
    // The battle of before, kept in memory: a scenario that does not read must not cost it.
    const std::string before = KeepBattle();
    bool ok = false;
    {
        const XcWaitCursor wait;
        _read_error = false;
        // The engine reads the scenario through its counting reader and reports a data error
        // with its line.
        ok = Engine()->New(path.Text(), report, arrivals, releases, hexes, modes, fogs);
    }
    if (!ok) {
        // A test run prints what the error log says, line number included.
        if (_test_mode) {
            const std::string &failure = LastGameFileFailure();
            FailTestRun(
                String(failure.empty() ? ShownPath(path.Str()) + " file data error" : failure));
        }
        // Nothing half read may be played, or saved over a good file: the program is left as
        // it was, with the battle of before or none.
        RestoreBattle(before);
        SetMarks(marks);
        _new_failed = true;
        return false;
    }
    _game_ready = true;
    Engine()->_advantage = advantage;
    Engine()->SetOptions(rules);
    for (int side = 0; side < 2; ++side) {
        if (modes[side] != Control::ModeCommanderControl) continue;
        LeaderDialog dialog(LeaderDialog::TemplateName, this, Engine(), side);
        (void)dialog.DoModal();
        Engine()->SetCommanderControl(side, dialog.Result());
    }
    if (_mode == ModeHotSeat) {
        if (IsOptionSet("beep")) SystemBeep();
        ApplWindow::MapView()->RedrawAll();
        const int side = Engine()->CurrentSide();
        (void)MessageBoxX(side == 0 ? "Ready for Union player" : "Ready for Confederate player",
                          HotSeatCaption, MB_OK);
        SetSide(side);
        Engine()->SetFogOfWar(side, false);
        Engine()->SetFogOfWar(1 - side, true);
    }
    if (HoldsGameState()) {
        ModemNew();
        SendAll();
        ModemReleases(releases);
        ModemHexList(hexes);
    }
    _completed = false;
    SetModified(true);
    if (_campaign_game) {
        SetFolder(SavesFolder.Text());
        OnFileSave();
    }
    const int side = Engine()->CurrentSide();
    if (!_test_mode && !report.IsEmpty() && !(_isai[side] && Engine()->HasFogOfWar(side)))
        (void)MessageBoxX(report.Text(), NewScenarioCaption, MB_OK);
    (void)Startup();
    ResumeAI();
    return true;
}

bool FileMenu::OldBattle(const char *name)
{
    XC_TRACE(TraceMain);
    _completed = false;
    const String working = WithoutScenariosFolder(name);
    const String path = InSavesFolder(working.Text());
    // The name is logged as the file it leads to on the disk.
    XC_DETAIL("fnam is %s", ShownPath(path.Str()).c_str());
    // A test run without its battle has nothing to play: it ends, with the error log's words on
    // standard output, instead of idling for ever.
    if (!FileExists(path.Text())) {
        (void)KeepGameFileFailure(
            "%s", XC_FILE_ERROR(XCWindow::NotFoundId, path.Str(), "not found").c_str());
        if (_test_mode) FailTestRun(String(LastGameFileFailure()));
        return false;
    }
    XC_LOG(LogToEngineLog, false, LogInfo, 1, "in %s(), opening %s for reading", "OldBattle",
           ShownPath(path.Str()).c_str());
    const bool binary = _start_mode == ModeHost;
    std::ifstream file(RealPath(path.Str()),
                       binary ? std::ios_base::in | std::ios_base::binary : std::ios_base::in);
    if (!file) {
        (void)KeepGameFileFailure(
            "%s", XC_FILE_ERROR(XCWindow::OpenErrorId, path.Str(), "file open error").c_str());
        if (_test_mode) FailTestRun(String(LastGameFileFailure()));
        return false;
    }
    ResetBattleFlags();
    CountingStreamBuffer counted(file.rdbuf());
    std::istream in(&counted);
    _read_error = false;
    ForgetGameFileFailure();
    if (!ReadData(in, nullptr)) {
        if (!counted._reported) {
            const std::string failure =
                XC_FILE_ERROR(XCWindow::DataErrorId, path.Str(),
                              "file data error, at or before line %d", counted.ReportLine());
            (void)KeepGameFileFailure("%s", failure.c_str());
        }
        (void)MessageBoxX(ReadErrorText, ReadErrorCaption, MB_OK | MB_ICONWARNING);
        if (_test_mode)
            FailTestRun(LastGameFileFailure().empty() ? String(ReadErrorText)
                                                      : String(LastGameFileFailure()));
        return false;
    }
    SetFileName(path.Text());
    SetOpenedScenarioName(path.Text());
    SetModifiedFlag(false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The start-up action and the chain's operations

void FileMenu::OpenSavedAtStart()
{
    if (_filename.IsEmpty()) {
        SetFolder(SavesFolder.Text());
        OnFileOpen();
        return;
    }
    _filename = InSavesFolder(WithoutScenariosFolder(_filename.Text()).Text());
    (void)OldBattle(_filename.Text());
}

bool FileMenu::CheckStartup()
{
    XC_TRACE(TraceLevel);
    if (!DisplayMenu::CheckStartup()) return false;
    update();
    HideAllModeless();
    if (IsOptionSet("prompt") && _start_mode == 0 && _filename.IsEmpty()) (void)FileSelection();
    StartModeAction(_start_mode);
    if (_campaign_game && !_filename.IsEmpty()) SetFileName(_filename.Text());
    const bool network = _start_mode == ModeHost || _start_mode == ModeCaller;
    if (network) return true;
    if (_open_saved) {
        OpenSavedAtStart();
        return true;
    }
    if (!_filename.IsEmpty()) return NewScenario(_filename.Text());
    return true;
}

void FileMenu::SignalKey()
{
    XC_TRACE(TraceLevel);
    if (_pending_host_start) {
        _pending_host_start = false;
        if (_open_saved) {
            OpenSavedAtStart();
        } else if (!_filename.IsEmpty()) {
            (void)NewScenario(_filename.Text());
        } else {
            SetFolder(ScenariosFolder.Text());
            OnFileNew();
        }
        return;
    }
    if (_mode == ModeHost) SessionNews(KeyReceivedText, KeyReceivedCaption);
}

bool FileMenu::Startup()
{
    XC_TRACE(TraceLevel);
    if (!DisplayMenu::Startup()) return false;
    if (_mode == ModeEmail && !HasLocalControl() && !IsReplaying()) EmailSave();
    return true;
}

bool FileMenu::AdvanceNext(bool confirm)
{
    XC_TRACE(TraceLevel);
    if (!DisplayMenu::AdvanceNext(confirm)) return false;
    EmailSave();
    if (_mode == ModeHotSeat && !HasLocalControl() && !IsReplaying()) {
        // The battle is saved and read back, so that the reader greets the other player.
        SetFolder(SavesFolder.Text());
        OnFileSave();
        if (CanClose()) {
            const String path = FileName();
            Reset();
            _game_ready = false;
            (void)OldBattle(path.Text());
        }
    } else if (_test_mode) {
        OnFileSave();
    }
    return true;
}

void FileMenu::HideAllModeless()
{}

void FileMenu::FailTestRun(const String &line)
{
    std::fputs(line.Text(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    EndTestRun(1);
}

void FileMenu::EndTestRun(int exit_code)
{
    // The main loop ends and the program leaves as from Exit, with the window and the
    // application object taken down in order: ending the process from inside the loop would
    // run the static destructors under live windows.
    QCoreApplication::exit(exit_code);
}

// ---------------------------------------------------------------------------------------------
// The multi-player layer's actions

void FileMenu::StartModeAction(int mode)
{
    XC_DETAIL("start mode %d", mode);
    switch (mode) {
    case ModeHost:
        OnModemServer();
        break;
    case ModeCaller:
        OnModemClient();
        break;
    case ModeEmail:
        (void)ModemEmailStart();
        break;
    case ModeHotSeat:
        OnModemHotSeat();
        break;
    default:
        break;
    }
}

bool FileMenu::LeaveMode()
{
    return ModemOff();
}

void FileMenu::StartReplay(const char *path)
{
    (void)ModemReplay(QString::fromUtf8(path));
}

void FileMenu::Reset()
{
    DisplayMenu::Reset();
    // The engine is empty now: nothing may be saved until a battle is made or read again.
    _game_ready = false;
}

bool FileMenu::ChooseRules(QWidget *parent, int &rules)
{
    RuleDialog dialog(RuleDialog::TemplateName, parent, rules, false);
    if (RunModal(dialog) != QDialog::Accepted) return false;
    rules = dialog.Rules();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The file chooser and the new battle's setup

bool FileMenu::FileSelection()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    FileSelDialog dialog(this);
    if (RunModal(dialog) != QDialog::Accepted) return false;
    _start_mode = dialog.Mode();
    _open_saved = !dialog.IsNew();
    // Saved battles are listed from "Saves" but named as the scenarios are; the start-up moves
    // them. Nothing chosen (a caller has no file) leaves no name.
    const QString selected = dialog.SelectedName();
    _filename =
        selected.isEmpty() ? String() : ScenariosFolder + "\\" + selected.toStdString().c_str();
    _pending_host_start = _start_mode == ModeHost;
    return true;
}

void FileMenu::NewAIFOWSettings(int modes[2], bool fogs[2], int &advantage, int &rules)
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    const RulesChooser chooser = [this](QWidget *parent, int &chosen) {
        return ChooseRules(parent, chosen);
    };
    if (_campaign_game) {
        CampaignDialog dialog(this, rules, chooser);
        (void)RunModal(dialog);
        const int own = _campaign_side == 1 ? 1 : 0;
        const int other = 1 - own;
        modes[own] = dialog.Mode();
        _isai[own] = dialog.Mode() != Control::ModeManual;
        if (_mode == ModeEmail) {
            modes[other] = modes[own];
            _isai[other] = _isai[own];
        } else {
            modes[other] = Control::ModeAutomatic;
            _isai[other] = true;
        }
        fogs[own] = false;
        fogs[other] = true;
        advantage = 0;
        rules = dialog.Rules();
        if (_mode == ModeEmail) SetSide(own);
    } else if (_mode == ModeOff || _mode == ModeRecord) {
        if (_continuous_start || _test_mode) {
            for (int side = 0; side < 2; ++side) {
                modes[side] = Control::ModeAutomatic;
                _isai[side] = true;
                fogs[side] = false;
            }
        } else {
            ChooseDialog dialog(this, rules, chooser);
            (void)RunModal(dialog);
            for (int side = 0; side < 2; ++side) {
                modes[side] = dialog.Mode(side);
                fogs[side] = dialog.Fog(side);
            }
            advantage = dialog.Advantage();
            rules = dialog.Rules();
            SetSide(dialog.Fog(0) ? 1 : 0);
        }
        if (_test_mode) {
            if (_test_phase_play)
                rules |= OptionPlayInPhases;
            else if (_test_turn_play)
                rules &= ~OptionPlayInPhases;
        }
    } else if (_mode == ModeHotSeat) {
        int chosen = OptionValue("rules");
        if (ChooseRules(this, chosen)) rules = chosen;
        for (int side = 0; side < 2; ++side) {
            modes[side] = Control::ModeManual;
            _isai[side] = false;
            fogs[side] = true;
        }
        advantage = 0;
    } else {
        NewModemDialog dialog(this, rules, chooser);
        (void)RunModal(dialog);
        const int own = dialog.Side();
        SetSide(own);
        for (int side = 0; side < 2; ++side) {
            modes[side] = Control::ModeManual;
            _isai[side] = false;
        }
        fogs[own] = false;
        fogs[1 - own] = dialog.Fog();
        advantage = dialog.Advantage();
        rules = dialog.Rules();
    }
    rules |= NewBattleRules;
    // A test run plays with the rules but leaves the player's own setting alone.
    if (!_test_mode) (void)SetOption<int>("rules", rules);
    update();
}
