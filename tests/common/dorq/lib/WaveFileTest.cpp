/*
 * Builds wave files byte by byte in memory and checks which layouts the reader accepts, which
 * error code it gives for which damage, and what format and samples it hands back. Small builders
 * append little-endian numbers, ids and chunks to a byte vector and are nested: a format body goes
 * into a chunk, the chunks into a RIFF form. Sample bytes mostly come from one fixed pattern, so
 * data read back can be compared with a fresh copy of the same length. A fixture with a folder on
 * disk covers saving, loading, reading in pieces and copying chunks.
 */
#include "common/dorq/lib/WaveFile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Low byte first whatever the host's own order, as RIFF requires: 0x01020304 is appended as 04 03
// 02 01.
void Add32(Bytes &b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Add16(Bytes &b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Takes exactly four characters and no terminator, so a shorter id must be filled up with spaces,
// as in "fmt ".
void AddId(Bytes &b, const char *id)
{
    b.insert(b.end(), id, id + 4);
}

// The size is written as given and not taken from the contents, which lets a case declare 1000
// bytes and supply 10. No pad byte is added either: a caller with an odd chunk in mid-file puts
// the pad into the contents.
void AddChunk(Bytes &b, const char *id, std::uint32_t size, const Bytes &contents)
{
    AddId(b, id);
    Add32(b, size);
    b.insert(b.end(), contents.begin(), contents.end());
}

// The 16-byte body, without the extra size that may follow it. For 16-bit stereo at 22050 the
// alignment is 4 and the byte rate 88200. The division drops fractions, so 4-bit mono gets 0 for
// both.
Bytes Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
{
    Bytes b;
    const auto align = static_cast<std::uint16_t>(channels * bits / 8);
    Add16(b, tag);
    Add16(b, channels);
    Add32(b, rate);
    Add32(b, rate * align);
    Add16(b, align);
    Add16(b, bits);
    return b;
}

Bytes Riff(const Bytes &contents, const char *form = "WAVE", const char *id = "RIFF")
{
    Bytes b;
    AddId(b, id);
    // The RIFF size counts the form id and the chunks, but not the eight bytes of the "RIFF" id
    // and the size itself.
    Add32(b, static_cast<std::uint32_t>(contents.size() + 4));
    AddId(b, form);
    b.insert(b.end(), contents.begin(), contents.end());
    return b;
}

// Gives 3, 10, 17 and so on, modulo 256. The pattern repeats only after 256 bytes, so a lost or
// shifted piece shows up in a comparison.
Bytes Samples(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return b;
}

// A valid wave file's chunks: fmt with the given layout, then data.
Bytes Wave(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::size_t data)
{
    Bytes c;
    AddChunk(c, "fmt ", 16, Fmt(1, channels, rate, bits));
    AddChunk(c, "data", static_cast<std::uint32_t>(data), Samples(data));
    return Riff(c);
}

// Three lengths that can be made to disagree: the declared size of the format chunk, the declared
// number of extra bytes, and the number really present. They agree for (20, 2, 2), since 16 + 2 +
// 2 = 20.
Bytes NonPcm(std::uint32_t fmt_size, std::uint16_t extra_size, std::size_t extra_present)
{
    Bytes f = Fmt(2, 1, 22050, 4);
    Add16(f, extra_size);
    const Bytes extra = Samples(extra_present);
    f.insert(f.end(), extra.begin(), extra.end());
    Bytes c;
    AddChunk(c, "fmt ", fmt_size, f);
    AddChunk(c, "data", 4, Samples(4));
    return Riff(c);
}

// The chunks of a 16-byte format, then whatever the case puts after it.
Bytes WithFmt(const Bytes &after)
{
    Bytes c;
    AddChunk(c, "fmt ", 16, Fmt(1, 2, 22050, 16));
    c.insert(c.end(), after.begin(), after.end());
    return Riff(c);
}

struct HeaderCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char *_name;
    Bytes _bytes;
    unsigned _error;
    std::uint32_t _data_size; // when accepted
    std::size_t _block_size;  // the kept format block, when accepted
};

std::vector<HeaderCase> HeaderCases()
{
    std::vector<HeaderCase> cases;
    // The kept block is 18 bytes although the file holds 16, because the two-byte extra size is
    // counted even when the file has none.
    cases.push_back({"Pcm16Stereo", Wave(2, 22050, 16, 400), 0, 400, 18});
    cases.push_back({"Pcm16Mono", Wave(1, 44100, 16, 202), 0, 202, 18});
    cases.push_back({"Pcm8Mono", Wave(1, 11025, 8, 99), 0, 99, 18});
    cases.push_back({"Pcm8Stereo", Wave(2, 8000, 8, 64), 0, 64, 18});
    cases.push_back({"EmptyFile", {}, WaveErrorNotWave, 0, 0});
    cases.push_back(
        {"ShorterThanAHeader", Bytes{'R', 'I', 'F', 'F', 4, 0}, WaveErrorNotWave, 0, 0});
    {
        Bytes b = Wave(2, 22050, 16, 8);
        b[3] = 'X';
        cases.push_back({"NotRiff", b, WaveErrorNotWave, 0, 0});
    }
    {
        Bytes c;
        AddChunk(c, "fmt ", 16, Fmt(1, 2, 22050, 16));
        cases.push_back({"RiffOfAnotherForm", Riff(c, "AVI "), WaveErrorNotWave, 0, 0});
    }
    {
        Bytes c;
        Bytes f = Fmt(1, 2, 22050, 16);
        // Here the chunk honestly declares 14 bytes, too few for a format. In FmtCutShort below it
        // declares 16 but the file ends after 10, which gives the read error instead.
        f.resize(14);
        AddChunk(c, "fmt ", 14, f);
        AddChunk(c, "data", 4, Samples(4));
        cases.push_back({"FmtOf14Bytes", Riff(c), WaveErrorNotWave, 0, 0});
    }
    {
        Bytes c;
        AddChunk(c, "data", 4, Samples(4));
        cases.push_back({"NoFmt", Riff(c), WaveErrorNotWave, 0, 0});
    }
    {
        Bytes c;
        Bytes f = Fmt(1, 2, 22050, 16);
        f.resize(10);
        AddChunk(c, "fmt ", 16, f);
        cases.push_back({"FmtCutShort", Riff(c), WaveErrorReadFormat, 0, 0});
    }
    cases.push_back({"NonPcmTwoExtraBytes", NonPcm(20, 2, 2), 0, 4, 20});
    // A chunk of 20 bytes has room for 20 - 18 = 2 extra bytes, so the 10 declared run past its
    // end although the bytes are there.
    cases.push_back({"NonPcmExtraBeyondFmt", NonPcm(20, 10, 10), WaveErrorNotWave, 0, 0});
    {
        Bytes c;
        // Declares 18 bytes, but the file stops after 16, just where the extra size should be
        // read.
        AddChunk(c, "fmt ", 18, Fmt(2, 1, 22050, 4));
        cases.push_back({"NonPcmExtraSizeMissing", Riff(c), WaveErrorReadFormat, 0, 0});
    }
    {
        Bytes c;
        Bytes f = Fmt(2, 1, 22050, 4);
        // Declared consistently, 18 + 4 = 22, but only two of the four extra bytes follow.
        Add16(f, 4);
        f.push_back(1);
        f.push_back(2);
        AddChunk(c, "fmt ", 22, f);
        cases.push_back({"NonPcmExtraBytesMissing", Riff(c), WaveErrorNotWave, 0, 0});
    }
    {
        Bytes c;
        // Another format tag with a bare 16-byte body is accepted and treated as having no extra
        // bytes.
        AddChunk(c, "fmt ", 16, Fmt(3, 1, 22050, 32));
        AddChunk(c, "data", 8, Samples(8));
        cases.push_back({"NonPcmWithoutExtraSize", Riff(c), 0, 8, 18});
    }
    cases.push_back({"NoData", WithFmt({}), RiffErrorChunkNotFound, 0, 0});
    {
        Bytes after;
        // The missing samples are noticed on opening, before any read.
        AddChunk(after, "data", 1000, Samples(10));
        cases.push_back({"DataCutShort", WithFmt(after), WaveErrorCorrupt, 0, 0});
    }
    {
        Bytes after;
        AddChunk(after, "data", 0xFFFFFFFF, Samples(10));
        cases.push_back({"HugeData", WithFmt(after), WaveErrorCorrupt, 0, 0});
    }
    {
        Bytes after;
        // The contents of this chunk start at byte 44. In 32 bits, 44 + 0xFFFFFFF0 wraps round to
        // 28, back inside the format chunk, so the search must end here rather than follow the
        // sum.
        AddChunk(after, "junk", 0xFFFFFFF0, Samples(6));
        AddChunk(after, "data", 4, Samples(4));
        cases.push_back({"HugeChunkBeforeData", WithFmt(after), RiffErrorChunkNotFound, 0, 0});
    }
    {
        Bytes b = Wave(1, 22050, 16, 20);
        // An oversized RIFF length alone is tolerated, as long as the chunks inside are whole.
        b[4] = b[5] = b[6] = b[7] = 0xFF;
        cases.push_back({"HugeRiffSize", b, 0, 20, 18});
    }
    {
        Bytes b = Wave(1, 22050, 16, 20);
        // The RIFF now ends at byte 8 + 20 = 28, while the data chunk starts at 36. It must not be
        // found, although its bytes are in the file.
        b[4] = 20;
        b[5] = b[6] = b[7] = 0;
        cases.push_back({"RiffEndsBeforeData", b, RiffErrorChunkNotFound, 0, 0});
    }
    {
        Bytes c;
        // Chunks of odd size are followed by a pad byte that their size leaves out. A reader that
        // did not skip it would look for the next id one byte too early. The last chunk has no pad
        // and is still accepted.
        AddChunk(c, "LIST", 3, {'a', 'b', 'c', 0});
        AddChunk(c, "fmt ", 16, Fmt(1, 1, 22050, 8));
        AddChunk(c, "abc ", 1, {9, 0});
        AddChunk(c, "data", 5, Samples(5));
        cases.push_back({"OddChunksArePadded", Riff(c), 0, 5, 18});
    }
    return cases;
}

using WaveHeaderTest = ::testing::TestWithParam<HeaderCase>;

TEST_P(WaveHeaderTest, AcceptsOrRefusesWithItsCode)
{
    const HeaderCase &c = GetParam();
    WaveFile wave;
    EXPECT_EQ(wave.OpenStream(RiffFile::OpenMemory(c._bytes.data(), c._bytes.size())), c._error);
    if (c._error != 0) {
        EXPECT_EQ(wave.Format(), nullptr);
        return;
    }
    ASSERT_NE(wave.Format(), nullptr);
    EXPECT_EQ(wave.BytesLeft(), c._data_size);
    EXPECT_EQ(wave.Format()->BlockSize(), c._block_size);
    // Ten bytes more than there are: the read has to deliver what is left and report that count. A
    // further read at the end is no error either, but gives 0 bytes.
    Bytes read(c._data_size + 10);
    std::size_t n = 0;
    EXPECT_EQ(wave.Read(read.size(), read.data(), n), 0u);
    ASSERT_EQ(n, c._data_size);
    read.resize(n);
    EXPECT_EQ(read, Samples(c._data_size));
    EXPECT_EQ(wave.Read(read.size(), read.data(), n), 0u);
    EXPECT_EQ(n, 0u);
}

INSTANTIATE_TEST_SUITE_P(Wave, WaveHeaderTest, ::testing::ValuesIn(HeaderCases()),
                         [](const auto &info) { return std::string(info.param._name); });

TEST(WaveFormat, KeepsTheExtraBytesOfAnotherFormat)
{
    const Bytes b = NonPcm(20, 2, 2);
    WaveFile wave;
    ASSERT_EQ(wave.OpenStream(RiffFile::OpenMemory(b.data(), b.size())), 0u);
    EXPECT_EQ(wave.Format()->_format_tag, 2);
    // The first two bytes of the Samples() pattern.
    EXPECT_EQ(wave.Format()->_extra, (Bytes{3, 10}));
}

TEST(WaveFormat, PlayableOnlyAsPlainPcmOfSupportedShape)
{
    struct Case
    {
        const char *_what;
        WaveFormat _format;
        bool _playable;
    };
    // Each of these three spoils one field of a playable format, so a refusal can only come from
    // that field. The right values would be 88200 for the byte rate and 4 for the alignment.
    WaveFormat wrong_rate = PcmFormat(2, 16, 22050);
    wrong_rate._avg_bytes_per_sec = 88000;
    WaveFormat wrong_align = PcmFormat(2, 16, 22050);
    wrong_align._block_align = 2;
    WaveFormat adpcm = PcmFormat(1, 16, 22050);
    adpcm._format_tag = 2;
    // Both limits of the rate are tried from outside, 7999 and 96001, and from inside, 8000 and
    // 96000.
    const std::array cases = {
        Case{"16-bit stereo 22050", PcmFormat(2, 16, 22050), true},
        Case{"8-bit mono 8000", PcmFormat(1, 8, 8000), true},
        Case{"16-bit stereo 96000", PcmFormat(2, 16, 96000), true},
        Case{"7999 Hz", PcmFormat(1, 8, 7999), false},
        Case{"96001 Hz", PcmFormat(1, 8, 96001), false},
        Case{"three channels", PcmFormat(3, 16, 22050), false},
        Case{"no channels", PcmFormat(0, 16, 22050), false},
        Case{"24 bits", PcmFormat(1, 24, 22050), false},
        Case{"byte rate not rate times alignment", wrong_rate, false},
        Case{"alignment not channels times sample size", wrong_align, false},
        Case{"not PCM", adpcm, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._what);
        EXPECT_EQ(c._format.IsPlayablePcm(), c._playable);
    }
    EXPECT_EQ(PcmFormat(2, 16, 22050)._avg_bytes_per_sec, 88200u);
    EXPECT_EQ(PcmFormat(1, 8, 11025)._block_align, 1);
}

class WaveFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _folder = fs::temp_directory_path() /
                  ("xc-wave-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Cleared beforehand too, since a run that was broken off leaves its files under the same
        // name.
        fs::remove_all(_folder);
        fs::create_directories(_folder);
    }
    void TearDown() override { fs::remove_all(_folder); }
    std::string Path(const char *name) const { return (_folder / name).string(); }
    Bytes ReadBytes(const char *name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        // The empty braces make the end-of-stream iterator. A file that cannot be opened gives an
        // empty vector, so tests compare sizes or contents. Binary mode keeps the bytes from being
        // translated as text.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void WriteBytes(const char *name, const Bytes &b) const
    {
        std::ofstream out(Path(name), std::ios::binary);
        out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    fs::path _folder;
};

TEST_F(WaveFiles, SaveWritesTheLayoutWithTheSampleCountInFact)
{
    // Three bytes, an odd number, so that the data chunk needs a pad byte.
    const Bytes samples = {0x80, 0x90, 0x70};
    ASSERT_EQ(WaveSave(Path("odd.wav").c_str(), 3, 3, PcmFormat(1, 8, 11025), samples.data()), 0u);
    const Bytes b = ReadBytes("odd.wav");
    // 12 RIFF header, 8+16 fmt, 8+4 fact, 8+3 data and one pad byte.
    ASSERT_EQ(b.size(), 60u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // 60 bytes less the first eight. The pad byte is counted here, but not in the data size of 3
    // at offset 52.
    EXPECT_EQ(b[4] | b[5] << 8, 52);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(b[16], 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "fact");
    EXPECT_EQ(b[40], 4);
    // The second size argument of WaveSave(), the number of samples, ends up here.
    EXPECT_EQ(b[44], 3);
    EXPECT_EQ(b[45] | b[46] | b[47], 0);
    EXPECT_EQ(std::string(b.begin() + 48, b.begin() + 52), "data");
    EXPECT_EQ(b[52], 3);
    EXPECT_EQ(Bytes(b.begin() + 56, b.begin() + 59), samples);
    EXPECT_EQ(b[59], 0);
}

TEST_F(WaveFiles, RoundTripKeepsFormatAndSamples)
{
    // 88207 bytes is odd and no multiple of the 4-byte stereo alignment, yet every byte has to
    // come back.
    const Bytes samples = Samples(88200 + 7);
    WaveFormat other = PcmFormat(1, 16, 22050);
    other._format_tag = 0x11;
    // Three extra bytes make the format itself odd in length, so this format also tries the way
    // such a block is written and read back.
    other._extra = {1, 2, 3};
    for (const WaveFormat &format : {PcmFormat(2, 16, 22050), PcmFormat(1, 8, 8000), other}) {
        SCOPED_TRACE(format._format_tag);
        // The sample count 1234 fits none of the formats on purpose of the check below: the loaded
        // size must follow the data, not this number.
        ASSERT_EQ(WaveSave(Path("trip.wav").c_str(), samples.size(), 1234, format, samples.data()),
                  0u);
        std::size_t size = 0;
        std::unique_ptr<WaveFormat> read_format;
        Bytes data;
        ASSERT_EQ(WaveLoad(Path("trip.wav").c_str(), size, read_format, data), 0u);
        EXPECT_EQ(size, samples.size());
        EXPECT_EQ(data, samples);
        EXPECT_EQ(read_format->_format_tag, format._format_tag);
        EXPECT_EQ(read_format->_channels, format._channels);
        EXPECT_EQ(read_format->_samples_per_sec, format._samples_per_sec);
        EXPECT_EQ(read_format->_avg_bytes_per_sec, format._avg_bytes_per_sec);
        EXPECT_EQ(read_format->_block_align, format._block_align);
        EXPECT_EQ(read_format->_bits_per_sample, format._bits_per_sample);
        EXPECT_EQ(read_format->_extra, format._extra);
    }
}

TEST_F(WaveFiles, StreamingReadsInPiecesAndCountsDown)
{
    const Bytes samples = Samples(1000);
    ASSERT_EQ(WaveSave(Path("s.wav").c_str(), samples.size(), 500, PcmFormat(1, 16, 22050),
                       samples.data()),
              0u);
    WaveFile wave;
    ASSERT_EQ(wave.Open(Path("s.wav").c_str()), 0u);
    Bytes all;
    std::array<std::uint8_t, 300> piece{};
    std::size_t n = 0;
    std::vector<std::size_t> lengths;
    do {
        ASSERT_EQ(wave.Read(piece.size(), piece.data(), n), 0u);
        // Only the first n bytes are new. After a short read the rest of the piece still holds
        // bytes of the read before.
        all.insert(all.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
        lengths.push_back(n);
    } while (n > 0);
    // 300 does not divide 1000, so a short piece comes before the empty read that ends the loop.
    EXPECT_EQ(lengths, (std::vector<std::size_t>{300, 300, 300, 100, 0}));
    EXPECT_EQ(all, samples);
    EXPECT_EQ(wave.BytesLeft(), 0u);
}

TEST_F(WaveFiles, MissingFileCannotBeOpenedAndUnwritableCannotBeSaved)
{
    WaveFile wave;
    EXPECT_EQ(wave.Open(Path("none.wav").c_str()), WaveErrorCannotOpen);
    const Bytes samples = Samples(4);
    EXPECT_EQ(
        WaveSave(Path("no/such/folder.wav").c_str(), 4, 4, PcmFormat(1, 8, 8000), samples.data()),
        WaveErrorCannotWrite);
    // The outputs start with values of their own, to show that a failed load resets them rather
    // than leaving them as they were.
    std::size_t size = 7;
    std::unique_ptr<WaveFormat> format;
    Bytes data{1};
    EXPECT_EQ(WaveLoad(Path("none.wav").c_str(), size, format, data), WaveErrorCannotOpen);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(format, nullptr);
    EXPECT_TRUE(data.empty());
}

TEST_F(WaveFiles, FileCutAfterOpeningGivesCorruptOnRead)
{
    // Larger than any I/O buffer, so the cut part has not been read ahead.
    WriteBytes("cut.wav", Wave(1, 22050, 16, 100000));
    WaveFile wave;
    ASSERT_EQ(wave.Open(Path("cut.wav").c_str()), 0u);
    // The header has been read and still promises 100000 bytes, of which 50000 remain.
    fs::resize_file(Path("cut.wav"), fs::file_size(Path("cut.wav")) - 50000);
    Bytes read(100000);
    std::size_t n = 1;
    EXPECT_EQ(wave.Read(read.size(), read.data(), n), WaveErrorCorrupt);
    // A read that falls short reports no bytes at all, not the part it could get; n starts as 1 so
    // that the reset can be seen.
    EXPECT_EQ(n, 0u);
}

TEST_F(WaveFiles, CopiesOnlyDisplayAndPlaylistChunks)
{
    Bytes c;
    AddChunk(c, "fmt ", 16, Fmt(1, 1, 8000, 8));
    // Odd in size, so the pad byte must be copied along with the five bytes.
    AddChunk(c, "DISP", 5, {1, 2, 3, 4, 5, 0});
    AddChunk(c, "LIST", 4, {'I', 'N', 'F', 'O'});
    AddChunk(c, "data", 2, {7, 8});
    // Placed after the data chunk, so the copying has to go on past the samples to find it.
    AddChunk(c, "plst", 4, {9, 9, 9, 9});
    WriteBytes("in.wav", Riff(c));

    std::unique_ptr<RiffFile> in;
    std::unique_ptr<WaveFormat> format;
    RiffChunk riff;
    ASSERT_EQ(WaveOpenForRead(Path("in.wav").c_str(), in, format, riff), 0u);
    auto out = RiffFile::Create(Path("out.bin").c_str());
    ASSERT_NE(out, nullptr);
    RiffChunk scratch;
    EXPECT_EQ(WaveCopyExtraChunks(*in, scratch, riff, *out), 0u);
    // Back at the first chunk, just behind the 12 bytes of RIFF id, size and form, so the caller
    // can search the input again from there.
    EXPECT_EQ(in->Position(), 12u);
    // Closed before the file is read back, so that everything written has reached it.
    ASSERT_TRUE(out->Close());

    Bytes expected;
    AddChunk(expected, "DISP", 5, {1, 2, 3, 4, 5, 0});
    AddChunk(expected, "plst", 4, {9, 9, 9, 9});
    EXPECT_EQ(ReadBytes("out.bin"), expected);
}

} // namespace
