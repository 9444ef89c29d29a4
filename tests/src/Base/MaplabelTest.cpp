/*
 * Checks the one-line text form of a map label, the reading and writing of whole label lists, and
 * the search for the label nearest to a point. A line holds x, y, size, alignment, colour and then
 * the text up to the line end.
 */
#include "src/Base/Maplabel.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(MapLabel, ReadsFieldsAndTheTextAfterOneBlank)
{
    std::istringstream in("12.5 3 2 1 1 Round Top\r\n");
    MapLabel label;
    // One blank after the colour is the separator, inner blanks belong to the text, and the
    // carriage return is dropped.
    ASSERT_TRUE(label.Read(in));
    EXPECT_DOUBLE_EQ(label._position._x, 12.5);
    EXPECT_DOUBLE_EQ(label._position._y, 3.0);
    EXPECT_EQ(label._size, 2);
    EXPECT_EQ(label._alignment, MapLabel::AlignCentre);
    EXPECT_EQ(label._colour, MapLabel::ColourBlue);
    EXPECT_EQ(label._text, "Round Top");

    std::ostringstream out;
    label.Write(out);
    EXPECT_EQ(out.str(), "12.5 3 2 1 1 Round Top\n");
}

TEST(MapLabel, SecondBlankBeforeTheTextBelongsToIt)
{
    std::istringstream in("1 2 0 0 0  Mill\n");
    MapLabel label;
    ASSERT_TRUE(label.Read(in));
    EXPECT_EQ(label._text, " Mill");
    std::ostringstream out;
    label.Write(out);
    EXPECT_EQ(out.str(), "1 2 0 0 0  Mill\n");
}

TEST(MapLabel, DefaultsToNoPosition)
{
    const MapLabel label;
    EXPECT_EQ(label._position, LabelCoor(-1, -1));
    EXPECT_EQ(label._size, 0);
    EXPECT_EQ(label._colour, 0);
    EXPECT_TRUE(label._text.IsEmpty());
}

TEST(ReadLabels, ReadsToTheEndInFileOrderAndReplacesTheList)
{
    std::istringstream in("4 4 1 0 2 Zion Church\n0.5 7.25 0 2 0 Alpha Ridge\n");
    List<MapLabel> labels;
    labels.Append(MapLabel(1, 1, 0, 0, "old", 0));
    ReadLabels(in, labels);
    // Reading goes on until a label fails to read, so the stream is left failed even after a good
    // file; callers cannot take that state as an error.
    EXPECT_TRUE(in.fail());
    ASSERT_EQ(labels.Count(), 2);
    // Get counts from 1.
    EXPECT_EQ(labels.Get(1)->_value._text, "Zion Church");
    EXPECT_EQ(labels.Get(2)->_value._text, "Alpha Ridge");
    EXPECT_DOUBLE_EQ(labels.Get(2)->_value._position._y, 7.25);
}

TEST(WriteLabels, WritesEveryLabelAndNothingToAFailedStream)
{
    List<MapLabel> labels;
    labels.Append(MapLabel(1, 2, 3, 0, "A", 1));
    labels.Append(MapLabel(0.5, 0.25, 0, 2, "B b", 0));
    std::ostringstream out;
    WriteLabels(out, labels);
    EXPECT_EQ(out.str(), "1 2 3 0 1 A\n0.5 0.25 0 2 0 B b\n");

    std::ostringstream failed;
    failed.setstate(std::ios::failbit);
    WriteLabels(failed, labels);
    EXPECT_EQ(failed.str(), "");
}

TEST(NearestLabel, TakesTheClosestAndTheFirstOfEquals)
{
    List<MapLabel> labels;
    EXPECT_EQ(NearestLabel(labels, 0, 0), nullptr);
    labels.Append(MapLabel(2, 0, 0, 0, "east", 0));
    labels.Append(MapLabel(-2, 0, 0, 0, "west", 0));
    labels.Append(MapLabel(0, 5, 0, 0, "south", 0));
    // East and west are both 2 away; the earlier one in the list wins.
    EXPECT_EQ(NearestLabel(labels, 0, 0)->_text, "east");
    EXPECT_EQ(NearestLabel(labels, -1, 0)->_text, "west");
    EXPECT_EQ(NearestLabel(labels, 0, 4)->_text, "south");
}

} // namespace
