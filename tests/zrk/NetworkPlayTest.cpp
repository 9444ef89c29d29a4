// Network play as the players see it, in the program's main window: a host and a caller each
// move a unit of their own the way a person does (the hex clicked on the map, the unit's box
// clicked in the hex information panel, the destination right-clicked), and a battle that arrives
// by the whole-state message, by e-mail, by a hot-seat hand-over or by a replay into an empty
// window is drawn as the same battle opened from its file. The other computers are sessions of
// the test on the loopback interface.
#include "common/platform/CommandMap.h"
#include "common/platform/ControlId.h"
#include "common/vulm/lib/FileDialog.h"
#include "common/vulm/lib/SmartDialog.h"
#include "gr/ArtLayout.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "src/Base/Misc.h"
#include "tests/zrk/FrameBattle.h"
#include "tests/zrk/LoopbackPeer.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/ModemFile.h"
#include "zrk/ModemMulti.h"
#include "zrk/ModemText.h"
#include "zrk/PhaseM.h"
#include "zrk/Zrk.h"

#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QMouseEvent>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char *NotYourUnits = "Units are not under your command";

// The program's main window, its sessions on the loopback interface at a free port.
class PlayWindow : public MainWindow
{
public:
    PlayWindow()
        : MainWindow(String(), 0, false, false, 1)
    {}

    using ModemMenu::SetPhaseEndBound;

protected:
    void ConfigureSession(XCPeerDP &session) override { KeepOnLoopback(session); }
};

// The sample battle as a new battle starts it, both sides by hand and without fog of war.
std::unique_ptr<Control> SampleBattle()
{
    auto engine = std::make_unique<Control>();
    String report;
    List<Arrival> arrivals;
    List<int> releases;
    List<HexCoord> hexes;
    const int modes[2] = {0, 0};
    const bool fogs[2] = {false, false};
    EXPECT_TRUE(engine->New("main.scn", report, arrivals, releases, hexes, modes, fogs));
    return engine;
}

std::string StateText(const Control &engine)
{
    std::ostringstream out;
    EXPECT_TRUE(engine.Write(out));
    return out.str();
}

class NetworkPlay : public FrameTest
{
protected:
    NetworkPlay()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        FrameTest::SetUp();
        ResetWindowStartValues();
        // The start-up action has tests of its own; each window here starts empty, as a program
        // does.
        _first_paint = false;
        _game_ready = false;
        std::filesystem::create_directories(_home.Path() / "Saves");
        // A current hex that does not blink and reports kept off the map, so that two pictures
        // of one battle are the same whenever they are taken.
        for (const char *key :
             {"intro", "prompt", "sound", "music", "ask", "save", "blink", "onmap"})
            WriteOption(key, 0);
        SetKeyStateHook([] { return Qt::KeyboardModifiers(Qt::NoModifier); });
        SetBeepHook([] {});
        SetDialogHook(AnyDialog, [](QDialog &) { return IDOK; });
        SetFileDialogHook([this](const FileDialogRequest &) -> std::optional<QString> {
            if (_files.empty()) return std::nullopt;
            const std::string path = _files.front();
            _files.erase(_files.begin());
            return QString::fromStdString((_home.Path() / path).string());
        });
    }

    void TearDown() override
    {
        _window.reset();
        SetFileDialogHook(nullptr);
        SetKeyStateHook(nullptr);
        SetBeepHook(nullptr);
        _pause_auto_scrollX = false;
        _first_paint = true;
        _game_ready = false;
        FrameTest::TearDown();
    }

    // A window as a program opens it: nothing loaded yet.
    PlayWindow &Open()
    {
        _window.reset();
        _game_ready = false;
        _window = std::make_unique<PlayWindow>();
        EXPECT_TRUE(_window->Create());
        _window->resize(1000, 700);
        _window->show();
        QCoreApplication::processEvents();
        return *_window;
    }

    void AnswerPlayerDialog(const char *name, bool same_side)
    {
        SetDialogHook("PlayerDialog", [name, same_side](QDialog &dialog) {
            EXPECT_TRUE(SetControlText(&dialog, 101, QString::fromLatin1(name)));
            (void)SetControlCheck(&dialog, 102, same_side);
            return IDOK;
        });
    }

    // The window joins the host as the Rebel caller and gets the host's battle, the Rebels to
    // move: the whole state first, then the players, as a host sends them to a newcomer.
    void JoinAsRebel(LoopbackPeer &host, const Control &battle)
    {
        PlayWindow &w = *_window;
        ASSERT_TRUE(host.Host("Boss"));
        AnswerPlayerDialog("Guest", false);
        const std::string address = "127.0.0.1:" + std::to_string(host.Port());
        SetDialogHook("IPAddressDialog", [address](QDialog &dialog) {
            EXPECT_TRUE(SetControlText(&dialog, 1001, QString::fromStdString(address)));
            return IDOK;
        });
        ASSERT_TRUE(w.Commands().Run(ModemMenu::CallerCommand));
        ASSERT_EQ(w.Mode(), ModeCaller);
        ASSERT_TRUE(WaitFor([&] { return !host.With('e').empty(); }));
        host.Send(modem::Texts(battle).All(0).front());
        host.Send("d0 " + std::to_string(host.Id()) + " Boss");
        host.Send("d1 " + std::to_string(w.LocalId()) + " Guest");
        ASSERT_TRUE(WaitFor([&] { return w.IsCommander(1) && w.Engine()->Width() > 0; }))
            << ErrorLog();
        QCoreApplication::processEvents();
    }

    // ---- the person's hand

    QWidget *MapWindow() const { return _window->MapView()->viewport(); }

    // Where the hex's centre lies in the map view's window.
    QPoint At(HexCoord hex) const
    {
        const Draw &view = *_window->MapView();
        return view.HexCentre(hex._x, hex._y) - QPoint(view.ViewOriginX(), view.ViewOriginY());
    }

    static void Click(QWidget *target, QPoint at, Qt::MouseButton button)
    {
        const QPointF local(at);
        const QPointF global(target->mapToGlobal(at));
        QMouseEvent press(QEvent::MouseButtonPress, local, local, global, button, button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, button, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
        QCoreApplication::processEvents();
    }

    // The hex clicked on the map, the top unit's box clicked in the hex panel, the destination
    // right-clicked.
    void MoveByHand(HexCoord from, HexCoord to)
    {
        Click(MapWindow(), At(from), Qt::LeftButton);
        ASSERT_EQ(_window->Panel()->Hex(), from);
        const std::optional<QPoint> box = _window->Panel()->BoxCentre(0);
        ASSERT_TRUE(box.has_value());
        Click(_window->Panel(), *box, Qt::LeftButton);
        ASSERT_EQ(_window->Panel()->SelectedIndices(), std::vector<int>{0});
        Click(MapWindow(), At(to), Qt::RightButton);
    }

    // A hex in view holding units of the side with a clear, empty neighbour in view.
    std::pair<HexCoord, HexCoord> UnitAndRoom(int side) const
    {
        const Control &engine = *_window->Engine();
        const QRect shown = MapWindow()->rect();
        for (int x = 0; x < engine.Width(); ++x)
            for (int y = 0; y < engine.Height(); ++y) {
                if (engine.HexSide(x, y) != side || !engine.HexShowsUnits(x, y) ||
                    !shown.contains(At({x, y})))
                    continue;
                for (const int direction : DirectionBits) {
                    HexCoord next;
                    if (!engine.Neighbour(DirectionSet(direction), x, y, next)) continue;
                    if (engine._units[next._x][next._y].Count() == 0 &&
                        engine.Terrain(next._x, next._y) == TerrainClear &&
                        shown.contains(At(next)))
                        return {HexCoord(x, y), next};
                }
            }
        ADD_FAILURE() << "no unit of side " << side << " has room beside it in view";
        return {};
    }

    QString Pane() const { return _window->StatusBar()->PaneText(0); }

    // What the map view's window shows.
    QImage Shown() const
    {
        QCoreApplication::processEvents();
        return MapWindow()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The battle the window holds, opened from its file in a new window with the same display
    // toggle of the objectives (a replay hides them): what that window shows.
    QImage OpenedFromItsFile()
    {
        const std::string path = "Saves/as-arrived.btl";
        {
            std::ofstream out(RealPath(path), std::ios::binary);
            EXPECT_TRUE(_window->Engine()->Write(out));
        }
        const bool objectives = _window->MapView()->ShowObjectives();
        PlayWindow &w = Open();
        EXPECT_TRUE(w.OldBattle("as-arrived.btl")) << ErrorLog();
        if (w.MapView()->ShowObjectives() != objectives) w.MapView()->SetShowObjectives(objectives);
        return Shown();
    }

    // The pixels in which two pictures differ; when any do, both are kept in the build's
    // "network-play" folder.
    static int Differing(const QImage &arrived, const QImage &opened, const std::string &name)
    {
        if (arrived.size() != opened.size()) return arrived.width() * arrived.height();
        int count = 0;
        for (int y = 0; y < arrived.height(); ++y)
            for (int x = 0; x < arrived.width(); ++x)
                if (arrived.pixel(x, y) != opened.pixel(x, y)) ++count;
        if (count > 0) {
            const std::filesystem::path kept =
                std::filesystem::path(XC_TEST_BINARY_DIR) / "network-play";
            std::filesystem::create_directories(kept);
            arrived.save(QString::fromStdString((kept / (name + "-arrived.png")).string()));
            opened.save(QString::fromStdString((kept / (name + "-opened.png")).string()));
        }
        return count;
    }

    std::unique_ptr<PlayWindow> _window;
    std::vector<std::string> _files;
};

// ---- moving one's own units

// Who moves: the host, the Union's Commander, with a Rebel caller; or the window as the Rebel
// caller of a host.
struct OwnMoveCase
{
    const char *_name;
    bool _host;
};

void PrintTo(const OwnMoveCase &c, std::ostream *os) { *os << c._name; }

const OwnMoveCase OwnMoveCases[] = {
    {"Host", true},
    {"Caller", false},
};

class OwnUnitMove : public NetworkPlay, public ::testing::WithParamInterface<OwnMoveCase>
{};

TEST_P(OwnUnitMove, APlayerMovesAUnitOfHisOwnByRightClickAndTheOtherComputerIsTold)
{
    PlayWindow &w = Open();
    LoopbackPeer other;
    const int side = GetParam()._host ? 0 : 1;
    if (GetParam()._host) {
        AnswerPlayerDialog("Host", true);
        ASSERT_TRUE(w.Commands().Run(ModemMenu::HostCommand));
        ASSERT_EQ(w.Mode(), ModeHost);
        ASSERT_TRUE(w.NewScenario("main.scn")) << ErrorLog();
        ASSERT_TRUE(other.Join("Rebel", w.Session()->ListenPort()));
        other.Send("e" + std::to_string(other.Id()) + " 1 Rebel");
        ASSERT_TRUE(WaitFor([&] { return w.Players().SideOf(other.Id()) == 1; }));
    } else {
        const std::unique_ptr<Control> battle = SampleBattle();
        battle->SetSide(1);
        JoinAsRebel(other, *battle);
    }
    ASSERT_TRUE(w.IsCommander(side));
    ASSERT_EQ(w.Side(), side);
    ASSERT_EQ(w.Engine()->CurrentSide(), side);
    ASSERT_TRUE(w.HasLocalControl());

    const auto [from, to] = UnitAndRoom(side);
    Control &engine = *w.Engine();
    const Item *moving = engine._units[from._x][from._y].Get(1)->_value._item;
    other._texts.clear();
    MoveByHand(from, to);
    EXPECT_NE(Pane(), NotYourUnits);
    ASSERT_EQ(engine._units[to._x][to._y].Count(), 1) << Pane().toStdString();
    EXPECT_EQ(engine._units[to._x][to._y].Get(1)->_value._item, moving);
    const std::string move = "x" + std::to_string(from._x) + " " + std::to_string(from._y) + " ";
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<std::string> moves = other.With('x');
        return !moves.empty() && moves.front().rfind(move, 0) == 0;
    }));
}

INSTANTIATE_TEST_SUITE_P(Table, OwnUnitMove, ::testing::ValuesIn(OwnMoveCases),
                         [](const auto &info) { return std::string(info.param._name); });

TEST_F(NetworkPlay, AUnitOfAnotherPlayerOfTheSideIsRefused)
{
    PlayWindow &w = Open();
    const std::unique_ptr<Control> battle = SampleBattle();
    battle->SetSide(1);
    LoopbackPeer host;
    JoinAsRebel(host, *battle);
    // A second Rebel, who has joined the session, to whom the Commander has given the division,
    // keeping the wagon. (A player the session does not hold is never listed.)
    const Item *division = w.Engine()->_ob.FindItem("3");
    ASSERT_NE(division, nullptr);
    LoopbackPeer second;
    ASSERT_TRUE(second.Join("Second", host.Port()));
    const std::string second_id = std::to_string(second.Id());
    host.Send("d1 " + second_id + " Second");
    host.Send("t1 " + second_id + " 1\n3");
    host.Send("t1 " + std::to_string(w.LocalId()) + " 1\n4");
    ASSERT_TRUE(WaitFor([&] { return w.CommandingPlayer(division) == second.Id(); }));

    Control &engine = *w.Engine();
    const auto [from, to] = UnitAndRoom(1);
    ASSERT_TRUE(Item::Contains(division, engine._units[from._x][from._y].Get(1)->_value._item));
    const int before = engine._units[from._x][from._y].Count();
    MoveByHand(from, to);
    EXPECT_EQ(Pane(), NotYourUnits);
    EXPECT_EQ(engine._units[from._x][from._y].Count(), before);
    EXPECT_EQ(engine._units[to._x][to._y].Count(), 0);
}

// ---- nothing waits for ever

// A host (the Union's Commander) and a Rebel caller, each in the program's main window with its
// own session, and scripted players of the Union on the loopback interface, while someone stalls
// the game: in every row the real players stay in, the phase ends within its bound on every
// computer, and every computer lists the same players.
enum class Stall { SilentPlayer, StoreFiller };

struct StallCase
{
    const char *_name;
    Stall _way;
};

void PrintTo(const StallCase &c, std::ostream *os) { *os << c._name; }

const StallCase StallCases[] = {
    // A player holding a division whose computer never says it has seen the phase end.
    {"SilentPlayer", Stall::SilentPlayer},
    // A stranger who fills his share of the texts set aside, before a Union player's text that
    // must wait for the Union's next phase.
    {"StoreFiller", Stall::StoreFiller},
};

class NothingWaitsForEver : public NetworkPlay, public ::testing::WithParamInterface<StallCase>
{
protected:
    // The host's wait for a player's word; short, so that the row stays quick.
    static constexpr int BoundMs = 1500;

    void TearDown() override
    {
        _caller.reset();
        NetworkPlay::TearDown();
    }

    PlayWindow &Host() const { return *_window; }
    PlayWindow &Caller() const { return *_caller; }

    // The host plays the sample battle; the caller joins it through his dialogs as the Rebels.
    void StartGame()
    {
        PlayWindow &host = Open();
        host.SetPhaseEndBound(BoundMs);
        AnswerPlayerDialog("Host", true);
        ASSERT_TRUE(host.Commands().Run(ModemMenu::HostCommand));
        ASSERT_EQ(host.Mode(), ModeHost);
        ASSERT_TRUE(host.NewScenario("main.scn")) << ErrorLog();

        _caller = std::make_unique<PlayWindow>();
        PlayWindow &caller = *_caller;
        ASSERT_TRUE(caller.Create());
        caller.SetPhaseEndBound(BoundMs);
        caller.resize(1000, 700);
        caller.show();
        AnswerPlayerDialog("Caller", false);
        const std::string address = "127.0.0.1:" + std::to_string(host.Session()->ListenPort());
        SetDialogHook("IPAddressDialog", [address](QDialog &dialog) {
            EXPECT_TRUE(SetControlText(&dialog, 1001, QString::fromStdString(address)));
            return IDOK;
        });
        ASSERT_TRUE(caller.Commands().Run(ModemMenu::CallerCommand));
        ASSERT_EQ(caller.Mode(), ModeCaller);
        ASSERT_TRUE(WaitFor([&] {
            return host.Players().SideOf(caller.LocalId()) == 1 && caller.IsCommander(1) &&
                   caller.Engine()->Width() > 0 && caller.Players().SideOf(host.LocalId()) == 0;
        })) << ErrorLog();
    }

    // A scripted player of the Union who joins, is listed on both computers and, when `division`
    // is given, gets it from the host through the Multi-Player Dialog.
    void JoinUnion(LoopbackPeer &player, const char *name, const char *division)
    {
        PlayWindow &host = Host();
        ASSERT_TRUE(player.Join(name, host.Session()->ListenPort()));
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

    // The side's Commander ends the phase as a person does (Ctrl+N).
    static void EndPhase(PlayWindow &commander)
    {
        ASSERT_TRUE(commander.Commands().Run(PhaseMenu::NextTurnCommand));
    }

    static modem::PhaseMark Mark(const PlayWindow &w)
    {
        return modem::CurrentPhaseMark(*w.Engine());
    }

    // Both computers have left the phase, into the same one.
    bool BothLeft(const modem::PhaseMark &phase) const
    {
        return Mark(Host()) != phase && Mark(Caller()) == Mark(Host()) &&
               !Host().IsEndingPhase() && !Caller().IsEndingPhase();
    }

    // The ids of a side's players, in their order.
    static std::vector<unsigned> Listed(PlayWindow &w, int side)
    {
        std::vector<unsigned> ids;
        ListIterator<MultiPlayer> it(w.Players().Side(side));
        while (const ListNode<MultiPlayer> *node = it.Next())
            ids.push_back(node->_value._id);
        return ids;
    }

    QString PaneOf(const PlayWindow &w) const { return w.StatusBar()->PaneText(0); }

    std::unique_ptr<PlayWindow> _caller;
};

TEST_P(NothingWaitsForEver, ThePlayersStayTheyEndThePhaseWithinItsBoundAndAllListTheSame)
{
    ASSERT_NO_FATAL_FAILURE(StartGame());
    PlayWindow &host = Host();
    PlayWindow &caller = Caller();
    using Clock = std::chrono::steady_clock;
    Objective &at_host = host.Engine()->_objectives[1][1];
    Objective &at_caller = caller.Engine()->_objectives[1][1];
    at_host._value = {0, 0};
    at_caller._value = {0, 0};
    LoopbackPeer quiet;
    LoopbackPeer mate;
    LoopbackPeer filler;
    std::vector<unsigned> players = {host.LocalId(), caller.LocalId()};

    switch (GetParam()._way) {
    case Stall::SilentPlayer: {
        ASSERT_NO_FATAL_FAILURE(JoinUnion(quiet, "Quiet", "1.2"));
        players.push_back(quiet.Id());
        const modem::PhaseMark union_phase = Mark(host);
        ASSERT_EQ(union_phase._side, 0);
        const auto began = Clock::now();
        EndPhase(host);
        // Both wait for his word: what he sends meanwhile is held, for his word says where it
        // belongs; here the host's word, which counts it in the phase.
        ASSERT_TRUE(WaitFor([&] { return host.IsEndingPhase() && caller.IsEndingPhase(); }));
        EXPECT_EQ(PaneOf(host), ModemMenu::PhaseEndWait);
        EXPECT_EQ(PaneOf(caller), ModemMenu::PhaseEndWait);
        quiet.Send("b1 1 7");
        ASSERT_TRUE(WaitFor([&] { return host.HeldCount() == 1 && caller.HeldCount() == 1; }));
        ASSERT_TRUE(WaitFor([&] { return BothLeft(union_phase); })) << ErrorLog();
        const auto waited = Clock::now() - began;
        EXPECT_GE(waited, std::chrono::milliseconds(BoundMs));
        // Each computer says so; the host wrote why in its log.
        const QString told = QString::fromStdString(
            std::string("Player 'Quiet' has not ended the phase: it ends without him"));
        EXPECT_EQ(PaneOf(host), told);
        EXPECT_EQ(PaneOf(caller), told);
        const std::string who = "player " + std::to_string(quiet.Id()) + " ('Quiet')";
        EXPECT_NE(ErrorLog().find("ended without " + who + ": no word from him within 1.5 s"),
                  std::string::npos)
            << ErrorLog();
        EXPECT_NE(ErrorLog().find("ended by the host without " + who), std::string::npos);
        // What he sent before the host's word is in the phase on both; what he sends after it
        // belongs to the next, on both.
        EXPECT_EQ(at_host._value[0], 7);
        EXPECT_EQ(at_caller._value[0], 7);
        ASSERT_TRUE(WaitFor([&] { return !quiet.With('Q').empty(); }));
        quiet.Send("b1 1 8");
        ASSERT_TRUE(WaitFor([&] { return at_host._value[0] == 8 && at_caller._value[0] == 8; }));
        break;
    }
    case Stall::StoreFiller: {
        ASSERT_NO_FATAL_FAILURE(JoinUnion(mate, "Mate", "1.2"));
        ASSERT_NO_FATAL_FAILURE(JoinUnion(filler, "Filler", nullptr));
        players.push_back(mate.Id());
        // The Union's phases end, the Union player saying each time he has seen it end.
        while (Mark(host)._side == 0) {
            const modem::PhaseMark union_phase = Mark(host);
            mate._texts.clear();
            EndPhase(host);
            ASSERT_TRUE(WaitFor([&] { return mate.Has("p"); }));
            mate.Send(modem::PhaseEndedText(union_phase));
            ASSERT_TRUE(WaitFor([&] { return BothLeft(union_phase); })) << ErrorLog();
        }
        ASSERT_TRUE(caller.HasLocalControl());
        // The Rebels play on to their last phase of the turn.
        while (Mark(host)._phase != MeleePhase) {
            const modem::PhaseMark rebel_phase = Mark(host);
            EndPhase(caller);
            ASSERT_TRUE(WaitFor([&] { return BothLeft(rebel_phase); })) << ErrorLog();
        }
        ASSERT_EQ(Mark(host)._side, 1);
        // In the Rebels' phase the stranger says he has seen it end, and all he sends after it
        // waits for the next phase, until his share is full.
        const modem::PhaseMark rebel_phase = Mark(host);
        filler.Send(modem::PhaseEndedText(rebel_phase));
        for (size_t i = 0; i < ModemMenu::MaxSetAsidePerSender; ++i)
            filler.Send("b1 1 9");
        ASSERT_TRUE(WaitFor([&] {
            return host.SetAsideCount() == ModemMenu::MaxSetAsidePerSender &&
                   caller.SetAsideCount() == ModemMenu::MaxSetAsidePerSender;
        })) << host.SetAsideCount() << " " << caller.SetAsideCount();
        // The Union player's text, a moment early, waits for his side's phase all the same.
        mate.Send("b1 1 5");
        ASSERT_TRUE(WaitFor([&] {
            return host.SetAsideCount() == ModemMenu::MaxSetAsidePerSender + 1 &&
                   caller.SetAsideCount() == ModemMenu::MaxSetAsidePerSender + 1;
        })) << ErrorLog();
        EndPhase(caller);
        ASSERT_TRUE(WaitFor([&] { return BothLeft(rebel_phase); })) << ErrorLog();
        // Nobody was waited for: the host spoke for no one.
        EXPECT_TRUE(mate.With('Q').empty());
        EXPECT_EQ(ErrorLog().find("ended without"), std::string::npos);
        ASSERT_TRUE(WaitFor([&] { return at_host._value[0] == 5 && at_caller._value[0] == 5; }))
            << ErrorLog();
        // The stranger's texts are refused there until the host drops him for it.
        ASSERT_TRUE(WaitFor([&] {
            return host.Players().SideOf(filler.Id()) < 0 &&
                   caller.Players().SideOf(filler.Id()) < 0;
        }));
        break;
    }
    }
    // The real players stay in, listed alike everywhere.
    for (const unsigned id : players) {
        EXPECT_GE(host.Players().SideOf(id), 0) << id;
        EXPECT_GE(caller.Players().SideOf(id), 0) << id;
    }
    for (const int side : {0, 1})
        EXPECT_EQ(Listed(host, side), Listed(caller, side)) << "side " << side;
}

INSTANTIATE_TEST_SUITE_P(Table, NothingWaitsForEver, ::testing::ValuesIn(StallCases),
                         [](const auto &info) { return std::string(info.param._name); });

// ---- a battle that arrives into an empty window

enum class BattleRoute { WholeStateMessage, EmailMidTurn, HotSeatHandOver, Replay };

struct ArrivalCase
{
    const char *_name;
    BattleRoute _arrival;
};

const ArrivalCase ArrivalCases[] = {
    {"WholeStateMessage", BattleRoute::WholeStateMessage},
    {"EmailMidTurn", BattleRoute::EmailMidTurn},
    {"HotSeatHandOver", BattleRoute::HotSeatHandOver},
    {"Replay", BattleRoute::Replay},
};

// A failing case names its route, not its bytes.
void PrintTo(const ArrivalCase &c, std::ostream *os) { *os << c._name; }

class ArrivedBattle : public NetworkPlay, public ::testing::WithParamInterface<ArrivalCase>
{
protected:
    // An e-mail battle file of the sample battle saved in the middle of the Union's turn.
    void WriteEmailBattle(const std::string &path)
    {
        const std::unique_ptr<Control> battle = SampleBattle();
        modem::EmailFile file;
        file._header = modem::EmailHeaderFor(true, 0, -1, -1);
        file._battle = StateText(*battle);
        std::ofstream out(RealPath(path), std::ios::binary);
        ASSERT_TRUE(modem::WriteEmailFile(out, file, ""));
    }

    // The replay question answered No; every other box OK.
    void AnswerReplayQuestionNo()
    {
        SetMessageBoxHook([this](const char *text, const char *, int) {
            _boxes += text;
            _boxes += '\n';
            return std::string(text).find("battle replay?") != std::string::npos ? IDNO : IDOK;
        });
    }

    void Arrive(BattleRoute arrival)
    {
        PlayWindow &w = Open();
        switch (arrival) {
        case BattleRoute::WholeStateMessage: {
            const std::unique_ptr<Control> battle = SampleBattle();
            JoinAsRebel(_host, *battle);
            break;
        }
        case BattleRoute::EmailMidTurn: {
            WriteEmailBattle("Saves/arrived.bte");
            ASSERT_TRUE(w.Commands().Run(ModemMenu::EmailCommand));
            ASSERT_EQ(w.Mode(), ModeEmail);
            _files.emplace_back("Saves/arrived.bte");
            w.OnFileOpen();
            ASSERT_TRUE(w.Engine()->Width() > 0) << ErrorLog();
            break;
        }
        case BattleRoute::HotSeatHandOver: {
            AnswerReplayQuestionNo();
            ASSERT_TRUE(w.Commands().Run(ModemMenu::HotSeatCommand));
            ASSERT_TRUE(w.NewScenario("main.scn")) << ErrorLog();
            _files.emplace_back("Saves/seat.btt");
            w.OnSaveAs();
            // The Union's turn is over: the battle is saved and read back for the Rebels.
            w.Engine()->SetSide(1);
            w.SetModified(true);
            ASSERT_TRUE(w.AdvanceNext(false));
            ASSERT_NE(_boxes.find("Ready for Confederate player"), std::string::npos) << _boxes;
            break;
        }
        case BattleRoute::Replay: {
            const std::unique_ptr<Control> battle = SampleBattle();
            {
                std::ofstream out(RealPath("Saves/arrived.btr"), std::ios::binary);
                out << modem::Texts(*battle).All(0).front() << "|\n";
            }
            _files.emplace_back("Saves/arrived.btr");
            w.OnReplay();
            ASSERT_TRUE(WaitFor([&] { return !w.IsReplaying(); }));
            ASSERT_NE(_boxes.find("End of Battle Replay"), std::string::npos) << _boxes;
            break;
        }
        }
    }

    LoopbackPeer _host;
};

TEST_P(ArrivedBattle, IsDrawnAsTheSameBattleOpenedFromItsFile)
{
    ASSERT_NO_FATAL_FAILURE(Arrive(GetParam()._arrival));
    const Control &engine = *_window->Engine();
    int units = 0;
    for (int x = 0; x < engine.Width(); ++x)
        for (int y = 0; y < engine.Height(); ++y)
            if (engine.HexShowsUnits(x, y)) ++units;
    ASSERT_GT(units, 0);
    const QImage arrived = Shown();
    const QImage opened = OpenedFromItsFile();
    EXPECT_EQ(Differing(arrived, opened, GetParam()._name), 0)
        << "the pictures are kept in " << XC_TEST_BINARY_DIR << "/network-play";
}

INSTANTIATE_TEST_SUITE_P(Table, ArrivedBattle, ::testing::ValuesIn(ArrivalCases),
                         [](const auto &info) { return std::string(info.param._name); });

} // namespace
