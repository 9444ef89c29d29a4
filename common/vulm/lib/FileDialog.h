#pragma once
// The open and save file dialogs: the platform's file chooser with a computed initial path, the
// filter in the "description|pattern|" form, and centring on the parent window.

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Option flags the file layer passes, with the platform dialog's values.
constexpr int OFN_OVERWRITEPROMPT = 0x2;
constexpr int OFN_HIDEREADONLY = 0x4;
constexpr int OFN_PATHMUSTEXIST = 0x800;
constexpr int OFN_FILEMUSTEXIST = 0x1000;

// What a file dialog is asked to show; a test installs a hook that answers in place of the user.
struct FileDialogRequest
{
    bool _save;
    QString _folder;
    QString _default_ext;
    QString _file_name;
    int _flags;
    QString _filter;
    QString _initial_path;
};
// The chosen path, or nothing when cancelled.
using FileDialogHook = std::function<std::optional<QString>(const FileDialogRequest &request)>;
void SetFileDialogHook(FileDialogHook hook);

// "Battle Files (*.btl)|*.btl|" as Qt's name filters: one "description (patterns)" per pair.
QStringList NameFilters(const QString &filter);
// The path the dialog starts on: with a file name the working folder, the dialog's folder and the
// name without any folder of its own; without one the working folder and "*." plus the extension.
// Either separator, '/' or '\', is taken in the name.
QString InitialFilePath(const QString &working_folder, const QString &folder,
                        const QString &file_name, const QString &default_ext);

// The file chooser both dialogs share; DoModal answers true on OK, with the path in PathName.
class XCFileDialog : public QFileDialog
{
public:
    XCFileDialog(bool save, const char *folder, const char *default_ext, const char *file_name,
                 int flags, const char *filter, QWidget *parent);

    bool DoModal();
    QString PathName() const { return _path_name; }
    const FileDialogRequest &Request() const { return _request; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    FileDialogRequest _request;
    QString _path_name;
};

class XCFileOpenDialog : public XCFileDialog
{
public:
    XCFileOpenDialog(const char *folder, const char *default_ext, const char *file_name, int flags,
                     const char *filter, QWidget *parent);
};

class XCFileSaveDialog : public XCFileDialog
{
public:
    XCFileSaveDialog(const char *folder, const char *default_ext, const char *file_name, int flags,
                     const char *filter, QWidget *parent);
};
