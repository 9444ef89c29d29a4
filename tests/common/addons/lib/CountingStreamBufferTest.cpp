/*
 * Checks how a stream buffer laid over another counts the lines read through it, and how that
 * count ends up in the message about a bad game file. The first tests wrap a string stream's
 * buffer and read through a second istream, so the characters pass the counter on their way. The
 * later ones write real files to a temporary folder, read them with ReadGameFile and compare the
 * text that LastGameFileFailure returns. The flag _read_error lives outside the fixtures, so they
 * clear it before and after a test.
 */
#include "common/addons/lib/CountingStreamBuffer.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <sstream>
#include <string>

namespace
{

// A line starts with its own number, so Lines(2) is "1 a b\n2 a b\n" and a number read back tells
// which line the reader is on.
std::string Lines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += std::to_string(i) + " a b\n";
    return text;
}

class Counting : public ::testing::Test
{
protected:
    void SetUp() override { _read_error = false; }
    void TearDown() override { _read_error = false; }
};

TEST_F(Counting, FailingInTheMiddleOfALineReportsThatLine)
{
    std::istringstream file(Lines(11) + "12 x\n13\n");
    CountingStreamBuffer counted(file.rdbuf());
    std::istream in(&counted);
    int number = 0;
    std::string word;
    for (int line = 1; line <= 11; ++line)
        in >> number >> word >> word;
    in >> number;
    EXPECT_EQ(number, 12);
    in >> number; // "x" is no number
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(counted.ReportLine(), 12);
}

TEST_F(Counting, TheLineWhereTheFlagWasSetIsKept)
{
    std::istringstream file(Lines(10));
    CountingStreamBuffer counted(file.rdbuf());
    std::istream in(&counted);
    String line;
    for (int i = 0; i < 4; ++i)
        line.ReadLine(in);
    int number = 0;
    in >> number; // on line 5
    _read_error = true;
    for (int i = 0; i < 4; ++i)
        line.ReadLine(in);
    EXPECT_EQ(counted.ErrorLine(), 5);
    EXPECT_EQ(counted.ReportLine(), 5);
    EXPECT_EQ(counted.Line(), 9);
}

TEST_F(Counting, PuttingBackALineEndUncountsIt)
{
    std::istringstream file("7\nnext\n");
    CountingStreamBuffer counted(file.rdbuf());
    std::istream in(&counted);
    EXPECT_EQ(in.get(), '7');
    EXPECT_EQ(in.get(), '\n');
    EXPECT_EQ(counted.Line(), 2);
    // The count names the line of the next character: taking the newline moved it from 1 to 2, so
    // giving it back must return it to 1, or reading it again would count it twice.
    in.unget();
    EXPECT_EQ(counted.Line(), 1);
    EXPECT_EQ(in.get(), '\n');
    EXPECT_EQ(counted.Line(), 2);
}

TEST_F(Counting, RewindingRestartsTheCount)
{
    std::istringstream file(Lines(3));
    CountingStreamBuffer counted(file.rdbuf());
    std::istream in(&counted);
    String line;
    line.ReadLine(in);
    line.ReadLine(in);
    EXPECT_EQ(counted.Line(), 3);
    // Seeking to the start is accepted and brings the count back to 1; the seek to position 5
    // below is refused with -1, the stream library's value for a failed seek.
    in.seekg(0);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(counted.Line(), 1);
    line.ReadLine(in);
    EXPECT_EQ(line, "1 a b");
    EXPECT_EQ(counted.pubseekpos(5), std::streampos(std::streamoff(-1)));
}

TEST_F(Counting, BlockReadsAreCountedToo)
{
    std::istringstream file("a\nb\nc\n");
    CountingStreamBuffer counted(file.rdbuf());
    std::istream in(&counted);
    char block[4];
    // read() asks the buffer for a block through sgetn instead of one character at a time. The
    // four characters hold two newlines, so the count goes from 1 to 3.
    in.read(block, 4);
    EXPECT_EQ(counted.Line(), 3);
}

// What the last read of a game file told the user, kept for a caller that shows no boxes: each
// failure word for word with its file (and line), nothing after a read that succeeds, and a nested
// read's failure that the outer read passes on without a word of its own.
class LastFailure : public Counting
{
protected:
    void SetUp() override
    {
        Counting::SetUp();
        std::string folder =
            (std::filesystem::temp_directory_path() / "last-failure-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable string, and the path is copied
        // to _folder only after the call.
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        _folder = folder;
        InitLogPaths(_folder.string(), false);
        std::filesystem::create_directories(_folder / "Logs");
        // Failed reads raise a message box; the hook answers it at once, so no test waits for a
        // person.
        SetMessageBoxHook([](const char *, const char *, int) { return IDOK; });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        std::filesystem::remove_all(_folder);
        Counting::TearDown();
    }

    String Write(const char *name, const std::string &text) const
    {
        // The temporary stream is destroyed at the end of this statement, which closes the file
        // before its path is handed to a reader.
        std::ofstream(_folder / name) << text;
        return String((_folder / name).string());
    }
    String Missing(const char *name) const { return String((_folder / name).string()); }

    std::filesystem::path _folder;
};

// Numbers, one a line, to the end of the file.
bool ReadNumbers(std::istream &in)
{
    int number = 0;
    while (in >> number) {
    }
    // The loop stops at the end of the file or at a word that is no number, and eof() tells the
    // two apart: "1\n2\nx\n4\n" stops at x with more to read, so the answer is false.
    return in.eof();
}

TEST_F(LastFailure, EachReadLeavesWhatItToldTheUser)
{
    const String good = Write("good.txt", "1\n2\n3\n");
    const String bad = Write("bad.txt", "1\n2\nx\n4\n");
    const String gone = Missing("gone.txt");
    struct Case
    {
        const char *what;
        const String *path;
        bool read;
        std::string told;
    };
    // The order matters: the good file follows a failed read, so its empty text shows that a new
    // read drops the old message.
    const Case cases[] = {
        {"data error on line 3", &bad, false,
         std::string(bad.Text()) + " file data error, at or before line 3"},
        {"a good file after a failure", &good, true, ""},
        {"missing", &gone, false, std::string(gone.Text()) + " not found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadGameFile(*c.path, ReadNumbers), c.read);
        EXPECT_EQ(LastGameFileFailure(), c.told);
    }
}

TEST_F(LastFailure, AFailureANestedReadToldIsTheOneKept)
{
    const String outer = Write("outer.txt", "1\n2\n");
    const String inner = Write("inner.txt", "1\ny\n");
    const String good_inner = Write("fine.txt", "5\n");
    // The outer read fails after its nested read: on its own line when the nested one read well,
    // with the nested one's words when that one failed and the outer one says nothing more.
    struct Case
    {
        const char *what;
        const String *nested;
        std::string told;
    };
    const Case cases[] = {
        {"nested read failed", &inner,
         std::string(inner.Text()) + " file data error, at or before line 2"},
        {"nested read succeeded", &good_inner,
         std::string(outer.Text()) + " file data error, at or before line 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ReadGameFile(outer, [&c](std::istream &in) {
            if (!ReadGameFile(*c.nested, ReadNumbers)) {
                // Marks the failure as already told, so the outer read keeps the nested message
                // and adds none of its own. The cast relies on ReadGameFile passing its callback a
                // stream over a CountingStreamBuffer.
                static_cast<CountingStreamBuffer *>(in.rdbuf())->_reported = true;
                return false;
            }
            // Nothing was taken from the outer stream, so its count still stands at 1, which is
            // the line the second case expects.
            return false;
        }));
        EXPECT_EQ(LastGameFileFailure(), c.told);
    }
}

} // namespace
