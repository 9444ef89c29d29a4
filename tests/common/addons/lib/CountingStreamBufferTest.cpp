#include "common/addons/lib/CountingStreamBuffer.h"

#include "common/addons/lib/Auxiliary.h"

#include <gtest/gtest.h>

#include <istream>
#include <sstream>
#include <string>

namespace
{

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
    in.read(block, 4);
    EXPECT_EQ(counted.Line(), 3);
}

} // namespace
