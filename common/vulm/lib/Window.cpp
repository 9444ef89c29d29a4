// The frame window at the base of the main window: the current file, and the New, Open, Save and
// Exit flows that ask before work is lost.

#include "common/vulm/lib/Window.h"

#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"
#include "common/platform/SafeSave.h"
#include "common/vulm/lib/FileDialog.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMetaObject>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <sstream>
#include <string>
#include <unistd.h>

// Carries out the file commands of a window that holds one document and tracks in _modified
// whether it has unsaved changes. New, Open and closing first pass CanClose, which may save
// through OnFileSave and refuses if the changes are still unsaved. The file name is set before
// ReadFile or WriteFile runs, because both take their path from _file_name. The content itself
// goes through NewData, ReadData and WriteData, whose versions here hold no document. In test mode
// neither the save question nor the Save As dialog appears.
bool _test_mode = false;
// Filled by SetScenarioName after a Save As and by SetOpenedScenarioName on opening. Longer names
// are cut to fit, with the closing zero kept.
char _scenario_name[ScenarioNameSize] = "";

namespace
{

constexpr const char *TestTrialSuffix = " TEST TRIAL";
constexpr const char *BattleExtension = ".btl";
constexpr const char *ScenarioExtension = ".scn";
constexpr const char *SaveQuestion = "Do you want to save the current file?";
constexpr const char *SaveQuestionCaption = "File Has Changed";

// Pauses window-edge scrolling while a file dialog is up, and lets it go again afterwards.
class DialogScrollPause
{
public:
    DialogScrollPause()
        : _paused(_scrolling_type == 1)
    {
        if (_paused)
            _pause_auto_scrollX = true;
    }
    ~DialogScrollPause()
    {
        // Goes by the remembered _paused, not by _scrolling_type again, so a type changed while
        // the dialog was up cannot leave scrolling paused.
        if (_paused)
            _pause_auto_scrollX = false;
    }
    // A copy would release the pause a second time, at the end of its own life.
    DialogScrollPause(const DialogScrollPause &) = delete;
    DialogScrollPause &operator=(const DialogScrollPause &) = delete;

private:
    bool _paused;
};

std::ios_base::openmode Mode(std::ios_base::openmode mode, bool binary)
{
    return binary ? mode | std::ios_base::binary : mode;
}

} // namespace

namespace {

// Accepts both kinds of slash, so a path such as maps\west/a.scn gives a.scn. Null gives an empty
// name, and so does a path ending in a slash.
std::string FileNamePart(const char *path)
{
    const std::string text = path != nullptr ? path : "";
    const size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

} // namespace

void SetScenarioName(const char *path)
{
    std::string name = FileNamePart(path);
    // Only the last extension goes: Alpha.v2.btl becomes Alpha.v2. A dot in first place is kept,
    // as cutting there would leave no name.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    std::snprintf(_scenario_name, sizeof _scenario_name, "%s", name.c_str());
}

void SetOpenedScenarioName(const char *path)
{
    std::string name = FileNamePart(path);
    const size_t scenario = name.find(ScenarioExtension);
    if (scenario != std::string::npos)
        name.erase(scenario);
    std::snprintf(_scenario_name, sizeof _scenario_name, "%s", name.c_str());
}

XCData::XCData()
    : _flags(0)
    , _binary(false)
{
}

XCWindow::XCWindow(const char *path, QWidget *parent)
    : QMainWindow(parent)
    , _modified(false)
    , _file_name(path)
    , _binary(false)
{
    XC_TRACE(TraceConstructor);
    _commands.AddLayer("XCWindow");
}

XCWindow::~XCWindow() { XC_TRACE(TraceConstructor); }

// Tells whether the current document may be given up. True does not mean that _modified is clear:
// in a folder without write access it stays as it was.
bool XCWindow::CanClose()
{
    XC_TRACE(TraceLevel);
    if (_test_mode) {
        _modified = false;
        return true;
    }
    // Changes cannot be saved in a folder we may not write: nothing to ask.
    if (::access(".", W_OK) != 0)
        return true;
    if (!_modified)
        return true;
    const int answer =
        MessageBoxX(SaveQuestion, SaveQuestionCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
    update();
    if (answer == IDYES) {
        // Set before saving, because a document without a name goes on to Save As, whose dialog is
        // given this folder.
        SetFolder(ScenariosFolder.Text());
        OnFileSave();
        // OnFileSave returns nothing, so the flag tells the outcome: only a successful write
        // clears it. A cancelled dialog or a failed write therefore keeps the document open.
        return !_modified;
    }
    if (answer == IDNO) {
        _modified = false;
        return true;
    }
    return false;
}

void XCWindow::OnFileSave()
{
    XC_TRACE(TraceLevel);
    if (_file_name.IsEmpty()) {
        OnFileSaveAs();
        return;
    }
    XCData data;
    // Only the binary setting is used here; the name stays the current one.
    GetSaveFileSpec(data);
    _binary = data._binary;
    (void)WriteFile();
}

void XCWindow::OnFileSaveAs()
{
    XC_TRACE(TraceLevel);
    const DialogScrollPause pause;
    XCData data;
    GetSaveFileSpec(data);
    _binary = data._binary;
    if (_test_mode) {
        // With the scenario name Alpha the file becomes Alpha TEST TRIAL.btl, written without
        // asking.
        const String test_name = String(_scenario_name) + TestTrialSuffix + BattleExtension;
        SetFileName(test_name.Text());
        (void)WriteFile();
        return;
    }
    XCFileSaveDialog dialog(_folder.Text(), data._default_ext.Text(), data._file_name.Text(),
                            data._flags, data._filter.Text(), this);
    // Cancelling leaves the file name and _modified alone, so a CanClose waiting on this save
    // refuses.
    if (!dialog.DoModal())
        return;
    update();
    const std::string chosen = dialog.PathName().toStdString();
    SetFileName(chosen.c_str());
    SetScenarioName(chosen.c_str());
    (void)WriteFile();
}

void XCWindow::NewData() {}

// Reports failure, so reading through this version ends in a data error. WriteData below does
// likewise, and WriteFile then stops before touching the disk.
bool XCWindow::ReadData(std::istream &, const char *) { return false; }

bool XCWindow::WriteData(std::ostream &) { return false; }

void XCWindow::GetOpenFileSpec(XCData &) {}

void XCWindow::GetSaveFileSpec(XCData &) {}

void XCWindow::OnFileExit()
{
    XC_TRACE(TraceLevel);
    // Queued, so the command that asked for the exit returns before the window closes. The
    // question about unsaved work comes later, from closeEvent.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void XCWindow::OnFileNew()
{
    XC_TRACE(TraceLevel);
    if (!CanClose())
        return;
    // With no name, the next save goes to Save As instead of over the previous file.
    SetFileName("");
    // Needed even after CanClose, which can agree with the flag still set. It comes before NewData
    // so that a change NewData marks is not lost.
    _modified = false;
    NewData();
}

void XCWindow::OnFileOpen()
{
    XC_TRACE(TraceLevel);
    const DialogScrollPause pause;
    if (!CanClose())
        return;
    XCData data;
    GetOpenFileSpec(data);
    _binary = data._binary;
    XCFileOpenDialog dialog(_folder.Text(), data._default_ext.Text(), data._file_name.Text(),
                            data._flags, data._filter.Text(), this);
    const bool chosen = dialog.DoModal();
    update();
    if (!chosen)
        return;
    const std::string path = dialog.PathName().toStdString();
    SetFileName(path.c_str());
    SetOpenedScenarioName(path.c_str());
    (void)ReadFile();
}

// Reads the document named by _file_name and clears _modified only if all of it succeeds; after a
// failure the flag keeps its earlier value.
bool XCWindow::ReadFile()
{
    XC_TRACE(TraceLevel);
    const char *path = _file_name.Text();
    if (!FileExists(path)) {
        (void)XC_FILE_ERROR(NotFoundId, path, "not found");
        return false;
    }
    std::string real = RealPath(path);
    // If the resolved path does not exist, the same name is tried under _GameHomeDirectory.
    if (!QFileInfo::exists(QString::fromStdString(real)))
        real = RealPath(_GameHomeDirectory + "\\" + path);
    std::ifstream file(real, Mode(std::ios_base::in, _binary));
    // ReadData reads through this wrapper around the file's buffer, which supplies the line number
    // for the error message. It is declared after the file and so is destroyed before it.
    CountingStreamBuffer counted(file.rdbuf());
    std::istream in(&counted);
    _read_error = false;
    if (!file.is_open()) {
        (void)XC_FILE_ERROR(OpenErrorId, path, "file open error");
        return false;
    }
    if (!ReadData(in, path)) {
        // Leaves out the general message when an error has already been reported, so the user does
        // not get two for one failure.
        if (!counted._reported)
            (void)XC_FILE_ERROR(DataErrorId, path, "file data error, at or before line %d",
                                counted.ReportLine());
        return false;
    }
    _modified = false;
    return true;
}

bool XCWindow::WriteFile()
{
    XC_TRACE(TraceLevel);
    const char *path = _file_name.Text();
    // The document is made in memory, then saved through a scratch file that replaces the old
    // one only once it is on the disk: neither a failed save nor a crash may cost the old file.
    std::ostringstream document(Mode(std::ios_base::out, _binary));
    if (!WriteData(document)) {
        (void)XC_FILE_ERROR(WriteErrorId, path, "file write error");
        DocumentWritten(false);
        return false;
    }
    // The view points into the document's own buffer, which outlives the call, so the text is not
    // copied again.
    const SaveResult result = SaveReplacing(RealPath(path), document.view());
    switch (result) {
    case SaveResult::Saved:
        _modified = false;
        XC_DETAIL("%s saved", ShownPath(path).c_str());
        break;
    case SaveResult::OpenError:
        (void)XC_FILE_ERROR(OpenErrorId, path, "file open error");
        break;
    case SaveResult::WriteError:
        (void)XC_FILE_ERROR(WriteErrorId, path, "file write error");
        break;
    case SaveResult::CloseError:
        (void)XC_FILE_ERROR(CloseErrorId, path, "file close error");
        break;
    }
    const bool saved = result == SaveResult::Saved;
    // Called on failure as well as success, once for each WriteFile, and after _modified has its
    // final value.
    DocumentWritten(saved);
    return saved;
}

void XCWindow::DocumentWritten(bool)
{}

void XCWindow::SetFileName(const char *path)
{
    // Compares addresses, not text: it catches the name's own buffer being passed back in, which
    // would otherwise be assigned to itself. SetFolder does the same.
    if (path == _file_name.Text())
        return;
    _file_name = path;
}

void XCWindow::SetFolder(const char *folder)
{
    if (folder == _folder.Text())
        return;
    _folder = folder;
}

void XCWindow::closeEvent(QCloseEvent *event)
{
    XC_TRACE(TraceLevel);
    if (!CanClose()) {
        // Ignoring the event is what keeps the window open when the user cancels or the save
        // fails.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
