// Every sound, picture and document the build makes for the home folder is sound and usable.
#include "common/dorq/lib/SoundDS.h"
#include "common/vulm/lib/Dib.h"
#include "tests/common/platform/TestApplication.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Points into the build tree, so the tests check what the build produced, not the sources.
const fs::path Home = fs::path(XC_TEST_BINARY_DIR) / "home";

// A missing folder adds nothing, subfolders are not entered, and the extension match is
// case-sensitive, so a ".WAV" file is passed over.
std::vector<fs::path> WaveFiles()
{
    std::vector<fs::path> files;
    for (const char *folder : {"Media", "Music"}) {
        if (!fs::is_directory(Home / folder)) continue;
        for (const auto &entry : fs::directory_iterator(Home / folder)) {
            if (entry.path().extension() == ".wav") files.push_back(entry.path());
        }
    }
    return files;
}

TEST(ShippedMedia, EveryWaveFileIsPlayable)
{
    TestApplication();
    const std::vector<fs::path> files = WaveFiles();
    // Without this floor an empty list would skip the loop below and its checks would pass
    // untested.
    ASSERT_GE(files.size(), 13u);
    XCSoundDS player(4, 1, nullptr,
                     XCSoundDS::Setup{[] { return SoundDevice::OpenNull(); }, false});
    ASSERT_EQ(player.OnCreate(), 0);
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.string());
        WaveFile wave;
        // Zero means opened; a failed ASSERT ends the whole test, so later files go unchecked.
        ASSERT_EQ(wave.Open(file.string().c_str()), 0u);
        EXPECT_TRUE(wave.Format()->IsPlayablePcm());
        // At least half a second of sound.
        EXPECT_GE(wave.BytesLeft(), wave.Format()->_avg_bytes_per_sec / 2);
        // Play gives 0 for a file it cannot start, otherwise a new id.
        EXPECT_NE(player.Play(file.string().c_str(), nullptr, false), 0);
    }
    // The count above could be met without these, so they are looked up by name.
    for (const char *name : {"cover.wav", "uvictory.wav", "cvictory.wav", "nvictory.wav"})
        EXPECT_TRUE(fs::exists(Home / "Media" / name)) << name;
}

TEST(ShippedMedia, CoverPictureReadsAsABitmap)
{
    const fs::path cover = Home / "Screens" / "cover.bmp";
    // GTEST_SKIP returns at once, so an absent picture is reported as skipped, not failed.
    if (!fs::exists(cover)) GTEST_SKIP() << "built without ffmpeg";
    const Dib dib(cover.string().c_str());
    ASSERT_FALSE(dib.IsEmpty());
    EXPECT_EQ(dib.Width(), 800);
    EXPECT_EQ(dib.Height(), 600);
    EXPECT_EQ(dib.BitCount(), 24);
}

TEST(ShippedMedia, HelpDocumentsArePdfFiles)
{
    for (const char *name : {"zrk.pdf", "user.pdf", "notes.pdf", "started.pdf", "changelog.pdf"}) {
        SCOPED_TRACE(name);
        std::ifstream in(Home / "Manuals" / name, std::ios::binary);
        ASSERT_TRUE(in.good());
        // Prefilled with zeros, so a file shorter than five bytes cannot match the signature.
        std::string head(5, '\0');
        in.read(head.data(), 5);
        EXPECT_EQ(head, "%PDF-");
    }
}

} // namespace
