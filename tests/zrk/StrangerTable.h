#pragma once
// A network game under a stranger's hand, for a table of the ways a peer who reaches the host's
// port may try to drop, shut out or stall the players. The program's window hosts the sample
// battle; two real callers (sessions of the test on loopback) play in it; a scripted stranger, who
// speaks the session's frames himself over plain sockets, does what the row says; then a newcomer
// joins as a real caller. Each row adds what it checks beyond the checks every row makes.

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
#include "zrk/Zrk.h"

#include <QCoreApplication>
#include <QDialog>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace stranger_table {

// The program's main window, its sessions on the loopback interface at a free port.
class HostWindow : public MainWindow
{
public:
    HostWindow()
        : MainWindow(String(), 0, false, false, 1)
    {}

protected:
    void ConfigureSession(XCPeerDP &session) override { KeepOnLoopback(session); }
};

class StrangerTable;

// One way of the table: what the stranger does before the newcomer joins (he may go on while the
// newcomer joins), and what the row checks beyond what every row checks (none when empty).
struct StrangerRow
{
    const char *_name;
    std::function<void(StrangerTable &)> _act;
    std::function<void(StrangerTable &)> _check;
};

inline void PrintTo(const StrangerRow &row, std::ostream *os) { *os << row._name; }

// The window hosts the sample battle for the Union; a Rebel and a Union ally join and are listed.
// A row's stranger then acts, a newcomer joins for the Rebels, and every row checks that the
// three real players stay in the game, that the newcomer joined within the join's bound, and that
// every real computer lists the same players.
class StrangerTable : public FrameTest, public ::testing::WithParamInterface<StrangerRow>
{
public:
    StrangerTable()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        FrameTest::SetUp();
        ResetWindowStartValues();
        _first_paint = false;
        _game_ready = false;
        for (const char *key : {"intro", "prompt", "sound", "music", "ask", "save", "blink"})
            WriteOption(key, 0);
        SetKeyStateHook([] { return Qt::KeyboardModifiers(Qt::NoModifier); });
        SetBeepHook([] {});
        SetDialogHook(AnyDialog, [](QDialog &) { return IDOK; });
        SetDialogHook("PlayerDialog", [](QDialog &dialog) {
            EXPECT_TRUE(SetControlText(&dialog, 101, QStringLiteral("Hostess")));
            (void)SetControlCheck(&dialog, 102, true);
            return IDOK;
        });
        _window = std::make_unique<HostWindow>();
        ASSERT_TRUE(_window->Create());
        _window->resize(1000, 700);
        _window->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(_window->Commands().Run(ModemMenu::HostCommand));
        ASSERT_EQ(_window->Mode(), ModeHost);
        ASSERT_TRUE(_window->NewScenario("main.scn")) << ErrorLog();
        ASSERT_NO_FATAL_FAILURE(List(_rebel, "Rebel", 1));
        ASSERT_NO_FATAL_FAILURE(List(_ally, "Ally", 0));
    }

    void TearDown() override
    {
        _held.reset();
        _victim.reset();
        _stranger.reset();
        // The players leave before the host, so that none of them hosts what is left.
        for (LoopbackPeer *player : {&_newcomer, &_ally, &_rebel})
            player->_session.Close();
        _window.reset();
        SetKeyStateHook(nullptr);
        SetBeepHook(nullptr);
        _first_paint = true;
        _game_ready = false;
        FrameTest::TearDown();
    }

    MainWindow &Window() const { return *_window; }
    std::string ErrorLogNow() const { return ErrorLog(); }
    XCPeerDP &HostSession() const { return *_window->Session(); }
    uint16_t Port() const { return HostSession().ListenPort(); }

    // A real caller who joins and says so, listed once the host has taken his join.
    void List(LoopbackPeer &player, const char *name, int side)
    {
        ASSERT_TRUE(player.Join(name, Port())) << name;
        player.Send("e" + std::to_string(player.Id()) + ' ' + std::to_string(side) + ' ' + name);
        ASSERT_TRUE(WaitFor([&] { return _window->Players().SideOf(player.Id()) == side; }));
    }

    // The stranger, joined to the session and, like anyone who reaches the port, to the game on
    // the host's side.
    Stranger &JoinStranger()
    {
        _stranger = std::make_unique<Stranger>(Port());
        const uint32_t id = _stranger->Join("Stranger");
        EXPECT_NE(id, 0U);
        _stranger->SendText("e" + std::to_string(id) + " 0 Stranger");
        EXPECT_TRUE(WaitFor([&] { return _window->Players().SideOf(id) == 0; }));
        return *_stranger;
    }

    // The real computers: the host's and its players'.
    std::vector<const XCPeerDP *> RealSessions() const
    {
        return {_window->Session(), &_rebel._session, &_ally._session, &_newcomer._session};
    }

    std::unique_ptr<HostWindow> _window;
    LoopbackPeer _rebel;
    LoopbackPeer _ally;
    LoopbackPeer _newcomer;
    std::unique_ptr<Stranger> _stranger;
    // A newcomer spoken by hand, for a row that needs one who links only when told.
    std::unique_ptr<Stranger> _victim;
    std::unique_ptr<HeldJoins> _held;
};

} // namespace stranger_table
