// Reads and writes the BMP files the art comes in, checking every header field before a picture is
// trusted.

#include "common/platform/BmpFormat.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <streambuf>

namespace {

// Converts between BMP files and one memory block that holds the info header, colour table and
// pixel rows back to back. Fields are decoded and encoded byte by byte, so neither struct layout
// nor host byte order matters. ReadBmpInfo, FindBmpRows and ReadBmp share ReadHeaders, which must
// succeed before the dimensions are used to size anything. ReadBmp copies the picture into a block
// of its own, while FindBmpRows points into bytes the caller already holds. MakeBmpBlock builds an
// empty picture in the same layout, which is what lets WriteBmp send a block out in one piece
// after a fresh file header.
constexpr int ColorEntryBytes = 4;
constexpr int MaxTableColors = 256;
constexpr int TrueColorBits = 24;

std::uint16_t Get16(const unsigned char *p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t Get32(const unsigned char *p)
{
    // Each byte is widened to unsigned before the shift; a top byte of 0x80 or more would
    // otherwise be shifted into the sign bit of an int.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void Put16(unsigned char *p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

bool ReadBytes(std::istream &in, unsigned char *to, std::size_t count)
{
    // read() may stop early at the end of the stream, so success is judged by gcount. A count of
    // 0, as for the missing table of a 24-bit picture, succeeds.
    in.read(reinterpret_cast<char *>(to), static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(in.gcount()) == count;
}

// Skips forward by reading, so that pipes and short files fail the same way as files.
bool SkipBytes(std::istream &in, std::uint64_t count)
{
    char buffer[4096];
    while (count > 0) {
        // The minimum is taken in 64 bits because count may exceed what streamsize or size_t
        // holds. Skipping 5000 bytes takes one read of 4096 and one of 904.
        const auto chunk =
            static_cast<std::streamsize>(std::min<std::uint64_t>(count, sizeof buffer));
        in.read(buffer, chunk);
        if (in.gcount() != chunk) return false;
        count -= static_cast<std::uint64_t>(chunk);
    }
    return true;
}

// Bytes left in a stream that can tell, or -1; a short file is refused before its picture is
// allocated.
std::int64_t RemainingBytes(std::istream &in)
{
    const std::istream::pos_type here = in.tellg();
    if (here == std::istream::pos_type(-1)) return -1;
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    // The position is put back before the result is judged, since the caller goes on reading the
    // colour table from here.
    in.seekg(here);
    if (end == std::istream::pos_type(-1) || !in) return -1;
    return static_cast<std::int64_t>(end - here);
}

// Zero and negative sides are refused, so a file that marks top-down rows with a negative height
// is not accepted.
bool IsSoundSize(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= BmpMaxSide && height <= BmpMaxSide;
}

} // namespace

BmpInfoHeader DecodeBmpInfoHeader(const unsigned char *bytes)
{
    BmpInfoHeader h;
    h._size = Get32(bytes);
    // Width, height and the two resolutions are signed in the file: the bytes FF FF FF FF come out
    // as -1, which the size check can then refuse.
    h._width = static_cast<std::int32_t>(Get32(bytes + 4));
    h._height = static_cast<std::int32_t>(Get32(bytes + 8));
    h._planes = Get16(bytes + 12);
    h._bit_count = Get16(bytes + 14);
    h._compression = Get32(bytes + 16);
    h._size_image = Get32(bytes + 20);
    h._x_pels_per_meter = static_cast<std::int32_t>(Get32(bytes + 24));
    h._y_pels_per_meter = static_cast<std::int32_t>(Get32(bytes + 28));
    h._clr_used = Get32(bytes + 32);
    h._clr_important = Get32(bytes + 36);
    return h;
}

void EncodeBmpInfoHeader(const BmpInfoHeader &h, unsigned char *bytes)
{
    Put32(bytes, h._size);
    Put32(bytes + 4, static_cast<std::uint32_t>(h._width));
    Put32(bytes + 8, static_cast<std::uint32_t>(h._height));
    Put16(bytes + 12, h._planes);
    Put16(bytes + 14, h._bit_count);
    Put32(bytes + 16, h._compression);
    Put32(bytes + 20, h._size_image);
    Put32(bytes + 24, static_cast<std::uint32_t>(h._x_pels_per_meter));
    Put32(bytes + 28, static_cast<std::uint32_t>(h._y_pels_per_meter));
    Put32(bytes + 32, h._clr_used);
    Put32(bytes + 36, h._clr_important);
}

// Also the upper limit for a block's table. 24-bit pixels carry their own colour, so that depth
// gives 0, as does an unsupported one.
int BmpColorsForBits(int bits)
{
    switch (bits) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return MaxTableColors;
    default:
        return 0;
    }
}

// Picks the smallest depth whose table holds the colours: 16 gives 4 bits, 17 gives 8. Counts of 0
// or less, or above 256, fit no table and give 24.
int BmpBitsForColors(int colours)
{
    if (colours <= 0 || colours > MaxTableColors) return TrueColorBits;
    if (colours <= 2) return 1;
    if (colours <= 16) return 4;
    return 8;
}

bool IsBmpDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == TrueColorBits;
}

std::int64_t BmpRowBytes(std::int64_t width, int bits)
{
    if (width <= 0 || width > BmpMaxSide || !IsBmpDepth(bits)) return -1;
    // Rows are padded to whole 32-bit words. Five pixels at 24 bits are 120 bits: (120 + 31) / 32
    // = 4 words, or 16 bytes, of which the last is padding.
    return (width * bits + 31) / 32 * 4;
}

// Size of all rows with their padding, or -1 for a bad side, an unsupported depth or a total above
// BmpMaxBytes. Callers rely on the -1 to refuse a picture before allocating.
std::int64_t BmpImageBytes(std::int64_t width, std::int64_t height, int bits)
{
    if (!IsSoundSize(width, height)) return -1;
    const std::int64_t row = BmpRowBytes(width, bits);
    if (row < 0 || row * height > BmpMaxBytes) return -1;
    return row * height;
}

bool MakeBmpBlock(int width, int height, int bits, int colours, BmpBlock &block)
{
    // Cleared first, so a refused request leaves the caller with an empty block and not the
    // previous picture.
    block = BmpBlock{};
    const std::int64_t image = BmpImageBytes(width, height, bits);
    if (image < 0 || colours < 0 || colours > BmpColorsForBits(bits)) return false;
    const std::size_t table = static_cast<std::size_t>(colours) * ColorEntryBytes;
    const std::size_t size = BmpInfoHeaderSize + table + static_cast<std::size_t>(image);
    BmpBlock made;
    made._data = std::make_unique<unsigned char[]>(size); // value-initialised: all zero
    made._size = size;
    made._bits_offset = BmpInfoHeaderSize + table;
    made._colors = colours;
    made._width = width;
    made._height = height;
    made._bit_count = bits;
    // The fields not set below, such as _size and _planes, are written with the values
    // BmpInfoHeader starts with; ReadHeaders tests both when the picture is read back.
    BmpInfoHeader header;
    header._width = width;
    header._height = height;
    header._bit_count = static_cast<std::uint16_t>(bits);
    header._size_image = static_cast<std::uint32_t>(image);
    header._clr_used = static_cast<std::uint32_t>(colours);
    EncodeBmpInfoHeader(header, made._data.get());
    block = std::move(made);
    return true;
}

namespace {

// The two headers at the start of a BMP file, checked as the reader takes them; rows_from is
// where the rows start, counted from the info header (0: right after the colour table).
bool ReadHeaders(std::istream &in, unsigned char (&info)[BmpInfoHeaderSize], BmpInfoHeader &header,
                 std::uint64_t &rows_from)
{
    unsigned char file_header[BmpFileHeaderSize];
    if (!ReadBytes(in, file_header, sizeof file_header) || Get16(file_header) != BmpType)
        return false;
    const std::uint32_t offset = Get32(file_header + 10);
    // An offset inside the file header cannot point at rows; 0 means the rows follow the table.
    if (offset != 0 && offset < BmpFileHeaderSize) return false;
    // The file counts its offset from the start of the file. With the 14-byte file header, an
    // offset of 1078 becomes 1064: a 40-byte info header plus 256 table entries of 4 bytes.
    rows_from = offset == 0 ? 0 : offset - BmpFileHeaderSize;

    if (!ReadBytes(in, info, sizeof info)) return false;
    header = DecodeBmpInfoHeader(info);
    if (header._size != BmpInfoHeaderSize || header._planes != 1 || header._compression != 0)
        return false;
    // Covers sides, depth and total size at once, so after a successful return callers can use
    // BmpImageBytes without testing for -1 again.
    return BmpImageBytes(header._width, header._height, header._bit_count) >= 0;
}

} // namespace

bool ReadBmpInfo(std::istream &in, BmpInfoHeader &header)
{
    unsigned char info[BmpInfoHeaderSize];
    std::uint64_t rows_from = 0;
    return ReadHeaders(in, info, header, rows_from);
}

namespace {

// Bytes in memory read as a stream, without a copy, so that the headers go through the checks
// the file reader makes.
class MemoryBuffer : public std::streambuf
{
public:
    MemoryBuffer(const unsigned char *bytes, std::size_t size)
    {
        // The stream only reads: the buffer is never written through.
        char *begin = const_cast<char *>(reinterpret_cast<const char *>(bytes));
        // Only the get area is set and no seeking is provided, so the bytes can be read once from
        // front to back, which is all ReadHeaders needs.
        setg(begin, begin, begin + size);
    }
};

// The colours of the table ReadBmp reads: the depth's, fewer when the header says so.
int TableColors(const BmpInfoHeader &header)
{
    const int table_colours = BmpColorsForBits(header._bit_count);
    // Compared unsigned, so a huge count cannot turn negative. At 8 bits, a count of 16 gives 16
    // entries, while 0 or 300 gives the full 256.
    if (header._clr_used != 0 && header._clr_used < static_cast<std::uint32_t>(table_colours))
        return static_cast<int>(header._clr_used);
    return table_colours;
}

} // namespace

// On success the rows point into the caller's bytes, which must outlive them; on failure rows is
// left unchanged.
bool FindBmpRows(const unsigned char *bytes, std::size_t size, BmpRows &rows)
{
    if (bytes == nullptr) return false;
    MemoryBuffer buffer(bytes, size);
    std::istream in(&buffer);
    unsigned char info[BmpInfoHeaderSize];
    BmpInfoHeader header;
    std::uint64_t rows_from = 0;
    if (!ReadHeaders(in, info, header, rows_from)) return false;
    const int bits = header._bit_count;
    const std::int64_t image = BmpImageBytes(header._width, header._height, bits);
    const std::uint64_t bits_offset =
        BmpInfoHeaderSize + static_cast<std::uint64_t>(TableColors(header)) * ColorEntryBytes;
    // As the reader skips to an offset past the table, or reads on right after it.
    if (rows_from > bits_offset &&
        rows_from - bits_offset > static_cast<std::uint64_t>(BmpMaxBytes))
        return false;
    // Both offsets count from the info header, hence the file header is added back. An offset that
    // falls inside the table is overridden by the table's end, as in ReadBmp.
    const std::uint64_t start = BmpFileHeaderSize + std::max(bits_offset, rows_from);
    // The first test must come first: size - start is unsigned and would wrap to a huge number if
    // start lay beyond the end.
    if (start > size || size - start < static_cast<std::uint64_t>(image)) return false;
    rows._bits = bytes + start;
    rows._row_bytes = BmpRowBytes(header._width, bits);
    rows._width = header._width;
    rows._height = header._height;
    rows._bit_count = bits;
    return true;
}

bool ReadBmp(std::istream &in, BmpBlock &block)
{
    unsigned char info[BmpInfoHeaderSize];
    BmpInfoHeader header;
    std::uint64_t rows_from = 0;
    if (!ReadHeaders(in, info, header, rows_from)) return false;
    const int bits = header._bit_count;
    const std::int64_t image = BmpImageBytes(header._width, header._height, bits);

    const int colours = TableColors(header);
    const std::size_t table = static_cast<std::size_t>(colours) * ColorEntryBytes;
    const std::size_t size = BmpInfoHeaderSize + table + static_cast<std::size_t>(image);
    const std::int64_t remaining = RemainingBytes(in);
    // The headers are already consumed, so only table and rows are still needed. A stream that
    // cannot tell its length gives -1 and goes on; a shortage then shows up in the reads below.
    if (remaining >= 0 && remaining < static_cast<std::int64_t>(size - BmpInfoHeaderSize))
        return false;

    // Filled on the side and moved out only at the end, so a failed read leaves the caller's block
    // as it was.
    BmpBlock read;
    // Left uninitialised because header, table and rows together overwrite all of it before the
    // block is handed over.
    read._data = std::make_unique_for_overwrite<unsigned char[]>(size);
    read._size = size;
    read._colors = colours;
    read._width = header._width;
    read._height = header._height;
    read._bit_count = bits;
    std::memcpy(read._data.get(), info, sizeof info);
    if (!ReadBytes(in, read._data.get() + BmpInfoHeaderSize, table)) return false;
    read._bits_offset = BmpInfoHeaderSize + table;
    if (rows_from > read._bits_offset) {
        // Bytes between table and rows are dropped, not stored; in memory the rows directly follow
        // the table wherever the file had them.
        const std::uint64_t gap = rows_from - read._bits_offset;
        if (gap > static_cast<std::uint64_t>(BmpMaxBytes) || !SkipBytes(in, gap)) return false;
    }
    if (!ReadBytes(in, read._data.get() + read._bits_offset, static_cast<std::size_t>(image)))
        return false;
    block = std::move(read);
    return true;
}

bool WriteBmp(std::ostream &out, const BmpBlock &block)
{
    const std::int64_t image = BmpImageBytes(block._width, block._height, block._bit_count);
    const std::size_t table = static_cast<std::size_t>(block._colors) * ColorEntryBytes;
    // The stated size must match what dimensions, depth and colours add up to, as that many bytes
    // are written from _data. A refused block writes nothing.
    if (block._data == nullptr || image < 0 || block._colors > BmpColorsForBits(block._bit_count) ||
        block._size != BmpInfoHeaderSize + table + static_cast<std::size_t>(image))
        return false;
    // The rows' offset from the start of the file: 14 + 40 + 1024 = 1078 for a full 256-colour
    // table, 54 for a 24-bit picture.
    const std::uint64_t rows_at = BmpFileHeaderSize + BmpInfoHeaderSize + table;
    unsigned char file_header[BmpFileHeaderSize] = {};
    Put16(file_header, BmpType);
    Put32(file_header + 2, static_cast<std::uint32_t>(rows_at + static_cast<std::uint64_t>(image)));
    Put32(file_header + 10, static_cast<std::uint32_t>(rows_at));
    out.write(reinterpret_cast<const char *>(file_header), sizeof file_header);
    out.write(reinterpret_cast<const char *>(block._data.get()),
              static_cast<std::streamsize>(block._size));
    return static_cast<bool>(out);
}
