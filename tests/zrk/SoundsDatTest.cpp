/*
 * Checks how a sound table is read from Data/sounds.dat into weapon, melee and movement counts and
 * a letter for each code, and what remains when reading fails. The fixture works in a game folder
 * of its own and collects message box texts instead of showing them. A test first puts the file
 * into the state it wants, then constructs the table, which reads the file at once, and finally
 * compares lookups and collected boxes. A failed read must give one box and leave the complete
 * defaults.
 */
#include "zrk/SoundsDat.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"
#include "tests/GameHome.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// A game folder of its own with the message boxes caught.
class SoundsHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests name the table by a path relative to the current folder, so this has to come
        // before any of them touches Data.
        _home.Enter("sounds-home");
        SetMessageBoxHook([this](const char *text, const char *, int) {
            _boxes.emplace_back(text);
            return IDOK;
        });
    }

    void TearDown() override
    {
        // The hook captures this fixture and must be gone before the fixture is destroyed.
        SetMessageBoxHook(nullptr);
        _home.Leave();
    }

    // Replaces the whole table. The stream is flushed and closed on return, so a SoundsDat
    // constructed afterwards sees all of the text.
    static void WriteTable(const std::string &text)
    {
        std::ofstream out("Data/sounds.dat", std::ios::binary | std::ios::trunc);
        out << text;
    }

    // Compares all four parts with a table built without a file, so values left over from a
    // half-read file are noticed.
    static bool HasDefaults(const SoundsDat &table)
    {
        const SoundsDat defaults;
        return table._weapon_counts == defaults._weapon_counts &&
               table._melee_counts == defaults._melee_counts &&
               table._movement_counts == defaults._movement_counts &&
               table._letters == defaults._letters;
    }

    GameHome _home;
    std::vector<std::string> _boxes;
};

// 26 numbers: value at the letter's place, 0 elsewhere.
std::string Counts(char letter, int value)
{
    // The break after M spreads the block over two lines, which the line numbers expected in the
    // error texts depend on.
    std::string text;
    for (char c = 'A'; c <= 'Z'; ++c)
        text += (c == letter ? std::to_string(value) : "0") + (c == 'M' ? "\n" : " ");
    return text + "\n";
}

TEST_F(SoundsHome, ShippedTableReadsWhole)
{
    const SoundsDat table("sounds.dat");
    EXPECT_TRUE(_boxes.empty()) << _boxes.front();
    // Worked out from game/Data/sounds.dat by hand.
    EXPECT_EQ(table.WeaponCount('A'), 3);
    EXPECT_EQ(table.WeaponCount('B'), 0);
    EXPECT_EQ(table.WeaponCount('C'), 2);
    EXPECT_EQ(table.WeaponCount('I'), 3);
    EXPECT_EQ(table.WeaponCount('R'), 2);
    EXPECT_EQ(table.MeleeCount(false), 2);
    EXPECT_EQ(table.MeleeCount(true), 2);
    EXPECT_EQ(table.MovementCount('A'), 2);
    EXPECT_EQ(table.MovementCount('B'), 1);
    EXPECT_EQ(table.MovementCount('G'), 1);
    EXPECT_EQ(table.MovementCount('L'), 1);
    EXPECT_EQ(table.MovementCount('U'), 1);
    EXPECT_EQ(table.MovementCount('Z'), 0);
    // The two strings pair up by position: code A gives letter I, code D gives 0.
    const std::string codes = "ABCDHKMNRTXZ";
    const std::string letters = "IIC0ARIAIRR0";
    for (size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(table.LetterFor(codes[i]), letters[i]) << codes[i];
}

TEST_F(SoundsHome, LookupsOutsideTheLettersAnswerNothing)
{
    WriteTable(Counts('A', 4) + "5 6\n" + Counts('Z', 7) + "RRRRRRRRRRRRRRRRRRRRRRRRRR\n");
    const SoundsDat table("sounds.dat");
    // '@' and '[' are the direct neighbours of 'A' and 'Z' in ASCII and catch a bound that is off
    // by one; the small letters show that case is not folded.
    for (const char c : {'a', 'z', '0', '@', '[', ' '}) {
        EXPECT_EQ(table.WeaponCount(c), 0) << c;
        EXPECT_EQ(table.MovementCount(c), 0) << c;
        EXPECT_EQ(table.LetterFor(c), SoundsDat::NoLetter) << c;
    }
    EXPECT_EQ(table.WeaponCount('A'), 4);
    EXPECT_EQ(table.MovementCount('Z'), 7);
    EXPECT_EQ(table.MeleeCount(false), 5);
    EXPECT_EQ(table.MeleeCount(true), 6);
    EXPECT_EQ(table.LetterFor('Q'), 'R');
}

TEST_F(SoundsHome, DefaultsWithoutATable)
{
    const SoundsDat table;
    for (char c = 'A'; c <= 'Z'; ++c) {
        EXPECT_EQ(table.WeaponCount(c), 1);
        EXPECT_EQ(table.MovementCount(c), 0);
        EXPECT_EQ(table.LetterFor(c), '0');
    }
    EXPECT_EQ(table.MeleeCount(false), 1);
    EXPECT_EQ(table.MeleeCount(true), 1);
}

struct TableCase
{
    const char *_name;
    std::string _text;
    const char *_box; // empty when the table reads
};

TEST_F(SoundsHome, ABadTableKeepsTheDefaultsAndNamesTheLine)
{
    const std::string letters = "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z\n";
    const TableCase cases[] = {
        {"Whole", Counts('B', 2) + "1 1\n" + Counts('B', 1) + letters, ""},
        {"LettersWithoutBlanks",
         Counts('B', 2) + "1 1\n" + Counts('B', 1) + "ABCDEFGHIJKLM\nNOPQRSTUVWXYZ", ""},
        {"BadTokenOnLineThree", Counts('B', 2) + "1 x\n" + Counts('B', 1) + letters,
         "file data error, at or before line 3"},
        {"ShortOfLetters", Counts('B', 2) + "1 1\n" + Counts('B', 1) + "A B C\n",
         "file data error, at or before line 7"},
        {"Empty", "", "file data error, at or before line 1"},
    };
    for (const TableCase &c : cases) {
        SCOPED_TRACE(c._name);
        _boxes.clear();
        WriteTable(c._text);
        const SoundsDat table("sounds.dat");
        if (std::string(c._box).empty()) {
            EXPECT_TRUE(_boxes.empty());
            EXPECT_EQ(table.WeaponCount('B'), 2);
            EXPECT_EQ(table.MovementCount('B'), 1);
            EXPECT_EQ(table.LetterFor('C'), 'C');
            continue;
        }
        ASSERT_EQ(_boxes.size(), 1u);
        EXPECT_EQ(_boxes[0], ShownPath("Data\\sounds.dat") + " " + c._box);
        EXPECT_TRUE(HasDefaults(table));
    }
}

TEST_F(SoundsHome, AMissingTableIsReportedAndKeepsTheDefaults)
{
    std::filesystem::remove("Data/sounds.dat");
    const SoundsDat table("sounds.dat");
    ASSERT_EQ(_boxes.size(), 1u);
    EXPECT_EQ(_boxes[0], ShownPath("Data\\sounds.dat") + " not found");
    EXPECT_TRUE(HasDefaults(table));
}

TEST_F(SoundsHome, AnUnopenableTableIsReportedAndKeepsTheDefaults)
{
    // A socket exists for every file test but cannot be opened as a file, even by root.
    std::filesystem::remove("Data/sounds.dat");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (_home.Path() / "Data" / "sounds.dat").string();
    // The address holds a fixed-size path. The strict comparison leaves room for the closing zero
    // that strcpy writes.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, path.c_str());
    // Binding creates the socket's entry in the folder, and it fails if the name is taken, hence
    // the removal above.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    const SoundsDat table("sounds.dat");
    ::close(fd);
    ASSERT_EQ(_boxes.size(), 1u);
    // The text differs from the "not found" of a missing file, so the two failures can be told
    // apart.
    EXPECT_EQ(_boxes[0], ShownPath("Data\\sounds.dat") + " file open error");
    EXPECT_TRUE(HasDefaults(table));
}

} // namespace
