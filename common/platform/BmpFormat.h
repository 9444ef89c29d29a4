#pragma once
// The byte layout of BMP files: headers, row lengths and the checked reader and writer of the
// whole picture block. Free of Qt, so that the fuzz build can link the reader on its own.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>

constexpr int BmpFileHeaderSize = 14;
constexpr int BmpInfoHeaderSize = 40;
constexpr std::uint16_t BmpType = 0x4D42; // "BM"
// Pictures larger than this on a side or in bytes are refused as corrupt or hostile.
constexpr std::int32_t BmpMaxSide = 32767;
constexpr std::int64_t BmpMaxBytes = std::int64_t{1} << 30;

// The 40-byte info header, field by field as the file stores it.
struct BmpInfoHeader
{
    std::uint32_t _size = BmpInfoHeaderSize;
    std::int32_t _width = 0;
    std::int32_t _height = 0;
    std::uint16_t _planes = 1;
    std::uint16_t _bit_count = 0;
    std::uint32_t _compression = 0;
    std::uint32_t _size_image = 0;
    std::int32_t _x_pels_per_meter = 0;
    std::int32_t _y_pels_per_meter = 0;
    std::uint32_t _clr_used = 0;
    std::uint32_t _clr_important = 0;
};

BmpInfoHeader DecodeBmpInfoHeader(const unsigned char *bytes);
void EncodeBmpInfoHeader(const BmpInfoHeader &header, unsigned char *bytes);

// Colour-table length for a depth: 2, 16, 256 for 1, 4, 8 bits; 0 for 24 and anything else.
int BmpColorsForBits(int bits);
// Depth for a colour count: 0 or more than 256 -> 24, up to 2 -> 1, up to 16 -> 4, else 8.
int BmpBitsForColors(int colours);
bool IsBmpDepth(int bits);
// Bytes per row, padded to 4; -1 for a width or depth out of range.
std::int64_t BmpRowBytes(std::int64_t width, int bits);
// Bytes of all rows; -1 when the size is out of range or over BmpMaxBytes.
std::int64_t BmpImageBytes(std::int64_t width, std::int64_t height, int bits);

// One picture block as a device-independent bitmap holds it: the info header, the colour table
// (4 bytes an entry) and the rows, bottom row first.
struct BmpBlock
{
    std::unique_ptr<unsigned char[]> _data;
    std::size_t _size = 0;
    std::size_t _bits_offset = 0; // where the rows start in _data
    int _colors = 0;
    int _width = 0;
    int _height = 0;
    int _bit_count = 0;
};

// Allocates a zeroed block for a picture of that size, depth and colour count with its header
// written; false (and an empty block) when any of them is out of range.
[[nodiscard]] bool MakeBmpBlock(int width, int height, int bits, int colours, BmpBlock &block);

// Reads a whole BMP file from the stream into a new block. Refuses a file that is not "BM", has a
// header other than 40 bytes, more than one plane, compression, a depth other than 1, 4, 8 or 24,
// a non-positive or oversize width or height, or ends early; then the block is left untouched.
[[nodiscard]] bool ReadBmp(std::istream &in, BmpBlock &block);

// Reads only the headers of a BMP file: the info header of a picture ReadBmp would go on to read
// (the same checks of the headers and the size); false otherwise.
[[nodiscard]] bool ReadBmpInfo(std::istream &in, BmpInfoHeader &header);

// Where the rows of a BMP file held whole in memory (a mapped file) lie: the headers checked as
// ReadBmp checks them, the rows found where it would read them, bottom row first, every byte of
// them inside the memory. False for a file ReadBmp would refuse.
struct BmpRows
{
    const unsigned char *_bits = nullptr;
    std::int64_t _row_bytes = 0;
    int _width = 0;
    int _height = 0;
    int _bit_count = 0;
};
[[nodiscard]] bool FindBmpRows(const unsigned char *bytes, std::size_t size, BmpRows &rows);

// The 14-byte file header, then the block; false when a write fails or the block is not sound.
[[nodiscard]] bool WriteBmp(std::ostream &out, const BmpBlock &block);
