#pragma once
// The device-independent bitmap: a picture read from a BMP file or taken from a device bitmap,
// held as one block of info header, colour table and rows (bottom row first), and written back.

#include "common/platform/BmpFormat.h"
#include "common/platform/Dc.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <sys/types.h>

class Dib
{
public:
    // Colour-table modes, as transfers take them.
    static constexpr int RgbTable = DIB_RGB_COLORS;
    static constexpr int IndexTable = DIB_PAL_COLORS;

    Dib();
    // Reads the file; a missing, unopenable or unsound file leaves the Dib empty.
    explicit Dib(const char *file_name);
    // Whether the file is there and opens, as the reading constructor finds it: false after the
    // constructor's own log line for a missing or unopenable file. Nothing is read.
    static bool CanOpen(const char *file_name);
    explicit Dib(std::istream &in);
    // A blank picture: depth from the colour count, colour table and rows all zero.
    Dib(int width, int height, int colours);
    // A copy of a device bitmap; with a palette its entries become the colour table.
    Dib(const XCDeviceBitmap &bitmap, const XCPalette *palette);
    ~Dib();
    // One owner per picture block: copying would share or duplicate megabytes unseen.
    Dib(const Dib &) = delete;
    Dib &operator=(const Dib &) = delete;

    // Reads a whole BMP file into a temporary block that replaces this one only on success.
    [[nodiscard]] bool ReadData(std::istream &in);
    [[nodiscard]] bool WriteFile(const char *path) const;
    [[nodiscard]] bool WriteData(std::ostream &out) const;

    // Colour-table entry i as the 32-bit value the table stores (0x00RRGGBB); 0 outside it.
    std::uint32_t GetColor(int index) const;
    void SetColor(int index, std::uint32_t value);
    [[nodiscard]] bool ToPaletteIndices(const XCPalette &palette);
    [[nodiscard]] bool ToRgbColors(const XCPalette &palette);

    bool IsEmpty() const { return _block._data == nullptr; }
    const unsigned char *Header() const { return _block._data.get(); }
    unsigned char *Table() { return _block._data.get() + BmpInfoHeaderSize; }
    const unsigned char *Bits() const { return _bits; }
    unsigned char *Bits() { return _bits; }
    int Colors() const { return _block._colors; }
    int Width() const { return _block._width; }
    int Height() const { return _block._height; }
    int BitCount() const { return _block._bit_count; }
    int PaletteIndices() const { return _palette_indices; }
    std::int64_t RowBytes() const { return BmpRowBytes(Width(), BitCount()); }
    // The view a device context's transfers read and write; empty pointers for an empty Dib.
    XCDibRef Ref() const;

private:
    // Opens the file for the reader, logging a missing or unopenable one.
    static bool Open(const char *file_name, std::ifstream &in);

    BmpBlock _block;
    unsigned char *_bits = nullptr;
    int _palette_indices = 0;
};

// A BMP file mapped read-only into memory, for drawing parts of a large picture without reading
// the whole: the pages of the rows touched come from the system's file cache as they are needed,
// and leave the program with the mapping.
class MappedBmp
{
public:
    MappedBmp() = default;
    ~MappedBmp();
    MappedBmp(MappedBmp &&other) noexcept;
    MappedBmp &operator=(MappedBmp &&other) noexcept;
    MappedBmp(const MappedBmp &) = delete;
    MappedBmp &operator=(const MappedBmp &) = delete;

    // Maps the file (a path in the program's form) and finds its rows as the reader reads them;
    // false, holding nothing, for a file that cannot be opened or mapped or that the reader
    // refuses. The headers read, the pages the mapping took are given back (Release).
    [[nodiscard]] bool Open(const std::string &path);
    void Close();
    // The pages read so far through the mapping (the headers: Read does not touch it) given
    // back to the system; the mapping and its rows stay, and a page read again comes from the
    // file again.
    void Release();
    bool IsOpen() const { return _address != nullptr; }
    const BmpRows &Rows() const { return _rows; }
    // Copies the length bytes of the file that the mapping shows from at (within Rows' bytes)
    // by the system's read, without touching the mapping's pages: a page first read through a
    // mapping costs several times its copy where a virtual machine keeps the page tables. False
    // for a span outside the file, or a read that falls short (a file cut after it was mapped).
    [[nodiscard]] bool Read(const unsigned char *at, std::size_t length, unsigned char *into) const;
    // The same copy when every byte of the span is in the system's cache already, without
    // waiting for the disk; false, having copied nothing of use, when some are not (or for what
    // Read refuses).
    [[nodiscard]] bool ReadCached(const unsigned char *at, std::size_t length,
                                  unsigned char *into) const;
    // Has the system start reading the length bytes from at into its cache and returns at once,
    // so that several spans read later wait for the disk together rather than one after
    // another. A span outside the file is left alone.
    void Prefetch(const unsigned char *at, std::size_t length) const;

private:
    // Where the span from at of length bytes lies in the file; none for a span outside it.
    std::optional<off_t> OffsetOf(const unsigned char *at, std::size_t length) const;

    int _file = -1; // open while mapped, for Read
    void *_address = nullptr;
    std::size_t _length = 0;
    BmpRows _rows;
};
