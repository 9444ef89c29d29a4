// Draws every picture the program loads, below a home folder: the map sheets of "Map/" and
// "Map/Alt/", the panel pictures of "Info/", the phase box and victory pictures of "Screens/"
// and the program's own pictures of "Resources/". With --probe each cell is one flat colour that
// names its file and cell (tools/ArtProbe.h), for the drawing tests. One run always writes the
// same bytes.
// Usage: MakeArt [--probe] <home folder>
//        MakeArt --preview <home folder> <picture folder>   (pictures of the art in use)

#include "common/platform/BmpFormat.h"
#include "tools/ArtProbe.h"
#include "tools/art/Art.h"
#include "tools/art/Preview.h"

#include <QGuiApplication>
#include <QImage>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

QImage ProbeImage(const ArtFile &file, int number)
{
    const ProbeRgb back = file._transparent ? ProbeKey : ProbeBackground;
    QImage image(file._width, file._height, QImage::Format_RGB32);
    image.fill(qRgb(back._r, back._g, back._b));
    for (std::size_t n : ProbePaintOrder(file)) {
        const ArtCell &cell = file._cells[n];
        const ProbeRgb c = ProbeColour(number, static_cast<int>(n));
        const ArtRect &r = cell._rect;
        for (int y = r._y; y < r._y + r._h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = r._x; x < r._x + r._w; ++x)
                if (InsideArtCell(file, cell, x, y)) line[x] = qRgb(c._r, c._g, c._b);
        }
    }
    // The transparent colour of a sheet is its pixel (0, 0).
    if (file._transparent) image.setPixel(0, 0, qRgb(ProbeKey._r, ProbeKey._g, ProbeKey._b));
    return image;
}

bool WriteImage(const QImage &image, const std::filesystem::path &path)
{
    BmpBlock block;
    if (!MakeBmpBlock(image.width(), image.height(), 24, 0, block)) return false;
    const std::int64_t row_bytes = BmpRowBytes(image.width(), 24);
    for (int y = 0; y < image.height(); ++y) {
        // Rows run bottom first, each pixel blue, green, red.
        unsigned char *out =
            block._data.get() + block._bits_offset +
            static_cast<std::size_t>(row_bytes) * static_cast<std::size_t>(image.height() - 1 - y);
        const auto *in = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            *out++ = static_cast<unsigned char>(qBlue(in[x]));
            *out++ = static_cast<unsigned char>(qGreen(in[x]));
            *out++ = static_cast<unsigned char>(qRed(in[x]));
        }
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return out && WriteBmp(out, block) && out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    const bool probe = argc == 3 && std::strcmp(argv[1], "--probe") == 0;
    const bool preview = argc == 4 && std::strcmp(argv[1], "--preview") == 0;
    if (argc != 2 && !probe && !preview) {
        std::fprintf(stderr, "usage: MakeArt [--probe] <home folder>\n");
        return 2;
    }
    // The tool draws off screen; it needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (preview) return art::WritePreviews(argv[2], argv[3]) ? 0 : 1;
    const std::filesystem::path home = argv[argc - 1];
    const std::vector<ArtFile> catalogue = ArtCatalogue();

    // Each file is drawn on its own from its own data, so the files can be shared out among
    // threads without changing a byte.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ok{true};
    auto work = [&]() {
        for (std::size_t n = next++; n < catalogue.size(); n = next++) {
            const ArtFile &file = catalogue[n];
            const QImage image =
                probe ? ProbeImage(file, static_cast<int>(n)) : DrawNormalArt(file);
            if (image.isNull()) {
                std::fprintf(stderr, "MakeArt: no painter draws %s\n", file._name.c_str());
                ok = false;
                continue;
            }
            if (!WriteImage(image, home / file._name)) {
                std::fprintf(stderr, "MakeArt: cannot write %s\n",
                             (home / file._name).string().c_str());
                ok = false;
            }
        }
    };
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(work);
    for (std::thread &t : pool)
        t.join();
    return ok ? 0 : 1;
}
