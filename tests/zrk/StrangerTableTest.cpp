// What a peer who reaches the host's port may try against the players, one way per row: the real
// players stay in the game, a newcomer still joins within the join's bound, and every computer
// lists the same players. The harness (the hosting window, its callers, the scripted stranger) is
// in StrangerTable.h; a row says what the stranger does and what it checks beyond that.
#include "tests/zrk/StrangerTable.h"

#include "zrk/ModemChat.h"
#include "zrk/ModemText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace stranger_table {
namespace {

bool Received(const LoopbackPeer &peer, unsigned sender, const std::string &text)
{
    return std::any_of(peer._texts.begin(), peer._texts.end(), [&](const auto &entry) {
        return entry.first == sender && entry.second == text;
    });
}

bool ReceivedAnything(const LoopbackPeer &peer, unsigned sender, const std::string &part)
{
    return std::any_of(peer._texts.begin(), peer._texts.end(), [&](const auto &entry) {
        return entry.first == sender && entry.second.find(part) != std::string::npos;
    });
}

// Waits until the host's error log has grown by a line that holds the text.
bool Logged(const StrangerTable &table, size_t from, const std::string &text)
{
    return WaitFor([&] { return table.ErrorLogNow().find(text, from) != std::string::npos; });
}

const StrangerRow Rows[] = {
    // A listed stranger tells the host he has no link to the Rebel: nobody's word about another
    // removes him, the host carries their texts.
    {"ALinkReportNamingAPlayer",
     [](StrangerTable &t) {
         Stranger &stranger = t.JoinStranger();
         const size_t log = t.ErrorLogNow().size();
         stranger.Send(peer::EncodeLinked({t._rebel.Id()}));
         EXPECT_TRUE(Logged(t, log, " " + std::to_string(t._rebel.Id()) + " "));
     },
     [](StrangerTable &t) {
         EXPECT_TRUE(WaitFor([&] { return t._stranger->CarriedFrom(t._rebel.Id()) > 0; }));
     }},
    // A listed stranger takes the host's own link, and any link the host would make, but closes
    // every newcomer's: the newcomer plays, and the host carries their texts.
    {"AProbeAnsweredButLinksRefused",
     [](StrangerTable &t) { t.JoinStranger().SetLinks(Stranger::Links::Close); },
     [](StrangerTable &t) {
         EXPECT_TRUE(WaitFor([&] { return t._stranger->CarriedFrom(t._newcomer.Id()) > 0; }));
     }},
    // Join requests from four addresses, one every quarter second, none ever finished, go on
    // while the newcomer joins.
    {"AHeldJoinSlotRepeatedFromFourAddresses",
     [](StrangerTable &t) {
         t._held = std::make_unique<HeldJoins>(
             t.Port(),
             std::vector<std::string>{"127.0.11.2", "127.0.12.2", "127.0.13.2", "127.0.14.2"},
             250);
         EXPECT_TRUE(WaitFor([&] { return t._held->Sent() >= 8; }));
     },
     [](StrangerTable &t) { EXPECT_GE(t._held->Sent(), 8); }},
    // A listed stranger, told of each newcomer by the host, links to the other players as the
    // newcomer with the credential the host gave him, and speaks there. A first newcomer (spoken
    // by hand) links to the players only once the stranger has tried, so that the stranger is
    // always first: every player refuses the stranger and takes the newcomer's own links, and
    // nothing the stranger says there is ever taken as a newcomer's.
    {"TheNewcomersCredentialUsedByAnother",
     [](StrangerTable &t) {
         Stranger &stranger = t.JoinStranger();
         stranger.ImpersonateNewcomers("cforged");
         t._victim = std::make_unique<Stranger>(t.Port(), "127.0.8.2");
         const uint32_t id = t._victim->Join("First", [&] {
             EXPECT_TRUE(WaitFor([&] {
                 return stranger.Impersonations() + stranger.RefusedImpersonations() >= 2;
             }));
         });
         EXPECT_NE(id, 0U);
         EXPECT_TRUE(t._victim->Unreached().empty())
             << ::testing::PrintToString(t._victim->Unreached());
         EXPECT_EQ(stranger.Impersonations(), 0);
     },
     [](StrangerTable &t) {
         EXPECT_TRUE(WaitFor([&] {
             return t._stranger->Impersonations() + t._stranger->RefusedImpersonations() >= 4;
         }));
         EXPECT_EQ(t._stranger->Impersonations(), 0);
         for (const LoopbackPeer *peer : {&t._rebel, &t._ally}) {
             for (const unsigned id : {t._victim->Id(), t._newcomer.Id()})
                 EXPECT_FALSE(ReceivedAnything(*peer, id, "forged"));
         }
         EXPECT_EQ(t.Window().Chat()->LogText().find("forged"), std::string::npos);
     }},
};

} // namespace

TEST_P(StrangerTable, TheRealPlayersStayAndANewcomerJoinsWithinTheBound)
{
    const StrangerRow &row = GetParam();
    ASSERT_NO_FATAL_FAILURE(row._act(*this));

    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(_newcomer.Join("Newcomer", Port()));
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::milliseconds(XCPeerDP::JoinBoundMs(XCPeerDP::DefaultHandshakeTimeoutMs)));
    _newcomer.Send("e" + std::to_string(_newcomer.Id()) + " 1 Newcomer");

    // Every real computer lists the same players, the real players and the newcomer among them.
    const std::vector<unsigned> real{HostSession().OwnId(), _rebel.Id(), _ally.Id(),
                                     _newcomer.Id()};
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<unsigned> listed = HostSession().Members();
        for (const XCPeerDP *session : RealSessions()) {
            if (session->Members() != listed) return false;
        }
        return std::all_of(real.begin(), real.end(), [&](unsigned id) {
            return std::find(listed.begin(), listed.end(), id) != listed.end();
        });
    })) << ::testing::PrintToString(HostSession().Members()) << " "
        << ::testing::PrintToString(_rebel._session.Members()) << " "
        << ::testing::PrintToString(_ally._session.Members()) << " "
        << ::testing::PrintToString(_newcomer._session.Members());
    // In the game too, each on his side, and everyone hears everyone.
    ASSERT_TRUE(WaitFor([&] { return Window().Players().SideOf(_newcomer.Id()) == 1; }));
    EXPECT_EQ(Window().Players().SideOf(_rebel.Id()), 1);
    EXPECT_EQ(Window().Players().SideOf(_ally.Id()), 0);
    const std::string from_newcomer = modem::Texts::Chat(false, false, "Newcomer: here");
    const std::string from_rebel = modem::Texts::Chat(false, false, "Rebel: still here");
    _newcomer.Send(from_newcomer);
    _rebel.Send(from_rebel);
    EXPECT_TRUE(WaitFor([&] {
        return Received(_ally, _newcomer.Id(), from_newcomer) &&
               Received(_rebel, _newcomer.Id(), from_newcomer) &&
               Received(_ally, _rebel.Id(), from_rebel) &&
               Received(_newcomer, _rebel.Id(), from_rebel) && Window().Chat() != nullptr &&
               Window().Chat()->LogText().find("Newcomer: here") != std::string::npos &&
               Window().Chat()->LogText().find("Rebel: still here") != std::string::npos;
    }));
    EXPECT_EQ(_boxes.find("has left the game"), std::string::npos) << _boxes;
    if (row._check) row._check(*this);
}

INSTANTIATE_TEST_SUITE_P(Ways, StrangerTable, ::testing::ValuesIn(Rows),
                         [](const auto &info) { return std::string(info.param._name); });

} // namespace stranger_table
