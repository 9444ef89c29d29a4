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
#include "zrk/ModemText.h"
#include "zrk/Zrk.h"

#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QMouseEvent>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

    // The window joins the host as the Rebel caller and gets the host's battle, the Rebels to
    // move: the whole state first, then the players, as a host sends them to a newcomer.
    void JoinAsRebel(LoopbackPeer &host, const Control &battle)
    {
        PlayWindow &w = *_window;
        ASSERT_TRUE(host.Host("Boss"));
        ASSERT_TRUE(CallThroughDialogs(w, "Guest", false, host.Port()));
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

// ---- the weather a new phase brings

// The host window hosts the sample battle as the Union's Commander, a second window joins through
// its dialogs as the Rebels' Commander. The rules bring rain at the second turn for certain.
class NewPhaseWeather : public NetworkPlay
{
protected:
    static constexpr const char *Mist = "(visibility = 3 hexes) (Morning Mist)";
    static constexpr const char *Rain = "(visibility = 8 hexes) (Rain Showers)";

    void SetUp() override
    {
        NetworkPlay::SetUp();
        ASSERT_NO_FATAL_FAILURE(RainAtTheSecondTurn());
        PlayWindow &host = Open();
        AnswerPlayerDialog("Hostess", true);
        ASSERT_TRUE(host.Commands().Run(ModemMenu::HostCommand));
        ASSERT_EQ(host.Mode(), ModeHost);
        ASSERT_TRUE(host.NewScenario("main.scn")) << ErrorLog();
        _caller = std::make_unique<PlayWindow>();
        PlayWindow &caller = *_caller;
        ASSERT_TRUE(caller.Create());
        caller.resize(1000, 700);
        caller.show();
        ASSERT_TRUE(CallThroughDialogs(caller, "Caller", false, host.Session()->ListenPort()));
        ASSERT_TRUE(WaitFor([&] {
            return host.Players().SideOf(caller.LocalId()) == 1 && caller.IsCommander(1) &&
                   caller.Engine()->Width() > 0 && caller.Players().SideOf(host.LocalId()) == 0;
        })) << ErrorLog();
    }

    void TearDown() override
    {
        // The caller leaves first, so that he never hosts what is left.
        _caller.reset();
        NetworkPlay::TearDown();
    }

    // The rain of the rules' weather list comes at 7:20, the second turn, at a chance of 100.
    void RainAtTheSecondTurn() const
    {
        const std::filesystem::path path = _home.Path() / "Data" / "harrow.pdt";
        std::ifstream in(path);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::string from = "1 1863 5 14 9 0 30 8 ";
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << "the rules' weather list changed";
        text.replace(at, from.size(), "1 1863 5 14 7 20 100 8 ");
        in.close();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    static modem::PhaseMark Mark(const PlayWindow &w)
    {
        return modem::CurrentPhaseMark(*w.Engine());
    }

    // Both windows play the same phase, and every text of its start is taken.
    bool InStep() const
    {
        const PlayWindow &host = *_window;
        const PlayWindow &caller = *_caller;
        return Mark(host) == Mark(caller) && !host.IsEndingPhase() && !caller.IsEndingPhase() &&
               host.PendingCount() == 0 && caller.PendingCount() == 0 &&
               host.Engine()->_weather == caller.Engine()->_weather;
    }

    std::unique_ptr<PlayWindow> _caller;
};

TEST_F(NewPhaseWeather, EveryComputersStatusLineNamesTheWeatherOnceItHasTakenIt)
{
    PlayWindow &host = *_window;
    PlayWindow &caller = *_caller;
    const QString start = caller.StatusBar()->PaneText(0);
    ASSERT_NE(start.indexOf(QLatin1String(Mist)), -1) << start.toStdString();
    const modem::PhaseMark rain{2, 0, 0};
    // The side's Commander ends each phase (Ctrl+N) until the second turn's first phase.
    for (int phase = 0; phase < 16 && Mark(host) != rain; ++phase) {
        PlayWindow &commander = host.Engine()->CurrentSide() == 0 ? host : caller;
        const modem::PhaseMark before = Mark(host);
        ASSERT_TRUE(commander.Commands().Run(PhaseMenu::NextTurnCommand));
        ASSERT_TRUE(WaitFor([&] { return Mark(host) != before && InStep(); })) << ErrorLog();
    }
    ASSERT_EQ(Mark(host), rain);
    ASSERT_EQ(caller.Engine()->_weather, 2);
    // The host began the phase; the caller took its weather from the host.
    for (const PlayWindow *w : {&host, &caller}) {
        const QString line = w->StatusBar()->PaneText(0);
        EXPECT_NE(line.indexOf(QLatin1String(Rain)), -1)
            << (w == &host ? "host: " : "caller: ") << line.toStdString();
    }
}

} // namespace
