#pragma once
// A network game under a stranger's hand, for a table of the ways a peer who reaches the host's
// port may try to drop, shut out or stall the players. The program's main window hosts the sample
// battle for the Union; a second main window joins it through its dialogs as the Rebels' caller; a
// Union ally (a session of the test on loopback) holds a division and says, as a player's computer
// does, that he has seen each phase end. A scripted stranger then does what the row says, a
// newcomer joins as a real caller, and the side to move ends its phase. Each row adds what it
// checks beyond the checks every row makes.

#include "common/dorq/lib/PeerDP.h"
#include "common/platform/CommandMap.h"
#include "common/platform/ControlId.h"
#include "common/vulm/lib/SmartDialog.h"
#include "src/Base/Misc.h"
#include "tests/zrk/FrameBattle.h"
#include "tests/zrk/LoopbackPeer.h"
#include "tests/zrk/StrangerPeer.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/ModemM.h"
#include "zrk/ModemMulti.h"
#include "zrk/ModemText.h"
#include "zrk/PhaseM.h"
#include "zrk/Zrk.h"

#include <QCoreApplication>
#include <QDialog>
#include <QStatusBar>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace stranger_table {

// The program's main window, its sessions on the loopback interface at a free port.
class TableWindow : public MainWindow
{
public:
    TableWindow()
        : MainWindow(String(), 0, false, false, 1)
    {}

    using ModemMenu::SetPhaseEndBound;

protected:
    void ConfigureSession(XCPeerDP &session) override { KeepOnLoopback(session); }
};

// A player's computer scripted: once another computer has said it saw a phase end, it says so too,
// once a phase, unless told to stay silent.
class Teammate : public LoopbackPeer
{
public:
    bool event(QEvent *event) override
    {
        const size_t before = _texts.size();
        const bool taken = LoopbackPeer::event(event);
        for (size_t i = before; i < _texts.size(); ++i) {
            modem::PhaseMark mark;
            if (_silent || !modem::ParsePhaseEnded(_texts[i].second, mark) ||
                std::find(_said.begin(), _said.end(), mark) != _said.end())
                continue;
            _said.push_back(mark);
            Send(modem::PhaseEndedText(mark));
        }
        return taken;
    }

    bool _silent = false;

private:
    std::vector<modem::PhaseMark> _said;
};

class StrangerTable;

// One way of the table: what the stranger does before the newcomer joins (he may go on while the
// newcomer joins and the phase ends), what the row does while the computers wait for the phase to
// end (none when empty), and what it checks beyond what every row checks (none when empty).
struct StrangerRow
{
    const char *_name;
    std::function<void(StrangerTable &)> _act;
    std::function<void(StrangerTable &)> _waiting;
    std::function<void(StrangerTable &)> _check;
};

inline void PrintTo(const StrangerRow &row, std::ostream *os)
{
    *os << row._name;
}

// Every row checks that the real players (the host, the caller, the ally, the newcomer) stay in
// the game, that the newcomer joined within the join's bound, that the phase ended on both
// windows within the phase end's bound, with the host speaking for nobody but the row's silent
// player, and that every real computer lists the same players.
class StrangerTable : public FrameTest, public ::testing::WithParamInterface<StrangerRow>
{
public:
    // The host's wait for a player's word; short, so that the rows stay quick.
    static constexpr int BoundMs = 1500;

    StrangerTable()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        FrameTest::SetUp();
        StartWindowsQuietly();
        AnswerPlayerDialog("Hostess", true);
        _window = std::make_unique<TableWindow>();
        ASSERT_TRUE(_window->Create());
        _window->SetPhaseEndBound(BoundMs);
        _window->resize(1000, 700);
        _window->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(_window->Commands().Run(ModemMenu::HostCommand));
        ASSERT_EQ(_window->Mode(), ModeHost);
        ASSERT_TRUE(_window->NewScenario("main.scn")) << ErrorLog();
        ASSERT_NO_FATAL_FAILURE(JoinCaller());
        ASSERT_NO_FATAL_FAILURE(JoinUnion(_ally, "Ally", "1.2"));
    }

    void TearDown() override
    {
        _held.reset();
        _flooder.reset();
        _fillers.clear();
        _victim.reset();
        _stranger.reset();
        // The players leave before the host, so that none of them hosts what is left.
        for (LoopbackPeer *player : {&_newcomer, &_filler, static_cast<LoopbackPeer *>(&_ally)})
            player->_session.Close();
        _route.reset();
        _caller.reset();
        _window.reset();
        SetKeyStateHook(nullptr);
        SetBeepHook(nullptr);
        _first_paint = true;
        _game_ready = false;
        FrameTest::TearDown();
    }

    TableWindow &Host() const { return *_window; }
    TableWindow &Caller() const { return *_caller; }
    std::string ErrorLogNow() const { return ErrorLog(); }
    XCPeerDP &HostSession() const { return *_window->Session(); }
    uint16_t Port() const { return HostSession().ListenPort(); }

    // The second window joins through its dialogs as the Rebels' caller.
    void JoinCaller()
    {
        _caller = std::make_unique<TableWindow>();
        TableWindow &caller = *_caller;
        ASSERT_TRUE(caller.Create());
        caller.SetPhaseEndBound(BoundMs);
        caller.resize(1000, 700);
        caller.show();
        ASSERT_TRUE(CallThroughDialogs(caller, "Caller", false, Port()));
        ASSERT_TRUE(WaitFor([&] {
            return Host().Players().SideOf(caller.LocalId()) == 1 && caller.IsCommander(1) &&
                   caller.Engine()->Width() > 0 && caller.Players().SideOf(Host().LocalId()) == 0;
        })) << ErrorLog();
    }

    // A player of the Union on a computer of the test who joins, is listed on both windows and,
    // when `division` is given, gets it from the host through the Multi-Player Dialog.
    void JoinUnion(LoopbackPeer &player, const char *name, const char *division)
    {
        TableWindow &host = Host();
        ASSERT_TRUE(player.Join(name, Port()));
        player.Send("e" + std::to_string(player.Id()) + " 0 " + name);
        ASSERT_TRUE(WaitFor([&] {
            return host.Players().SideOf(player.Id()) == 0 &&
                   Caller().Players().SideOf(player.Id()) == 0;
        }));
        if (division == nullptr) return;
        Item *organisation = host.Engine()->_ob.FindItem(division);
        ASSERT_NE(organisation, nullptr);
        host.OnModemMulti();
        MultiDialog &dialog = *host.Multi();
        QCoreApplication::processEvents();
        const int row = host.Players().Side(0).Count() - 1;
        ASSERT_EQ(host.Players().Side(0).Get(row + 1)->_value._id, player.Id());
        dialog.PlayersOf(0)->setCurrentRow(row);
        dialog.TreeOf(0)->setCurrentItem(dialog.TreeOf(0)->FindItem(organisation));
        ASSERT_EQ(dialog.SelectedOrg(), organisation);
        ASSERT_TRUE(ClickControl(&dialog, MultiDialog::AssignId));
        dialog.hide();
        const Item *theirs = Caller().Engine()->_ob.FindItem(division);
        ASSERT_TRUE(WaitFor([&] { return Caller().CommandingPlayer(theirs) == player.Id(); }));
        ASSERT_EQ(host.CommandingPlayer(organisation), player.Id());
    }

    // The stranger, joined to the session and, like anyone who reaches the port, to the game on
    // the host's side.
    Stranger &JoinStranger() { return JoinListed(_stranger, "Stranger", "127.0.7.2"); }

    // A stranger of the row's own, from an address of his own, joined as above; his link to the
    // host with a kernel receive buffer of `receive_bytes` when given.
    Stranger &JoinListed(std::unique_ptr<Stranger> &slot, const char *name, const char *from,
                         int receive_bytes = 0)
    {
        slot = std::make_unique<Stranger>(Port(), from, receive_bytes);
        const uint32_t id = slot->Join(name);
        EXPECT_NE(id, 0U);
        slot->SendText("e" + std::to_string(id) + " 0 " + name);
        EXPECT_TRUE(WaitFor([&] {
            return Host().Players().SideOf(id) == 0 && Caller().Players().SideOf(id) == 0;
        }));
        return *slot;
    }

    // A listed stranger takes every newcomer's link and never answers, so that a join lasts until
    // the newcomer gives up on that link; join requests never finished come from forty networks,
    // one every so often, until so many came.
    void HoldJoinsFromFortyNetworks(HeldJoins::Welcome welcome, int every_ms, int before)
    {
        JoinStranger().SetLinks(Stranger::Links::Silent);
        std::vector<std::string> networks;
        for (int i = 0; i < 40; ++i)
            networks.push_back("127.0." + std::to_string(20 + i) + ".2");
        _held = std::make_unique<HeldJoins>(Port(), networks, every_ms, welcome);
        EXPECT_TRUE(WaitFor([&] { return _held->Sent() >= before; }));
        _held_at_join = _held->Sent();
    }

    // The side's Commander ends the phase as a person does (Ctrl+N).
    static void EndPhase(TableWindow &commander)
    {
        ASSERT_TRUE(commander.Commands().Run(PhaseMenu::NextTurnCommand));
    }

    static modem::PhaseMark Mark(const TableWindow &w)
    {
        return modem::CurrentPhaseMark(*w.Engine());
    }

    // Both windows have left the phase, into the same one.
    bool BothLeft(const modem::PhaseMark &phase) const
    {
        return Mark(Host()) != phase && Mark(Caller()) == Mark(Host()) && !Host().IsEndingPhase() &&
               !Caller().IsEndingPhase();
    }

    // The ids of a side's players, in their order.
    static std::vector<unsigned> Listed(TableWindow &w, int side)
    {
        std::vector<unsigned> ids;
        ListIterator<MultiPlayer> it(w.Players().Side(side));
        while (const ListNode<MultiPlayer> *node = it.Next())
            ids.push_back(node->_value._id);
        return ids;
    }

    static QString PaneOf(const TableWindow &w) { return w.StatusBar()->PaneText(0); }

    // The real computers: the windows' and the players' of the test.
    std::vector<const XCPeerDP *> RealSessions() const
    {
        return {_window->Session(), _caller->Session(), &_ally._session, &_newcomer._session};
    }

    std::unique_ptr<TableWindow> _window;
    std::unique_ptr<TableWindow> _caller;
    Teammate _ally;
    LoopbackPeer _newcomer;
    // A row's own players: one who fills his share of the texts set aside.
    LoopbackPeer _filler;
    std::unique_ptr<Stranger> _stranger;
    // More strangers of a row's own.
    std::vector<std::unique_ptr<Stranger>> _fillers;
    // A newcomer spoken by hand, for a row that needs one who links only when told.
    std::unique_ptr<Stranger> _victim;
    std::unique_ptr<HeldJoins> _held;
    int _held_at_join = 0;
    // A row's second stranger, who floods another.
    std::unique_ptr<Stranger> _flooder;
    // The way the newcomer takes to the host: through this route when a row sets one.
    std::unique_ptr<DelayedRoute> _route;
    uint16_t NewcomerPort() const { return _route != nullptr ? _route->Port() : Port(); }
    // The player whom the host may end a phase without (none when 0), and how long the phase end
    // took on the windows.
    unsigned _silent = 0;
    std::chrono::steady_clock::duration _waited{};
};

} // namespace stranger_table
