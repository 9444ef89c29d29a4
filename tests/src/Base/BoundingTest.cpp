/*
 * Checks that a box grows hex by hex from empty and survives a write and read, and that a keyed
 * bound updates its box and latest hex together.
 */
#include "src/Base/Bounding.h"

#include "src/Base/BoundHex.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(BoundingBox, ExtendsFromEmptyToTheOneHexBoxAndWidens)
{
    BoundingBox box;
    EXPECT_TRUE(box.IsEmpty());
    box.Extend(3, 7);
    EXPECT_EQ(box, BoundingBox(3, 7));
    box.Extend(1, 9);
    std::ostringstream out;
    box.Write(out);
    // The order is x low, x high, y low, y high.
    EXPECT_EQ(out.str(), "1 3 7 9");
    std::istringstream in(out.str());
    BoundingBox back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back, box);
}

TEST(BoundingBox, MinusOneEverywhereCountsAsEmpty)
{
    BoundingBox box;
    box.Extend(-1, -1);
    EXPECT_TRUE(box.IsEmpty());
    // Were -1 kept as a real bound, this box would span -1 to 2.
    box.Extend(2, 2); // starts over as the one-hex box
    EXPECT_EQ(box, BoundingBox(2, 2));
}

TEST(BoundingHex, RemembersItsKeyAndTheLastHex)
{
    const int owner = 0;
    BoundingHex bound(&owner);
    EXPECT_TRUE(bound._box.IsEmpty());
    EXPECT_TRUE(bound._last_hex.IsNone());
    bound.Extend(4, 2);
    bound.Extend(1, 5);
    EXPECT_EQ(bound._key, &owner);
    // The latest call replaces the hex, while the box still keeps 4 and 2 from the first.
    EXPECT_EQ(bound._last_hex, HexCoord(1, 5));
    EXPECT_EQ(bound._box._x_min, 1);
    EXPECT_EQ(bound._box._x_max, 4);
    EXPECT_EQ(bound._box._y_min, 2);
    EXPECT_EQ(bound._box._y_max, 5);
}

} // namespace
