// The players of a network game: copies and swaps keep each list's order and so its Commander,
// additions move rather than double a player, promotion, assignment and the rule that the
// innermost assigned organisation decides who commands an item.

#include "zrk/ModemPlayers.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Counter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Union: army 1 (corps 1.2 with divisions 1.2.2 and 1.2.3, brigades below), a second top corps 2,
// wagon 3; Confederate: corps 4 with one division, wagon 5.
constexpr const char *Battle = "3\n"
                               "Union A Army\nBegin\n"
                               "L 2 4 0 General\n"
                               "C First Corps\nBegin\n"
                               "L 2 3 0 Corps Leader\n"
                               "D First Division\nBegin\n"
                               "L 2 2 0 Division Leader\n"
                               "B Iron Brigade\nBegin\nU 400 3 I R 0 1 Foot\nEnd\n"
                               "End\n"
                               "D Second Division\nBegin\n"
                               "B Second Brigade\nBegin\nU 300 3 I R 0 1 Foot\nEnd\n"
                               "End\n"
                               "End\n"
                               "End\n"
                               "Union C Reserve Corps\nBegin\nU 200 3 I R 0 1 Foot\nEnd\n"
                               "Union S 800 0 Union Wagon\n"
                               "Confederate C Rebel Corps\nBegin\n"
                               "D Rebel Division\nBegin\nU 300 3 I R 0 1 Foot\nEnd\n"
                               "End\n"
                               "Confederate S 600 0 Rebel Wagon\n";

class ModemPlayers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _read_error = false;
        std::istringstream in(Battle);
        ASSERT_TRUE(_ob.Read(in));
    }

    Item *At(const char *path) const
    {
        Item *item = _ob.FindItem(path);
        EXPECT_NE(item, nullptr) << path;
        return item;
    }

    // The ids of a side's list, in order.
    std::vector<unsigned> Ids(int side) const
    {
        std::vector<unsigned> ids;
        ListIterator<MultiPlayer> it(_players.Side(side));
        while (const ListNode<MultiPlayer> *node = it.Next())
            ids.push_back(node->_value._id);
        return ids;
    }

    static std::vector<const Item *> Orgs(const MultiPlayer &player)
    {
        std::vector<const Item *> orgs;
        ListIterator<Item *> it(player._organisations);
        while (const ListNode<Item *> *node = it.Next())
            orgs.push_back(node->_value);
        return orgs;
    }

    OB _ob;
    MultiPlayers _players;
};

TEST_F(ModemPlayers, ACopiedEntryHasItsOwnNameAndListButSharesTheOrganisations)
{
    MultiPlayer original(7, "Ada");
    original._flags = MultiPlayer::DoneFlag;
    original._organisations.Append(At("1.2"));
    MultiPlayer copy = original;
    EXPECT_EQ(copy._id, 7U);
    EXPECT_TRUE(copy.IsDone());
    EXPECT_STREQ(copy._name.Text(), "Ada");
    EXPECT_NE(copy._name.Text(), original._name.Text());
    ASSERT_EQ(Orgs(copy), (std::vector<const Item *>{At("1.2")}));
    copy._organisations.Append(At("2"));
    copy._name = "Bob";
    EXPECT_EQ(Orgs(original), (std::vector<const Item *>{At("1.2")}));
    EXPECT_STREQ(original._name.Text(), "Ada");
}

TEST_F(ModemPlayers, ListCopyAssignAndSwapKeepOrderAndCommander)
{
    for (unsigned id : {1U, 2U, 3U})
        _players.Add("Union player", 0, id, _ob);
    for (unsigned id : {11U, 12U})
        _players.Add("Rebel player", 1, id, _ob);

    // A copied list, then assigned over a longer one and onto itself.
    PlayerEntries copy(_players.Side(0));
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Get(1)->_value._id, 1U);
    EXPECT_EQ(copy.Get(0)->_value._id, 3U);
    copy = _players.Side(1);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Get(1)->_value._id, 11U);
    const PlayerEntries &same = copy;
    copy = same;
    EXPECT_EQ(copy.Count(), 2);

    const std::vector<const Item *> commander_orgs = Orgs(*_players.Commander(0));
    _players.Swap();
    EXPECT_EQ(Ids(0), (std::vector<unsigned>{11, 12}));
    EXPECT_EQ(Ids(1), (std::vector<unsigned>{1, 2, 3}));
    EXPECT_TRUE(_players.IsCommander(1, 1));
    EXPECT_TRUE(_players.IsCommander(0, 11));
    EXPECT_EQ(Orgs(*_players.Commander(1)), commander_orgs);
    _players.Swap();
    EXPECT_EQ(Ids(0), (std::vector<unsigned>{1, 2, 3}));
}

TEST_F(ModemPlayers, TheFirstPlayerOfASideCommandsItAndAPlayerIsMovedNotDoubled)
{
    AddedPlayer first = _players.Add("Host", 0, 1, _ob);
    EXPECT_TRUE(first._commander);
    EXPECT_FALSE(first._moved);
    EXPECT_EQ(Orgs(*_players.Commander(0)), (std::vector<const Item *>{At("1"), At("2"), At("3")}));
    AddedPlayer second = _players.Add("Second", 0, 2, _ob);
    EXPECT_FALSE(second._commander);
    EXPECT_EQ(second._position, 2);
    EXPECT_TRUE(Orgs(*_players.Find(0, 2)).empty());

    AddedPlayer rebel = _players.Add("Rebel", 1, 9, _ob);
    EXPECT_TRUE(rebel._commander);
    EXPECT_EQ(Orgs(*_players.Commander(1)), (std::vector<const Item *>{At("4"), At("5")}));

    // Adding a listed id again moves it: to the end of its list, or to the other side.
    AddedPlayer again = _players.Add("Second", 1, 2, _ob);
    EXPECT_TRUE(again._moved);
    EXPECT_EQ(again._count, 2);
    EXPECT_EQ(Ids(0), (std::vector<unsigned>{1}));
    EXPECT_EQ(Ids(1), (std::vector<unsigned>{9, 2}));
    EXPECT_EQ(_players.SideOf(2), 1);
    EXPECT_EQ(_players.SideOf(77), -1);
}

TEST_F(ModemPlayers, PromotingRowThreeMakesItTheCommander)
{
    for (unsigned id : {1U, 2U, 3U, 4U})
        _players.Add("p", 0, id, _ob);
    const Promotion promoted = _players.Promote(3, 0);
    ASSERT_TRUE(promoted._done);
    EXPECT_EQ(promoted._former, 1U);
    EXPECT_EQ(promoted._promoted, 3U);
    EXPECT_EQ(Ids(0), (std::vector<unsigned>{3, 1, 2, 4}));
    // 0 names the last entry; positions past the end and negative ones name nobody.
    EXPECT_TRUE(_players.Promote(0, 0)._done);
    EXPECT_EQ(Ids(0), (std::vector<unsigned>{4, 3, 1, 2}));
    for (int position : {5, -1}) {
        EXPECT_FALSE(_players.Promote(position, 0)._done) << position;
        EXPECT_EQ(Ids(0), (std::vector<unsigned>{4, 3, 1, 2}));
    }
    EXPECT_FALSE(_players.Promote(1, 1)._done); // empty side
}

TEST_F(ModemPlayers, TheInnermostAssignedOrganisationCommands)
{
    // Each row: the organisations of players 1, 2 and 3 of the Union (in list order), the item
    // asked about and the id expected.
    struct Case
    {
        std::vector<const char *> _orgs[3];
        const char *_item;
        int64_t _expected;
    };
    const Case cases[] = {
        {{{"1"}, {}, {}}, "1.2.2.2.1", 1},                 // the Commander holds the army
        {{{"1"}, {"1.2"}, {}}, "1.2.2.2.1", 2},            // a corps inside the army wins
        {{{"1"}, {"1.2"}, {"1.2.2"}}, "1.2.2.2.1", 3},     // and a division inside the corps
        {{{"1.2.2"}, {"1.2"}, {}}, "1.2.2.2.1", 1},        // a later outer one does not replace it
        {{{"1"}, {"1.2.2"}, {}}, "1.2.3.1.1", 1},          // the other division is the army's
        {{{"1", "1.2.2.2"}, {"1.2"}, {}}, "1.2.2.2.1", 1}, // own innermost of several
        {{{"1"}, {"1"}, {}}, "1.2", 1},                    // the same organisation: the first
        {{{"1"}, {}, {}}, "2.1", -1},                      // outside every assignment
        {{{}, {}, {}}, "1.2", -1},                         // nobody holds anything
        {{{"1"}, {}, {}}, "4.1", -1},                      // the other side has no players
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._item);
        MultiPlayers players;
        for (unsigned i = 0; i < 3; ++i) {
            players.Add("p", 0, i + 1, _ob);
            std::vector<Item *> orgs;
            for (const char *path : c._orgs[i])
                orgs.push_back(At(path));
            ASSERT_TRUE(players.SetAssignments(0, i + 1, orgs));
        }
        EXPECT_EQ(players.CommandingPlayer(At(c._item)), c._expected);
    }
    EXPECT_EQ(_players.CommandingPlayer(At("1")), MultiPlayers::NoPlayer); // empty lists
    EXPECT_EQ(_players.CommandingPlayer(nullptr), MultiPlayers::NoPlayer);
}

TEST_F(ModemPlayers, FindContainingOrgTakesThePlayersInnermost)
{
    MultiPlayer player(1, "p");
    for (const char *path : {"1", "1.2.2", "1.2"})
        player._organisations.Append(At(path));
    EXPECT_EQ(MultiPlayers::FindContainingOrg(player, At("1.2.2.2.1")), At("1.2.2"));
    EXPECT_EQ(MultiPlayers::FindContainingOrg(player, At("1.2.3")), At("1.2"));
    EXPECT_EQ(MultiPlayers::FindContainingOrg(player, At("1.1")), At("1"));
    EXPECT_EQ(MultiPlayers::FindContainingOrg(player, At("2")), nullptr);
}

TEST_F(ModemPlayers, AssigningMovesAHeldOrganisationAndRefusesBadSelections)
{
    _players.Add("Commander", 0, 1, _ob);
    _players.Add("Second", 0, 2, _ob);
    _players.Add("Third", 0, 3, _ob);
    _players.Add("Rebel", 1, 9, _ob);

    struct Refusal
    {
        int _row;
        int _row_side;
        const char *_org;
        AssignRefusal _expected;
    };
    for (const Refusal &r : {Refusal{-1, 0, "1.2", AssignRefusal::NoSelection},
                             Refusal{1, -1, "1.2", AssignRefusal::NoSelection},
                             Refusal{1, 0, nullptr, AssignRefusal::NoSelection},
                             Refusal{7, 0, "1.2", AssignRefusal::NoSelection},
                             Refusal{0, 1, "4.1", AssignRefusal::OtherSide},
                             Refusal{1, 0, "4.1", AssignRefusal::AcrossSides}}) {
        Item *org = r._org != nullptr ? At(r._org) : nullptr;
        EXPECT_EQ(_players.CheckAssign(r._row, r._row_side, org, 0), r._expected) << r._row;
        EXPECT_EQ(_players.Assign(r._row, r._row_side, org, 0), nullptr);
    }
    EXPECT_STREQ(AssignRefusalText(AssignRefusal::OtherSide),
                 "Cannot make assignments for other side");
    EXPECT_STREQ(AssignRefusalText(AssignRefusal::None), "");

    ASSERT_EQ(_players.Assign(1, 0, At("1.2.2"), 0), _players.Find(0, 2));
    EXPECT_EQ(_players.ImageOf(At("1.2.2")), 2);
    // Given to the third player, it leaves the second.
    ASSERT_EQ(_players.Assign(2, 0, At("1.2.2"), 0), _players.Find(0, 3));
    EXPECT_TRUE(Orgs(*_players.Find(0, 2)).empty());
    EXPECT_EQ(_players.ImageOf(At("1.2.2")), 3);
    EXPECT_EQ(_players.CommandingPlayer(At("1.2.2.2.1")), 3);
    // The Commander's army shows his number; an item nobody holds exactly shows none.
    EXPECT_EQ(_players.ImageOf(At("1")), 1);
    EXPECT_EQ(_players.ImageOf(At("1.2")), MultiPlayers::NoHolder);
    EXPECT_EQ(_players.ImageOf(At("4")), 1);
}

TEST_F(ModemPlayers, DeassigningADivisionKeepsTheCorps)
{
    _players.Add("Commander", 0, 1, _ob);
    _players.Add("Second", 0, 2, _ob);
    ASSERT_NE(_players.Assign(1, 0, At("1.2"), 0), nullptr);
    ASSERT_NE(_players.Assign(1, 0, At("1.2.2"), 0), nullptr);
    EXPECT_EQ(_players.Deassign(At("1.2.2"), 0), _players.Find(0, 2));
    EXPECT_EQ(Orgs(*_players.Find(0, 2)), (std::vector<const Item *>{At("1.2")}));
    EXPECT_EQ(_players.CommandingPlayer(At("1.2.2.2.1")), 2);
    // Nobody holds it now; the other side's organisations are not the local side's to take.
    EXPECT_EQ(_players.Deassign(At("1.2.2"), 0), nullptr);
    EXPECT_EQ(_players.Deassign(At("1.2"), 1), nullptr);
    EXPECT_EQ(_players.Deassign(nullptr, 0), nullptr);
    EXPECT_EQ(Orgs(*_players.Find(0, 2)), (std::vector<const Item *>{At("1.2")}));
}

TEST_F(ModemPlayers, ALeavingPlayerTakesHisOrganisationsWithHim)
{
    _players.Add("Commander", 0, 1, _ob);
    _players.Add("Second", 0, 2, _ob);
    _players.Add("Third", 0, 3, _ob);
    ASSERT_NE(_players.Assign(1, 0, At("1.2"), 0), nullptr);
    ASSERT_NE(_players.Assign(2, 0, At("2"), 0), nullptr);
    EXPECT_EQ(_players.CommandingPlayer(At("1.2.3")), 2);
    EXPECT_TRUE(_players.Remove(2));
    EXPECT_FALSE(_players.Remove(2));
    EXPECT_EQ(Ids(0), (std::vector<unsigned>{1, 3}));
    // The army is the Commander's, so its corps falls back to him; the renumbered third player
    // now shows 2 at his corps.
    EXPECT_EQ(_players.CommandingPlayer(At("1.2.3")), 1);
    EXPECT_EQ(_players.ImageOf(At("1.2")), MultiPlayers::NoHolder);
    EXPECT_EQ(_players.ImageOf(At("2")), 2);

    // Without the Commander, his organisations are held by nobody.
    EXPECT_TRUE(_players.Remove(1));
    EXPECT_TRUE(_players.IsCommander(0, 3));
    EXPECT_EQ(_players.CommandingPlayer(At("1.2.3")), MultiPlayers::NoPlayer);
}

TEST_F(ModemPlayers, ResetAssignmentsDoneMarksAndTheMapsLists)
{
    _players.Add("Commander", 0, 1, _ob);
    _players.Add("Second", 0, 2, _ob);
    _players.Add("Rebel", 1, 9, _ob);
    ASSERT_NE(_players.Assign(1, 0, At("1.2"), 0), nullptr);

    List<Item *> mine;
    List<Item *> others;
    _players.CommandedOrganizations(0, 2, mine, others);
    EXPECT_EQ(mine.Count(), 1);
    EXPECT_EQ(mine.Get(1)->_value, At("1.2"));
    EXPECT_EQ(others.Count(), 3); // the Commander's army, corps and wagon

    _players.ResetAssignments(0, _ob);
    EXPECT_EQ(Orgs(*_players.Find(0, 1)), (std::vector<const Item *>{At("1"), At("2"), At("3")}));
    EXPECT_TRUE(Orgs(*_players.Find(0, 2)).empty());

    EXPECT_TRUE(_players.MarkDone(2, 0));
    EXPECT_TRUE(_players.MarkDone(9, -1));
    EXPECT_FALSE(_players.MarkDone(9, 0));
    EXPECT_FALSE(_players.MarkDone(77, -1));
    EXPECT_TRUE(_players.Find(0, 2)->IsDone());
    EXPECT_TRUE(_players.Find(1, 9)->IsDone());
    _players.ClearDoneFlags(0);
    EXPECT_FALSE(_players.Find(0, 2)->IsDone());
    EXPECT_TRUE(_players.Find(1, 9)->IsDone());

    EXPECT_FALSE(_players.SetAssignments(0, 9, {At("1")}));
    EXPECT_EQ(MultiPlayers::JoinSide(0, 1), 1);
    EXPECT_EQ(MultiPlayers::JoinSide(1, 1), 0);
    EXPECT_EQ(MultiPlayers::JoinSide(1, 0), 1);
}

} // namespace
