// Writes PNG and JPEG pictures band by band, so that a whole-map snapshot larger than memory can be
// saved.

#include "common/platform/ImageRows.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <jpeglib.h>
#include <png.h>
#include <system_error>
#include <vector>

namespace {

// Fast settings: a whole-map picture runs to hundreds of megapixels, and the view's flat art
// gains little from harder compression.
constexpr int PngCompressionLevel = 3;
constexpr int JpegQuality = 90;
constexpr int BytesPerPixel = 4; // the rows as the drawing surfaces hold them: B, G, R, unused
constexpr int OpenErrorId = 102;

// Only the name's characters are lowered, so extension has to be passed in lower case: "MAP.PNG"
// matches ".png".
bool EndsWith(std::string_view name, std::string_view extension)
{
    if (name.size() < extension.size()) return false;
    const std::string_view tail = name.substr(name.size() - extension.size());
    return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

void PngError(png_structp png, png_const_charp message)
{
    XC_LOG(LogToEngineLog, false, LogNotice, 0, "in %s(), %s", "PngError", message);
    // libpng must not get control back from its error handler. The jump lands in whichever of
    // PngStart, PngRows or PngEnd is running, and that one returns false.
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp)
{}

// libjpeg's error manager, leaving by a jump to the call that failed.
struct JpegError
{
    // Has to stay the first member: JpegErrorExit gets a pointer to the manager and casts it to
    // the whole JpegError to reach _jump.
    jpeg_error_mgr _manager;
    std::jmp_buf _jump;
};

void JpegErrorExit(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    XC_LOG(LogToEngineLog, false, LogNotice, 0, "in %s(), %s", "JpegErrorExit", message);
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->_jump, 1);
}

void JpegMessage(j_common_ptr)
{}

// The library calls below leave by a jump on failure; each runs in a function of its own that
// holds no object with a destructor, so that the jump skips nothing.
bool PngStart(png_structp png, png_infop info, std::FILE *file, int width, int height)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, PngCompressionLevel);
    // One filter for every row: trying all five per row costs three times as much.
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_write_info(png, info);
    png_set_bgr(png);
    // On writing, this drops the fourth byte of each pixel, so 4-byte rows go into a 3-byte RGB
    // file.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    return true;
}

bool PngRows(png_structp png, png_bytepp rows, int count)
{
    // Set anew in every step, because the target left by the previous step belongs to a function
    // that has already returned.
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_rows(png, rows, static_cast<png_uint_32>(count));
    return true;
}

bool PngEnd(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_end(png, info);
    return true;
}

bool JpegStart(jpeg_compress_struct *jpeg, JpegError *error, std::FILE *file, int width, int height)
{
    jpeg->err = jpeg_std_error(&error->_manager);
    error->_manager.error_exit = JpegErrorExit;
    error->_manager.output_message = JpegMessage;
    // Comes after the handlers are in place and before jpeg_create_compress, since that call can
    // already report an error through them.
    if (setjmp(error->_jump)) return false;
    jpeg_create_compress(jpeg);
    jpeg_stdio_dest(jpeg, file);
    jpeg->image_width = static_cast<JDIMENSION>(width);
    jpeg->image_height = static_cast<JDIMENSION>(height);
    jpeg->input_components = BytesPerPixel;
    // Must be set before jpeg_set_defaults, which chooses the file's colour space from it.
    jpeg->in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(jpeg);
    jpeg_set_quality(jpeg, JpegQuality, TRUE);
    jpeg_start_compress(jpeg, TRUE);
    return true;
}

bool JpegRows(jpeg_compress_struct *jpeg, JpegError *error, JSAMPARRAY rows, int count)
{
    if (setjmp(error->_jump)) return false;
    JDIMENSION done = 0;
    // jpeg_write_scanlines may take fewer rows than offered, so the loop advances by the number it
    // reports.
    while (done < static_cast<JDIMENSION>(count))
        done += jpeg_write_scanlines(jpeg, rows + done, static_cast<JDIMENSION>(count) - done);
    return true;
}

bool JpegEnd(jpeg_compress_struct *jpeg, JpegError *error)
{
    if (setjmp(error->_jump)) return false;
    jpeg_finish_compress(jpeg);
    return true;
}

} // namespace

std::optional<ImageFileType> ImageFileTypeOf(std::string_view file_name)
{
    if (EndsWith(file_name, ".png")) return ImageFileType::Png;
    if (EndsWith(file_name, ".jpg") || EndsWith(file_name, ".jpeg")) return ImageFileType::Jpeg;
    return std::nullopt;
}

struct XCImageRowWriter::Encoder
{
    // Cleans up after a failed start, a dropped picture and a completed one alike. Finish leaves
    // _file null once closed, so it is not closed twice, and the error_code form of remove keeps a
    // missing file from throwing here.
    ~Encoder()
    {
        if (_png != nullptr) png_destroy_write_struct(&_png, &_info);
        if (_jpeg_made) jpeg_destroy_compress(&_jpeg);
        if (_file != nullptr) std::fclose(_file);
        if (!_finished) {
            std::error_code error;
            std::filesystem::remove(_temporary, error);
        }
    }

    ImageFileType _type = ImageFileType::Png;
    std::filesystem::path _real;
    std::filesystem::path _temporary;
    std::FILE *_file = nullptr;
    int _width = 0;
    int _height = 0;
    int _rows = 0;
    // Set when writing or finishing goes wrong and not cleared again; WriteRows and Finish then
    // refuse, so a library that left by a jump is not called for more rows.
    bool _failed = false;
    bool _finished = false;
    png_structp _png = nullptr;
    png_infop _info = nullptr;
    jpeg_compress_struct _jpeg{};
    // _jpeg keeps a pointer to this, so the Encoder must not change address; it lives on the heap,
    // and only the owning pointer moves.
    JpegError _jpeg_error{};
    bool _jpeg_made = false;
    std::vector<unsigned char *> _row_pointers;
};

XCImageRowWriter::XCImageRowWriter() = default;

XCImageRowWriter::~XCImageRowWriter() = default;

bool XCImageRowWriter::Open(const std::string &file_name, ImageFileType type, int width, int height)
{
    // Drops an unfinished picture first, even if the new size is then refused. Done later, its
    // destructor could remove the new picture's temporary file when both have the same name.
    _encoder.reset();
    if (width <= 0 || height <= 0) return false;
    auto encoder = std::make_unique<Encoder>();
    encoder->_type = type;
    encoder->_width = width;
    encoder->_height = height;
    encoder->_real = RealPath(file_name);
    encoder->_temporary = encoder->_real;
    // Appended to the whole name, "map.png" giving "map.png.tmp", so the file lies in the same
    // directory and the final rename needs no copying.
    encoder->_temporary += ".tmp";
    encoder->_file = std::fopen(encoder->_temporary.c_str(), "wb");
    if (encoder->_file == nullptr) {
        XC_LOG(LogToErrorLog, false, LogError, OpenErrorId, "%s file open error",
               ShownPath(file_name).c_str());
        return false;
    }
    bool started = false;
    if (type == ImageFileType::Png) {
        encoder->_png =
            png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
        if (encoder->_png != nullptr) encoder->_info = png_create_info_struct(encoder->_png);
        started = encoder->_info != nullptr &&
                  PngStart(encoder->_png, encoder->_info, encoder->_file, width, height);
    } else {
        // Set before the start so that a start failing half-way is still released; _jpeg begins
        // zeroed, which jpeg_destroy_compress accepts.
        encoder->_jpeg_made = true;
        started = JpegStart(&encoder->_jpeg, &encoder->_jpeg_error, encoder->_file, width, height);
    }
    // The local encoder is destroyed here with its files, and _encoder stays null, so later
    // WriteRows and Finish calls return false.
    if (!started) return false;
    _encoder = std::move(encoder);
    return true;
}

bool XCImageRowWriter::WriteRows(const QImage &rows, int first, int count)
{
    if (_encoder == nullptr || _encoder->_failed) return false;
    Encoder &e = *_encoder;
    if (count <= 0) return count == 0;
    // With 960 of 1000 rows written, a band of 50 is refused because only 40 are left. Nothing is
    // written and _failed stays unset, so a fitting band can still follow. Comparing against
    // differences avoids overflow in first + count.
    if (rows.format() != QImage::Format_RGB32 || rows.width() != e._width || first < 0 ||
        count > rows.height() - first || count > e._height - e._rows)
        return false;
    // The libraries take rows as writable pointers but only read them.
    e._row_pointers.resize(static_cast<std::size_t>(count));
    for (int y = 0; y < count; ++y)
        e._row_pointers[static_cast<std::size_t>(y)] =
            const_cast<unsigned char *>(rows.constScanLine(first + y));
    const bool written = e._type == ImageFileType::Png
                             ? PngRows(e._png, e._row_pointers.data(), count)
                             : JpegRows(&e._jpeg, &e._jpeg_error, e._row_pointers.data(), count);
    if (!written || std::ferror(e._file) != 0) {
        e._failed = true;
        return false;
    }
    e._rows += count;
    return true;
}

bool XCImageRowWriter::Finish()
{
    if (_encoder == nullptr || _encoder->_failed) return false;
    Encoder &e = *_encoder;
    // A short picture is refused without being marked failed; the remaining rows can still be
    // written and Finish called again.
    if (e._rows != e._height) return false;
    const bool ended =
        e._type == ImageFileType::Png ? PngEnd(e._png, e._info) : JpegEnd(&e._jpeg, &e._jpeg_error);
    // Buffered bytes may reach the file only now, so a full disk can first show here.
    const bool flushed = ended && std::fflush(e._file) == 0 && std::ferror(e._file) == 0;
    const bool closed = std::fclose(e._file) == 0;
    // fclose gives up the stream even when it fails, so the destructor must not see it again.
    e._file = nullptr;
    if (!flushed || !closed) {
        e._failed = true;
        return false;
    }
    std::error_code error;
    // Runs only after every byte was flushed and the file closed, so the real name never receives
    // a partial picture. If it fails, the destructor removes the temporary file.
    std::filesystem::rename(e._temporary, e._real, error);
    if (error) {
        e._failed = true;
        return false;
    }
    e._finished = true;
    return true;
}

// Counts rows accepted since the last successful Open; the count remains after Finish or a
// failure.
int XCImageRowWriter::RowsWritten() const
{
    return _encoder == nullptr ? 0 : _encoder->_rows;
}
