// Network play while a box that a received text put up waits for its OK (the phase box that the
// Commander's advance brings, news of the session): the computer still says its word as soon as
// the next phase end reaches it, chat lines still show, and the battle's texts that came meanwhile
// wait behind the box and are applied in their order once it is closed. Program windows on the
// loopback interface, scripted players beside them; the boxes are held up as a person leaves them,
// the event loop running.
#include "common/dorq/lib/PeerDP.h"
#include "common/platform/CommandMap.h"
#include "common/platform/ControlId.h"
#include "common/vulm/lib/SmartDialog.h"
#include "src/Ai/Control.h"
#include "tests/zrk/FrameBattle.h"
#include "tests/zrk/LoopbackPeer.h"
#include "tests/zrk/ModemBattle.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/ModemChat.h"
#include "zrk/ModemM.h"
#include "zrk/ModemMulti.h"
#include "zrk/ModemText.h"
#include "zrk/PhaseM.h"
#include "zrk/Zrk.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace held_box {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The program's main window, its sessions on the loopback interface at a free port.
class BoxWindow : public MainWindow
{
public:
    BoxWindow()
        : MainWindow(String(), 0, false, false, 1)
    {}

    using ModemMenu::SetPhaseEndBound;

protected:
    void ConfigureSession(XCPeerDP &session) override { KeepOnLoopback(session); }
};

modem::PhaseMark Mark(const ModemMenu &w)
{
    return modem::CurrentPhaseMark(*w.Engine());
}

// The event loop runs as under a box a person reads, `tick` looked at every few milliseconds,
// until the time is over or `tick` says it is done.
void RunFor(milliseconds time, const std::function<bool()> &tick)
{
    QEventLoop loop;
    QTimer poll;
    const auto end = Clock::now() + time;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (tick() || Clock::now() >= end) loop.quit();
    });
    poll.start(5);
    loop.exec();
}

// Of the texts a scripted player received, those of one sender that are exactly that text.
size_t CountFrom(const LoopbackPeer &peer, unsigned sender, const std::string &text)
{
    return static_cast<size_t>(
        std::count(peer._texts.begin(), peer._texts.end(), std::make_pair(sender, text)));
}

// The players a scripted player was told the phase ended without ('Q'), in order.
std::vector<unsigned> EndedWithout(const LoopbackPeer &peer, const modem::PhaseMark &mark)
{
    std::vector<unsigned> players;
    for (const std::string &text : peer.With('Q')) {
        modem::PhaseEndedWithout word;
        if (modem::ParsePhaseEndedWithout(text, word) && word._mark == mark)
            players.push_back(word._player);
    }
    return players;
}

bool HasPart(const LoopbackPeer &peer, const std::string &part)
{
    return std::any_of(peer._texts.begin(), peer._texts.end(), [&](const auto &entry) {
        return entry.second.find(part) != std::string::npos;
    });
}

size_t CountPart(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string BattleText(const ModemMenu &w)
{
    std::ostringstream out;
    EXPECT_TRUE(w.Engine()->Write(out));
    return out.str();
}

// Windows of the program, their phase boxes answered at once but the one a test asks to hold.
class HeldBox : public FrameTest
{
protected:
    HeldBox()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        FrameTest::SetUp();
        StartWindowsQuietly();
        SetDialogHook(PhaseDialog::TemplateName, [this](QDialog &box) {
            // The holder's next phase box stays up while the test's hold runs.
            if (!_holds.empty() && _holds.front()._text == nullptr && box.parentWidget() == _holder)
                RunHold();
            return IDOK;
        });
        SetMessageBoxHook([this](const char *text, const char *, int) {
            _boxes += text;
            _boxes += '\n';
            if (!_holds.empty() && _holds.front()._text != nullptr &&
                std::string(text).find(_holds.front()._text) != std::string::npos) {
                // Modal over the holder's window, as the program's boxes are.
                QDialog box(const_cast<QWidget *>(_holder));
                box.setModal(true);
                box.show();
                RunHold();
                box.hide();
            }
            return IDOK;
        });
    }

    void RunHold()
    {
        const std::function<void()> run = std::move(_holds.front()._run);
        _holds.pop_front();
        run();
    }

    void TearDown() override
    {
        _caller.reset();
        _host.reset();
        SetKeyStateHook(nullptr);
        SetBeepHook(nullptr);
        _first_paint = true;
        _game_ready = false;
        FrameTest::TearDown();
    }

    static std::unique_ptr<BoxWindow> Open()
    {
        auto w = std::make_unique<BoxWindow>();
        EXPECT_TRUE(w->Create());
        w->resize(1000, 700);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }

    // A window that joins the session at the port through its dialogs, on the host's side.
    static std::unique_ptr<BoxWindow> Join(uint16_t port, const char *name)
    {
        auto w = Open();
        (void)CallThroughDialogs(*w, name, true, port);
        return w;
    }

    // The window hosts the sample battle as the Union's Commander.
    void HostBattle()
    {
        _host = Open();
        AnswerPlayerDialog("Hostess", true);
        ASSERT_TRUE(_host->Commands().Run(ModemMenu::HostCommand));
        ASSERT_EQ(_host->Mode(), ModeHost);
        ASSERT_TRUE(_host->NewScenario("main.scn")) << ErrorLog();
    }

    uint16_t Port() const { return _host->Session()->ListenPort(); }

    // A scripted player who joins the hosting window on the side, listed once it took his join.
    void ListPeer(LoopbackPeer &peer, const char *name, int side)
    {
        ASSERT_TRUE(peer.Join(name, Port()));
        peer.Send(modem::Texts::Join(peer.Id(), side, name));
        ASSERT_TRUE(WaitFor([&] { return _host->Players().SideOf(peer.Id()) == side; }));
    }

    // The host gives the organisation to a Union player as a Commander does, through the
    // Multi-Player Dialog.
    void Assign(unsigned id, const char *organisation)
    {
        BoxWindow &host = *_host;
        Item *item = host.Engine()->_ob.FindItem(organisation);
        ASSERT_NE(item, nullptr);
        host.OnModemMulti();
        MultiDialog &dialog = *host.Multi();
        QCoreApplication::processEvents();
        int row = 0;
        ListIterator<MultiPlayer> it(host.Players().Side(0));
        while (const ListNode<MultiPlayer> *node = it.Next()) {
            if (node->_value._id == id) break;
            ++row;
        }
        dialog.PlayersOf(0)->setCurrentRow(row);
        dialog.TreeOf(0)->setCurrentItem(dialog.TreeOf(0)->FindItem(item));
        ASSERT_EQ(dialog.SelectedOrg(), item);
        ASSERT_TRUE(ClickControl(&dialog, MultiDialog::AssignId));
        dialog.hide();
        ASSERT_EQ(host.CommandingPlayer(item), static_cast<int64_t>(id));
    }

    std::unique_ptr<BoxWindow> _host;
    std::unique_ptr<BoxWindow> _caller;
    // The boxes of the holder's window to hold, in their order, and what runs while each is up:
    // its next phase box (no text), or its next message box holding the text.
    struct Hold
    {
        const char *_text;
        std::function<void()> _run;
    };
    const QWidget *_holder = nullptr;
    std::deque<Hold> _holds;
};

// ---- a caller's phase box left up while his Commander ends the phase

// The window hosts the sample battle as the Union's Commander; a second window joins the Union
// through its dialogs and holds Kessler's Brigade; the Rebels' Commander is a scripted player. The
// host ends the Union's movement: the advance brings the caller's phase box of the next phase, and
// he leaves it up 20 s, as a player away from his screen. Meanwhile the host sets an objective's
// value three times, says a line of chat and ends that phase too. In some rows a listed Union
// player who holds nothing, a scripted one, sends a text first, queued on the caller before the
// host's advance: he ends the phase, as only the Commander may (both computers refuse it), or
// gives his network key, or joins again (the host refuses it). Neither the key nor the join does
// anything on the caller, who does not host.
enum class Before { Nothing, Advance, Key, JoinAgain };

struct CallerBoxCase
{
    const char *_name;
    Before _before;
};

void PrintTo(const CallerBoxCase &c, std::ostream *os)
{
    *os << c._name;
}

class CallersBox : public HeldBox, public ::testing::WithParamInterface<CallerBoxCase>
{
protected:
    static constexpr auto BoxUp = std::chrono::seconds(20);
    static constexpr const char *HostsLine = "Hostess: the Union moves on";

    void SetUp() override
    {
        HeldBox::SetUp();
        ASSERT_NO_FATAL_FAILURE(HostBattle());
        _caller = Join(Port(), "Caller");
        ASSERT_TRUE(WaitFor([&] {
            return _host->Players().SideOf(_caller->LocalId()) == 0 &&
                   _caller->Engine()->Width() > 0 &&
                   _caller->Players().SideOf(_host->LocalId()) == 0;
        })) << ErrorLog();
        ASSERT_NO_FATAL_FAILURE(ListPeer(_rebel, "Rebel", 1));
        ASSERT_TRUE(WaitFor([&] { return _caller->Players().SideOf(_rebel.Id()) == 1; }));
        ASSERT_NO_FATAL_FAILURE(Assign(_caller->LocalId(), "1.2"));
        const Item *theirs = _caller->Engine()->_ob.FindItem("1.2");
        ASSERT_TRUE(
            WaitFor([&] { return _caller->CommandingPlayer(theirs) == _caller->LocalId(); }));
        if (GetParam()._before != Before::Nothing) {
            ASSERT_NO_FATAL_FAILURE(ListPeer(_second, "Second", 0));
            ASSERT_TRUE(WaitFor([&] { return _caller->Players().SideOf(_second.Id()) == 0; }));
        }
    }

    void TearDown() override
    {
        // They leave before the windows, so that neither hosts what is left.
        _rebel._session.Close();
        _second._session.Close();
        HeldBox::TearDown();
    }

    // What the listed Union player sends before the host's advance, none in the first row.
    std::string SecondsText() const
    {
        switch (GetParam()._before) {
        case Before::Nothing:
            return {};
        case Before::Advance:
            return "p";
        case Before::Key:
            return modem::Texts::Key(SecondsKey);
        case Before::JoinAgain:
            // For the other side: taken, it would move him.
            return modem::Texts::Join(_second.Id(), 1, "Second");
        }
        return {};
    }

    static constexpr const char *SecondsKey = "ford";

    LoopbackPeer _rebel;
    LoopbackPeer _second;
};

TEST_P(CallersBox, HisPhaseBoxHoldsNeitherHisWordNorTheHostsChat)
{
    BoxWindow &host = *_host;
    BoxWindow &caller = *_caller;
    Control &battle = *host.Engine();
    const unsigned own = caller.LocalId();
    const int before = caller.Engine()->_objectives[1][1]._value[0];
    ASSERT_TRUE(host.HasLocalControl());

    // What was seen while the caller's box was up.
    modem::PhaseMark boxed;
    bool host_in_phase = false;
    bool next_ran = false;
    Clock::time_point next_at{};
    std::optional<Clock::duration> ended_after;
    std::optional<Clock::duration> chat_after;
    std::optional<Clock::duration> word_after;
    bool value_waited = true;
    _holder = &caller;
    const auto hold = [&] {
        const auto up = Clock::now();
        boxed = Mark(caller);
        // The host has taken the caller's word of the phase before (said before his box came).
        RunFor(milliseconds(TestWaitMs), [&] {
            host_in_phase = Mark(host) == boxed && !host.IsEndingPhase();
            return host_in_phase;
        });
        if (const std::string first = SecondsText(); !first.empty()) {
            const size_t queued = caller.PendingCount() + 1;
            _second.Send(first);
            RunFor(milliseconds(TestWaitMs), [&] { return caller.PendingCount() >= queued; });
            EXPECT_GE(caller.PendingCount(), queued) << "the listed player's text was not queued";
        }
        // The host's texts of the phase, in this order: the value 7, 8, 9, a chat line, the
        // advance.
        for (int value : {7, 8, 9}) {
            battle._objectives[1][1]._value = {value, value};
            host.SendTo(0, "b1 1 " + std::to_string(value));
        }
        host.SendChat(false, HostsLine);
        next_at = Clock::now();
        next_ran = host.Commands().Run(PhaseMenu::NextTurnCommand);
        const std::string word = modem::PhaseEndedText(boxed);
        RunFor(std::chrono::duration_cast<milliseconds>(BoxUp - (Clock::now() - up)), [&] {
            const auto now = Clock::now();
            if (!ended_after && Mark(host) != boxed && !host.IsEndingPhase())
                ended_after = now - next_at;
            if (!chat_after && caller.Chat() != nullptr &&
                caller.Chat()->LogText().find(HostsLine) != std::string::npos)
                chat_after = now - next_at;
            if (!word_after && CountFrom(_rebel, own, word) > 0) word_after = now - next_at;
            value_waited = value_waited && caller.Engine()->_objectives[1][1]._value[0] == before;
            return false;
        });
    };
    _holds.push_back({nullptr, hold});
    ASSERT_TRUE(host.Commands().Run(PhaseMenu::NextTurnCommand));
    ASSERT_TRUE(WaitFor([&] { return _holds.empty(); }))
        << "the caller's next phase box never came";
    ASSERT_TRUE(WaitFor([&] {
        return Mark(caller) == Mark(host) && Mark(caller) != boxed && !caller.IsEndingPhase() &&
               caller.PendingCount() == 0;
    })) << ErrorLog();

    ASSERT_TRUE(host_in_phase);
    EXPECT_TRUE(next_ran);
    // While his box was up: his word reached the others at once, the phase ended on the host
    // with it, well within the host's wait, and the host's chat line showed in his chat window.
    ASSERT_TRUE(word_after.has_value()) << "no word from the caller while his box was up";
    ASSERT_TRUE(ended_after.has_value()) << "the host did not end the phase while the box was up";
    EXPECT_LT(*ended_after, milliseconds(ModemMenu::PhaseEndBoundMs));
    EXPECT_TRUE(chat_after.has_value()) << "the host's chat line did not show under the box";
    // The battle's texts waited behind the box, and were applied in the phase, in their order.
    EXPECT_TRUE(value_waited);
    EXPECT_EQ(caller.Engine()->_objectives[1][1]._value[0], 9);
    EXPECT_EQ(BattleText(caller), BattleText(host));
    // His word once, nobody's phase ended without him, and he is not told it was.
    EXPECT_EQ(CountFrom(_rebel, own, modem::PhaseEndedText(boxed)), 1U);
    EXPECT_TRUE(_rebel.With('Q').empty());
    EXPECT_EQ(ErrorLog().find("without player"), std::string::npos) << ErrorLog();
    EXPECT_NE(caller.StatusBar()->PaneText(0).toStdString(), ModemMenu::NoOwnWordText);
    EXPECT_GE(host.Players().SideOf(own), 0);
    // The listed player's text was judged in its turn on both computers: his advance refused on
    // both, his second join on the host, his key taken by both.
    const std::string from = " from player " + std::to_string(_second.Id()) + " refused";
    switch (GetParam()._before) {
    case Before::Nothing:
        break;
    case Before::Advance:
        EXPECT_EQ(CountPart(ErrorLog(), "message 'p'" + from), 2U) << ErrorLog();
        break;
    case Before::Key:
        EXPECT_EQ(caller.Key(), SecondsKey);
        EXPECT_EQ(host.Key(), SecondsKey);
        EXPECT_EQ(CountPart(ErrorLog(), from), 0U) << ErrorLog();
        break;
    case Before::JoinAgain:
        EXPECT_EQ(CountPart(ErrorLog(), "message 'e'" + from), 1U) << ErrorLog();
        EXPECT_EQ(host.Players().SideOf(_second.Id()), 0);
        EXPECT_EQ(caller.Players().SideOf(_second.Id()), 0);
        break;
    }
}

const CallerBoxCase CallerBoxCases[] = {
    {"NothingBeforeTheAdvance", Before::Nothing},
    {"AListedPlayersAdvanceRefusedBeforeIt", Before::Advance},
    {"AListedPlayersKeyBeforeIt", Before::Key},
    {"AListedPlayersSecondJoinBeforeIt", Before::JoinAgain},
};

INSTANTIATE_TEST_SUITE_P(Table, CallersBox, ::testing::ValuesIn(CallerBoxCases),
                         [](const auto &info) { return std::string(info.param._name); });

// ---- what may come before the advance, and who says his word at once

// The window joins a scripted host, the Union's Commander, as a second Union player. A received
// text puts up a box on the window (the phase box the host's advance brings, or the "Timer
// Message"); while it is up the host sends the row's texts, a chat line and its advance. The
// window's player then writes a chat line of his own, so that whatever the window said at the
// advance has reached the host before it.
enum class Box { NextPhase, TimerMessage };

struct BoxCase
{
    const char *_name;
    Box _box;
    bool _division;                  // the window's player holds Kessler's Brigade
    std::vector<std::string> _texts; // before the advance; "<host>" is the host's id
    bool _word_at_once;              // his word comes while the box is up
    // The advance brings the phase box of the next phase, held as well while the host ends that
    // phase too.
    bool _then_phase_box;
};

void PrintTo(const BoxCase &c, std::ostream *os)
{
    *os << c._name;
}

const std::vector<std::string> Values = {"b1 1 7", "b1 1 8", "b1 1 9"};

const BoxCase BoxCases[] = {
    {"UnderThePhaseBox", Box::NextPhase, true, Values, true, false},
    {"UnderTheTimerMessage", Box::TimerMessage, true, Values, true, false},
    {"UnderOneBoxThenTheNextPhaseBox", Box::TimerMessage, true, Values, true, true},
    // Nobody waits for his word: it comes in its place, after the box.
    {"NotOneTheOthersWaitFor", Box::NextPhase, false, Values, false, false},
    // A change of the lists before the advance is applied first: the word waits for it.
    {"AnAssignmentBeforeTheAdvance",
     Box::NextPhase,
     true,
     {"b1 1 7", "t0 <host> 1\n1.3", "b1 1 9"},
     false,
     false},
};

class ScriptedHostBox : public HeldBox, public ::testing::WithParamInterface<BoxCase>
{};

TEST_P(ScriptedHostBox, TheWordAtTheAdvanceAndTheTextsInTheirOrder)
{
    const BoxCase &c = GetParam();
    LoopbackPeer host;
    ASSERT_TRUE(host.Host("Boss"));
    _caller = Join(host.Port(), "Guest");
    BoxWindow &w = *_caller;
    const unsigned own = w.LocalId();
    ASSERT_TRUE(WaitFor([&] { return host.Has(modem::Texts::Join(own, 0, "Guest")); }));
    // The sample battle, the Union to move, as the host holds it.
    Control sample;
    ASSERT_TRUE(ModemBattle::Start(sample));
    sample._objectives[1][1]._value = {0, 0};
    host.Send(modem::Texts(sample).All(0).front());
    host.Send(modem::Texts::Player(0, host.Id(), "Boss"));
    host.Send(modem::Texts::Player(0, own, "Guest"));
    if (c._division) host.Send("t0 " + std::to_string(own) + " 1\n1.2");
    const Item *kessler = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        kessler = w.Engine()->_ob.FindItem("1.2");
        return w.Players().SideOf(own) == 0 && kessler != nullptr &&
               (w.CommandingPlayer(kessler) == own) == c._division;
    })) << ErrorLog();
    ASSERT_FALSE(w.IsCommander(0));

    // What each held box saw: the phase under it, the window's word then, the host's chat line
    // shown, the objective's value still as it was.
    struct Seen
    {
        modem::PhaseMark _phase;
        bool _word = false;
        bool _chat = false;
        int _value = -1;
        bool _control = false;
    };
    std::vector<Seen> seen;
    const auto hold = [&](const std::vector<std::string> &texts) {
        Seen now;
        now._phase = Mark(w);
        const std::string n = std::to_string(seen.size() + 1);
        const std::string hosts_line = "Boss: line " + n + " under the box";
        const std::string marker = "Guest: after advance " + n;
        size_t queued = w.PendingCount();
        for (std::string text : texts) {
            if (const size_t at = text.find("<host>"); at != std::string::npos)
                text.replace(at, 6, std::to_string(host.Id()));
            host.Send(text);
            ++queued;
        }
        host.Send(modem::Texts::Chat(false, true, hosts_line));
        host.Send("p");
        ++queued;
        RunFor(milliseconds(TestWaitMs), [&] { return w.PendingCount() >= queued; });
        EXPECT_GE(w.PendingCount(), queued);
        w.SendChat(false, marker);
        RunFor(milliseconds(TestWaitMs), [&] { return HasPart(host, marker); });
        EXPECT_TRUE(HasPart(host, marker));
        now._word = CountFrom(host, own, modem::PhaseEndedText(now._phase)) > 0;
        now._chat =
            w.Chat() != nullptr && w.Chat()->LogText().find(hosts_line) != std::string::npos;
        now._value = w.Engine()->_objectives[1][1]._value[0];
        now._control = w.HasLocalControl();
        seen.push_back(now);
    };
    _holder = &w;
    const char *first = c._box == Box::TimerMessage ? "Timer has been set" : nullptr;
    const auto under_first = [&] {
        hold(c._texts);
    };
    const auto under_next = [&] {
        hold({"b1 1 10"});
    };
    _holds.push_back({first, under_first});
    if (c._then_phase_box) _holds.push_back({nullptr, under_next});
    host.Send(c._box == Box::TimerMessage ? modem::Texts::Timer(5) : "p");
    ASSERT_TRUE(WaitFor([&] { return _holds.empty(); })) << "a box to hold never came";
    const modem::PhaseMark last = seen.back()._phase;
    ASSERT_TRUE(WaitFor([&] {
        return Mark(w) != last && !w.IsEndingPhase() && w.PendingCount() == 0;
    })) << ErrorLog();

    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i]._word, c._word_at_once) << "under box " << i + 1;
        // Once he has said it, nothing more is done in the phase here.
        EXPECT_EQ(seen[i]._control, !c._word_at_once) << "under box " << i + 1;
        EXPECT_TRUE(seen[i]._chat) << "under box " << i + 1;
        // The battle's texts waited behind the box: none of those sent under it was applied.
        EXPECT_EQ(seen[i]._value, i == 0 ? 0 : 9) << "under box " << i + 1;
    }
    // ... and were taken in the phase, in their order.
    EXPECT_EQ(w.Engine()->_objectives[1][1]._value[0], c._then_phase_box ? 10 : 9);
    // His word for each phase once, whenever it came.
    w.SendChat(false, "Guest: the end");
    ASSERT_TRUE(WaitFor([&] { return HasPart(host, "Guest: the end"); }));
    for (const Seen &box : seen)
        EXPECT_EQ(CountFrom(host, own, modem::PhaseEndedText(box._phase)), 1U);
    const std::string log = ErrorLog();
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
    EXPECT_EQ(log.find("may differ"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptedHostBox, ::testing::ValuesIn(BoxCases),
                         [](const auto &info) { return std::string(info.param._name); });

// ---- the host's own box

class HostsBox : public HeldBox
{
protected:
    static constexpr int BoundMs = 500;

    // The host's player holds Kessler's Brigade, and the scripted second Union player is made the
    // side's Commander, as Promote does.
    void ChiefCommands(LoopbackPeer &chief)
    {
        BoxWindow &host = *_host;
        ASSERT_NO_FATAL_FAILURE(ListPeer(chief, "Chief", 0));
        ASSERT_NO_FATAL_FAILURE(Assign(host.LocalId(), "1.2"));
        host.Promote(2, 0);
        host.SendTo(0, modem::Texts::Promote(2, 0));
        ASSERT_TRUE(host.Players().IsCommander(0, chief.Id()));
        ASSERT_TRUE(WaitFor([&] { return chief.Has(modem::Texts::Promote(2, 0)); }));
    }
};

// The host ends the Union's movement as its Commander and waits for two Union players; a Rebel
// leaves, and the host's player reads the news in its box past the host's bound. One Union player
// says his word meanwhile: it waits behind the box, and the host does not end the phase without
// him; the other says nothing and is ended without at the bound, box or not.
TEST_F(HostsBox, AWordWaitingBehindItIsTakenAndOnlyTheSilentAreEndedWithout)
{
    ASSERT_NO_FATAL_FAILURE(HostBattle());
    BoxWindow &host = *_host;
    host.SetPhaseEndBound(BoundMs);
    LoopbackPeer quick;
    LoopbackPeer silent;
    LoopbackPeer leaver;
    ASSERT_NO_FATAL_FAILURE(ListPeer(quick, "Quick", 0));
    ASSERT_NO_FATAL_FAILURE(ListPeer(silent, "Silent", 0));
    ASSERT_NO_FATAL_FAILURE(ListPeer(leaver, "Leaver", 1));
    ASSERT_NO_FATAL_FAILURE(Assign(quick.Id(), "1.2"));
    ASSERT_NO_FATAL_FAILURE(Assign(silent.Id(), "1.3"));
    const modem::PhaseMark phase = Mark(host);
    ASSERT_TRUE(host.Commands().Run(PhaseMenu::NextTurnCommand));
    ASSERT_TRUE(host.IsEndingPhase());

    const std::vector<unsigned> only_silent{silent.Id()};
    bool silent_told_under_box = false;
    bool ended_under_box = false;
    SetMessageBoxHook([&](const char *text, const char *, int) {
        if (std::string(text).find("has left the game") == std::string::npos) return IDOK;
        quick.Send(modem::PhaseEndedText(phase));
        // Three bounds, the box up.
        RunFor(milliseconds(3 * BoundMs), [] { return false; });
        silent_told_under_box = EndedWithout(silent, phase) == only_silent;
        ended_under_box = Mark(host) != phase;
        return IDOK;
    });
    leaver._session.Close();
    ASSERT_TRUE(WaitFor([&] { return Mark(host) != phase && !host.IsEndingPhase(); }))
        << ErrorLog();

    EXPECT_TRUE(silent_told_under_box);
    EXPECT_FALSE(ended_under_box);
    // Nobody was told the phase ended without the player who said his word.
    EXPECT_EQ(EndedWithout(quick, phase), only_silent);
    EXPECT_EQ(EndedWithout(silent, phase), only_silent);
    const std::string log = ErrorLog();
    EXPECT_NE(log.find("without player " + std::to_string(silent.Id())), std::string::npos) << log;
    EXPECT_EQ(log.find("without player " + std::to_string(quick.Id())), std::string::npos) << log;
}

// The host's player holds Kessler's Brigade under a scripted Commander: the Commander's advance
// brings the host's phase box of the next phase, and the host says its word for that phase as
// soon as the Commander ends it too, while the box is up.
TEST_F(HostsBox, ItsOwnWordComesWhileItsPhaseBoxIsUp)
{
    ASSERT_NO_FATAL_FAILURE(HostBattle());
    BoxWindow &host = *_host;
    LoopbackPeer chief;
    ASSERT_NO_FATAL_FAILURE(ChiefCommands(chief));

    modem::PhaseMark boxed;
    bool word_at_once = false;
    _holder = &host;
    const auto hold = [&] {
        boxed = Mark(host);
        chief.Send("b1 1 9");
        chief.Send("p");
        RunFor(milliseconds(TestWaitMs), [&] {
            word_at_once = CountFrom(chief, host.LocalId(), modem::PhaseEndedText(boxed)) > 0;
            return word_at_once;
        });
    };
    _holds.push_back({nullptr, hold});
    chief.Send("p");
    ASSERT_TRUE(WaitFor([&] { return _holds.empty(); })) << "the host's next phase box never came";
    ASSERT_TRUE(WaitFor([&] { return Mark(host) != boxed && !host.IsEndingPhase(); }))
        << ErrorLog();
    EXPECT_TRUE(word_at_once);
    EXPECT_EQ(host.Engine()->_objectives[1][1]._value[0], 9);
    chief.Send(modem::Texts::Chat(false, true, "Chief: settled"));
    ASSERT_TRUE(WaitFor([&] {
        return host.Chat() != nullptr &&
               host.Chat()->LogText().find("Chief: settled") != std::string::npos;
    }));
    EXPECT_EQ(CountFrom(chief, host.LocalId(), modem::PhaseEndedText(boxed)), 1U);
}

// As above, but the Commander floods the host with texts beyond what it takes in while the box is
// up: the host drops him with what of his waits, his advance among them. The phase has not ended
// on the host; its player has his control back, and the error log says the battle may differ.
TEST_F(HostsBox, AnAdvanceGoneWithItsSenderGivesTheControlBack)
{
    ASSERT_NO_FATAL_FAILURE(HostBattle());
    BoxWindow &host = *_host;
    LoopbackPeer chief;
    ASSERT_NO_FATAL_FAILURE(ChiefCommands(chief));

    modem::PhaseMark boxed;
    bool word_at_once = false;
    bool control_under_word = true;
    bool control_once_gone = false;
    const std::string gone = "did not end the phase here: the battle here may differ";
    const auto hold = [&] {
        boxed = Mark(host);
        chief.Send("p");
        RunFor(milliseconds(TestWaitMs), [&] {
            word_at_once = CountFrom(chief, host.LocalId(), modem::PhaseEndedText(boxed)) > 0;
            return word_at_once;
        });
        control_under_word = host.HasLocalControl();
        // Each of his texts is taken into the window's queue before the next comes, however busy
        // the machine, so that the window's own cap is the one that drops him with what of his
        // waits there (the session's would leave what the window had queued of his in its place).
        const std::string flood = "b1 1 " + std::string(60000, '9');
        const auto dropped = [&] { return ErrorLog().find(gone) != std::string::npos; };
        for (int i = 0; i < 4 && !dropped(); ++i) {
            const size_t queued = host.PendingCount();
            chief.Send(flood);
            RunFor(milliseconds(TestWaitMs),
                   [&] { return host.PendingCount() > queued || dropped(); });
        }
        control_once_gone = host.HasLocalControl();
    };
    _holder = &host;
    _holds.push_back({nullptr, hold});
    chief.Send("p");
    ASSERT_TRUE(WaitFor([&] { return _holds.empty(); })) << "the host's next phase box never came";
    ASSERT_TRUE(WaitFor([&] { return host.Players().SideOf(chief.Id()) < 0; })) << ErrorLog();
    ASSERT_TRUE(WaitFor([&] { return host.PendingCount() == 0; }));

    EXPECT_TRUE(word_at_once);
    EXPECT_FALSE(control_under_word);
    EXPECT_TRUE(control_once_gone);
    EXPECT_NE(ErrorLog().find(gone), std::string::npos) << ErrorLog();
    EXPECT_EQ(Mark(host), boxed);
    EXPECT_TRUE(host.HasLocalControl());
}

} // namespace held_box
