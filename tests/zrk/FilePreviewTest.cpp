// The file chooser's preview: the sample scenario and saved battles of each kind with their
// expected previews written out by hand, and damaged files that leave the rest empty.

#include "zrk/FilePreview.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The title, turns, designer and description are compared as exact text. The two flags are
// independent: an enciphered battle read to the end is both encrypted and complete, and one that
// stops after its header line is encrypted but not complete.
struct Expected
{
    std::string title;
    std::string turns;
    std::string designer;
    std::string description;
    bool encrypted;
    bool complete;
};

// The checks are EXPECT, so one mismatch still lets the remaining fields be compared. The preview
// is fresh on each call, so a field expected empty is one the reader left or made empty.
void ExpectPreview(std::istream &in, int kind, const Expected &e)
{
    FilePreview preview;
    EXPECT_EQ(ReadFilePreview(in, kind, preview), e.complete);
    EXPECT_EQ(preview._title.Str(), e.title);
    EXPECT_EQ(preview._turns.Str(), e.turns);
    EXPECT_EQ(preview._designer.Str(), e.designer);
    EXPECT_EQ(preview._description.Str(), e.description);
    EXPECT_EQ(preview._encrypted, e.encrypted);
}

std::string SourceFile(const char *path)
{
    return std::string(XC_TEST_SOURCE_DIR) + "/" + path;
}

TEST(FilePreview, ShippedFilesOfEveryKind)
{
    struct Case
    {
        const char *path;
        int kind;
        Expected expected;
    };
    const std::vector<Case> cases = {
        {"game/Scenarios/main.scn",
         PreviewScenario,
         {"Harrow Creek 14 May 1863", "12", "Designed for zrk as its first sample battle",
          "A morning action on invented ground. Kessler's brigade must force Harrow Creek and "
          "take\r\nMillbury before Pell's Confederate brigade comes down the road from the "
          "east.\r\nDunmore's brigade waits west of Harrow Creek until released.",
          false, true}},
        {"tests/fuzz/corpus/Preview/battle_sections.btl",
         0,
         {"Test battle", "12", "", "", false, true}},
        {"tests/fuzz/corpus/Preview/plain.bte",
         3,
         {"Harrow Creek 14 May 1863", "12", "", "", false, true}},
        {"tests/fuzz/corpus/Preview/enciphered.bte",
         3,
         {"*** Encrypted ***", "", "", "", true, true}},
        // A host's battle shows nothing: its text is scrambled past the version.
        {"tests/fuzz/corpus/Preview/keyed.btx", 1, {"", "", "", "", false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::ifstream in(SourceFile(c.path), std::ios::binary);
        // Stops here because a stream that never opened would yield empty fields that could be
        // confused with what the reader does.
        ASSERT_TRUE(in.is_open());
        ExpectPreview(in, c.kind, c.expected);
    }
}

// A scenario head: version, title, date line, ten lines, the '0' line after some others.
std::string Head(int version)
{
    // The turns text is the last word of the date line, here 8.
    std::string text = std::to_string(version) + "\nCreek Fight\n1862 9 1 6 0 0 0 1 8\n";
    // These lines begin with 1, so none can pass for the '0' line.
    for (int i = 0; i < 10; ++i)
        text += "10 20\n";
    // The indented 0 must be passed over. Were it taken as the '0' line, the bare 0 after it would
    // become the designer in version 9, or the group count in version 19.
    text += "1 2 3\n  0\n0\n";
    return text;
}

TEST(FilePreview, ScenarioSectionsAndDamage)
{
    const std::string long_line(5000, 'd');
    struct Case
    {
        const char *what;
        std::string text;
        Expected expected;
    };
    // In "objectives skipped", 2 groups follow: the first announces 1 line and skips "x", the
    // second announces 0, so the next line is the designer. Negative or unreadable counts end the
    // reading with title and turns kept, and counts larger than the file must stop at its end. In
    // the description, a backslash and blank become a line break and a line end becomes a blank. A
    // missing description is still complete.
    const std::vector<Case> cases = {
        {"version 9 has no objectives block",
         Head(9) + "Made by hand\nOne\\ two\nthree\n",
         {"Creek Fight", "8", "Made by hand", "One\r\ntwo three", false, true}},
        {"objectives skipped",
         Head(19) + "2 0\n1 First\nx\n0 Second\nDesigner\nText\n",
         {"Creek Fight", "8", "Designer", "Text", false, true}},
        {"no objectives",
         Head(19) + "0\nDesigner\n",
         {"Creek Fight", "8", "Designer", "", false, true}},
        {"negative group count",
         Head(19) + "-1\nDesigner\nText\n",
         {"Creek Fight", "8", "", "", false, false}},
        {"negative line count",
         Head(19) + "1\n-4 x\nDesigner\nText\n",
         {"Creek Fight", "8", "", "", false, false}},
        {"group count beyond the file",
         Head(19) + "2000000000\n0\n",
         {"Creek Fight", "8", "", "", false, false}},
        {"line count beyond the file",
         Head(19) + "1\n99999999999 x\nDesigner\n",
         {"Creek Fight", "8", "", "", false, false}},
        {"no count", Head(19) + "none\nDesigner\n", {"Creek Fight", "8", "", "", false, false}},
        {"no line beginning with 0",
         "19\nT\n1 2 3\n" + std::string(20, '\n') + "1\n",
         {"T", "3", "", "", false, false}},
        {"ends after the title", "19\nOnly a title\n", {"Only a title", "", "", "", false, false}},
        {"empty", "", {"", "", "", "", false, false}},
        {"long lines cut",
         "19\n" + long_line + "\n1 2 x\r\n",
         {std::string(1024, 'd'), "x", "", "", false, false}},
        {"no version", "\nTitle\n\n", {"Title", "", "", "", false, false}},
        {"title and date apart",
         "19\nCreek|Fight|1 May 1862\n1 2 9\n",
         {"Creek Fight 1 May 1862", "9", "", "", false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.text);
        ExpectPreview(in, PreviewScenario, c.expected);
    }
}

TEST(FilePreview, SavedBattlesByMode)
{
    // The blank after the final 7 must not turn the last word into an empty one.
    const std::string battle = "19\nA Title\n1863 5 14 7 0 0 0 1 7 \nmore\n";
    const std::string mail = "----- PEM Header -----\n1 1 3 -1\n" + battle;
    // If the header were not recognised, "xyz" would be read as the title and 19 as the turns,
    // which is just what kind 0 expects below. With kinds 3 and 5 none of this text may show.
    const std::string sealed = std::string(EncipheredHeader) + "\nxyz\n19\nsecret\nsecret\n";
    struct Case
    {
        int kind;
        std::string text;
        Expected expected;
    };
    // Kinds 3 and 5 pass over two header lines before the version, while kind 0 starts at the
    // version. Kind 1 gives an empty preview that still counts as complete. A header with nothing
    // after it sets the encrypted flag but not the substitute title.
    const std::vector<Case> cases = {
        {0, battle, {"A Title", "7", "", "", false, true}},
        {1, battle, {"", "", "", "", false, true}},
        {3, mail, {"A Title", "7", "", "", false, true}},
        {5, mail, {"A Title", "7", "", "", false, true}},
        {3, sealed, {EncryptedTitle, "", "", "", true, true}},
        {5, sealed, {EncryptedTitle, "", "", "", true, true}},
        // Only e-mail and hot-seat files have the header lines.
        {0, sealed, {"xyz", "19", "", "", false, true}},
        {3, std::string(EncipheredHeader) + "\n", {"", "", "", "", true, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.text.substr(0, 20));
        std::istringstream in(c.text);
        ExpectPreview(in, c.kind, c.expected);
    }
}

} // namespace
