// Prints the help documents written in Markdown to PDF files of the same stem.
// Usage: MakeManuals <source folder> <output folder> <stem>...; run with QT_QPA_PLATFORM=offscreen
// where there is no display.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

namespace {

constexpr int Resolution = 300;
constexpr qreal MarginMillimetres = 20;

bool Print(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "MakeManuals: cannot read %s\n", qPrintable(source));
        return false;
    }
    const QString text = QString::fromUtf8(in.readAll());
    QTextDocument document;
    document.setMarkdown(text);
    const QString title = text.section('\n', 0, 0).remove(QLatin1Char('#')).trimmed();
    QPdfWriter writer(target);
    writer.setResolution(Resolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(
        QMarginsF(MarginMillimetres, MarginMillimetres, MarginMillimetres, MarginMillimetres),
        QPageLayout::Millimeter);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("zrk"));
    document.print(&writer);
    return QFile::exists(target);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: MakeManuals <source folder> <output folder> <stem>...\n");
        return 2;
    }
    const QDir source(QString::fromLocal8Bit(argv[1]));
    const QDir target(QString::fromLocal8Bit(argv[2]));
    if (!QDir().mkpath(target.path())) {
        std::fprintf(stderr, "MakeManuals: cannot make %s\n", argv[2]);
        return 1;
    }
    bool ok = true;
    for (int i = 3; i < argc; ++i) {
        const QString stem = QString::fromLocal8Bit(argv[i]);
        ok &= Print(source.filePath(stem + ".md"), target.filePath(stem + ".pdf"));
    }
    return ok ? 0 : 1;
}
