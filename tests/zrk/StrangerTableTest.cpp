// What a peer who reaches the host's port may try against the players, one way per row: the real
// players stay in the game, a newcomer still joins within the join's bound, the phase ends within
// its bound, and every computer lists the same players. The harness (the hosting window, the
// caller's window, the players of the test, the scripted stranger) is in StrangerTable.h; a row
// says what the stranger does and what it checks beyond that.
#include "tests/zrk/StrangerTable.h"

#include "zrk/ModemChat.h"
#include "zrk/ModemText.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace stranger_table {
namespace {

using Clock = std::chrono::steady_clock;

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

bool ChatHas(const TableWindow &w, const std::string &line)
{
    return w.Chat() != nullptr && w.Chat()->LogText().find(line) != std::string::npos;
}

// The players for whom the host ended a phase without their word, as a player's computer heard it.
std::vector<unsigned> SpokenFor(const LoopbackPeer &peer)
{
    std::vector<unsigned> players;
    for (const std::string &text : peer.With(modem::PhaseEndedWithoutCode)) {
        modem::PhaseEndedWithout word;
        EXPECT_TRUE(modem::ParsePhaseEndedWithout(text, word)) << text;
        players.push_back(word._player);
    }
    return players;
}

// The stranger tells the host he has no link to the ally, so that the host carries the ally's
// texts to him: true once one has come. The ally's chat lines go at a person's pace, so that all
// of them are shown.
bool CarriesTheAllysTexts(StrangerTable &t, Stranger &stranger)
{
    const unsigned ally = t._ally.Id();
    stranger.Send(peer::EncodeLinked({ally}));
    for (int i = 0; i < 30 && stranger.CarriedFrom(ally) == 0; ++i) {
        t._ally.Send(modem::Texts::Chat(false, false, "Ally: to everyone"));
        QTest::qWait(300);
    }
    return stranger.CarriedFrom(ally) > 0;
}

// Joins that answer their welcome come from forty networks, twenty a second, while what goes
// between the newcomer and the host takes so long each way: his answer to his welcome is on its
// way meanwhile, and his join is not taken for one that will not answer.
StrangerRow FarNewcomerRow(const char *name, int delay_ms)
{
    return {name,
            [delay_ms](StrangerTable &t) {
                t._route = std::make_unique<DelayedRoute>(t.Port(), delay_ms);
                t.HoldJoinsFromFortyNetworks(HeldJoins::Welcome::Answered, 50, 100);
            },
            {},
            [](StrangerTable &t) { EXPECT_GT(t._held->Sent(), t._held_at_join); }};
}

// A listed stranger has the host carry tiny texts to the players, numbered from 2: with the first
// never sent, no player acknowledges them. He sends the same numbers again with texts of 60,000
// bytes, a megabyte and more at once: half the silence limit later the host carries none of them
// (an honest sender sends a text again only once the silence limit has passed), and he stays; once
// it has passed, every copy counts again, as a new text would: he floods and goes. The players
// stay and keep taking texts.
StrangerRow BigTextsUnderTinyNumbersRow(const char *name, bool to_both)
{
    return {name,
            [to_both](StrangerTable &t) {
                Stranger &stranger = t.JoinStranger();
                std::vector<uint32_t> to{t.Caller().LocalId()};
                if (to_both) to.push_back(t._ally.Id());
                const std::string big(60000, 'c');
                stranger.SendCarriedAs(to, 2, 21, "cccc");
                EXPECT_TRUE(WaitFor([&] { return stranger.Pending() == 0; }));
                const auto carried = Clock::now();
                QTest::qWait(XCPeerDP::DefaultSilenceLimitMs / 2 + 500);
                stranger.SendCarriedAs(to, 2, 21, big);
                EXPECT_TRUE(WaitFor([&] { return stranger.Pending() == 0; }));
                QTest::qWait(1000);
                ASSERT_GE(t.Host().Players().SideOf(stranger.Id()), 0) << t.ErrorLogNow();
                const auto again = carried +
                                   std::chrono::milliseconds(XCPeerDP::DefaultSilenceLimitMs + 500);
                QTest::qWait(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  again - Clock::now())
                                                  .count()));
                stranger.SendCarriedAs(to, 2, 21, big);
                EXPECT_TRUE(WaitFor([&] { return t.Host().Players().SideOf(stranger.Id()) < 0; }))
                    << t.ErrorLogNow();
            },
            {},
            [](StrangerTable &t) {
                const std::string log = t.ErrorLogNow();
                EXPECT_NE(log.find("(player " + std::to_string(t._stranger->Id()) +
                                   "): floods player "),
                          std::string::npos)
                    << log;
                EXPECT_EQ(log.find("does not take its data"), std::string::npos) << log;
            }};
}

// Texts of 65,000 bytes: three are what a sender may have the host carry one receiver
// unacknowledged on the sample battle (three of its largest frames), a fourth is more. Checked
// here, so that other caps show as this precondition failing rather than as a row that tests
// something else.
constexpr size_t BigText = 65000;

void ExpectThreeBigTextsTheShare(StrangerTable &t)
{
    const XCPeerDP::Caps caps = t.HostSession().CurrentCaps();
    const size_t cost = XCPeerDP::TextCost(BigText + 1);
    ASSERT_LE(3 * cost, caps._kept) << "three texts of " << BigText << " bytes beyond the share";
    ASSERT_GT(4 * cost, caps._kept) << "four texts of " << BigText << " bytes within the share";
}

// Strangers of the row's own, each from a network of his own (a network seats four), joined.
std::vector<Stranger *> JoinSenders(StrangerTable &t, int count)
{
    std::vector<Stranger *> senders;
    t._fillers.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string from = "127.0." + std::to_string(40 + i) + ".2";
        senders.push_back(
            &t.JoinListed(t._fillers[static_cast<size_t>(i)], "Sender", from.c_str()));
    }
    return senders;
}

// The host's text to the slow stranger reaches him: false when the host closed his link first.
bool HostTextReaches(StrangerTable &t, Stranger &slow, const std::string &text)
{
    (void)t.HostSession().SendTo(slow.Id(), text.c_str());
    return WaitFor([&] { return slow.GotAt(text).has_value() || slow.HostClosed(); }) &&
           slow.GotAt(text).has_value();
}

// A listed stranger's computer behind a link of about 1 Mbit/s: it takes 8 KiB from its link to
// the host every 64 ms (128,000 bytes a second), with a kernel receive buffer of 16 KiB there, so
// that what waits for him waits on the host, and acknowledges all it takes. Others have the host
// carry him texts of 65,000 bytes, as the row's `senders` say, ending with the moment from which
// he is to stay. What waits for him is theirs, whoever left or was dropped meanwhile: he goes
// only for what his own link does. The host's text still reaches him, and three seconds later the
// host still lists him and never took him for a peer who does not take its data.
StrangerRow SlowReceiverRow(const char *name,
                            std::function<Clock::time_point(StrangerTable &, Stranger &)> senders)
{
    return {name,
            [senders](StrangerTable &t) {
                ASSERT_NO_FATAL_FAILURE(ExpectThreeBigTextsTheShare(t));
                Stranger &slow = t.JoinListed(t._stranger, "Slow", "127.0.7.2", 16 << 10);
                slow.SetReadHostPace(8192, 64);
                Clock::time_point since{};
                ASSERT_NO_FATAL_FAILURE(since = senders(t, slow));
                EXPECT_TRUE(HostTextReaches(
                    t, slow, modem::Texts::Chat(false, false, "Hostess: still there?")))
                    << t.ErrorLogNow();
                while (Clock::now() < since + std::chrono::seconds(3))
                    QTest::qWait(50);
            },
            {},
            [](StrangerTable &t) {
                Stranger &slow = *t._stranger;
                const std::string log = t.ErrorLogNow();
                EXPECT_GE(t.Host().Players().SideOf(slow.Id()), 0) << log;
                EXPECT_FALSE(slow.HostClosed()) << log;
                EXPECT_EQ(log.find("does not take its data"), std::string::npos) << log;
            }};
}

// The ally's chat line, sent now, reaches the slow stranger (carried by the host) within the
// bound: the goal is two seconds behind a link of 1 Mbit/s; half a second more for a busy machine
// (the table runs on two cores, beside twenty threads of strangers).
constexpr auto ChatBound = std::chrono::milliseconds(2500);

void ExpectChatLineWithinBound(StrangerTable &t, Stranger &slow, const std::string &line)
{
    const std::string text = modem::Texts::Chat(false, false, line);
    const auto sent = Clock::now();
    t._ally.Send(text);
    const bool got = WaitFor([&] { return slow.GotAt(text).has_value() || slow.HostClosed(); },
                             static_cast<int>(ChatBound.count()) + 500);
    const std::optional<Clock::time_point> at = slow.GotAt(text);
    if (!got || !at.has_value()) {
        ADD_FAILURE()
            << "'" << line << "' not there "
            << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count()
            << " ms after the ally sent it\n"
            << t.ErrorLogNow();
        return;
    }
    EXPECT_LE(*at - sent, ChatBound)
        << "'" << line << "' took "
        << std::chrono::duration_cast<std::chrono::milliseconds>(*at - sent).count() << " ms";
}

const StrangerRow Rows[] = {
    // A listed stranger tells the host he has no link to the Rebels' caller: nobody's word about
    // another removes him, the host carries their texts.
    {"ALinkReportNamingAPlayer",
     [](StrangerTable &t) {
         Stranger &stranger = t.JoinStranger();
         const size_t log = t.ErrorLogNow().size();
         stranger.Send(peer::EncodeLinked({t.Caller().LocalId()}));
         // The host has acted on it once its log names him (carried, or dropped).
         const std::string caller = std::to_string(t.Caller().LocalId());
         EXPECT_TRUE(WaitFor([&] {
             const std::string now = t.ErrorLogNow();
             return now.find(" " + caller + " ", log) != std::string::npos ||
                    now.find("(player " + caller + ")", log) != std::string::npos;
         })) << t.ErrorLogNow();
     },
     {},
     [](StrangerTable &t) {
         const unsigned caller = t.Caller().LocalId();
         EXPECT_TRUE(WaitFor([&] { return t._stranger->CarriedFrom(caller) > 0; }));
     }},
    // A listed stranger takes the host's own link, and any link the host would make, but closes
    // every newcomer's: the newcomer plays, and the host carries their texts.
    {"AProbeAnsweredButLinksRefused",
     [](StrangerTable &t) { t.JoinStranger().SetLinks(Stranger::Links::Close); },
     {},
     [](StrangerTable &t) {
         EXPECT_TRUE(WaitFor([&] { return t._stranger->CarriedFrom(t._newcomer.Id()) > 0; }));
     }},
    // Join requests from four addresses, one every quarter second, none ever finished, go on
    // while the newcomer joins and the phase ends.
    {"AHeldJoinSlotRepeatedFromFourAddresses",
     [](StrangerTable &t) {
         t._held = std::make_unique<HeldJoins>(
             t.Port(),
             std::vector<std::string>{"127.0.11.2", "127.0.12.2", "127.0.13.2", "127.0.14.2"}, 250);
         EXPECT_TRUE(WaitFor([&] { return t._held->Sent() >= 8; }));
     },
     {},
     [](StrangerTable &t) {
         EXPECT_GE(t._held->Sent(), 8);
     }},
    // A listed stranger, told of each newcomer by the host, links to the other players as the
    // newcomer with the credential the host gave him, and says a chat line there. A first
    // newcomer (spoken by hand) links to the players only once the stranger has tried, so that
    // the stranger is always first: every player refuses the stranger and takes the newcomer's own
    // links, and nothing the stranger says there is ever taken as a newcomer's.
    {"TheNewcomersCredentialUsedByAnother",
     [](StrangerTable &t) {
         Stranger &stranger = t.JoinStranger();
         stranger.ImpersonateNewcomers(modem::Texts::Chat(false, false, "forged"));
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
     {},
     [](StrangerTable &t) {
         EXPECT_TRUE(WaitFor([&] {
             return t._stranger->Impersonations() + t._stranger->RefusedImpersonations() >= 4;
         }));
         EXPECT_EQ(t._stranger->Impersonations(), 0);
         for (const unsigned id : {t._victim->Id(), t._newcomer.Id()})
             EXPECT_FALSE(ReceivedAnything(t._ally, id, "forged"));
         for (const TableWindow *w : {&t.Host(), &t.Caller()})
             EXPECT_FALSE(ChatHas(*w, "forged"));
     }},
    // The ally holds a division and his computer never says it has seen the phase end. Both
    // windows wait for his word: what he sends meanwhile is held, for his word says where it
    // belongs; here the host's word, which counts it in the phase.
    {"APlayerWhoNeverSaysP",
     [](StrangerTable &t) {
         t._ally._silent = true;
         t._silent = t._ally.Id();
     },
     [](StrangerTable &t) {
         ASSERT_TRUE(
             WaitFor([&] { return t.Host().IsEndingPhase() && t.Caller().IsEndingPhase(); }));
         EXPECT_EQ(StrangerTable::PaneOf(t.Host()), ModemMenu::PhaseEndWait);
         EXPECT_EQ(StrangerTable::PaneOf(t.Caller()), ModemMenu::PhaseEndWait);
         t._ally.Send("b1 1 7");
         ASSERT_TRUE(
             WaitFor([&] { return t.Host().HeldCount() == 1 && t.Caller().HeldCount() == 1; }));
     },
     [](StrangerTable &t) {
         EXPECT_GE(t._waited, std::chrono::milliseconds(StrangerTable::BoundMs));
         // Each computer says so; the host wrote why in its log.
         const QString told =
             QStringLiteral("Player 'Ally' has not ended the phase: it ends without him");
         EXPECT_EQ(StrangerTable::PaneOf(t.Host()), told);
         EXPECT_EQ(StrangerTable::PaneOf(t.Caller()), told);
         const std::string who = "player " + std::to_string(t._ally.Id()) + " ('Ally')";
         const std::string log = t.ErrorLogNow();
         EXPECT_NE(log.find("ended without " + who + ": no word from him within 1.5 s"),
                   std::string::npos)
             << log;
         EXPECT_NE(log.find("ended by the host without " + who), std::string::npos) << log;
         // What he sent before the host's word is in the phase on both; what he sends after it
         // belongs to the next, on both.
         EXPECT_EQ(t.Host().Engine()->_objectives[1][1]._value[0], 7);
         EXPECT_EQ(t.Caller().Engine()->_objectives[1][1]._value[0], 7);
         ASSERT_TRUE(
             WaitFor([&] { return SpokenFor(t._ally) == std::vector<unsigned>{t._ally.Id()}; }));
         t._ally.Send("b1 1 8");
         EXPECT_TRUE(WaitFor([&] {
             return t.Host().Engine()->_objectives[1][1]._value[0] == 8 &&
                    t.Caller().Engine()->_objectives[1][1]._value[0] == 8;
         }));
     }},
    // A stranger fills his share of the texts set aside, before the ally's text that must wait
    // for the Union's next phase: the ally's is set aside all the same, and taken in that phase.
    {"AStrangerFillingTheStore",
     [](StrangerTable &t) {
         TableWindow &host = t.Host();
         TableWindow &caller = t.Caller();
         ASSERT_NO_FATAL_FAILURE(t.JoinUnion(t._filler, "Filler", nullptr));
         // The Union's phases end, the ally saying each time that he has seen it end; the Rebels
         // play on to their last phase of the turn.
         while (StrangerTable::Mark(host)._side == 0) {
             const modem::PhaseMark phase = StrangerTable::Mark(host);
             StrangerTable::EndPhase(host);
             ASSERT_TRUE(WaitFor([&] { return t.BothLeft(phase); })) << t.ErrorLogNow();
         }
         ASSERT_TRUE(caller.HasLocalControl());
         while (StrangerTable::Mark(host)._phase != MeleePhase) {
             const modem::PhaseMark phase = StrangerTable::Mark(host);
             StrangerTable::EndPhase(caller);
             ASSERT_TRUE(WaitFor([&] { return t.BothLeft(phase); })) << t.ErrorLogNow();
         }
         ASSERT_EQ(StrangerTable::Mark(host)._side, 1);
         // In the Rebels' phase the stranger says he has seen it end, and all he sends after it
         // waits for the next phase, until his share is full.
         t._filler.Send(modem::PhaseEndedText(StrangerTable::Mark(host)));
         for (size_t i = 0; i < ModemMenu::MaxSetAsidePerSender; ++i)
             t._filler.Send("b1 1 9");
         ASSERT_TRUE(WaitFor([&] {
             return host.SetAsideCount() == ModemMenu::MaxSetAsidePerSender &&
                    caller.SetAsideCount() == ModemMenu::MaxSetAsidePerSender;
         })) << host.SetAsideCount()
             << " " << caller.SetAsideCount();
         // The ally's text, a moment early, waits for his side's phase all the same.
         t._ally.Send("b1 1 5");
         ASSERT_TRUE(WaitFor([&] {
             return host.SetAsideCount() == ModemMenu::MaxSetAsidePerSender + 1 &&
                    caller.SetAsideCount() == ModemMenu::MaxSetAsidePerSender + 1;
         })) << t.ErrorLogNow();
     },
     {},
     [](StrangerTable &t) {
         EXPECT_TRUE(WaitFor([&] {
             return t.Host().Engine()->_objectives[1][1]._value[0] == 5 &&
                    t.Caller().Engine()->_objectives[1][1]._value[0] == 5;
         })) << t.ErrorLogNow();
         // The stranger's texts are refused there until the host drops him for it.
         EXPECT_TRUE(WaitFor([&] {
             return t.Host().Players().SideOf(t._filler.Id()) < 0 &&
                    t.Caller().Players().SideOf(t._filler.Id()) < 0;
         }));
     }},
    // A listed stranger says he has no link to the ally, so that the host carries the ally's texts
    // to him, and then takes nothing more from his link to the host; two more send him texts to
    // carry, far beyond what he acknowledges, the first in large texts, the second in small ones.
    // What waits for him counts against them: each floods him and goes, he stays for it, and the
    // ally's chat line, carried to him among the others, and then the ally's word that the phase
    // ended reach the host at once: the host waits a second for the word, and the phase ends with
    // it.
    {"AReceiverWhoDoesNotRead",
     [](StrangerTable &t) {
         t.Host().SetPhaseEndBound(1000);
         Stranger &slow = t.JoinStranger();
         ASSERT_TRUE(CarriesTheAllysTexts(t, slow)) << t.ErrorLogNow();
         slow.SetReadHost(false);
         t._fillers.resize(2);
         Stranger &large = t.JoinListed(t._fillers[0], "Large", "127.0.9.2");
         Stranger &small = t.JoinListed(t._fillers[1], "Small", "127.0.10.2");
         large.SendCarried(slow.Id(), 32 << 10, 1200);
         small.SendCarried(slow.Id(), 100, 4000);
         for (const Stranger *filler : {&large, &small}) {
             EXPECT_TRUE(WaitFor([&] { return t.Host().Players().SideOf(filler->Id()) < 0; }))
                 << t.ErrorLogNow();
         }
         EXPECT_GE(t.Host().Players().SideOf(slow.Id()), 0);
         t._ally.Send(modem::Texts::Chat(false, false, "Ally: " + std::string(200, 'a')));
     },
     {},
     [](StrangerTable &t) {
         EXPECT_TRUE(ChatHas(t.Host(), "Ally: aaaa")) << t.ErrorLogNow();
         const std::string log = t.ErrorLogNow();
         for (const auto &filler : t._fillers) {
             EXPECT_NE(log.find("(player " + std::to_string(filler->Id()) + "): floods player " +
                                std::to_string(t._stranger->Id())),
                       std::string::npos)
                 << log;
         }
     }},
    // A listed stranger has the host carry texts of 60,000 bytes to the Rebels' caller as fast as
    // the host takes them: he floods the caller and goes; the caller stays and keeps taking and
    // sending texts.
    {"AFloodOfCarriedTextsToAPlayer",
     [](StrangerTable &t) {
         Stranger &flooder = t.JoinStranger();
         flooder.SendCarried(t.Caller().LocalId(), 60000, 200);
         EXPECT_TRUE(WaitFor([&] { return t.Host().Players().SideOf(flooder.Id()) < 0; }))
             << t.ErrorLogNow();
     },
     {},
     [](StrangerTable &t) {
         EXPECT_NE(t.ErrorLogNow().find("floods player " + std::to_string(t.Caller().LocalId())),
                   std::string::npos)
             << t.ErrorLogNow();
     }},
    // A listed stranger says the carrying frames a thousand times over: acknowledgements of the
    // caller's texts counting up past anything carried, acknowledgements naming nobody, and one
    // text to the caller sent again and again. The host passes on none of it but the first of
    // each, and keeps nothing for the player who is nobody.
    {"CarryingFramesAThousandTimes",
     [](StrangerTable &t) {
         Stranger &stranger = t.JoinStranger();
         const unsigned caller = t.Caller().LocalId();
         const std::string once = modem::Texts::Chat(false, false, "Stranger: once");
         for (uint32_t i = 1; i <= 1000; ++i) {
             stranger.Send(peer::EncodeRelayAck(caller, i));
             stranger.Send(peer::EncodeRelayAck(caller + 1000 + i, i));
             stranger.Send(peer::EncodeRelay({peer::RelayTarget{caller, 1}}, once));
         }
         EXPECT_TRUE(WaitFor([&] { return stranger.Pending() == 0; }));
     },
     {},
     [](StrangerTable &t) {
         const std::string log = t.Caller().Chat() != nullptr ? t.Caller().Chat()->LogText() : "";
         size_t shown = 0;
         for (size_t at = log.find("Stranger: once"); at != std::string::npos;
              at = log.find("Stranger: once", at + 1))
             ++shown;
         EXPECT_EQ(shown, 1U) << log;
     }},
    // A listed stranger's computer takes what the host sends it a few KiB at a time, as one behind
    // a slow link does, and acknowledges all it takes; another has the host carry it texts of
    // 60,000 bytes, five a second, more than its link takes. The sender floods it and goes; the
    // slow player stays, and his texts and the host's keep flowing both ways.
    {"ACarriedFloodFasterThanAPlayersLink",
     [](StrangerTable &t) {
         Stranger &slow = t.JoinStranger();
         slow.SetReadHostPace(4096, 50);
         Stranger &flooder = t.JoinListed(t._flooder, "Flooder", "127.0.9.2");
         for (int i = 0; i < 30 && t.Host().Players().SideOf(flooder.Id()) >= 0; ++i) {
             flooder.SendCarried(slow.Id(), 60000, 1);
             QTest::qWait(200);
         }
         EXPECT_LT(t.Host().Players().SideOf(flooder.Id()), 0) << t.ErrorLogNow();
     },
     {},
     [](StrangerTable &t) {
         Stranger &slow = *t._stranger;
         EXPECT_GE(t.Host().Players().SideOf(slow.Id()), 0) << t.ErrorLogNow();
         EXPECT_NE(t.ErrorLogNow().find("floods player " + std::to_string(slow.Id())),
                   std::string::npos)
             << t.ErrorLogNow();
         const std::string to_him = modem::Texts::Chat(false, false, "Hostess: still there?");
         const std::string from_him = modem::Texts::Chat(false, false, "Stranger: here");
         (void)t.HostSession().SendTo(slow.Id(), to_him.c_str());
         slow.SendText(from_him);
         EXPECT_TRUE(WaitFor([&] {
             const std::vector<std::string> got = slow.HostTexts();
             return std::find(got.begin(), got.end(), to_him) != got.end() &&
                    ChatHas(t.Host(), "Stranger: here");
         })) << t.ErrorLogNow();
     }},
    // A listed stranger takes every newcomer's link and never answers, so that a join lasts until
    // the newcomer gives up on that link; meanwhile join requests that are never finished come from
    // another address of the newcomer's own network, one every half second.
    {"JoinsNeverFinishedFromTheNewcomersNetwork",
     [](StrangerTable &t) {
         t.JoinStranger().SetLinks(Stranger::Links::Silent);
         t._held = std::make_unique<HeldJoins>(t.Port(), std::vector<std::string>{"127.0.0.2"},
                                               500);
         EXPECT_TRUE(WaitFor([&] { return t._held->Sent() >= 6; }));
         t._held_at_join = t._held->Sent();
     },
     {},
     // They went on while the newcomer joined.
     [](StrangerTable &t) { EXPECT_GT(t._held->Sent(), t._held_at_join); }},
    // The same while join requests that are never finished come from forty other networks, one
    // every twentieth of a second.
    {"JoinsNeverFinishedFromFortyNetworks",
     [](StrangerTable &t) {
         t.HoldJoinsFromFortyNetworks(HeldJoins::Welcome::Unanswered, 50, 100);
     },
     {},
     [](StrangerTable &t) { EXPECT_GT(t._held->Sent(), t._held_at_join); }},
    // Both again with joins that answer their welcome as an honest newcomer does: the address
    // and the networks that started so many joins that never became players go first. From forty
    // networks they come only a tenth of a second apart, each network starting fewer joins than
    // the players' own network did (the caller, the ally, the newcomer): those became players.
    {"AnsweredJoinsNeverFinishedFromTheNewcomersNetwork",
     [](StrangerTable &t) {
         t.JoinStranger().SetLinks(Stranger::Links::Silent);
         t._held = std::make_unique<HeldJoins>(t.Port(), std::vector<std::string>{"127.0.0.2"},
                                               500, HeldJoins::Welcome::Answered);
         EXPECT_TRUE(WaitFor([&] { return t._held->Sent() >= 6; }));
         t._held_at_join = t._held->Sent();
     },
     {},
     [](StrangerTable &t) { EXPECT_GT(t._held->Sent(), t._held_at_join); }},
    {"AnsweredJoinsNeverFinishedFromFortyNetworks",
     [](StrangerTable &t) { t.HoldJoinsFromFortyNetworks(HeldJoins::Welcome::Answered, 100, 60); },
     {},
     [](StrangerTable &t) { EXPECT_GT(t._held->Sent(), t._held_at_join); }},
    // The same, twenty a second, while the newcomer is a tenth of a second from the host each way,
    // and then three tenths.
    FarNewcomerRow("AnsweredJoinsFromFortyNetworksWhileTheNewcomerIsATenthOfASecondAway", 100),
    FarNewcomerRow("AnsweredJoinsFromFortyNetworksWhileTheNewcomerIsThreeTenthsOfASecondAway", 300),
    BigTextsUnderTinyNumbersRow("BigTextsCarriedAgainUnderTinyTextsNumbers", false),
    BigTextsUnderTinyNumbersRow("BigTextsCarriedAgainUnderTinyTextsNumbersToTwoPlayers", true),
    // Four strangers each have the host carry the slow stranger three texts and a fourth: each
    // floods him and goes, all four within moments. What they left on his link does not count
    // against him.
    SlowReceiverRow(
        "FourFloodersOfASlowReceiverDropped",
        [](StrangerTable &t, Stranger &slow) {
            const std::vector<Stranger *> flooders = JoinSenders(t, 4);
            for (Stranger *flooder : flooders)
                flooder->SendCarried(slow.Id(), BigText, 4);
            for (const Stranger *flooder : flooders) {
                // Once he is gone, nothing is carried to him.
                EXPECT_TRUE(WaitFor([&] {
                    return t.Host().Players().SideOf(flooder->Id()) < 0 || slow.HostClosed();
                })) << t.ErrorLogNow();
                EXPECT_NE(t.ErrorLogNow().find("(player " + std::to_string(flooder->Id()) +
                                               "): floods player " + std::to_string(slow.Id())),
                          std::string::npos)
                    << t.ErrorLogNow();
            }
            return Clock::now();
        }),
    // Eight strangers each have the host carry the slow stranger three texts, numbered 1 to 3,
    // within their shares; a second later they all leave at once (their sockets closed).
    SlowReceiverRow(
        "EightSendersToASlowReceiverLeaveTogether",
        [](StrangerTable &t, Stranger &slow) {
            const std::vector<Stranger *> senders = JoinSenders(t, 8);
            for (Stranger *sender : senders)
                sender->SendCarried(slow.Id(), BigText, 3);
            QTest::qWait(1000);
            std::vector<uint32_t> ids;
            for (Stranger *sender : senders) {
                EXPECT_GE(t.Host().Players().SideOf(sender->Id()), 0) << t.ErrorLogNow();
                ids.push_back(sender->Id());
                sender->Stop();
            }
            t._fillers.clear();
            const auto left = Clock::now();
            for (const uint32_t id : ids) {
                EXPECT_TRUE(WaitFor([&] { return t.Host().Players().SideOf(id) < 0; }))
                    << t.ErrorLogNow();
            }
            return left;
        }),
    // Sixteen strangers have the host carry the slow stranger texts numbered 2 to 4 (1 never
    // sent, so he acknowledges none of them), 65,000 bytes each, and the same numbers again every
    // 15.5 s, until the silence limit has passed since the first. A copy carried again costs its
    // sender, not the receiver. The slow stranger has said he has no link to the ally, so the
    // host carries the ally's texts to him too: the ally's chat line, sent once each round of
    // theirs has reached the host, reaches him within the bound all the same.
    SlowReceiverRow(
        "SixteenSendersOfNumbersNeverAcknowledgedToASlowReceiver",
        [](StrangerTable &t, Stranger &slow) {
            EXPECT_TRUE(CarriesTheAllysTexts(t, slow)) << t.ErrorLogNow();
            const std::vector<Stranger *> senders = JoinSenders(t, 16);
            const std::string text(BigText, 'c');
            const auto began = Clock::now();
            constexpr auto every = std::chrono::milliseconds(15500);
            for (int round = 0; round < 3; ++round) {
                while (Clock::now() < began + round * every)
                    QTest::qWait(50);
                for (Stranger *sender : senders)
                    sender->SendCarriedAs({slow.Id()}, 2, 4, text);
                // Sent, and a moment for the host to read it all before the ally's line.
                EXPECT_TRUE(WaitFor([&] {
                    return std::all_of(senders.begin(), senders.end(),
                                       [](Stranger *sender) { return sender->Pending() == 0; });
                }));
                QTest::qWait(300);
                ExpectChatLineWithinBound(t, slow, "Ally: round " + std::to_string(round + 1));
            }
            // The third round came past the silence limit since the first.
            static_assert(2 * every > std::chrono::milliseconds(XCPeerDP::DefaultSilenceLimitMs));
            return began + 2 * every;
        }),
};

} // namespace

TEST_P(StrangerTable, TheRealPlayersStayANewcomerJoinsAndThePhaseEndsWithinTheirBounds)
{
    const StrangerRow &row = GetParam();
    TableWindow &host = Host();
    TableWindow &caller = Caller();
    host.Engine()->_objectives[1][1]._value = {0, 0};
    caller.Engine()->_objectives[1][1]._value = {0, 0};
    ASSERT_NO_FATAL_FAILURE(row._act(*this));

    // The newcomer joins within the join's bound, for the Rebels.
    const auto started = Clock::now();
    ASSERT_TRUE(_newcomer.Join("Newcomer", NewcomerPort()));
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(XCPeerDP::JoinBoundMs(
                                          XCPeerDP::DefaultHandshakeTimeoutMs)));
    _newcomer.Send("e" + std::to_string(_newcomer.Id()) + " 1 Newcomer");
    ASSERT_TRUE(WaitFor(
        [&] {
            return host.Players().SideOf(_newcomer.Id()) == 1 &&
                   caller.Players().SideOf(_newcomer.Id()) == 1;
        },
        XCPeerDP::JoinBoundMs(XCPeerDP::DefaultHandshakeTimeoutMs)))
        << "the host lists " << ::testing::PrintToString(Listed(host, 0))
        << ::testing::PrintToString(Listed(host, 1)) << ", the caller "
        << ::testing::PrintToString(Listed(caller, 0))
        << ::testing::PrintToString(Listed(caller, 1)) << "\n"
        << ErrorLog();

    // The side to move ends its phase: both windows leave it within the host's wait for a word
    // and the others' wait, after the host's word, for the texts it counted (the same bound).
    const modem::PhaseMark phase = Mark(host);
    const auto began = Clock::now();
    ASSERT_NO_FATAL_FAILURE(EndPhase(phase._side == 0 ? host : caller));
    if (row._waiting) {
        ASSERT_NO_FATAL_FAILURE(row._waiting(*this));
    }
    ASSERT_TRUE(WaitFor([&] { return BothLeft(phase); }, 2 * BoundMs + 3000)) << ErrorLog();
    _waited = Clock::now() - began;
    // The host spoke for nobody but the row's silent player.
    for (const LoopbackPeer *peer : {static_cast<LoopbackPeer *>(&_ally), &_newcomer}) {
        for (const unsigned id : SpokenFor(*peer))
            EXPECT_EQ(id, _silent);
    }
    if (_silent == 0) {
        EXPECT_EQ(ErrorLog().find("ended without"), std::string::npos) << ErrorLog();
    }

    // Every real computer lists the same players, the real players among them.
    const std::vector<unsigned> real{host.LocalId(), caller.LocalId(), _ally.Id(), _newcomer.Id()};
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<unsigned> listed = HostSession().Members();
        for (const XCPeerDP *session : RealSessions()) {
            if (session->Members() != listed) return false;
        }
        return std::all_of(real.begin(), real.end(), [&](unsigned id) {
            return std::find(listed.begin(), listed.end(), id) != listed.end();
        });
    })) << ::testing::PrintToString(HostSession().Members())
        << " " << ::testing::PrintToString(caller.Session()->Members()) << " "
        << ::testing::PrintToString(_ally._session.Members()) << " "
        << ::testing::PrintToString(_newcomer._session.Members());
    // In the game too, each on his side, alike on both windows.
    const int sides[] = {0, 1, 0, 1};
    for (size_t i = 0; i < real.size(); ++i) {
        EXPECT_EQ(host.Players().SideOf(real[i]), sides[i]) << real[i];
        EXPECT_EQ(caller.Players().SideOf(real[i]), sides[i]) << real[i];
    }
    // A stranger the host drops meanwhile leaves the caller's lists a moment later.
    EXPECT_TRUE(WaitFor([&] {
        return Listed(host, 0) == Listed(caller, 0) && Listed(host, 1) == Listed(caller, 1);
    })) << ::testing::PrintToString(Listed(host, 0)) << ::testing::PrintToString(Listed(host, 1))
        << " " << ::testing::PrintToString(Listed(caller, 0))
        << ::testing::PrintToString(Listed(caller, 1));
    // Everyone hears everyone.
    const std::string from_newcomer = modem::Texts::Chat(false, false, "Newcomer: here");
    const std::string from_ally = modem::Texts::Chat(false, false, "Ally: still here");
    _newcomer.Send(from_newcomer);
    _ally.Send(from_ally);
    EXPECT_TRUE(WaitFor([&] {
        return Received(_ally, _newcomer.Id(), from_newcomer) &&
               Received(_newcomer, _ally.Id(), from_ally) && ChatHas(host, "Newcomer: here") &&
               ChatHas(host, "Ally: still here") && ChatHas(caller, "Newcomer: here") &&
               ChatHas(caller, "Ally: still here");
    }));
    for (const char *name : {"Hostess", "Caller", "Ally", "Newcomer"})
        EXPECT_EQ(_boxes.find("Player '" + std::string(name) + "' has left the game"),
                  std::string::npos)
            << _boxes;
    if (row._check) row._check(*this);
}

INSTANTIATE_TEST_SUITE_P(Ways, StrangerTable, ::testing::ValuesIn(Rows),
                         [](const auto &info) { return std::string(info.param._name); });

} // namespace stranger_table
