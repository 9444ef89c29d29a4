// Pictures read from and written to BMP files and taken from the screen, in the one layout the
// drawing code shares.

#include "common/vulm/lib/Dib.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

// Loads, builds, converts and saves pictures held in one memory block, and reads spans of large
// picture files without loading them whole. In Dib each way of filling the picture first makes a
// local block and moves it in on success, then points _bits into it, so a failure leaves what was
// there before. Transfers with a device context go through Ref, which carries the current
// colour-table mode. MappedBmp finds the rows through a mapping but copies them with reads on the
// open file, so descriptor, mapping and row pointers live and end together.
constexpr int EntryBytes = 4;
constexpr int IndexBytes = 2;
constexpr int NotFoundId = 100;
constexpr int OpenErrorId = 102;
constexpr int OpeningId = 1;

} // namespace

Dib::Dib() = default;

Dib::Dib(const char *file_name)
{
    std::ifstream in;
    // The result can be dropped because a failed read leaves the block null, which IsEmpty
    // reports.
    if (Open(file_name, in)) (void)ReadData(in);
}

bool Dib::CanOpen(const char *file_name)
{
    std::ifstream in;
    // The stream is local, so the file is closed again on return and only the answer remains.
    return Open(file_name, in);
}

bool Dib::Open(const char *file_name, std::ifstream &in)
{
    if (file_name == nullptr) return false;
    XC_DETAIL("filename is %s", ShownPath(file_name).c_str());
    if (!FileExists(file_name)) {
        XC_LOG(LogToEngineLog, false, LogNotice, NotFoundId, "in %s(), %s not found", "Dib::Dib",
               ShownPath(file_name).c_str());
        return false;
    }
    in.open(RealPath(file_name), std::ios::binary);
    if (!in) {
        XC_LOG(LogToEngineLog, false, LogNotice, OpenErrorId, "in %s(), %s file open error",
               "Dib::Dib", ShownPath(file_name).c_str());
        return false;
    }
    return true;
}

Dib::Dib(std::istream &in)
{
    (void)ReadData(in);
}

Dib::Dib(int width, int height, int colours)
{
    const int bits = BmpBitsForColors(colours);
    BmpBlock block;
    // A negative colour count becomes an empty table here; if no block can be made the Dib stays
    // empty.
    if (!MakeBmpBlock(width, height, bits, colours > 0 ? colours : 0, block)) return;
    _block = std::move(block);
    // _bits points into the block's own memory, so it has to be set again whenever _block is
    // replaced.
    _bits = _block._data.get() + _block._bits_offset;
}

Dib::Dib(const XCDeviceBitmap &bitmap, const XCPalette *palette)
{
    if (bitmap.IsNull()) return;
    const bool from_palette = palette != nullptr && palette->HasPalette();
    // True-colour surfaces are kept as 24-bit pictures: the file format has no 32-bit rows here.
    const int bits = from_palette            ? BmpBitsForColors(palette->EntryCount())
                     : bitmap.IsMonochrome() ? 1
                                             : 24;
    const int colours = BmpColorsForBits(bits);
    BmpBlock block;
    if (!MakeBmpBlock(bitmap.Width(), bitmap.Height(), bits, colours, block)) return;
    _block = std::move(block);
    _bits = _block._data.get() + _block._bits_offset;
    if (from_palette) {
        // Table and palette may differ in length, so the copy stops at the shorter one and leaves
        // further table entries at zero.
        for (int i = 0; i < colours && i < palette->EntryCount(); ++i) {
            const XCPaletteEntry &e = palette->Entry(i);
            SetColor(i, static_cast<std::uint32_t>(e._red) << 16 |
                            static_cast<std::uint32_t>(e._green) << 8 | e._blue);
        }
    } else if (bits == 1) {
        // Entry 0 is already zero, thus black; only white has to be written for a two-colour
        // picture.
        SetColor(1, 0x00FFFFFF);
    }
    // The transfer needs a device context, so a temporary one is given fresh state and the palette
    // before the rows are fetched into this block through Ref.
    XCDC screen;
    screen.Attach(std::make_unique<XCDCState>());
    screen.SelectPalette(palette, false);
    (void)screen.GetDIBits(bitmap, Ref());
}

Dib::~Dib() = default;

bool Dib::ReadData(std::istream &in)
{
    BmpBlock block;
    if (!ReadBmp(in, block)) return false;
    _block = std::move(block);
    _bits = _block._data.get() + _block._bits_offset;
    // A freshly read table holds colours, so the mode goes back to RgbTable even if the replaced
    // picture held indices.
    _palette_indices = 0;
    return true;
}

bool Dib::WriteFile(const char *path) const
{
    XC_LOG(LogToEngineLog, false, LogInfo, OpeningId, "in %s(), opening %s for writing",
           "Dib::WriteFile", ShownPath(path).c_str());
    // Written beside the old file and renamed over it, so a failed write keeps the old picture.
    const std::filesystem::path real = RealPath(path);
    // Appending to the full name keeps the temporary file in the same folder, so the rename
    // replaces the target without copying between file systems.
    std::filesystem::path temporary = real;
    temporary += ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
        XC_LOG(LogToErrorLog, false, LogError, OpenErrorId, "%s file open error",
               ShownPath(path).c_str());
        return false;
    }
    const bool written = WriteData(out);
    // Closing flushes the buffered bytes, so the stream is tested only afterwards; a full disk may
    // first show here.
    out.close();
    std::error_code error;
    if (!written || !out) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    std::filesystem::rename(temporary, real, error);
    return !error;
}

bool Dib::WriteData(std::ostream &out) const
{
    return WriteBmp(out, _block);
}

// Puts the four table bytes together lowest first: 10 20 30 00 (hex) in blue, green, red order
// gives 0x00302010. An index outside the table gives 0, the same value as a black entry.
std::uint32_t Dib::GetColor(int index) const
{
    if (IsEmpty() || index < 0 || index >= Colors()) return 0;
    const unsigned char *entry = Header() + BmpInfoHeaderSize + index * EntryBytes;
    return static_cast<std::uint32_t>(entry[0]) | static_cast<std::uint32_t>(entry[1]) << 8 |
           static_cast<std::uint32_t>(entry[2]) << 16 | static_cast<std::uint32_t>(entry[3]) << 24;
}

// The inverse of GetColor: byte i takes bits 8i to 8i+7, so 0x00302010 is stored as 10 20 30 00
// (hex). An index outside the table is ignored.
void Dib::SetColor(int index, std::uint32_t value)
{
    if (IsEmpty() || index < 0 || index >= Colors()) return;
    unsigned char *entry = Table() + index * EntryBytes;
    for (int i = 0; i < EntryBytes; ++i)
        entry[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

// Replaces each colour in the table by the position of the first palette entry with exactly the
// same red, green and blue. The mode check keeps a second call from reading indices as colours.
// The indices fill only the first half of the table's bytes.
bool Dib::ToPaletteIndices(const XCPalette &palette)
{
    if (IsEmpty() || _palette_indices == IndexTable) return false;
    unsigned char *table = Table();
    // Front to back is safe: index i (2 bytes) lands before entry i (4 bytes) is needed again.
    for (int i = 0; i < Colors(); ++i) {
        const unsigned char *entry = table + i * EntryBytes;
        // A colour the palette lacks keeps its own position as index.
        int index = i;
        for (int p = 0; p < palette.EntryCount(); ++p) {
            const XCPaletteEntry &e = palette.Entry(p);
            if (e._red == entry[2] && e._green == entry[1] && e._blue == entry[0]) {
                index = p;
                break;
            }
        }
        // Stored low byte first: index 300 becomes 2C 01 (hex).
        table[i * IndexBytes] = static_cast<unsigned char>(index & 0xFF);
        table[i * IndexBytes + 1] = static_cast<unsigned char>(index >> 8);
    }
    _palette_indices = IndexTable;
    return true;
}

// Undoes ToPaletteIndices by looking each index up in the palette, and returns false unless the
// table holds indices now. Colours that had no match come back as whatever the palette has at
// their position, so the round trip need not restore them.
bool Dib::ToRgbColors(const XCPalette &palette)
{
    if (IsEmpty() || _palette_indices != IndexTable) return false;
    unsigned char *table = Table();
    // Back to front: entry i (4 bytes) overwrites only indices already read.
    for (int i = Colors() - 1; i >= 0; --i) {
        const int index = table[i * IndexBytes] | table[i * IndexBytes + 1] << 8;
        XCPaletteEntry e;
        // An index past the palette's end takes entry 0; with an empty palette the default entry
        // is used.
        if (palette.EntryCount() > 0) e = palette.Entry(index < palette.EntryCount() ? index : 0);
        unsigned char *entry = table + i * EntryBytes;
        entry[0] = e._blue;
        entry[1] = e._green;
        entry[2] = e._red;
        entry[3] = 0;
    }
    _palette_indices = RgbTable;
    return true;
}

// The pointers lead into this Dib's block, so the view must not outlive the Dib or a later
// ReadData.
XCDibRef Dib::Ref() const
{
    if (IsEmpty()) return XCDibRef{};
    return XCDibRef{Header(), _block._data.get() + BmpInfoHeaderSize, _bits, Colors(),
                    _palette_indices};
}

MappedBmp::~MappedBmp()
{
    Close();
}

// The source is left with no descriptor and no mapping, so its destructor releases nothing. The
// row pointers stay valid because the mapping keeps its address.
MappedBmp::MappedBmp(MappedBmp &&other) noexcept
    : _file(std::exchange(other._file, -1))
    , _address(std::exchange(other._address, nullptr))
    , _length(std::exchange(other._length, 0))
    , _rows(std::exchange(other._rows, BmpRows{}))
{}

MappedBmp &MappedBmp::operator=(MappedBmp &&other) noexcept
{
    if (this != &other) {
        // What this object held is released first, or its mapping and descriptor would leak; the
        // self-assignment test keeps that from destroying the source.
        Close();
        _file = std::exchange(other._file, -1);
        _address = std::exchange(other._address, nullptr);
        _length = std::exchange(other._length, 0);
        _rows = std::exchange(other._rows, BmpRows{});
    }
    return *this;
}

bool MappedBmp::Open(const std::string &path)
{
    // The earlier file is given up before the new one is tried, so a failed Open leaves nothing
    // open.
    Close();
    const int file = open(RealPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    struct stat status = {};
    void *address = MAP_FAILED;
    std::size_t length = 0;
    // An empty file cannot be mapped, and only a regular file has a size to map by.
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        length = static_cast<std::size_t>(status.st_size);
        address = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file, 0);
    }
    if (address == MAP_FAILED) {
        close(file);
        return false;
    }
    BmpRows rows;
    if (!FindBmpRows(static_cast<const unsigned char *>(address), length, rows)) {
        // The members are not set yet, so Close could not release these two; they are freed by
        // hand.
        munmap(address, length);
        close(file);
        return false;
    }
    // Members are filled only after every check has passed, and before Release, which needs
    // _address, _length and _rows.
    _file = file;
    _address = address;
    _length = length;
    _rows = rows;
    // The headers are read: a mapped page of the file is one the system keeps, or takes
    // longer to reclaim, while the program does not use it.
    Release();
    return true;
}

std::optional<off_t> MappedBmp::OffsetOf(const unsigned char *at, std::size_t length) const
{
    // The length is compared with the bytes left rather than added to the pointer, which could
    // overflow. In a file of 1000 bytes, a span from offset 900 may be 100 long but not 101.
    const auto *start = static_cast<const unsigned char *>(_address);
    if (_address == nullptr || at < start || at > start + _length ||
        length > static_cast<std::size_t>(start + _length - at))
        return std::nullopt;
    return static_cast<off_t>(at - start);
}

bool MappedBmp::Read(const unsigned char *at, std::size_t length, unsigned char *into) const
{
    const std::optional<off_t> from = OffsetOf(at, length);
    if (!from) return false;
    off_t offset = *from;
    while (length > 0) {
        // pread takes its own offset and leaves the file position alone. It may return fewer bytes
        // than asked, so the loop goes on from there; 0 means the file ended early, and into may
        // then be partly filled.
        const ssize_t got = pread(_file, into, length, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got;
        offset += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

bool MappedBmp::ReadCached(const unsigned char *at, std::size_t length, unsigned char *into) const
{
    const std::optional<off_t> offset = OffsetOf(at, length);
    if (!offset) return false;
    iovec span{into, length};
    for (;;) {
        // RWF_NOWAIT makes the call return rather than wait for the disk, with an error or a short
        // count when pages are missing. Only a full count is a success, so the rest is not fetched
        // here.
        const ssize_t got = preadv2(_file, &span, 1, *offset, RWF_NOWAIT);
        if (got < 0 && errno == EINTR) continue;
        return got >= 0 && static_cast<std::size_t>(got) == length;
    }
}

void MappedBmp::Prefetch(const unsigned char *at, std::size_t length) const
{
    const std::optional<off_t> offset = OffsetOf(at, length);
    // This is only advice to the system, so its result is ignored; a later Read works either way.
    if (offset)
        (void)posix_fadvise(_file, *offset, static_cast<off_t>(length), POSIX_FADV_WILLNEED);
}

void MappedBmp::Release()
{
    if (_address == nullptr) return;
    // Only the headers are read through the mapping (the rows by Read), so their pages, and the
    // cached pages the system maps beside a page read through a mapping (64 KB about it), are
    // all it can hold: advice over the whole file would walk the page tables of every page of
    // it, milliseconds for a level's art on a virtual machine.
    constexpr std::size_t FaultAroundBytes = std::size_t{64} << 10;
    // The rows' start marks the end of the headers. With rows at byte 1078 the advice covers 65536
    // bytes, or the whole file if it is shorter than that.
    const auto headers =
        static_cast<std::size_t>(_rows._bits - static_cast<const unsigned char *>(_address));
    (void)madvise(_address, std::min(std::max(headers, FaultAroundBytes), _length), MADV_DONTNEED);
}

void MappedBmp::Close()
{
    if (_address != nullptr) munmap(_address, _length);
    if (_file >= 0) close(_file);
    // Back to the default state, so that closing twice, or destroying after Close, releases
    // nothing again.
    _file = -1;
    _address = nullptr;
    _length = 0;
    _rows = BmpRows{};
}
