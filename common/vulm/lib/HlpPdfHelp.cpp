#include "common/vulm/lib/HlpPdfHelp.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

constexpr int NotFoundId = 100;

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
        XC_LOG(LogToEngineLog, false, LogWarning, NotFoundId, "%s not found", name.Text());
        return;
    }
    XC_DETAIL("pdf_file %s, gfnam %s", document, name.Text());
    const std::string path = Located(name.Text());
    if (Opener()) {
        Opener()(path);
        return;
    }
    // The viewer gets the file as a URL, never through a command line.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}
