// Opens the files of recording and replay for the multi-player layer.

#include "zrk/ModemRecord.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"
#include "common/vulm/lib/FileDialog.h"

#include <QDir>
#include <QFile>

#include <fstream>
#include <string>

namespace {

std::string LocalPath(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    return RealPath(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}

} // namespace

bool OpenLogFile(QWidget *parent, std::unique_ptr<std::ostream> &log, QString *path)
{
    XC_TRACE(TraceLevel);
    // A fresh game folder has no "Saves" yet; without it the dialog would open elsewhere and the
    // recording be put where "Replay..." does not look.
    (void)QDir().mkpath(QString::fromLatin1(RecordFolder));
    XCFileSaveDialog dialog(RecordFolder, RecordExtension, RecordFileName,
                            OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, RecordFilter, parent);
    if (!dialog.DoModal()) return false;
    const QString chosen = dialog.PathName();
    auto out = std::make_unique<std::ofstream>(LocalPath(chosen), std::ios::out | std::ios::trunc);
    if (!out->is_open() || !out->good()) {
        MessageBoxX("Error opening replay file", "Replay Error", MB_OK);
        return false;
    }
    if (log != nullptr) log->flush();
    log = std::move(out);
    if (path != nullptr) *path = chosen;
    return true;
}

bool OpenLogFile(QWidget *parent, modem::RecordLog &log)
{
    std::unique_ptr<std::ostream> out;
    QString path;
    if (!OpenLogFile(parent, out, &path)) return false;
    log.Close();
    log.Open(std::move(out), path.toStdString());
    return true;
}

std::unique_ptr<std::istream> OpenReplayFile(const QString &path)
{
    auto in = std::make_unique<std::ifstream>(LocalPath(path), std::ios::in);
    if (!in->is_open()) return nullptr;
    return in;
}
