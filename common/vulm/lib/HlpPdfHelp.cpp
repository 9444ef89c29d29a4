// Opens the help documents in the desktop's PDF viewer.

#include "common/vulm/lib/HlpPdfHelp.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

namespace {

constexpr int HelpNotFoundId = 100;
constexpr int HelpNotShownId = 104;
// The desktop's own opener: it finds the viewer the desktop associates with the file.
constexpr const char *DesktopOpener = "xdg-open";

void ReportNotShown(const std::string &path, const QString &why)
{
    XC_LOG(LogToErrorLog, false, LogWarning, HelpNotShownId, "%s: %s", DesktopOpener,
           why.trimmed().toUtf8().constData());
    XC_LOG(LogToErrorLog, true, LogWarning, HelpNotShownId,
           "Cannot show %s: no program to view PDF documents could open it", path.c_str());
}

DocumentOpenerHook &Opener()
{
    static DocumentOpenerHook hook;
    return hook;
}

// The real file: as named from the current folder, else below the game's home folder.
std::string Located(const char *name)
{
    const QFileInfo here(QString::fromStdString(RealPath(name)));
    if (here.exists()) return here.absoluteFilePath().toStdString();
    const QFileInfo home(QString::fromStdString(RealPath(_GameHomeDirectory + "\\" + name)));
    return home.absoluteFilePath().toStdString();
}

} // namespace

void SetDocumentOpenerHook(DocumentOpenerHook hook)
{
    Opener() = std::move(hook);
}

void PdfHelp(const char *document)
{
    XC_TRACE(TraceLevel);
    const String name = GameFile(ManualsFolder, document);
    if (!FileExists(name.Text())) {
        XC_LOG(LogToEngineLog, false, LogWarning, HelpNotFoundId, "%s not found",
               ShownPath(name.Str()).c_str());
        return;
    }
    XC_DETAIL("pdf_file %s, gfnam %s", document, ShownPath(name.Str()).c_str());
    const std::string path = Located(name.Text());
    if (Opener()) {
        Opener()(path);
        return;
    }
    (void)OpenWithDesktop(path);
}

QProcess *OpenWithDesktop(const std::string &path)
{
    XC_TRACE(TraceLevel);
    // The file is one argument, never part of a command line. With no desktop running, the
    // opener waits while the viewer is open; a viewer still open at exit outlives the program.
    QPointer<QProcess> opener = new QProcess(QCoreApplication::instance());
    opener->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, path](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0)
                             ReportNotShown(path, QString::fromLocal8Bit(opener->readAll()));
                         opener->deleteLater();
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, path](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         ReportNotShown(path, opener->errorString());
                         opener->deleteLater();
                     });
    opener->start(QString::fromLatin1(DesktopOpener), {QString::fromStdString(path)});
    return opener != nullptr && opener->state() != QProcess::NotRunning ? opener.data() : nullptr;
}
