#pragma once
// Picture files written band by band of rows, so that a picture larger than memory can be
// encoded: PNG through libpng's row writer, JPEG through libjpeg's scanline writer. The file is
// written beside its name and renamed over it once complete, so a failed write keeps an older one.

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class ImageFileType {
    Png,
    Jpeg,
};

// The type a file name's extension asks for: ".png", ".jpg" or ".jpeg" in any letter case.
std::optional<ImageFileType> ImageFileTypeOf(std::string_view file_name);

class XCImageRowWriter
{
public:
    XCImageRowWriter();
    // A picture not finished is abandoned: its temporary file is removed, the named one kept.
    ~XCImageRowWriter();
    XCImageRowWriter(const XCImageRowWriter &) = delete;
    XCImageRowWriter &operator=(const XCImageRowWriter &) = delete;

    // Starts a picture of that size; false for a size that is not positive or a file that
    // cannot be made.
    [[nodiscard]] bool Open(const std::string &file_name, ImageFileType type, int width,
                            int height);
    // Appends count rows of a picture as wide as the file, from its row first on; false when
    // they do not fit what is left of the picture or the file cannot be written.
    [[nodiscard]] bool WriteRows(const QImage &rows, int first, int count);
    // Ends the picture, every row written, and puts the file in place of the named one.
    [[nodiscard]] bool Finish();
    int RowsWritten() const;

private:
    struct Encoder;
    std::unique_ptr<Encoder> _encoder;
};
