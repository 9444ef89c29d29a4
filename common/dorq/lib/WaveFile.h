#pragma once
// Wave files over a small RIFF layer of our own: the reader the sound player streams from and the
// writer the sound generators use. Byte-level only: no Qt, no audio library.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// Results of the wave functions; 0 is success.
constexpr unsigned WaveOk = 0;
constexpr unsigned WaveErrorOutOfMemory = 0xE000;
constexpr unsigned WaveErrorCannotOpen = 0xE100;
constexpr unsigned WaveErrorNotWave = 0xE101;
constexpr unsigned WaveErrorReadFormat = 0xE102;
constexpr unsigned WaveErrorCorrupt = 0xE103;
constexpr unsigned WaveErrorCannotWrite = 0xE104;

// The RIFF layer's own failures, passed on unchanged by the wave functions.
constexpr unsigned RiffErrorCannotRead = 0x0201;
constexpr unsigned RiffErrorCannotWrite = 0x0202;
constexpr unsigned RiffErrorCannotSeek = 0x0203;
constexpr unsigned RiffErrorChunkNotFound = 0x0204;

constexpr std::uint16_t WaveFormatPcm = 1;

// A four-character chunk identifier as it lies in the file, read little-endian.
constexpr std::uint32_t FourCC(const char (&text)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

// The format block of a wave file: the PCM fields, and for other formats their extra bytes.
struct WaveFormat
{
    // Size of the block as kept in memory: the 18-byte header with its extra-size field, then the
    // extra bytes.
    std::size_t BlockSize() const { return HeaderSize + _extra.size(); }
    // What the sound player can mix: PCM, 8 or 16 bits, one or two channels, 8 to 96 kHz, with the
    // block alignment and byte rate these imply.
    bool IsPlayablePcm() const;

    static constexpr std::size_t PcmSize = 16;
    static constexpr std::size_t HeaderSize = 18;

    std::uint16_t _format_tag = WaveFormatPcm;
    std::uint16_t _channels = 0;
    std::uint32_t _samples_per_sec = 0;
    std::uint32_t _avg_bytes_per_sec = 0;
    std::uint16_t _block_align = 0;
    std::uint16_t _bits_per_sample = 0;
    std::vector<std::uint8_t> _extra;
};

// A PCM format block with the alignment and byte rate worked out.
WaveFormat PcmFormat(int channels, int bits, int samples_per_sec);

// Where a chunk lies: identifier, size of its contents, form type (RIFF and LIST only) and the
// file offset of its contents. For the "data" chunk being read, the size counts the bytes left.
struct RiffChunk
{
    std::uint32_t _id = 0;
    std::uint32_t _size = 0;
    std::uint32_t _form_type = 0;
    std::uint64_t _data_offset = 0;
    bool _created = false; // written by us: its size is fixed up on Ascend
};

// A buffered RIFF file: descend into chunks by identifier, ascend out of them, create them.
class RiffFile
{
public:
    ~RiffFile();
    RiffFile(const RiffFile &) = delete;
    RiffFile &operator=(const RiffFile &) = delete;

    // The path is in the program's form; null when the file cannot be opened.
    static std::unique_ptr<RiffFile> OpenRead(const char *path);
    static std::unique_ptr<RiffFile> Create(const char *path);
    // Reads from bytes the caller keeps alive as long as the file.
    static std::unique_ptr<RiffFile> OpenMemory(const std::uint8_t *data, std::size_t size);
    // Reads from an open C stream, which it takes over; null for a null stream.
    static std::unique_ptr<RiffFile> OpenStream(std::FILE *file);

    // Finds the chunk with chunk._id (or, with find_riff, the "RIFF" chunk of form
    // chunk._form_type) from the current position up to the end of the parent (or of the file) and
    // positions at its contents. A header that does not fit inside the parent is not a chunk.
    [[nodiscard]] unsigned Descend(RiffChunk &chunk, const RiffChunk *parent, bool find_riff);
    // Out of a chunk: past its contents and pad byte; a created chunk gets its size written.
    [[nodiscard]] unsigned Ascend(RiffChunk &chunk);
    // Writes a new chunk header (with the form type for "RIFF" and "LIST") at the position.
    [[nodiscard]] unsigned CreateChunk(RiffChunk &chunk);

    std::size_t Read(void *destination, std::size_t n);
    std::size_t Write(const void *source, std::size_t n);
    [[nodiscard]] bool Seek(std::uint64_t offset);
    std::uint64_t Position() const;
    std::uint64_t Size() const { return _size; }
    [[nodiscard]] bool Flush();
    [[nodiscard]] bool Close();

private:
    RiffFile(std::FILE *file, bool writable);

    std::FILE *_file;
    bool _writable;
    std::uint64_t _size; // of the file when opened for reading
};

// The wave functions. A handle is a RiffFile; a format block is a WaveFormat.
unsigned WaveOpenForRead(const char *file, std::unique_ptr<RiffFile> &handle,
                         std::unique_ptr<WaveFormat> &format, RiffChunk &riff);
// The same over an already opened RIFF file, which it takes over (and closes on failure).
unsigned WaveOpenStream(std::unique_ptr<RiffFile> file, std::unique_ptr<RiffFile> &handle,
                        std::unique_ptr<WaveFormat> &format, RiffChunk &riff);
unsigned WaveSeekData(RiffFile &handle, RiffChunk &data, const RiffChunk &riff);
unsigned WaveReadData(RiffFile &handle, std::size_t n, std::uint8_t *destination, RiffChunk &data,
                      std::size_t &bytes_read);
unsigned WaveCloseRead(std::unique_ptr<RiffFile> &handle, std::unique_ptr<WaveFormat> &format);
unsigned WaveLoad(const char *file, std::size_t &size, std::unique_ptr<WaveFormat> &format,
                  std::vector<std::uint8_t> &data);

unsigned WaveOpenForWrite(const char *file, std::unique_ptr<RiffFile> &handle,
                          const WaveFormat &format, RiffChunk &chunk, RiffChunk &riff);
unsigned WaveStartData(RiffFile &handle, RiffChunk &data);
unsigned WaveWriteData(RiffFile &handle, std::size_t n, const std::uint8_t *bytes, RiffChunk &data,
                       std::size_t &bytes_written);
unsigned WaveCloseWrite(std::unique_ptr<RiffFile> &handle, RiffChunk &data, RiffChunk &riff,
                        std::uint32_t samples);
unsigned WaveSave(const char *file, std::size_t n, std::uint32_t samples, const WaveFormat &format,
                  const std::uint8_t *bytes);
unsigned WaveCopyChunk(RiffFile &source, const RiffChunk &chunk, RiffFile &destination);
unsigned WaveCopyExtraChunks(RiffFile &source, RiffChunk &chunk, const RiffChunk &source_riff,
                             RiffFile &destination);

// One wave file open for streaming its sample bytes.
class WaveFile
{
public:
    WaveFile() = default;
    ~WaveFile() { Close(); }
    WaveFile(const WaveFile &) = delete;
    WaveFile &operator=(const WaveFile &) = delete;

    // Opens the file and positions at its sample bytes; 0 on success.
    [[nodiscard]] unsigned Open(const char *file);
    [[nodiscard]] unsigned OpenStream(std::unique_ptr<RiffFile> file);
    // Up to n bytes of samples; bytes_read is 0 at the end of the data and on any error.
    [[nodiscard]] unsigned Read(std::size_t n, std::uint8_t *destination, std::size_t &bytes_read);
    unsigned Close();

    const WaveFormat *Format() const { return _format.get(); }
    // Sample bytes not read yet.
    std::uint32_t BytesLeft() const { return _data._size; }

private:
    std::unique_ptr<RiffFile> _file;
    std::unique_ptr<WaveFormat> _format;
    RiffChunk _data;
    RiffChunk _riff;
};
