/*
 * Checks the shared helper library from its containers up to its random generators: lists and
 * strings first, then text checks, file names, play delays with message boxes, and random numbers.
 * Most tests build their own objects, but the file and pacing ones change process-wide state such
 * as the home folder, the current folder, the delays and the hooks. Those tests put back what
 * later ones depend on, either in their last lines or in the TearDown of the Pacing fixture.
 * Random results are compared exactly, since they follow from the seed or from a generator with a
 * fixed answer.
 */
#include "common/addons/lib/Auxiliary.h"

#include "common/addons/lib/Logging.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Positions count from 1, and 0 asks for the tail. A negative position gives the head, one past
// the end gives null, and Position answers 0 for a node of another list.
TEST(List, AppendAndGetAtTheEnds)
{
    List<int> list;
    EXPECT_EQ(list.Get(0), nullptr);
    list.Append(1);
    EXPECT_EQ(list.Get(0)->_value, 1);
    list.Append(2);
    list.Append(3);
    EXPECT_EQ(list.Get(0)->_value, 3);
    EXPECT_EQ(list.Get(1)->_value, 1);
    EXPECT_EQ(list.Get(-5)->_value, 1);
    EXPECT_EQ(list.Get(4), nullptr);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Position(list.Get(2)), 2);
    List<int> other;
    other.Append(9);
    EXPECT_EQ(list.Position(other.Get(1)), 0);
}

TEST(List, RemoveKeepsTheTailReachable)
{
    List<int> single;
    // Removing the sole node must reset both ends, or Get(0) would still return the removed node.
    single.Remove(single.Append(1));
    EXPECT_EQ(single.Count(), 0);
    EXPECT_EQ(single.Get(0), nullptr);

    List<int> list;
    for (int v : {1, 2, 3})
        list.Append(v);
    list.Remove(list.Get(0));
    EXPECT_EQ(list.Get(0)->_value, 2);
    // Appending after the tail was removed shows that the list's tail moved back to 2: a stale
    // tail would leave 4 unreachable from the head.
    list.Append(4);
    EXPECT_EQ(list.Get(3)->_value, 4);
    list.Remove(list.Get(1)); // the head
    EXPECT_EQ(list.Get(-1)->_value, 2);
    EXPECT_EQ(list.Get(0)->_value, 4);
    list.Remove(list.Get(1));
    list.Remove(list.Get(1));
    EXPECT_EQ(list.Count(), 0);
}

// The list grows from 1, 2 to 0, 1, 2, then 0, 1, 5, 2, and last 0, 1, 5, 2, 7. Inserting before a
// node must leave the tail alone, while inserting before null appends and so moves it.
TEST(List, InsertBeforeTheHeadKeepsTheTail)
{
    List<int> list;
    list.Append(1);
    list.Append(2);
    list.InsertBefore(list.Get(1), 0);
    EXPECT_EQ(list.Get(1)->_value, 0);
    EXPECT_EQ(list.Get(0)->_value, 2);
    list.InsertBefore(list.Get(3), 5); // before the tail
    EXPECT_EQ(list.Get(3)->_value, 5);
    EXPECT_EQ(list.Get(0)->_value, 2);
    list.InsertBefore(nullptr, 7);
    EXPECT_EQ(list.Get(0)->_value, 7);
    EXPECT_EQ(list.Count(), 5);
}

// The iterator must have its next step ready before it hands out a node, as the caller may free
// that node. Removing 2 and 4 covers both an inner node and the tail.
TEST(List, IteratorAllowsRemovingTheNodeJustGiven)
{
    List<int> list;
    for (int v : {1, 2, 3, 4})
        list.Append(v);
    ListIterator<int> it(list);
    while (ListNode<int> *node = it.Next()) {
        if (node->_value % 2 == 0)
            list.Remove(node);
    }
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(1)->_value, 1);
    EXPECT_EQ(list.Get(0)->_value, 3);
}

TEST(List, CopiesAreDeepAndSelfAssignmentKeepsTheList)
{
    List<String> list;
    list.Append("a");
    list.Append("b");
    List<String> copy(list);
    // A changed copy must not show in the source, so the nodes and their texts may not be shared.
    copy.Get(1)->_value = "z";
    EXPECT_EQ(list.Get(1)->_value, "a");
    List<String> &same = list;
    list = same;
    EXPECT_EQ(list.Count(), 2);
    // Appending a list to itself must add the two nodes it had at the start; a walk to the moving
    // end would never finish.
    list.AppendAll(list);
    EXPECT_EQ(list.Count(), 4);
}

TEST(String, NullTextsAreEmpty)
{
    String s(static_cast<const char *>(nullptr));
    EXPECT_EQ(s, "");
    s = "abc";
    s = static_cast<const char *>(nullptr);
    EXPECT_EQ(s.Length(), 0);
    s = "abc";
    // Adding null leaves the text as it is, whereas assigning null above empties it.
    s += static_cast<const char *>(nullptr);
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(Concat(nullptr, "x"), "x");
    EXPECT_EQ(Concat("x", nullptr), "x");
}

TEST(String, SelfAssignmentKeepsTheText)
{
    String s("keep");
    // The source here is the string's own buffer, so an assignment that freed the old text before
    // copying would read freed memory.
    s = s.Text();
    EXPECT_EQ(s, "keep");
    const String &same = s;
    s = same;
    EXPECT_EQ(s, "keep");
}

TEST(String, ComparesBytesAsUnsigned)
{
    EXPECT_LT(String("abc"), "abd");
    EXPECT_LT(String("ab"), "abc");
    // As a signed char, byte 200 is -56 and would sort below 'z' (122); compared as unsigned it
    // sorts above.
    const char high[] = {static_cast<char>(200), '\0'};
    EXPECT_GT(String(high), "z");
    EXPECT_TRUE(String("a") + "b" == "ab");
    EXPECT_TRUE("x" + String("y") >= "xy");
}

TEST(String, ReadLineDropsCarriageReturnAndCutsLongLines)
{
    std::istringstream in("first\r\nsecond\n");
    String line;
    line.ReadLine(in);
    EXPECT_EQ(line, "first");
    line.ReadLine(in);
    EXPECT_EQ(line, "second");

    std::istringstream long_line(std::string(String::MaxLineLength + 5, 'x') + "\n");
    line.ReadLine(long_line);
    EXPECT_EQ(line.Length(), String::MaxLineLength);
    // A line that is too long keeps its first MaxLineLength characters and leaves the stream
    // failed, so a caller can tell it from a line that fitted.
    EXPECT_TRUE(long_line.fail());
}

TEST(String, ReadsOneWordAndWritesALine)
{
    std::istringstream in("  alpha beta");
    String word;
    in >> word;
    EXPECT_EQ(word, "alpha");
    std::ostringstream out;
    word.WriteLine(out);
    EXPECT_EQ(out.str(), "alpha\n");
    std::ostringstream built;
    built << "n=" << 5;
    EXPECT_EQ(String(built), "n=5");
}

// Empty strings made every way, then grown, moved and emptied again: each keeps its own text, and
// none frees or writes another's (the sanitizers watch the frees).
TEST(String, EmptyStringsStayApartThroughEveryChange)
{
    // The first newline is used up by `read_empty`, which leaves one empty line and "full" for the
    // reads inside the loop.
    std::istringstream lines("\n\nfull\n");
    String read_empty;
    read_empty.ReadLine(lines);
    std::vector<String> empties;
    empties.emplace_back();
    empties.emplace_back("");
    empties.emplace_back(std::string());
    empties.emplace_back(std::ostringstream());
    empties.push_back(read_empty);
    empties.push_back(String() + "");
    for (size_t i = 0; i < empties.size(); ++i) {
        SCOPED_TRACE(i);
        String &s = empties[i];
        EXPECT_TRUE(s.IsEmpty());
        String copy(s);
        String moved(std::move(copy));
        EXPECT_TRUE(copy.IsEmpty());
        // The moved-from string is used again on purpose: it must take an empty addition and then
        // real text without touching `moved`.
        copy += "";
        copy += "grown";
        s += "own";
        EXPECT_EQ(copy, "grown");
        EXPECT_EQ(s, "own");
        EXPECT_TRUE(moved.IsEmpty());
        moved = s;
        // Emptying the source after the copy shows that `moved` holds text of its own.
        s = "";
        EXPECT_EQ(moved, "own");
        s = std::move(moved);
        EXPECT_EQ(s, "own");
        EXPECT_TRUE(moved.IsEmpty());
        s.ReadLine(lines);
        // An empty string has no last character to strip; its closing zero must not be taken for
        // one.
        moved.StripLast('\0');
        const String &same = moved;
        moved = same;
        EXPECT_TRUE(moved.IsEmpty());
    }
    // The reads after the loop's first two found the end of the input: empty again.
    EXPECT_TRUE(empties[0].IsEmpty());
    EXPECT_EQ(empties[1], "full");
    EXPECT_TRUE(empties[2].IsEmpty());
    EXPECT_TRUE(String().IsEmpty());
    EXPECT_EQ(String().Length(), 0);
}

// StripLast takes off one character, and then only if it is the one named: "abx" becomes "ab", and
// a second call changes nothing. An empty string counts as blank.
TEST(String, StripLastAndBlank)
{
    String s;
    s.StripLast('x');
    EXPECT_EQ(s, "");
    s = "abx";
    s.StripLast('x');
    EXPECT_EQ(s, "ab");
    s.StripLast('x');
    EXPECT_EQ(s, "ab");
    EXPECT_TRUE(String(" \t\n").IsBlank());
    EXPECT_TRUE(String().IsBlank());
    EXPECT_FALSE(String(" a").IsBlank());
}

TEST(TextChecks, IsNumber)
{
    // Spaces may stand around the sign and the number but not between digits, and a sign needs
    // digits after it.
    const std::array<std::pair<const char *, bool>, 9> cases = {{{" - 12 ", true},
                                                                 {"-12", true},
                                                                 {"7", true},
                                                                 {"1 2", false},
                                                                 {"-", false},
                                                                 {"12-", false},
                                                                 {"", false},
                                                                 {"--1", false},
                                                                 {"1a", false}}};
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(IsNumber(text), expected) << '"' << text << '"';
}

TEST(TextChecks, ContainsWholeWordsOnly)
{
    EXPECT_TRUE(ContainsWord("Iron Brigade", "Brigade"));
    EXPECT_FALSE(ContainsWord("Brigades", "Brigade"));
    // The first hit runs on into an "s", so the search has to go on to the later whole word
    // instead of giving up.
    EXPECT_TRUE(ContainsWord("Brigades of the Brigade", "Brigade"));
    EXPECT_FALSE(ContainsWord("Bri", "Brigade"));
    EXPECT_TRUE(ContainsWord("1st-Brigade.", "Brigade"));
}

TEST(TextChecks, BreakLinesTurnsBackslashesIntoLineBreaks)
{
    EXPECT_STREQ(BreakLines("one\\ two"), "one\r\ntwo");
    // A backslash becomes a line break and takes at most one following space with it, so of the
    // two spaces before "c" one remains.
    EXPECT_STREQ(BreakLines("a\\b\\  c"), "a\r\nb\r\n c");
}

// One row: the folder, the name as given, and the path GameFile should make of them.
struct GameFileCase
{
    const char *_folder;
    const char *_name;
    const char *_expected;
};

// A bare name gets the folder in front, while a name with a drive colon or either kind of slash is
// returned unchanged. An empty or null name stays empty and does not turn into the bare folder.
TEST(GameFile, ResolvesIntoTheFolderUnlessPlaced)
{
    const std::array cases = {
        GameFileCase{"Maps", "x.map", "Maps\\x.map"},
        GameFileCase{"Maps", "C:x.map", "C:x.map"},
        GameFileCase{"Maps", "sub\\x.map", "sub\\x.map"},
        GameFileCase{"Maps", "../Maps/x.map", "../Maps/x.map"},
        GameFileCase{"Maps", "", ""},
        GameFileCase{"OOBs", "a.oob", "OOBs\\a.oob"},
    };
    for (const GameFileCase &c : cases)
        EXPECT_EQ(GameFile(c._folder, c._name), c._expected) << c._name;
    EXPECT_EQ(GameFile("Maps", nullptr), "");
}

TEST(GameFile, FileExistsLooksBelowTheHomeFolder)
{
    const fs::path home = fs::temp_directory_path() / "xc-home-exists";
    fs::remove_all(home);
    fs::create_directories(home / "Maps");
    std::ofstream(home / "Maps" / "Field.map") << "x";
    const std::string saved_home = _GameHomeDirectory;
    const fs::path saved_cwd = fs::current_path();
    _GameHomeDirectory = home.string();
    // The current folder is set one level above the home folder, so these names can be found just
    // by way of _GameHomeDirectory.
    fs::current_path(fs::temp_directory_path());
    EXPECT_TRUE(FileExists("Maps\\Field.map"));
    EXPECT_TRUE(FileExists("maps\\field.MAP")); // letter case as a data file may write it
    EXPECT_TRUE(FileExists("Maps"));
    EXPECT_FALSE(FileExists("Maps\\Other.map"));
    EXPECT_FALSE(FileExists(""));
    // The checks above are EXPECT and not ASSERT, so a failed one still reaches these lines and
    // later tests get their folders back.
    fs::current_path(saved_cwd);
    _GameHomeDirectory = saved_home;
    fs::remove_all(home);
}

TEST(GameFile, FolderAndProgramNames)
{
    const std::string saved = _GameHomeDirectory;
    _GameHomeDirectory = "C:\\Games\\Shiloh";
    EXPECT_EQ(GameFolder(), "Shiloh");
    _GameHomeDirectory = "/home/a/battle";
    EXPECT_EQ(GameFolder(), "battle");
    _GameHomeDirectory = saved;
    // ProgramStem cuts at the last dot, so "zrk.v2.exe" gives "zrk.v2"; a name without a dot stays
    // whole.
    InitProgramName("C:\\Games\\zrk.v2.exe");
    EXPECT_EQ(ProgramFileName, "zrk.v2.exe");
    EXPECT_STREQ(ProgramStem(), "zrk.v2");
    InitProgramName("zrk");
    EXPECT_STREQ(ProgramStem(), "zrk");
}

// Restores the pacing globals and hooks a test changes.
class Pacing : public ::testing::Test
{
protected:
    void TearDown() override
    {
        _in_pause = false;
        _in_replay = false;
        _isai[0] = _isai[1] = false;
        Global_Delay = Global_IsAI = Global_Delay_In_Replay = 1024;
        // The hooks capture local variables of a test by reference, so one left in place would
        // write to a dead stack frame when called later.
        SetPumpMessagesHook(nullptr);
        SetMessageBoxHook(nullptr);
        _scrolling_type = 0;
        _pause_auto_scrollX = false;
    }
};

// Side 1 is played by the computer and takes Global_IsAI, side 0 takes Global_Delay, and -1 takes
// the replay delay. During a replay that delay wins even for a computer side.
TEST_F(Pacing, DelayPicksTheValueForTheSide)
{
    Global_Delay = 10;
    Global_IsAI = 20;
    Global_Delay_In_Replay = 30;
    _isai[1] = true;
    EXPECT_EQ(Delay(0), 10);
    EXPECT_EQ(Delay(1), 20);
    EXPECT_EQ(Delay(-1), 30);
    _in_replay = true;
    EXPECT_EQ(Delay(1), 30);
}

TEST_F(Pacing, PauseHoldsAPersonsSideUntilAPress)
{
    int pumps = 0;
    SetPumpMessagesHook([&pumps](unsigned ms) {
        EXPECT_EQ(ms, 512u);
        if (++pumps == 3)
            _in_pause = false; // the key press
    });
    _isai[1] = true;
    _in_pause = true;
    Delay(1);
    // A computer side does not wait, so the pump was not called and the pause flag is still set
    // for the next call.
    EXPECT_EQ(pumps, 0);
    Delay(0);
    EXPECT_EQ(pumps, 3);
}

// In a replay both calls write the same replay value, so the later 6 stands and the other two keep
// the 1024 that TearDown also restores. Outside a replay the side decides: 7 goes to the
// computer's delay and 8 to the person's.
TEST_F(Pacing, SetDelayInAReplayChangesOnlyTheReplayDelay)
{
    _in_replay = true;
    _isai[0] = true;
    SetDelay(0, 5);
    SetDelay(1, 6);
    EXPECT_EQ(Global_Delay_In_Replay, 6);
    EXPECT_EQ(Global_Delay, 1024);
    EXPECT_EQ(Global_IsAI, 1024);
    _in_replay = false;
    SetDelay(0, 7);
    SetDelay(1, 8);
    EXPECT_EQ(Global_IsAI, 7);
    EXPECT_EQ(Global_Delay, 8);
}

TEST_F(Pacing, MessageBoxPausesOnlyWindowEdgeScrolling)
{
    bool seen = false;
    SetMessageBoxHook([&seen](const char *, const char *, int type) {
        // The flag is read while the box is open, as MessageBoxX has cleared it again by the time
        // it returns. The second box overwrites `seen`, so the last check speaks for scrolling
        // type 2.
        seen = _pause_auto_scrollX;
        return type == MB_YESNO ? IDNO : IDOK;
    });
    _scrolling_type = 1;
    EXPECT_EQ(MessageBoxX("t", "c", MB_YESNO), IDNO);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(_pause_auto_scrollX);
    _scrolling_type = 2;
    MessageBoxX("t", "c", MB_OK);
    EXPECT_FALSE(seen);
}

TEST(Random, LinearCongruentialValues)
{
    RandomSC zero(0);
    EXPECT_EQ(zero.Next(), 12345.0L / 2147483648.0L);
    EXPECT_EQ(zero.Seed(), 12345);
    RandomSC one(1);
    // One step multiplies the seed by 1103515245 and adds 12345; from seed 1 that gives
    // 1103527590, still below 2^31, so nothing wraps. Dividing by a power of two is exact here,
    // which allows comparison without a tolerance.
    EXPECT_EQ(one.Next(), (1103515245.0L + 12345.0L) / 2147483648.0L);
    EXPECT_EQ(one.Seed(), 1103527590);
    // The third value wraps past 2^31: the seed turns negative, the value stays in [0, 1).
    RandomSC wraps(1103527590);
    const long double v = wraps.Next();
    EXPECT_GE(v, 0.0L);
    EXPECT_LT(v, 1.0L);
    EXPECT_EQ(RandomSC("", 7).Seed(), 0);
    // A text seed is the sum of its bytes times the number: (97 + 98) * 2 = 390. The bytes count
    // as signed, so the next case gives -3 and not 253.
    EXPECT_EQ(RandomSC("ab", 2).Seed(), (97 + 98) * 2);
    const char negative[] = {static_cast<char>(-3), '\0'};
    EXPECT_EQ(RandomSC(negative, 1).Seed(), -3);
    // The whole-number step is the fraction's numerator, step for step, through the wraps.
    for (const int seed : {0, 1, -3, 1103527590, 0x7fffffff}) {
        // Two generators with the same seed run side by side, one giving fractions and the other
        // whole numbers; the seeds must also agree at the end.
        RandomSC fractions(seed);
        RandomSC draws(seed);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(static_cast<long double>(draws.NextDraw()) / 2147483648.0L,
                      fractions.Next())
                << "seed " << seed << ", step " << i;
        EXPECT_EQ(draws.Seed(), fractions.Seed());
    }
}

TEST(Random, MersenneTwisterRepeatsFromASeed)
{
    RandomMTW a(42);
    RandomMTW b(42);
    const long double first = a.Next();
    EXPECT_EQ(first, b.Next());
    EXPECT_NE(first, a.Next());
    for (int i = 0; i < 1000; ++i) {
        const long double v = a.Next();
        EXPECT_GE(v, 0.0L);
        EXPECT_LT(v, 1.0L);
    }
    // By now `a` is 1002 draws on, so getting `first` again shows that SetSeed restarts the
    // sequence completely.
    a.SetSeed(42);
    EXPECT_EQ(a.Next(), first);
}

// A generator that always answers the same fraction.
class Fixed : public Random
{
public:
    explicit Fixed(long double value)
        : _value(value)
    {
    }
    long double Next() override { return _value; }

private:
    long double _value;
};

// The first candidate is taken even on a draw of 0.9, and later ones replace it just on a low
// draw, so 0.9 keeps candidate 0. A draw of 0.0 accepts every offer, so the last one, 2, stays.
// The count starts at 1 and grows with an offer whether or not it is accepted, hence 4 after
// three.
TEST(Random, ChooserAmongEqualCandidates)
{
    for (const auto &[draw, expected] : {std::pair{0.9L, 0}, std::pair{0.0L, 2}}) {
        Fixed generator(draw);
        RandomChooser chooser(&generator);
        int chosen = -1;
        for (int candidate = 0; candidate < 3; ++candidate) {
            if (chooser.Offer())
                chosen = candidate;
        }
        EXPECT_EQ(chosen, expected);
        EXPECT_EQ(chooser.Count(), 4);
    }
}

} // namespace
