// Reads and writes the wave files of the game's sounds, for the sound player and the sound
// generators.

#include "common/dorq/lib/WaveFile.h"

#include "common/platform/FilePath.h"

#include <algorithm>
#include <array>
#include <climits>
#include <new>
#include <string>

namespace {

// A wave file is handled as nested chunks, each an eight-byte header (id and size, low byte first)
// followed by its data. In RiffFile, Descend finds a chunk and stops at its contents, while Ascend
// moves past it or, for a created chunk, fills in its size. Reading goes from WaveOpenForRead
// through WaveSeekData and WaveReadData to WaveCloseRead; writing goes from WaveOpenForWrite
// through WaveStartData and WaveWriteData to WaveCloseWrite. The steps share one file position, so
// their order matters. WaveLoad and WaveSave run a whole sequence, and WaveFile keeps the reading
// state between calls.
constexpr std::uint32_t RiffId = FourCC("RIFF");
constexpr std::uint32_t ListId = FourCC("LIST");
constexpr std::uint32_t WaveId = FourCC("WAVE");
constexpr std::uint32_t FmtId = FourCC("fmt ");
constexpr std::uint32_t FactId = FourCC("fact");
constexpr std::uint32_t DataId = FourCC("data");
constexpr std::uint32_t DispId = FourCC("DISP");
constexpr std::uint32_t PlstId = FourCC("plst");

constexpr std::size_t ChunkHeaderSize = 8;
constexpr std::size_t FormTypeSize = 4;
// Fills the fact chunk from WaveOpenForWrite until WaveCloseWrite puts the sample count over it.
constexpr std::uint32_t UnknownSampleCount = 0xFFFFFFFF;
constexpr std::size_t CopyPiece = 4096;

constexpr int MinPlayableRate = 8000;
constexpr int MaxPlayableRate = 96000;

// Each byte is widened to unsigned 32 bits before its shift; as a plain int, a top byte of 0x80 or
// more would run into the sign bit. The bytes 10 27 00 00 (hex) give 10000.
std::uint32_t Get32(const std::uint8_t *p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Get16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void Put32(std::uint8_t *p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Put16(std::uint8_t *p, std::uint16_t value)
{
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

bool HasFormType(std::uint32_t id)
{
    return id == RiffId || id == ListId;
}

// Chunks start at even distances, so odd data is followed by one byte that its size does not
// count: 5 becomes 6, 6 stays 6. In 64 bits the largest 32-bit size rounds up instead of wrapping
// to 0.
std::uint64_t Padded(std::uint64_t size)
{
    return size + (size & 1);
}

} // namespace

bool WaveFormat::IsPlayablePcm() const
{
    if (_format_tag != WaveFormatPcm) return false;
    if (_channels < 1 || _channels > 2) return false;
    if (_bits_per_sample != 8 && _bits_per_sample != 16) return false;
    if (_samples_per_sec < MinPlayableRate || _samples_per_sec > MaxPlayableRate) return false;
    // The two derived fields must agree with the others: 16-bit stereo at 22050 Hz needs a block
    // of 4 bytes and 88200 bytes a second.
    if (_block_align != _channels * (_bits_per_sample / 8)) return false;
    return _avg_bytes_per_sec == _samples_per_sec * _block_align;
}

// Checks nothing: a bits value other than 16 gets one byte a sample, and IsPlayablePcm tells
// whether the outcome is playable.
WaveFormat PcmFormat(int channels, int bits, int samples_per_sec)
{
    WaveFormat format;
    format._format_tag = WaveFormatPcm;
    format._channels = static_cast<std::uint16_t>(channels);
    format._samples_per_sec = static_cast<std::uint32_t>(samples_per_sec);
    format._block_align = static_cast<std::uint16_t>(bits == 16 ? channels * 2 : channels);
    format._avg_bytes_per_sec = format._samples_per_sec * format._block_align;
    format._bits_per_sample = static_cast<std::uint16_t>(bits);
    return format;
}

// ---------------------------------------------------------------------------------------------

RiffFile::RiffFile(std::FILE *file, bool writable)
    : _file(file)
    , _writable(writable)
    , _size(0)
{
    // A file being written keeps growing, so its size is not taken here; Descend measures it at
    // each call.
    if (_writable) return;
    if (std::fseek(_file, 0, SEEK_END) == 0) {
        const long end = std::ftell(_file);
        _size = end < 0 ? 0 : static_cast<std::uint64_t>(end);
    }
    std::rewind(_file);
}

RiffFile::~RiffFile()
{
    if (_file != nullptr) std::fclose(_file);
}

std::unique_ptr<RiffFile> RiffFile::OpenRead(const char *path)
{
    if (path == nullptr || path[0] == '\0') return nullptr;
    std::FILE *file = std::fopen(RealPath(path).c_str(), "rb");
    if (file == nullptr) return nullptr;
    return std::unique_ptr<RiffFile>(new RiffFile(file, false));
}

// Takes the stream over: the RiffFile closes it, and reading starts at its beginning wherever it
// stood before.
std::unique_ptr<RiffFile> RiffFile::OpenStream(std::FILE *file)
{
    if (file == nullptr) return nullptr;
    return std::unique_ptr<RiffFile>(new RiffFile(file, false));
}

std::unique_ptr<RiffFile> RiffFile::Create(const char *path)
{
    if (path == nullptr || path[0] == '\0') return nullptr;
    // Opened for reading as well, because WaveCloseWrite walks the written chunks to find the fact
    // chunk again. An existing file is emptied.
    std::FILE *file = std::fopen(RealPath(path).c_str(), "w+b");
    if (file == nullptr) return nullptr;
    return std::unique_ptr<RiffFile>(new RiffFile(file, true));
}

// The stream reads the caller's bytes in place, so they must outlive the RiffFile. It is opened
// for reading only, so nothing is written through the const_cast.
std::unique_ptr<RiffFile> RiffFile::OpenMemory(const std::uint8_t *data, std::size_t size)
{
    // An empty memory stream is refused by some C libraries; one unread byte stands in for it.
    static const std::uint8_t Nothing = 0;
    const void *bytes = size == 0 ? &Nothing : data;
    std::FILE *file = ::fmemopen(const_cast<void *>(bytes), size == 0 ? 1 : size, "rb");
    if (file == nullptr) return nullptr;
    auto riff = std::unique_ptr<RiffFile>(new RiffFile(file, false));
    // Sets the empty case back to 0, where the constructor measured one byte, so that Descend
    // finds no chunk in it.
    riff->_size = size;
    return riff;
}

// Searches forward from the current position, one chunk after another at the same level. An id of
// 0 takes the next chunk whatever it is; find_riff asks for a RIFF chunk with the form type given
// in chunk. The chunk is filled in only on a match, but the file position moves on failure too, so
// a caller must seek before searching again.
unsigned RiffFile::Descend(RiffChunk &chunk, const RiffChunk *parent, bool find_riff)
{
    std::uint64_t end = _size;
    if (_writable) {
        const std::uint64_t here = Position();
        if (std::fseek(_file, 0, SEEK_END) != 0) return RiffErrorCannotSeek;
        end = Position();
        if (!Seek(here)) return RiffErrorCannotSeek;
    }
    // Keeps the search inside the parent, and inside the file when the parent's size claims more
    // than there is.
    if (parent != nullptr) end = std::min(end, parent->_data_offset + parent->_size);
    const std::uint32_t wanted = find_riff ? RiffId : chunk._id;
    for (;;) {
        const std::uint64_t start = Position();
        if (start + ChunkHeaderSize > end) return RiffErrorChunkNotFound;
        std::array<std::uint8_t, ChunkHeaderSize> header{};
        if (Read(header.data(), header.size()) != header.size()) return RiffErrorCannotRead;
        const std::uint32_t id = Get32(header.data());
        const std::uint32_t size = Get32(header.data() + 4);
        std::uint32_t form_type = 0;
        // The form type is the first four bytes of the chunk's data and counts in its size. So
        // after a match _data_offset still points at it, while the file position is already past
        // it, at the first inner chunk.
        if (HasFormType(id) && start + ChunkHeaderSize + FormTypeSize <= end) {
            std::array<std::uint8_t, FormTypeSize> form{};
            if (Read(form.data(), form.size()) != form.size()) return RiffErrorCannotRead;
            form_type = Get32(form.data());
        }
        const bool matches =
            wanted == 0 || (id == wanted && (!find_riff || form_type == chunk._form_type));
        if (matches) {
            chunk._id = id;
            chunk._size = size;
            chunk._form_type = form_type;
            chunk._data_offset = start + ChunkHeaderSize;
            chunk._created = false;
            return 0;
        }
        // Skipping works in 64 bits, so a huge size only runs past the end.
        const std::uint64_t next = start + ChunkHeaderSize + Padded(size);
        // Counted from the chunk's start, so it makes no difference whether a form type was read.
        // A chunk at 36 with 5 bytes of data is followed by one at 36 + 8 + 6 = 50.
        if (next >= end || !Seek(next)) return RiffErrorChunkNotFound;
    }
}

// A chunk that was found is left by its recorded size, wherever the position stands. One made by
// CreateChunk gets its size from the current position, which must therefore be at the end of its
// data.
unsigned RiffFile::Ascend(RiffChunk &chunk)
{
    if (!chunk._created)
        return Seek(chunk._data_offset + Padded(chunk._size)) ? 0 : RiffErrorCannotSeek;
    const std::uint64_t end = Position();
    const std::uint64_t size = end - chunk._data_offset;
    if (size > UINT32_MAX) return RiffErrorCannotWrite;
    // The pad byte is written but left out of the size: 5 bytes of data store the size 5 and take
    // up 6. An enclosing chunk does count it, since it measures up to the padded end.
    if ((size & 1) != 0) {
        const std::uint8_t pad = 0;
        if (Write(&pad, 1) != 1) return RiffErrorCannotWrite;
    }
    chunk._size = static_cast<std::uint32_t>(size);
    std::array<std::uint8_t, 4> bytes{};
    Put32(bytes.data(), chunk._size);
    // The size is the second half of the header, in the four bytes just before the data.
    if (!Seek(chunk._data_offset - 4) || Write(bytes.data(), bytes.size()) != bytes.size())
        return RiffErrorCannotWrite;
    chunk._created = false;
    return Seek(chunk._data_offset + Padded(size)) ? 0 : RiffErrorCannotSeek;
}

// Writes the header with a size of 0, which Ascend replaces once the data is there. A RIFF or LIST
// chunk gets its form type too, 12 bytes instead of 8, and the data offset still follows the first
// 8, so the form type counts as data.
unsigned RiffFile::CreateChunk(RiffChunk &chunk)
{
    const std::uint64_t start = Position();
    std::array<std::uint8_t, ChunkHeaderSize + FormTypeSize> header{};
    Put32(header.data(), chunk._id);
    Put32(header.data() + 4, 0);
    Put32(header.data() + 8, chunk._form_type);
    const std::size_t length = HasFormType(chunk._id) ? header.size() : ChunkHeaderSize;
    if (Write(header.data(), length) != length) return RiffErrorCannotWrite;
    chunk._size = 0;
    chunk._data_offset = start + ChunkHeaderSize;
    chunk._created = true;
    return 0;
}

std::size_t RiffFile::Read(void *destination, std::size_t n)
{
    return n == 0 ? 0 : std::fread(destination, 1, n, _file);
}

std::size_t RiffFile::Write(const void *source, std::size_t n)
{
    return n == 0 ? 0 : std::fwrite(source, 1, n, _file);
}

bool RiffFile::Seek(std::uint64_t offset)
{
    // Where long has 32 bits, a larger offset would be cut to a wrong place in the file; it is
    // refused instead.
    if (offset > static_cast<std::uint64_t>(LONG_MAX)) return false;
    return std::fseek(_file, static_cast<long>(offset), SEEK_SET) == 0;
}

std::uint64_t RiffFile::Position() const
{
    const long here = std::ftell(_file);
    return here < 0 ? 0 : static_cast<std::uint64_t>(here);
}

bool RiffFile::Flush()
{
    return std::fflush(_file) == 0;
}

// Reports what the destructor cannot: a failure to write out the last buffered bytes. Afterwards
// _file is null, so the destructor does not close it again, and no other method may be used.
bool RiffFile::Close()
{
    const bool ok = std::fclose(_file) == 0;
    _file = nullptr;
    return ok;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Reads the "fmt " chunk at the file's position into format.
unsigned ReadFormat(RiffFile &file, const RiffChunk &fmt, WaveFormat &format)
{
    if (fmt._size < WaveFormat::PcmSize) return WaveErrorNotWave;
    std::array<std::uint8_t, WaveFormat::PcmSize> pcm{};
    if (file.Read(pcm.data(), pcm.size()) != pcm.size()) return WaveErrorReadFormat;
    format._format_tag = Get16(pcm.data());
    format._channels = Get16(pcm.data() + 2);
    format._samples_per_sec = Get32(pcm.data() + 4);
    format._avg_bytes_per_sec = Get32(pcm.data() + 8);
    format._block_align = Get16(pcm.data() + 12);
    format._bits_per_sample = Get16(pcm.data() + 14);
    format._extra.clear();
    // A 16-byte block of another format has no extra-size field; reading one would take the
    // next chunk's header for it.
    if (format._format_tag == WaveFormatPcm || fmt._size < WaveFormat::HeaderSize) return WaveOk;
    std::array<std::uint8_t, 2> extra_size{};
    if (file.Read(extra_size.data(), extra_size.size()) != extra_size.size())
        return WaveErrorReadFormat;
    const std::size_t extra = Get16(extra_size.data());
    // The extra bytes must fit in what the chunk has left after its header: a chunk of 50 bytes
    // with an 18-byte header allows 32. This also bounds the allocation below.
    if (extra > fmt._size - WaveFormat::HeaderSize) return WaveErrorNotWave;
    try {
        format._extra.resize(extra);
    } catch (const std::bad_alloc &) {
        return WaveErrorOutOfMemory;
    }
    if (file.Read(format._extra.data(), extra) != extra) return WaveErrorNotWave;
    return WaveOk;
}

} // namespace

// Takes the file over and hands it back through handle only on success, together with the format;
// on an error it is closed and both stay null. After success the position is at the chunk that
// follows the format.
unsigned WaveOpenStream(std::unique_ptr<RiffFile> file, std::unique_ptr<RiffFile> &handle,
                        std::unique_ptr<WaveFormat> &format, RiffChunk &riff)
{
    handle.reset();
    format.reset();
    if (file == nullptr) return WaveErrorCannotOpen;
    riff = RiffChunk{};
    // With no id set, this takes the file's first chunk whatever it is, so a file that begins with
    // something else is refused rather than searched for a RIFF chunk further on.
    unsigned error = file->Descend(riff, nullptr, false);
    if (error != 0) return error == RiffErrorChunkNotFound ? WaveErrorNotWave : error;
    if (riff._id != RiffId || riff._form_type != WaveId) return WaveErrorNotWave;
    RiffChunk fmt;
    fmt._id = FmtId;
    if (file->Descend(fmt, &riff, false) != 0) return WaveErrorNotWave;
    auto block = std::make_unique<WaveFormat>();
    error = ReadFormat(*file, fmt, *block);
    if (error != 0) return error;
    // Moves by the chunk's size, passing over format bytes that ReadFormat left unread.
    error = file->Ascend(fmt);
    if (error != 0) return error;
    handle = std::move(file);
    format = std::move(block);
    return WaveOk;
}

unsigned WaveOpenForRead(const char *file, std::unique_ptr<RiffFile> &handle,
                         std::unique_ptr<WaveFormat> &format, RiffChunk &riff)
{
    return WaveOpenStream(RiffFile::OpenRead(file), handle, format, riff);
}

// Searches from the first chunk inside the RIFF chunk, so it works from any position and can be
// called again to rewind. It leaves the position at the first sample byte and the full length in
// data._size.
unsigned WaveSeekData(RiffFile &handle, RiffChunk &data, const RiffChunk &riff)
{
    if (!handle.Seek(riff._data_offset + FormTypeSize)) return RiffErrorCannotSeek;
    data = RiffChunk{};
    data._id = DataId;
    const unsigned error = handle.Descend(data, &riff, false);
    if (error != 0) return error;
    // Checked here rather than when streaming, so no caller sizes a buffer by a false length.
    if (data._data_offset + data._size > handle.Size()) return WaveErrorCorrupt;
    return WaveOk;
}

// data._size counts down the bytes still to come. With 10 left, a request for 4096 gives 10, and
// the next one gives 0 with WaveOk, which is how the end shows. The position must be where
// WaveSeekData or the last read left it.
unsigned WaveReadData(RiffFile &handle, std::size_t n, std::uint8_t *destination, RiffChunk &data,
                      std::size_t &bytes_read)
{
    bytes_read = 0;
    const std::size_t count = std::min<std::size_t>(n, data._size);
    if (handle.Read(destination, count) != count) return WaveErrorCorrupt;
    data._size -= static_cast<std::uint32_t>(count);
    bytes_read = count;
    return WaveOk;
}

// Drops the format in every case, and takes a null handle as already closed, so it may be called
// repeatedly.
unsigned WaveCloseRead(std::unique_ptr<RiffFile> &handle, std::unique_ptr<WaveFormat> &format)
{
    format.reset();
    if (handle == nullptr) return WaveOk;
    const bool closed = handle->Close();
    handle.reset();
    return closed ? WaveOk : WaveErrorCannotOpen;
}

// On success the caller owns the format and the data, and the file is closed again. On an error
// size is 0, data is empty and format is null, so no half-read sound is left behind.
unsigned WaveLoad(const char *file, std::size_t &size, std::unique_ptr<WaveFormat> &format,
                  std::vector<std::uint8_t> &data)
{
    size = 0;
    data.clear();
    std::unique_ptr<RiffFile> handle;
    RiffChunk riff;
    unsigned error = WaveOpenForRead(file, handle, format, riff);
    if (error != 0) return error;
    RiffChunk chunk;
    error = WaveSeekData(*handle, chunk, riff);
    if (error == 0) {
        try {
            data.resize(chunk._size);
        } catch (const std::bad_alloc &) {
            error = WaveErrorOutOfMemory;
        }
    }
    std::size_t read = 0;
    if (error == 0) error = WaveReadData(*handle, data.size(), data.data(), chunk, read);
    if (error != 0) {
        data.clear();
        WaveCloseRead(handle, format);
        return error;
    }
    size = read;
    handle.reset();
    return WaveOk;
}

// Writes the RIFF header, the format chunk and a fact chunk, and leaves the RIFF chunk open for
// the data. The caller must keep riff unchanged for WaveCloseWrite, which fills in its size. On an
// error handle stays null and the file is closed.
unsigned WaveOpenForWrite(const char *file, std::unique_ptr<RiffFile> &handle,
                          const WaveFormat &format, RiffChunk &chunk, RiffChunk &riff)
{
    handle.reset();
    auto out = RiffFile::Create(file);
    if (out == nullptr) return WaveErrorCannotWrite;
    riff = RiffChunk{};
    riff._id = RiffId;
    riff._form_type = WaveId;
    unsigned error = out->CreateChunk(riff);
    if (error != 0) return error;

    chunk = RiffChunk{};
    chunk._id = FmtId;
    if ((error = out->CreateChunk(chunk)) != 0) return error;
    // PCM is written as the bare 16 bytes; other formats add a two-byte count at 16 and their
    // extra bytes from 18, the layout ReadFormat expects.
    std::vector<std::uint8_t> block(format._format_tag == WaveFormatPcm ? WaveFormat::PcmSize
                                                                        : format.BlockSize());
    Put16(block.data(), format._format_tag);
    Put16(block.data() + 2, format._channels);
    Put32(block.data() + 4, format._samples_per_sec);
    Put32(block.data() + 8, format._avg_bytes_per_sec);
    Put16(block.data() + 12, format._block_align);
    Put16(block.data() + 14, format._bits_per_sample);
    if (format._format_tag != WaveFormatPcm) {
        Put16(block.data() + 16, static_cast<std::uint16_t>(format._extra.size()));
        std::copy(format._extra.begin(), format._extra.end(), block.begin() + 18);
    }
    if (out->Write(block.data(), block.size()) != block.size()) return WaveErrorCannotWrite;
    if ((error = out->Ascend(chunk)) != 0) return error;

    chunk = RiffChunk{};
    chunk._id = FactId;
    if ((error = out->CreateChunk(chunk)) != 0) return error;
    std::array<std::uint8_t, 4> count{};
    Put32(count.data(), UnknownSampleCount);
    if (out->Write(count.data(), count.size()) != count.size()) return WaveErrorCannotWrite;
    if ((error = out->Ascend(chunk)) != 0) return error;
    handle = std::move(out);
    return WaveOk;
}

unsigned WaveStartData(RiffFile &handle, RiffChunk &data)
{
    data = RiffChunk{};
    data._id = DataId;
    return handle.CreateChunk(data);
}

// The chunk is not needed here: its size comes from the file position when WaveCloseWrite ascends.
// Several calls in a row therefore add up to one data chunk, as long as nothing moves the position
// between them.
unsigned WaveWriteData(RiffFile &handle, std::size_t n, const std::uint8_t *bytes, RiffChunk &,
                       std::size_t &bytes_written)
{
    bytes_written = handle.Write(bytes, n);
    return bytes_written == n ? WaveOk : WaveErrorCannotWrite;
}

// Finishes the sizes, then goes back to the start to write the sample count into the fact chunk.
// The handle is closed and reset whether or not a step failed, and the first error is the one
// returned.
unsigned WaveCloseWrite(std::unique_ptr<RiffFile> &handle, RiffChunk &data, RiffChunk &riff,
                        std::uint32_t samples)
{
    if (handle == nullptr) return WaveErrorCannotWrite;
    // The inner chunk goes first: its Ascend adds the pad byte and stops behind it, which is where
    // the RIFF chunk's size must be measured.
    unsigned error = handle->Ascend(data);
    if (error == 0) error = handle->Ascend(riff);
    if (error == 0 && !handle->Seek(0)) error = RiffErrorCannotSeek;
    RiffChunk top;
    if (error == 0) error = handle->Descend(top, nullptr, false);
    RiffChunk fact;
    fact._id = FactId;
    if (error == 0) error = handle->Descend(fact, &top, false);
    if (error == 0) {
        std::array<std::uint8_t, 4> count{};
        Put32(count.data(), samples);
        // Switching from reading to writing needs a seek in between.
        if (!handle->Seek(fact._data_offset) ||
            handle->Write(count.data(), count.size()) != count.size())
            error = WaveErrorCannotWrite;
    }
    // Buffered bytes may reach the disk only now, so a failed close counts as a failed write.
    const bool closed = handle->Close();
    handle.reset();
    if (error == 0 && !closed) error = WaveErrorCannotWrite;
    return error;
}

unsigned WaveSave(const char *file, std::size_t n, std::uint32_t samples, const WaveFormat &format,
                  const std::uint8_t *bytes)
{
    std::unique_ptr<RiffFile> handle;
    RiffChunk chunk;
    RiffChunk riff;
    unsigned error = WaveOpenForWrite(file, handle, format, chunk, riff);
    if (error != 0) return error;
    RiffChunk data;
    if ((error = WaveStartData(*handle, data)) != 0) return error;
    std::size_t written = 0;
    if ((error = WaveWriteData(*handle, n, bytes, data, written)) != 0) return error;
    return WaveCloseWrite(handle, data, riff, samples);
}

// Copies the data in pieces of up to CopyPiece bytes, so a large chunk needs no large buffer:
// 10000 bytes go as 4096, 4096 and 1808. The destination must stand where a new chunk may begin;
// the source ends up behind the copied chunk.
unsigned WaveCopyChunk(RiffFile &source, const RiffChunk &chunk, RiffFile &destination)
{
    RiffChunk out;
    out._id = chunk._id;
    unsigned error = destination.CreateChunk(out);
    if (error != 0) return error;
    if (!source.Seek(chunk._data_offset)) return RiffErrorCannotSeek;
    std::array<std::uint8_t, CopyPiece> piece{};
    std::uint64_t left = chunk._size;
    while (left > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
        if (source.Read(piece.data(), n) != n) return RiffErrorCannotRead;
        if (destination.Write(piece.data(), n) != n) return RiffErrorCannotWrite;
        left -= n;
    }
    if ((error = destination.Ascend(out)) != 0) return error;
    RiffChunk in = chunk;
    return source.Ascend(in);
}

// Walks all chunks of the source's RIFF chunk and copies the DISP and plst ones, in their order,
// to the destination's current position; the others are passed over.
unsigned WaveCopyExtraChunks(RiffFile &source, RiffChunk &chunk, const RiffChunk &source_riff,
                             RiffFile &destination)
{
    const std::uint64_t contents = source_riff._data_offset + FormTypeSize;
    if (!source.Seek(contents)) return WaveErrorReadFormat;
    unsigned error = 0;
    for (;;) {
        chunk = RiffChunk{};
        // An empty id takes whichever chunk comes next. A failed search ends the walk without
        // being an error, since running out of chunks is the normal end.
        if (source.Descend(chunk, &source_riff, false) != 0) break;
        if (chunk._id == DispId || chunk._id == PlstId)
            error = WaveCopyChunk(source, chunk, destination);
        else
            error = source.Ascend(chunk);
        if (error != 0) break;
    }
    // Puts the source back at its first inner chunk even after a failed copy, whose error is kept
    // over one from this seek.
    if (!source.Seek(contents) && error == 0) error = RiffErrorCannotSeek;
    return error;
}

// ---------------------------------------------------------------------------------------------

unsigned WaveFile::Open(const char *file)
{
    return OpenStream(RiffFile::OpenRead(file));
}

// Closes the file held before, then opens the new one and goes straight to its samples, ready for
// Read. If there is no usable data chunk, everything is closed again, so a failed open leaves no
// file behind.
unsigned WaveFile::OpenStream(std::unique_ptr<RiffFile> file)
{
    Close();
    unsigned error = WaveOpenStream(std::move(file), _file, _format, _riff);
    if (error != 0) return error;
    error = WaveSeekData(*_file, _data, _riff);
    if (error != 0) Close();
    return error;
}

// Goes on from where the last call stopped, as _data keeps the count of bytes left.
unsigned WaveFile::Read(std::size_t n, std::uint8_t *destination, std::size_t &bytes_read)
{
    bytes_read = 0;
    if (_file == nullptr) return WaveErrorCannotOpen;
    return WaveReadData(*_file, n, destination, _data, bytes_read);
}

// Clears the data chunk along with the file and the format, so no count from an earlier sound
// remains. Closing when nothing is open returns WaveOk.
unsigned WaveFile::Close()
{
    _data = RiffChunk{};
    return WaveCloseRead(_file, _format);
}
