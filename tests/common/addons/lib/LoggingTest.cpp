/*
 * Checks which log file a line goes to, how it is worded and when a message box appears, by
 * logging into a temporary home folder and reading the files back. The fixture points the log
 * paths there and replaces the box with a hook that notes caption and text and answers IDOK. The
 * log level, test mode, scrolling state and hook live outside the fixture, so TearDown sets them
 * back for the next test. With _in_test set, boxes are not shown but their text is still logged.
 * The tests without the fixture cover name cutting, the line budget and default answers, which
 * need no files.
 */
#include "common/addons/lib/Logging.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so an empty result means either no log
// file or nothing written to it.
std::string ReadAll(const fs::path &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A home folder of its own with a Logs folder, and the log paths pointed into it.
class LogFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name in the path keeps tests apart, and whatever an earlier run left under
        // the same path is removed before the folder is made.
        _home = fs::temp_directory_path() /
                ("xc-log-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_home);
        fs::create_directories(_home / "Logs");
        InitLogPaths(_home.string(), true);
        // This name stands in front of the severity in log lines, and the expected texts below
        // rely on it.
        ProgramFileName = "zrk";
        _saved_level = _loglevel;
        _saved_test = _in_test;
        // The hook holds a pointer to this fixture, so TearDown must take it out before the
        // fixture is destroyed.
        SetMessageBoxHook([this](const char *text, const char *caption, int) {
            _boxes.push_back(std::string(caption) + "|" + text);
            // Taken while the box would be on the screen, because the flag may have its old value
            // again once logging returns.
            _pause_seen.push_back(_pause_auto_scrollX);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        _loglevel = _saved_level;
        _in_test = _saved_test;
        // These two are not saved but set to fixed values, so a test that changes them leaves 0
        // and false behind.
        _scrolling_type = 0;
        _pause_auto_scrollX = false;
        fs::remove_all(_home);
    }
    std::string Engine() const { return ReadAll(_home / "Logs" / "engine.log"); }
    std::string Errors() const { return ReadAll(_home / "Logs" / "error.log"); }

    fs::path _home;
    int _saved_level = 0;
    bool _saved_test = false;
    // One entry for a box, as "caption|text", in the order shown; _pause_seen grows in step with
    // it.
    std::vector<std::string> _boxes;
    std::vector<bool> _pause_seen;
};

// Matches the shape of the date and time alone, as their value differs from run to run.
constexpr const char *Stamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})";

struct LineCase
{
    const char *_name;
    int _severity;
    int _id;
    const char *_source;
    const char *_expected_after_stamp; // a regular expression
};

// The folder is cut from the source path whichever slash it uses: "C:\\src\\Base\\Map.cpp" and
// "/work/src/Base/Map.cpp" both appear as Map.cpp, and a bare name stays as it is.
const std::array LineCases = {
    LineCase{"DebugHasPosition", LogDebug, 0, "C:\\src\\Base\\Map.cpp",
             R"( zrk: \[DEBUG ID 0\] \(Map\.cpp, line 12, Map::Clear\(\)\) hello\n)"},
    LineCase{"ErrorHasPositionFromSlashPath", LogError, 102, "/work/src/Base/Map.cpp",
             R"( zrk: \[ERROR ID 102\] \(Map\.cpp, line 12, Map::Clear\(\)\) hello\n)"},
    LineCase{"TraceHasPositionBareName", LogTrace, 2011, "Map.cpp",
             R"( zrk: \[TRACE ID 2011\] \(Map\.cpp, line 12, Map::Clear\(\)\) hello\n)"},
    LineCase{"WarningHasNoPosition", LogWarning, 100, "/x/Map.cpp",
             R"( zrk: \[WARNING ID 100\] hello\n)"},
    LineCase{"InfoHasNoPosition", LogInfo, 1, "/x/Map.cpp", R"( zrk: \[INFO ID 1\] hello\n)"},
    LineCase{"NoticeHasNoPosition", LogNotice, 1, "/x/Map.cpp",
             R"( zrk: \[NOTICE ID 1\] hello\n)"},
};

TEST_F(LogFolder, LineShapesFollowTheSeverity)
{
    for (const LineCase &c : LineCases) {
        SCOPED_TRACE(c._name);
        // regex_match must cover the whole text, so the line of the previous case has to go first.
        fs::remove(_home / "Logs" / "engine.log");
        logit(LogToEngineLog, false, c._severity, c._id, c._source, 12, "Map::Clear", "%s",
              "hello");
        const std::regex shape(std::string("^") + Stamp + c._expected_after_stamp + "$");
        EXPECT_TRUE(std::regex_match(Engine(), shape)) << Engine();
    }
}

TEST_F(LogFolder, ErrorLogLinesGoToBothLogsInOrder)
{
    logit(LogToErrorLog, false, LogError, 4, "a.cpp", 1, "F", "first");
    EXPECT_NE(Errors().find("first"), std::string::npos);
    EXPECT_NE(Engine().find("first"), std::string::npos);
    logit(LogToEngineLog, false, LogInfo, 1, "a.cpp", 1, "F", "second");
    // The copying goes one way: a line for the error log also lands in the engine log, but not the
    // reverse.
    EXPECT_EQ(Errors().find("second"), std::string::npos);
}

TEST_F(LogFolder, BoxShownUnlessInTestMode)
{
    _in_test = false;
    logit(LogToEngineLog, true, LogWarning, 1, "a.cpp", 1, "F", "visible");
    ASSERT_EQ(_boxes.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // entry begins with the severity as its caption.
    EXPECT_EQ(_boxes[0].rfind("WARNING|", 0), 0u);
    _in_test = true;
    logit(LogToEngineLog, true, LogWarning, 1, "a.cpp", 1, "F", "hidden");
    EXPECT_EQ(_boxes.size(), 1u);
    EXPECT_NE(Engine().find("hidden"), std::string::npos);
}

// A player's box shows the message in the program's words; the date, the program, the severity,
// the id and the place in the source are the log's alone.
TEST_F(LogFolder, ABoxShowsTheMessageAloneAndTheLogTheWholeLine)
{
    _in_test = false;
    logit(LogToErrorLog, true, LogError, 1000, "/src/zrk/FileM.cpp", 626, "FileMenu::OldBattle",
          "%s", "Saves\\harrow.bte file data error, at or before line 3");
    EXPECT_EQ(_boxes, std::vector<std::string>{
                          "ERROR|Saves\\harrow.bte file data error, at or before line 3"});
    EXPECT_NE(Errors().find("zrk: [ERROR ID 1000] (FileM.cpp, line 626, FileMenu::OldBattle()) "
                            "Saves\\harrow.bte file data error, at or before line 3\n"),
              std::string::npos)
        << Errors();
}

// A file's failure names the file where it lies on the disk, in the box and in the log alike,
// however the program writes its name.
TEST_F(LogFolder, AFileErrorNamesWhereTheFileLiesInTheBoxAndInTheLog)
{
    _in_test = false;
    fs::create_directories(_home / "Saves");
    std::ofstream(_home / "Saves" / "harrow.bte") << "x";
    // The working folder belongs to the whole process. The relative names below are to be found
    // under _home, so it is changed here and set back at the end.
    const fs::path old_folder = fs::current_path();
    fs::current_path(_home);
    struct Case
    {
        const char *_path;
        std::string _shown;
    };
    // An existing file is shown with its spelling on the disk. A missing one keeps the spelling
    // given but still gets the full path, with the backslash turned into a slash and "./" dropped.
    // A path that is already absolute stays unchanged.
    const Case cases[] = {
        // Found whatever the case the program writes it in.
        {"SAVES\\Harrow.bte", (_home / "Saves" / "harrow.bte").string()},
        {"Saves\\missing.bte", (_home / "Saves" / "missing.bte").string()},
        {"Saves/./missing.bte", (_home / "Saves" / "missing.bte").string()},
        {"/elsewhere/battle.btl", "/elsewhere/battle.btl"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._path);
        _boxes.clear();
        fs::remove(_home / "Logs" / "error.log");
        // The macro returns the text it told, without the log header, so the same string can be
        // looked for in the box and at the end of the log.
        const std::string told =
            XC_FILE_ERROR(1000, c._path, "file data error, at or before line %d", 3);
        EXPECT_EQ(told, c._shown + " file data error, at or before line 3");
        EXPECT_EQ(_boxes, std::vector<std::string>{"ERROR|" + told});
        // Stops before the line number, which changes whenever code is added above the call.
        const std::string head = "zrk: [ERROR ID 1000] (LoggingTest.cpp, line ";
        const std::string log = Errors();
        // Guards the subtraction below: the sizes are unsigned, so a log shorter than the message
        // would wrap round to a huge start position and make substr throw.
        ASSERT_GT(log.size(), told.size()) << log;
        EXPECT_NE(log.find(head), std::string::npos) << log;
        EXPECT_EQ(log.substr(log.size() - told.size() - 1), told + "\n") << log;
    }
    // A test run shows no box but keeps the line.
    _in_test = true;
    _boxes.clear();
    (void)XC_FILE_ERROR(100, "Saves\\harrow.bte", "not found");
    EXPECT_TRUE(_boxes.empty());
    EXPECT_NE(Errors().find((_home / "Saves" / "harrow.bte").string() + " not found"),
              std::string::npos)
        << Errors();
    fs::current_path(old_folder);
}

// Nobody answers a box in a test run: each answers its default at once, its text in the engine log.
TEST_F(LogFolder, ATestRunsBoxesAnswerTheirDefaultAndAreLogged)
{
    struct Case
    {
        int type;
        int answer;
    };
    // The answer is the default button's: the third of Yes, No and Cancel is Cancel, the second of
    // Yes and No is No, and without a default flag it is the first.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, IDOK},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
    };
    _in_test = true;
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // The log keeps growing over the loop, so a number in the text ties the search to this
        // case's own line.
        const std::string text = "question " + std::to_string(++number);
        EXPECT_EQ(ShowMessageBox(text.c_str(), "Caption", c.type), c.answer);
        EXPECT_NE(Engine().find("\"Caption\" answered " + std::to_string(c.answer) + ": " + text),
                  std::string::npos)
            << Engine();
    }
    EXPECT_TRUE(_boxes.empty());
    _in_test = false;
    // Outside test mode the hook's answer comes back as it is: IDOK, although the default of this
    // box would be IDNO.
    EXPECT_EQ(ShowMessageBox("shown", "Caption", MB_YESNO | MB_DEFBUTTON2), IDOK);
    EXPECT_EQ(_boxes.size(), 1u);
}

TEST_F(LogFolder, UnknownDestinationWritesNothingButShowsTheBox)
{
    _in_test = false;
    // The number 9 matches no log here, so the engine log stays empty; the box does not depend on
    // the destination and is shown all the same.
    logit(9, true, LogError, 4, "a.cpp", 1, "F", "nowhere");
    EXPECT_EQ(Engine(), "");
    EXPECT_EQ(_boxes.size(), 1u);
}

TEST_F(LogFolder, WindowEdgeScrollingPausesWhileTheBoxIsUp)
{
    _in_test = false;
    _scrolling_type = 1;
    // Both starting values are tried, because clearing the flag after the box would pass for false
    // and lose a pause that was already on.
    for (const bool before : {false, true}) {
        _pause_auto_scrollX = before;
        logit(LogToEngineLog, true, LogInfo, 1, "a.cpp", 1, "F", "box");
        EXPECT_TRUE(_pause_seen.back());
        EXPECT_EQ(_pause_auto_scrollX, before);
    }
    // With type 2 the flag is left alone while the box is up, so the pause belongs to type 1.
    _scrolling_type = 2;
    _pause_auto_scrollX = false;
    logit(LogToEngineLog, true, LogInfo, 1, "a.cpp", 1, "F", "box");
    EXPECT_FALSE(_pause_seen.back());
}

TEST_F(LogFolder, SetLogLevelToZeroWritesNoExitingTrace)
{
    _in_test = true;
    _loglevel = 3;
    // The new level already holds when the function ends: the entry is traced at level 3, the exit
    // falls under level 0 and is not written.
    SetLogLevel(0);
    const std::string text = Engine();
    EXPECT_NE(text.find("entering SetLogLevel()"), std::string::npos);
    EXPECT_NE(text.find("in SetLogLevel(), old log level 3, new log level 0"), std::string::npos);
    EXPECT_EQ(text.find("exiting SetLogLevel()"), std::string::npos);
    EXPECT_EQ(_loglevel, 0);
}

TEST_F(LogFolder, RawLinesHaveNoHeader)
{
    // Nothing is added to a raw line, not even a line end, so the format must bring its own
    // newline.
    logit_raw(LogToAiLog, "AI::Trace", "move %d\n", 7);
    EXPECT_EQ(ReadAll(_home / "Logs" / "ai.log"), "move 7\n");
}

TEST_F(LogFolder, UnopenableLogFallsBackToStandardError)
{
    fs::remove_all(_home / "Logs"); // the folder is gone: the file cannot be opened
    ::testing::internal::CaptureStderr();
    logit(LogToEngineLog, false, LogInfo, 1, "a.cpp", 1, "F", "kept");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Standard error gets both the complaint about the file and the line itself, so the message is
    // not lost with the folder.
    EXPECT_NE(err.find("file open error"), std::string::npos);
    EXPECT_NE(err.find("kept"), std::string::npos);
}

TEST_F(LogFolder, TracesFollowTheLogLevel)
{
    // The lambda gives the macro a scope of its own, so both trace lines are written before the
    // log is read. They need level 3; at level 2 the log stays empty.
    auto traced = [] { XC_TRACE(TraceLevel); };
    _loglevel = 2;
    traced();
    EXPECT_EQ(Engine(), "");
    _loglevel = 3;
    traced();
    const std::string text = Engine();
    EXPECT_NE(text.find("[TRACE ID 2021]"), std::string::npos);
    EXPECT_NE(text.find("[TRACE ID 2022]"), std::string::npos);
}

TEST(QualifiedName, CutsSignatureToClassAndMethod)
{
    EXPECT_EQ(QualifiedName("bool Map::ReadSub(std::istream&)"), "Map::ReadSub");
    EXPECT_EQ(QualifiedName("Map::Map()"), "Map::Map");
    // The return type holds spaces and a comma inside its angle brackets, so the name cannot be
    // found by cutting at the first space.
    EXPECT_EQ(QualifiedName("std::vector<int, std::allocator<int> > Units::Hexes(int) const"),
              "Units::Hexes");
    // The template parameter stays in the class name, while the bracketed note that GCC adds after
    // the signature is dropped.
    EXPECT_EQ(QualifiedName("void List<T>::Clear() [with T = int]"), "List<T>::Clear");
}

TEST(LogBudget, WritesSoManyLinesAPeriodAndCountsTheRestOnce)
{
    using namespace std::chrono_literals;
    LogBudget budget(2, 10s);
    // Times are passed in by hand, so the ten-second period is tested without waiting.
    const LogBudget::Clock::time_point start{};
    EXPECT_TRUE(budget.Take(start + 1s));
    EXPECT_TRUE(budget.Take(start + 2s));
    EXPECT_FALSE(budget.Take(start + 3s));
    EXPECT_FALSE(budget.Take(start + 4s));
    // Said only once the period is over, and only once.
    EXPECT_EQ(budget.Overflow(start + 5s), 0);
    // The calls at 3 and 4 seconds were refused, which makes 2. The count is handed over once and
    // then starts again from 0.
    EXPECT_EQ(budget.Overflow(start + 11s), 2);
    EXPECT_EQ(budget.Overflow(start + 12s), 0);
    // A new period writes again.
    EXPECT_TRUE(budget.Take(start + 12s));
    EXPECT_TRUE(budget.Take(start + 13s));
    EXPECT_FALSE(budget.Take(start + 14s));
    // Flush takes no time and does not wait for the period to end, so the refusal at 14 seconds is
    // reported although its period is still running.
    EXPECT_EQ(budget.Flush(), 1);
    EXPECT_EQ(budget.Flush(), 0);
}

TEST_F(LogFolder, AnExchangedBoxHookGivesBackTheOneItReplaced)
{
    int quiet = 0;
    // The new hook refers to a local variable, so the old one has to be put back before the test
    // returns.
    MessageBoxHook old = ExchangeMessageBoxHook([&quiet](const char *, const char *, int) {
        ++quiet;
        return IDCANCEL;
    });
    // IDCANCEL proves that the new hook answered, since the fixture's hook would have said IDOK
    // and noted the box.
    EXPECT_EQ(ShowMessageBox("hidden", "Quiet", MB_OKCANCEL), IDCANCEL);
    (void)ExchangeMessageBoxHook(std::move(old));
    EXPECT_EQ(ShowMessageBox("shown", "Loud", MB_OK), IDOK);
    EXPECT_EQ(quiet, 1);
    EXPECT_EQ(_boxes, std::vector<std::string>{"Loud|shown"});
}

TEST(DefaultMessageBoxAnswer, TakesTheDefaultButton)
{
    // Without a default flag the first button counts, so Yes/No gives IDYES; MB_DEFBUTTON2 moves
    // the answer to the second button, which for OK/Cancel is IDCANCEL.
    EXPECT_EQ(DefaultMessageBoxAnswer(MB_OK), IDOK);
    EXPECT_EQ(DefaultMessageBoxAnswer(MB_YESNO), IDYES);
    EXPECT_EQ(DefaultMessageBoxAnswer(MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(DefaultMessageBoxAnswer(MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
}

} // namespace
