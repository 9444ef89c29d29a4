// The open and save file dialogs the program's file commands ask through.

#include "common/vulm/lib/FileDialog.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"

#include <QDir>
#include <QFileInfo>
#include <QShowEvent>

namespace
{

// Asks the user for a file to open or save, through Qt's dialog or through a hook that answers in
// its place. The XCFileDialog constructor gathers its arguments into a request, works out the
// starting path and sets up the Qt dialog from it. DoModal then hands that request to the hook if
// one is installed, and otherwise runs the dialog; either way the chosen path ends in _path_name.
// The hook is shared by all dialogs and looked up at each DoModal.
FileDialogHook &InstalledFileHook()
{
    // Made on first use, so it is ready even if called while other static objects are being
    // initialised.
    static FileDialogHook hook;
    return hook;
}

// Cuts after the last separator of either kind. With none, cut is -1 and the whole text is
// returned.
QString BaseName(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(cut + 1);
}

QString Text(const char *text) { return QString::fromUtf8(text ? text : ""); }

} // namespace

void SetFileDialogHook(FileDialogHook hook)
{
    InstalledFileHook() = std::move(hook);
}

// Turns description|patterns pairs into Qt's form: "Saves (*.sav)|*.sav;*.bak||" gives the single
// filter "Saves (*.sav *.bak)". The empty pair left by the closing bars is skipped, and so is a
// last part without a partner.
QStringList NameFilters(const QString &filter)
{
    QStringList filters;
    const QStringList parts = filter.split('|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed();
        if (patterns.isEmpty())
            continue;
        // Qt reads the patterns from the parentheses, so the pair's own patterns go there.
        if (description.endsWith(')') && description.contains('('))
            description = description.left(description.lastIndexOf('(')).trimmed();
        QString qt_patterns = patterns;
        qt_patterns.replace(';', ' ');
        filters << description + " (" + qt_patterns.simplified() + ")";
    }
    return filters;
}

// Without a name the result is a wildcard in the working folder, and folder plays no part.
// Otherwise only the last component of file_name is kept and placed under working_folder and
// folder, with cleanPath removing doubled separators.
QString InitialFilePath(const QString &working_folder, const QString &folder,
                        const QString &file_name, const QString &default_ext)
{
    if (file_name.isEmpty())
        return working_folder + "/*." + default_ext;
    QString joined = working_folder + '/';
    if (!folder.isEmpty())
        joined += QString::fromStdString(RealPath(folder.toStdString())) + '/';
    return QDir::cleanPath(joined + BaseName(file_name));
}

XCFileDialog::XCFileDialog(bool save, const char *folder, const char *default_ext,
                           const char *file_name, int flags, const char *filter, QWidget *parent)
    : QFileDialog(parent)
    , _request{save,  Text(folder), Text(default_ext), Text(file_name),
               flags, Text(filter), QString()}
{
    XC_TRACE(TraceLevel);
    // Computed in the body because it is made from the other request fields, which must be filled
    // first.
    _request._initial_path = InitialFilePath(QDir::currentPath(), _request._folder,
                                             _request._file_name, _request._default_ext);
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The must-exist flag counts only when opening; a save has to accept a new name.
    setFileMode(!save && (flags & OFN_FILEMUSTEXIST) != 0 ? QFileDialog::ExistingFile
                                                          : QFileDialog::AnyFile);
    // Qt asks before overwriting by default, so the option is set when the flag is absent.
    setOption(QFileDialog::DontConfirmOverwrite, (flags & OFN_OVERWRITEPROMPT) == 0);
    setDefaultSuffix(_request._default_ext);
    const QStringList filters = NameFilters(_request._filter);
    if (!filters.isEmpty())
        setNameFilters(filters);
    const QFileInfo initial(_request._initial_path);
    if (_request._file_name.isEmpty()) {
        // No name to propose: start in the dialog's folder when it is there.
        const QString folder_path =
            QString::fromStdString(RealPath(_request._folder.toStdString()));
        // The fallback is the working folder, since the initial path is then the wildcard directly
        // inside it.
        setDirectory(!_request._folder.isEmpty() && QFileInfo(folder_path).isDir()
                         ? QDir(folder_path).absolutePath()
                         : initial.absolutePath());
    } else {
        setDirectory(initial.absolutePath());
        selectFile(initial.fileName());
    }
}

bool XCFileDialog::DoModal()
{
    XC_TRACE(TraceLevel);
    if (InstalledFileHook()) {
        // An answer without a value counts as cancelled: the path becomes empty and the result is
        // false.
        const std::optional<QString> chosen = InstalledFileHook()(_request);
        _path_name = chosen.value_or(QString());
        return chosen.has_value();
    }
    if (exec() != QDialog::Accepted || selectedFiles().isEmpty())
        return false;
    _path_name = selectedFiles().constFirst();
    return true;
}

void XCFileDialog::showEvent(QShowEvent *event)
{
    // The base class may place the dialog itself, so centring comes after it.
    QFileDialog::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored;
    // leaving it alone keeps the dialog where the user moved it.
    if (event->spontaneous() || parentWidget() == nullptr)
        return;
    // The parent may be a widget inside a window, so the dialog is centred on the whole top-level
    // window.
    const QWidget *parent = parentWidget()->window();
    QRect placed = frameGeometry();
    placed.moveCenter(parent->frameGeometry().center());
    move(placed.topLeft());
}

XCFileOpenDialog::XCFileOpenDialog(const char *folder, const char *default_ext,
                                   const char *file_name, int flags, const char *filter,
                                   QWidget *parent)
    : XCFileDialog(false, folder, default_ext, file_name, flags, filter, parent)
{
}

XCFileSaveDialog::XCFileSaveDialog(const char *folder, const char *default_ext,
                                   const char *file_name, int flags, const char *filter,
                                   QWidget *parent)
    : XCFileDialog(true, folder, default_ext, file_name, flags, filter, parent)
{
}
