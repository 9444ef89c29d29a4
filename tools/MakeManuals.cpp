// Prints the help documents written in Markdown to PDF files of the same stem. Pictures are found
// beside the source (relative paths from its folder) and shrunk to the width of the text.
// Usage: MakeManuals <source folder> <output folder> <stem>...; run with QT_QPA_PLATFORM=offscreen
// where there is no display.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <cstdio>
#include <vector>

namespace {

constexpr int Resolution = 300;
constexpr qreal MarginMillimetres = 20;
// Printing puts margins of its own, 2 cm each side, inside the page's; and it takes a picture's
// pixels as a screen's, 96 to the inch.
constexpr qreal PrintMarginMillimetres = 20;
constexpr qreal PicturePixelsPerInch = 96;
constexpr qreal MillimetresPerInch = 25.4;

// The widest a picture may be, in its pixels, to fit between the margins of an A4 page.
qreal TextWidthInPixels()
{
    const qreal text_mm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter).width() -
                          2 * (MarginMillimetres + PrintMarginMillimetres);
    return text_mm / MillimetresPerInch * PicturePixelsPerInch;
}

// Every picture of the document shrunk, keeping its proportions, to the width of the text; false
// (and the name said) when one cannot be read, so that a broken link fails the build.
bool FitPictures(QTextDocument &document, const QString &source)
{
    const qreal widest = TextWidthInPixels();
    struct Picture
    {
        int _position;
        int _length;
        QTextImageFormat _format;
    };
    // Found first, changed after: a new format may split or merge the fragments walked.
    std::vector<Picture> pictures;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                pictures.push_back({fragment.position(), fragment.length(),
                                    fragment.charFormat().toImageFormat()});
        }
    }
    for (Picture &picture : pictures) {
        QTextImageFormat &format = picture._format;
        // Printing lays out a copy of the document, which resolves names against the current
        // folder: the picture is named by its full path and handed over ready.
        const QUrl full = document.baseUrl().resolved(QUrl(format.name()));
        const QVariant data = document.resource(QTextDocument::ImageResource, full);
        QImage image = data.value<QImage>();
        if (image.isNull()) image = QImage::fromData(data.toByteArray());
        if (image.isNull()) {
            std::fprintf(stderr, "MakeManuals: %s: cannot read the picture %s\n",
                         qPrintable(source), qPrintable(format.name()));
            return false;
        }
        format.setName(full.toString());
        document.addResource(QTextDocument::ImageResource, full, image);
        if (image.width() > widest) {
            format.setWidth(widest);
            format.setHeight(widest * image.height() / image.width());
        }
        QTextCursor cursor(&document);
        cursor.setPosition(picture._position);
        cursor.setPosition(picture._position + picture._length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    return true;
}

bool Print(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "MakeManuals: cannot read %s\n", qPrintable(source));
        return false;
    }
    const QString text = QString::fromUtf8(in.readAll());
    QTextDocument document;
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(source).absolutePath() + QLatin1Char('/')));
    document.setMarkdown(text);
    if (!FitPictures(document, source)) return false;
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
