/*
 * Checks how a command line becomes start-up state, and how a finished battle hands control back
 * to the launcher. Parsing writes partly to process-wide values and partly to members of an
 * Application, so the fixtures reset the former around each test while the tests create new
 * Application objects for the latter. A table drives the plain parsing cases, and separate tests
 * cover flag details, length limits and random input. The exit tests parse a line, set a campaign
 * result or mail state, and then look at the recorded program, arguments and folder instead of
 * starting a process.
 */
#include "zrk/Zrk.h"

#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Window.h"
#include "zrk/ApplOptions.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{

// Every process-wide value the command line touches, back at its start value.
void ResetStartupValues()
{
    _loglevel = 0;
    _ai_loglevel = 0;
    // View numbers run from 0 to 4, so -1 stands for no view chosen; a flag digit is one higher
    // than the view it sets, as "-3" gives 2.
    _initial_view = -1;
    _continuous_start = false;
    _test_mode = false;
    _test_phase_play = false;
    _test_turn_play = true;
    _wait_for_pass = false;
    _return_to_launcher = false;
    _print_version = false;
    _show_started = false;
    // With -1 here and a mail state of 0, a campaign has nothing to report and the exit starts the
    // launcher without arguments.
    _campaign_result = -1;
    _campaign_mail_state = 0;
}

// One row of the parsing table: the line to parse and the state expected afterwards. Rows are
// filled by position, so moving or inserting a field means changing all of them.
struct LineCase
{
    const char *_name;
    const char *_line;
    int _loglevel;
    int _ai_loglevel;
    int _initial_view;
    bool _test_mode;
    bool _continuous;
    int _start_mode;
    bool _open_saved;
    bool _campaign;
    int _campaign_side;
    bool _launched;
    const char *_scenario;
};

// GoogleTest finds this by argument lookup and prints the row's name in messages; without it the
// row would appear as raw bytes.
void PrintTo(const LineCase &c, std::ostream *out) { *out << c._name; }

// Flags in one group are read character by character, and some take what follows as their
// argument. In "-3A7C" the 3 gives view 2, A takes 7 as its level and C turns on continuous start.
// A also takes a character that is no digit: in "-Ax5" the x is used up, its level stays 0, and
// the 5 then gives view 4.
constexpr std::array LineCases = {
    LineCase{"Empty", "", 0, 0, -1, false, false, 0, false, false, 0, false, ""},
    LineCase{"LogLevelAlone", "-L3", 3, 0, -1, false, false, 0, false, false, 0, false, ""},
    LineCase{"GroupsOfFlags", "-L5 -h", 5, 0, -1, false, false, 1, false, false, 0, true, ""},
    LineCase{"OneGroupManyFlags", "-3A7C", 0, 7, 2, false, true, 0, false, false, 0, false, ""},
    LineCase{"BlankAfterLIsItsArgument", "-L -T", 0, 0, -1, true, true, 0, false, false, 0, false,
             ""},
    LineCase{"NoDigitAfterAIsEaten", "-Ax5", 0, 0, 4, false, false, 0, false, false, 0, false, ""},
    LineCase{"TestRunWithAName", "-T -mp Scenarios\\main.scn", 0, 0, -1, true, true, 0, false,
             false, 0, false, "Scenarios\\main.scn"},
    LineCase{"NameOutsideTestModeLaunches", "main.scn", 0, 0, -1, false, false, 0, false, false, 0,
             true, "main.scn"},
    LineCase{"CampaignBattle", "-ok 1 Saves\\Camp 3.btc", 0, 0, -1, false, false, 0, true, true, 1,
             true, "Saves\\Camp 3.btc"},
    LineCase{"CampaignNumberGluedToFlags", "-k0L2", 2, 0, -1, false, false, 0, false, true, 0,
             true, ""},
    LineCase{"CampaignSideNoNumberEndsTheLine", "-L4k x main.scn", 4, 0, -1, false, false, 0,
             false, false, 0, false, ""},
    LineCase{"EachStartMode", "-c -e -t", 0, 0, -1, false, false, 5, false, false, 0, true, ""},
    LineCase{"NoStartupActionDoesNotLaunch", "-l", 0, 0, -1, false, false, 6, false, false, 0,
             false, ""},
    LineCase{"StartedByTheLauncher", "-f", 0, 0, -1, false, false, 0, false, false, 0, true, ""},
    LineCase{"UnknownFlagsAreIgnored", "-qx--w9 -1", 0, 0, 0, false, false, 0, false, false, 0,
             false, ""},
    LineCase{"DoubleQuotesGoBlanksStay", "-f \"Saves\\My Battle.btl\"", 0, 0, -1, false, false, 0,
             false, false, 0, true, "Saves\\My Battle.btl"},
    LineCase{"SingleQuoteLosesTheLastCharacterToo", "'Shiloh.scn", 0, 0, -1, false, false, 0,
             false, false, 0, true, "Shiloh.sc"},
    LineCase{"LeadingBlanksAndBlanksInTheName", "   -5   First Bull Run.scn", 0, 0, 4, false,
             false, 0, false, false, 0, true, "First Bull Run.scn"},
};

class CommandLine : public ::testing::TestWithParam<LineCase>
{
protected:
    // Reset on both sides: before, so that leftovers cannot satisfy an expectation, and after, so
    // that nothing parsed here reaches later tests.
    void SetUp() override { ResetStartupValues(); }
    void TearDown() override { ResetStartupValues(); }
};

TEST_P(CommandLine, SetsTheStartupState)
{
    const LineCase &c = GetParam();
    Application application;
    application.ParseCommandLine(c._line);
    EXPECT_EQ(_loglevel, c._loglevel);
    EXPECT_EQ(_ai_loglevel, c._ai_loglevel);
    EXPECT_EQ(_initial_view, c._initial_view);
    EXPECT_EQ(_test_mode, c._test_mode);
    EXPECT_EQ(_continuous_start, c._continuous);
    EXPECT_EQ(application._start_mode, c._start_mode);
    EXPECT_EQ(application._open_saved, c._open_saved);
    EXPECT_EQ(application._campaign, c._campaign);
    EXPECT_EQ(application._campaign_side, c._campaign_side);
    EXPECT_EQ(application._launched, c._launched);
    EXPECT_STREQ(application._scenario.Text(), c._scenario);
}

// The row's name becomes the end of the test name, so names must be unique and hold only
// characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Application, CommandLine, ::testing::ValuesIn(LineCases),
                         [](const auto &info) { return std::string(info.param._name); });

class Startup : public ::testing::Test
{
protected:
    void SetUp() override { ResetStartupValues(); }
    void TearDown() override { ResetStartupValues(); }
};

TEST_F(Startup, PhaseAndTurnPlayFollowTheMFlag)
{
    Application application;
    application.ParseCommandLine("-T -mp");
    EXPECT_TRUE(_test_phase_play);
    EXPECT_FALSE(_test_turn_play);
    application.ParseCommandLine("-mt");
    EXPECT_FALSE(_test_phase_play);
    EXPECT_TRUE(_test_turn_play);
    application.ParseCommandLine("-mx");
    EXPECT_FALSE(_test_phase_play);
    EXPECT_TRUE(_test_turn_play);
    // A bare M may settle on either kind of play, so the check is only that exactly one of the two
    // is on.
    application.ParseCommandLine("-M");
    EXPECT_NE(_test_phase_play, _test_turn_play);
}

TEST_F(Startup, SmallFlagsSetTheirValues)
{
    Application application;
    application.ParseCommandLine("-PRVs");
    EXPECT_TRUE(_wait_for_pass);
    EXPECT_TRUE(_return_to_launcher);
    EXPECT_TRUE(_print_version);
    EXPECT_TRUE(_show_started);
    EXPECT_FALSE(application._launched);
}

TEST_F(Startup, ContinuousAndTestRunsKeepBackupSaves)
{
    Application application;
    for (const char *line : {"-C", "-T", "-l"}) {
        SCOPED_TRACE(line);
        // Cleared before each line so that a true afterwards can only come from parsing: "-C" and
        // "-T" turn it on, "-l" leaves it alone.
        _backup_saves = false;
        application.ParseCommandLine(line);
        EXPECT_EQ(_backup_saves, std::string(line) != "-l");
    }
    // The fixture's reset does not cover this value, so the test puts it back itself.
    _backup_saves = true;
}

TEST_F(Startup, ARandomViewIsOneOfTheFive)
{
    Application application;
    application.ParseCommandLine("-Z");
    // The reset leaves -1, so a value of at least 0 also proves that the flag chose something.
    EXPECT_GE(_initial_view, 0);
    EXPECT_LE(_initial_view, 4);
}

TEST_F(Startup, AnOverlongFileNameIsRejected)
{
    // Answers a message box at once, so the test does not wait for a user.
    SetMessageBoxHook([](const char *, const char *, int) { return IDOK; });
    Application application;
    // A name of exactly the maximum length is still accepted; one character more drops the whole
    // name instead of cutting it, and prevents the launch, while the -L2 read before it keeps its
    // effect.
    const std::string longest(Application::MaxFileNameLength, 'n');
    application.ParseCommandLine(("-f " + longest).c_str());
    EXPECT_EQ(application._scenario.Length(), Application::MaxFileNameLength);

    Application other;
    other.ParseCommandLine(("-L2 " + longest + "x").c_str());
    EXPECT_TRUE(other._scenario.IsEmpty());
    EXPECT_FALSE(other._launched);
    EXPECT_EQ(_loglevel, 2);
    SetMessageBoxHook(nullptr);
}

// The program's own name is left out, and an argument with blanks is joined without quotes, so the
// parser has to take the rest of the line as the name.
TEST_F(Startup, ArgumentsAreJoinedWithSingleBlanks)
{
    char program[] = "zrk";
    char flags[] = "-L2";
    char name[] = "First Bull Run.scn";
    char *argv[] = {program, flags, name, nullptr};
    EXPECT_STREQ(JoinArguments(3, argv).Text(), "-L2 First Bull Run.scn");
    EXPECT_STREQ(JoinArguments(1, argv).Text(), "");
}

TEST_F(Startup, RandomLinesNeverBreakTheParser)
{
    // Lines drawn from the flag alphabet, digits, quotes and blanks, from a fixed seed.
    constexpr const char Alphabet[] = "-12345ZALCTMmtpPRVshcetlfok09 \"'x\\/";
    constexpr int Lines = 3000;
    constexpr int LongestLine = 700;
    std::mt19937 generator(17);
    std::uniform_int_distribution<int> length(0, LongestLine);
    // Both bounds are inclusive and sizeof counts the closing null, so the last real character
    // sits at sizeof minus 2.
    std::uniform_int_distribution<int> pick(0, sizeof Alphabet - 2);
    SetMessageBoxHook([](const char *, const char *, int) { return IDOK; });
    for (int i = 0; i < Lines; ++i) {
        std::string line(static_cast<size_t>(length(generator)), ' ');
        for (char &c : line)
            c = Alphabet[pick(generator)];
        SCOPED_TRACE(line);
        Application application;
        application.ParseCommandLine(line.c_str());
        ASSERT_GE(_loglevel, 0);
        ASSERT_LE(_loglevel, 9);
        ASSERT_GE(_ai_loglevel, 0);
        ASSERT_LE(_ai_loglevel, 9);
        ASSERT_GE(_initial_view, -1);
        ASSERT_LE(_initial_view, 4);
        ASSERT_LE(application._scenario.Length(), Application::MaxFileNameLength);
        // A stored name implies a launch or a test run; no line may leave a name with neither.
        ASSERT_TRUE(application._scenario.IsEmpty() || application._launched || _test_mode);
        // Parsing only changes what its flags mention, so without this the next line would be
        // judged on values left by this one.
        ResetStartupValues();
    }
    SetMessageBoxHook(nullptr);
}

// What the exit hands to the launcher, recorded in place of starting it.
class Launcher : public Startup
{
protected:
    struct Start
    {
        QString _program;
        QStringList _arguments;
        QString _folder;
    };

    void SetUp() override
    {
        // This override replaces the base version, so the reset has to be called here; the base
        // TearDown still runs by itself.
        Startup::SetUp();
        // The launcher's full path and its working folder are both built from this directory.
        _GameHomeDirectory = "/games/zrk";
        _application.SetProcessStarter(
            [this](const QString &program, const QStringList &arguments, const QString &folder) {
                _starts.push_back({program, arguments, folder});
                return false; // a launcher that fails to start changes nothing
            });
    }

    Application _application;
    std::vector<Start> _starts;
};

// The numbers after -k are the result and the mail state, here 2 and 0; the side given on the way
// in, 1, is not among them. The name keeps its blank and travels as one argument.
TEST_F(Launcher, ACampaignBattleHandsBackItsResult)
{
    _application.ParseCommandLine("-ok 1 Saves\\My Camp.btc");
    _campaign_result = 2;
    EXPECT_STREQ(_application.CampaignCommandLine().Text(),
                 "kx_start.exe -L0 -k 2 0 Saves\\My Camp.btc");
    EXPECT_EQ(_application.ExitInstance(0), 0);
    ASSERT_EQ(_starts.size(), 1u);
    EXPECT_EQ(_starts[0]._program, "/games/zrk/kx_start.exe");
    EXPECT_EQ(_starts[0]._folder, "/games/zrk");
    EXPECT_EQ(_starts[0]._arguments,
              (QStringList{"-L0", "-k", "2", "0", "Saves\\My Camp.btc"}));
}

TEST_F(Launcher, TheReturnFlagSitsRightAfterTheLogLevel)
{
    _application.ParseCommandLine("-L2 -R -k 0 X; rm -rf ~");
    _campaign_result = 4;
    // The flag is attached to the level without a blank, and two blanks follow it in the text; the
    // argument list below still has no empty entry.
    EXPECT_STREQ(_application.CampaignCommandLine().Text(),
                 "kx_start.exe -L2-R  -k 4 0 X; rm -rf ~");
    _application.CampaignExec();
    ASSERT_EQ(_starts.size(), 1u);
    // The name stays one argument: nothing in it reaches a shell.
    EXPECT_EQ(_starts[0]._arguments, (QStringList{"-L2-R", "-k", "4", "0", "X; rm -rf ~"}));
}

// The result is still -1 and is passed on as it is; a mail state other than 0 is enough for the
// campaign hand-back.
TEST_F(Launcher, EmailActivityAloneHandsBack)
{
    _application.ParseCommandLine("-k 0 Camp.btc");
    _campaign_mail_state = 2;
    (void)_application.ExitInstance(0);
    ASSERT_EQ(_starts.size(), 1u);
    EXPECT_EQ(_starts[0]._arguments, (QStringList{"-L0", "-k", "-1", "2", "Camp.btc"}));
}

TEST_F(Launcher, ACampaignWithoutAResultRestartsThePlainLauncher)
{
    _application.ParseCommandLine("-k 0 Camp.btc");
    (void)_application.ExitInstance(0);
    ASSERT_EQ(_starts.size(), 1u);
    EXPECT_TRUE(_starts[0]._arguments.isEmpty());
}

TEST_F(Launcher, ReturnFlagWithoutCampaignRestartsWithR)
{
    // The -h is needed because -R alone does not mark the program as launched, and an exit without
    // that mark starts nothing.
    _application.ParseCommandLine("-R -h");
    (void)_application.ExitInstance(3);
    ASSERT_EQ(_starts.size(), 1u);
    EXPECT_EQ(_starts[0]._arguments, QStringList{"-R"});
}

TEST_F(Launcher, NotLaunchedStartsNothing)
{
    _application.ParseCommandLine("-T -k 1 Scenarios\\main.scn");
    // Clearing the mark by hand shows that it outweighs even a campaign line.
    _application._launched = false;
    (void)_application.ExitInstance(0);
    Application test_run;
    // The starter belongs to one Application, so this second one needs its own; both record into
    // the same list, which must stay empty.
    test_run.SetProcessStarter([this](const QString &, const QStringList &, const QString &) {
        _starts.push_back({});
        return true;
    });
    test_run.ParseCommandLine("-T Scenarios\\main.scn");
    EXPECT_FALSE(test_run._launched);
    (void)test_run.ExitInstance(0);
    EXPECT_TRUE(_starts.empty());
}

} // namespace
