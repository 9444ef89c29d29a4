// The file layer's chooser of scenarios and saved battles, with the preview of the chosen file.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/platform/DialogUnits.h"
#include "common/platform/FilePath.h"
#include "common/platform/InputGuard.h"
#include "zrk/DialogParts.h"
#include "zrk/FileM.h"
#include "zrk/FilePreview.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>
#include <fstream>

namespace {

// Shows the files that fit the chosen kind and mode, with a preview of the current one. The kind
// and mode radios set _new and _mode, from which Fill rebuilds the list out of one folder. Fill
// ends in Preview, which stores the current row's name in _selected and shows what ReadFilePreview
// finds at the head of that file. Picking another row runs Preview alone, while a confirmed
// deletion runs Fill again. Fill looks its controls up by id, so the constructor makes them all
// before the first call.
constexpr int OpenErrorId = 102;
constexpr int ModeCount = 5;
// The mode of each mode radio, from 104 on.
constexpr std::array<int, ModeCount> RadioModes = {0, 1, 2, 3, 5};
// The one mode that lists no files: Fill leaves the list empty and OnMode disables the kind
// radios.
constexpr int CallerMode = 2;
// Holds a row's last write time beside its text, so that Fill can compare dates without asking the
// disk again.
constexpr int LastWriteRole = Qt::UserRole + 1;

// The label sits 9 units above the field and is 8 high, which leaves a gap of one: a field at 152
// has its label from 143 to 151. The dialog owns both widgets as their parent.
QLineEdit *MakeField(QDialog &dialog, const char *label, int id, const QRect &units)
{
    auto *text = new QLabel(QString::fromLatin1(label), &dialog);
    text->setGeometry(MapDialogRect(dialog.font(), {units.left(), units.top() - 9, 80, 8}));
    auto *edit = new QLineEdit(&dialog);
    SetControlId(edit, id);
    edit->setReadOnly(true);
    edit->setGeometry(MapDialogRect(dialog.font(), units));
    text->setBuddy(edit);
    return edit;
}

// A name only the saved battles' folder may hold: a plain file name, no folder part.
bool IsPlainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && name != QLatin1String("..") &&
           name != QLatin1String(".") && IsConfinedName(name.toStdString());
}

} // namespace

FileSelDialog::FileSelDialog(QWidget *parent)
    : QDialog(parent)
    , _list(nullptr)
    , _title(nullptr)
    , _turns(nullptr)
    , _designer(nullptr)
    , _description(nullptr)
    , _new(true)
    , _mode(0)
{
    XC_TRACE(TraceConstructor);
    setObjectName(QString::fromLatin1(TemplateName));
    setWindowTitle(QString::fromLatin1(Caption));
    const QFont &units = font();

    auto *kinds = new QGroupBox(QStringLiteral("File"), this);
    kinds->setGeometry(MapDialogRect(units, {7, 7, 100, 50}));
    auto *kinds_layout = new QVBoxLayout(kinds);
    auto *kind_group = new QButtonGroup(kinds);
    static constexpr const char *KindTexts[] = {"New", "Old (by Name)", "Old (by Date)"};
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(QString::fromLatin1(KindTexts[i]), kinds);
        SetControlId(radio, NewId + i);
        kind_group->addButton(radio);
        kinds_layout->addWidget(radio);
        // A change of radio toggles two buttons, one off and one on. Acting on the one that went
        // on gives a single refill for each choice.
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on) OnKind();
        });
    }
    auto *modes = new QGroupBox(QStringLiteral("Mode"), this);
    modes->setGeometry(MapDialogRect(units, {7, 62, 100, 76}));
    auto *modes_layout = new QVBoxLayout(modes);
    auto *mode_group = new QButtonGroup(modes);
    static constexpr const char *ModeTexts[] = {"Normal", "Direct-Play Host", "Direct-Play Caller",
                                                "Play-By-E-Mail", "Two-Player Hot-Seat"};
    for (int i = 0; i < ModeCount; ++i) {
        auto *radio = new QRadioButton(QString::fromLatin1(ModeTexts[i]), modes);
        SetControlId(radio, NormalId + i);
        mode_group->addButton(radio);
        modes_layout->addWidget(radio);
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on) OnMode();
        });
    }

    _list = new QListWidget(this);
    SetControlId(_list, ListId);
    _list->setGeometry(MapDialogRect(units, {114, 7, 150, 131}));
    connect(_list, &QListWidget::currentRowChanged, this, [this] { Preview(); });
    connect(_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

    _title = MakeField(*this, "Title", TitleId, {7, 152, 200, 12});
    _turns = MakeField(*this, "Turns", TurnsId, {214, 152, 50, 12});
    _designer = MakeField(*this, "Designer", DesignerId, {7, 177, 257, 12});
    auto *description_label = new QLabel(QStringLiteral("Description"), this);
    description_label->setGeometry(MapDialogRect(units, {7, 193, 80, 8}));
    _description = new QPlainTextEdit(this);
    SetControlId(_description, DescriptionId);
    _description->setReadOnly(true);
    _description->setGeometry(MapDialogRect(units, {7, 202, 257, 50}));
    description_label->setBuddy(_description);

    QPushButton *ok = MakeDialogButton(*this, "OK", OkId, {7, 259, 50, 14});
    ok->setDefault(true);
    ConnectCommand(ok, &QPushButton::clicked, this, [this] { accept(); });
    QPushButton *cancel = MakeDialogButton(*this, "Cancel", CancelId, {62, 259, 50, 14});
    ConnectCommand(cancel, &QPushButton::clicked, this, [this] { reject(); });
    QPushButton *remove = MakeDialogButton(*this, "Delete", DeleteId, {117, 259, 50, 14});
    ConnectCommand(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    MakeHelpButton(*this, HelpId, {214, 259, 50, 14});
    setFixedSize(MapDialogRect(units, {0, 0, 271, 280}).size());

    // Start: "New" and "Normal", then the list.
    {
        // The slots are already connected, so checking "New" unblocked would run OnKind and fill
        // the list an extra time. _new and _mode already hold the matching values, true and 0.
        const QSignalBlocker quiet_new(FindControl(this, NewId));
        const QSignalBlocker quiet_normal(FindControl(this, NormalId));
        SetControlCheck(this, NewId, true);
        SetControlCheck(this, NormalId, true);
    }
    Fill();
    _list->setFocus();
}

// The result is a file filter, wildcard included. The caller's mode has no case here and takes the
// default, which Pattern answers with the scenarios.
const char *FileSelDialog::SavedExtension(int mode)
{
    switch (mode) {
    case 0:
        return "*.btl";
    case 1:
        return "*.btx";
    case 3:
        return "*.bte";
    case 5:
        return "*.btt";
    default:
        return "";
    }
}

// Folder and filter are joined by a backslash, and Fill cuts them apart again at the last one, so
// a filter must not hold a backslash itself. Old files in mode 3 give the saves folder with
// "*.bte".
QString FileSelDialog::Pattern(bool scenarios, int mode)
{
    if (scenarios || SavedExtension(mode)[0] == '\0')
        return QStringLiteral("%1\\%2").arg(QString::fromLatin1(ScenariosFolder.Text()),
                                            QStringLiteral("*.scn"));
    return QStringLiteral("%1\\%2").arg(QString::fromLatin1(SavesFolder.Text()),
                                        QString::fromLatin1(SavedExtension(mode)));
}

void FileSelDialog::Fill()
{
    XC_TRACE(TraceLevel);
    // Clearing the list and setting its current row would each signal a row change and run
    // Preview. The list stays quiet, and the single call at the end covers the empty list too.
    const QSignalBlocker quiet(_list);
    _list->clear();
    FindControl(this, DeleteId)->setEnabled(!_new);
    if (_mode != CallerMode) {
        const QString pattern = Pattern(_new, _mode);
        const qsizetype cut = pattern.lastIndexOf(QLatin1Char('\\'));
        const QDir folder(QString::fromStdString(RealPath(pattern.left(cut).toStdString())));
        const QString filter = pattern.mid(cut + 1);
        const bool by_date = IsControlChecked(this, ByDateId) && !_new;
        // Left unsorted by the folder, since the loop below puts each file in its place.
        const QFileInfoList files =
            folder.entryInfoList({filter}, QDir::Files | QDir::Readable, QDir::NoSort);
        for (const QFileInfo &file : files) {
            const QString name = file.fileName();
            const QDateTime written = file.lastModified();
            int at = 0;
            // Stable: an entry goes after those equal to it.
            for (; at < _list->count(); ++at) {
                const QListWidgetItem *entry = _list->item(at);
                // By date the newest comes first: with rows of 12:00 and 10:00, a file of 11:00
                // stops at the second row and goes in before it. By name the order is ascending,
                // with upper and lower case alike.
                if (by_date ? entry->data(LastWriteRole).toDateTime() < written
                            : QString::compare(entry->text(), name, Qt::CaseInsensitive) > 0)
                    break;
            }
            auto *line = new QListWidgetItem(name);
            line->setData(LastWriteRole, written);
            _list->insertItem(at, line);
        }
        if (_list->count() > 0) _list->setCurrentRow(0);
    }
    Preview();
}

void FileSelDialog::Preview()
{
    // Cleared before the row is looked at, so an empty list leaves no earlier name selected and no
    // earlier text in the fields.
    _selected.clear();
    _title->clear();
    _turns->clear();
    _designer->clear();
    _description->clear();
    const QListWidgetItem *line = _list->currentItem();
    if (line == nullptr) return;
    _selected = line->text();
    // The name decides the folder and the kind of preview, not _new: "ridge.btl" is a saved
    // battle, while "ridge.scn" and even "ridge.bt.scn" are scenarios.
    const bool saved = _selected.contains(QLatin1String(".bt"), Qt::CaseInsensitive) &&
                       !_selected.contains(QLatin1String(".sc"), Qt::CaseInsensitive);
    const String path =
        GameFile(saved ? SavesFolder : ScenariosFolder, _selected.toLocal8Bit().constData());
    // A listed name is a plain file name; anything else would reach outside the folder.
    std::ifstream in;
    // A refused name leaves the stream closed and so ends in the same error branch as a file that
    // cannot be opened.
    if (IsPlainName(_selected)) in.open(RealPath(path.Str()), std::ios::binary);
    if (!in.is_open()) {
        (void)XC_FILE_ERROR(OpenErrorId, path.Str(), "file open error");
        return;
    }
    // The reader's result is ignored on purpose: after a file that ends early, the parts read so
    // far are shown and the others stay empty.
    FilePreview preview;
    (void)ReadFilePreview(in, saved ? _mode : PreviewScenario, preview);
    _title->setText(QString::fromLatin1(preview._title.Text()));
    _turns->setText(QString::fromLatin1(preview._turns.Text()));
    _designer->setText(QString::fromLatin1(preview._designer.Text()));
    _description->setPlainText(
        QString::fromLatin1(preview._description.Text()).replace(QLatin1String("\r\n"), "\n"));
}

void FileSelDialog::OnKind()
{
    _new = IsControlChecked(this, NewId);
    // ReadFilePreview gives a designer and a description for scenarios only, so both fields are
    // greyed for saved battles.
    _designer->setEnabled(_new);
    _description->setEnabled(_new);
    // Runs for a change between the two old kinds as well, because the order of the rows differs.
    Fill();
}

void FileSelDialog::OnMode()
{
    // Kept for the comparison at the end, which must tell whether the caller's mode was entered or
    // left.
    const int old_mode = _mode;
    // Radio positions and modes part at the last entry: the fifth radio, i = 4, stands for mode 5.
    for (int i = 0; i < ModeCount; ++i)
        if (IsControlChecked(this, NormalId + i)) _mode = RadioModes[static_cast<std::size_t>(i)];
    for (int id = NewId; id <= ByDateId; ++id)
        FindControl(this, id)->setEnabled(_mode != CallerMode);
    // Scenarios are the same in every mode but the caller's. With "New" checked, going from 0 to 3
    // keeps the list and its current row, while going from 0 to 2 empties it. Saved battles differ
    // by mode and are always listed anew.
    if (!_new || (old_mode == CallerMode) != (_mode == CallerMode)) Fill();
}

void FileSelDialog::OnDelete()
{
    XC_TRACE(TraceLevel);
    const QListWidgetItem *line = _list->currentItem();
    // Only a listed saved battle, by its plain name, inside "Saves".
    if (_new || line == nullptr || !IsPlainName(line->text())) return;
    // Copied before the question is asked, so nothing after the message box depends on the list
    // item.
    const QString name = line->text();
    if (MessageBoxX(DeleteQuestion, Caption, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    const String path = GameFile(SavesFolder, name.toLocal8Bit().constData());
    // A failed removal is logged and goes on to Fill all the same, so the list shows what the
    // folder really holds.
    if (!QFile::remove(QString::fromStdString(RealPath(path.Str()))))
        XC_LOG(LogToErrorLog, false, LogError, 0, "%s could not be deleted",
               ShownPath(path.Str()).c_str());
    Fill();
}
