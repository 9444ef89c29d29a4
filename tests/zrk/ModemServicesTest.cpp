// The multi-player layer's e-mail and hot-seat files, network save, record and replay, bids, turn
// timer, keys and chat as the window runs them: a test layer above it stands in for the phase and
// file layers (NewPhase, AdvanceNext, OnFileSave) and answers the key dialog; message boxes,
// dialogs and file dialogs are answered through the hooks.
#include "common/dorq/lib/PeerDP.h"
#include "common/platform/CommandMap.h"
#include "common/platform/ControlId.h"
#include "common/vulm/lib/FileDialog.h"
#include "src/Ai/Control.h"
#include "src/Base/Phase.h"
#include "src/Base/Side.h"
#include "tests/zrk/FrameBattle.h"
#include "tests/zrk/ModemBattle.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/ModemBids.h"
#include "zrk/ModemChat.h"
#include "zrk/ModemFile.h"
#include "zrk/ModemM.h"
#include "zrk/ModemText.h"
#include "zrk/ModemTurn.h"
#include "zrk/Zrk.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The layers above the multi-player layer as far as these services reach them.
class ServicesLayer : public ModemMenu
{
public:
    using ModemMenu::EmailVerify;
    using ModemMenu::ModemMenu;
    using ModemMenu::OpenMessageLog;
    using ModemMenu::SetMode;
    using ModemMenu::SetSide;

    bool CheckStartup() override { return true; }
    // Stops here and does not pass the call to ModemMenu, so an entry in _calls shows that a turn
    // was started without any phase being run.
    bool NewPhase() override
    {
        _calls.emplace_back("NewPhase");
        return true;
    }
    // The call is noted before it is forwarded, so it shows in _calls whatever the base layer then
    // answers.
    bool AdvanceNext(bool confirm) override
    {
        _calls.push_back(confirm ? "AdvanceNext true" : "AdvanceNext false");
        return ModemMenu::AdvanceNext(confirm);
    }
    // The file layer's save: in e-mail play the e-mail file.
    void OnFileSave() override
    {
        // The folder goes into the note, which lets a test tell where the save was headed:
        // "OnFileSave Saves" is a save into the Saves folder. Outside e-mail play the note is all
        // that happens and _saved keeps its old text.
        _calls.push_back(std::string("OnFileSave ") + Folder().Text());
        if (Mode() != ModeEmail) return;
        std::ostringstream out;
        EXPECT_TRUE(EmailWrite(out));
        _saved = out.str();
    }
    // Takes the answers in _keys from the front, one for each question. The index is noted even
    // when no answer is left; an empty queue then returns false and leaves text as it was, so a
    // test that supplies one key also catches a second, unwanted question.
    bool AskKey(int index, std::string &text) override
    {
        _asked.push_back(index);
        if (_keys.empty()) return false;
        text = _keys.front();
        _keys.erase(_keys.begin());
        return true;
    }

    void SetOpponentBid(int bid) { _opponent_bid = bid; }
    void AttachSession(std::unique_ptr<XCPeerDP> session) { _session = std::move(session); }
    void SetKey(const std::string &key) { _key = key; }
    void SetTimerMinutes(int minutes) { _timer_minutes = minutes; }
    const std::array<std::string, 2> &Passwords() const { return _passwords; }

    // Tests compare this whole list in order, so an extra or repeated call fails them just as a
    // missing one does.
    std::vector<std::string> _calls;
    std::vector<int> _asked;
    std::vector<std::string> _keys;
    // Text of the latest e-mail save; it stays empty until OnFileSave runs in ModeEmail.
    std::string _saved;
};

// A computer of a loopback session: its session and the texts it received.
class Peer : public QObject
{
public:
    // Port 0 lets the system pick a free port, so test runs do not collide on a fixed one. The
    // host's real port must be read back with ListenPort before the others can reach it. The
    // session gets this object as its first argument and its events arrive in event(), so texts
    // and joins show up only while the event loop runs, as under WaitFor.
    Peer()
        : _session(std::make_unique<XCPeerDP>(this, XCPeerDP::GameApplicationId))
    {
        _session->SetLocalAddress(QHostAddress::LocalHost);
        _session->SetPort(0);
    }

    bool event(QEvent *event) override
    {
        if (event->type() == XCPeerDP::TextReceived) {
            if (const std::unique_ptr<char[]> text = _session->PopReceived()) _texts.push_back(text.get());
            return true;
        }
        // Joins and leaves both raise the count, so _joined is a number of events and not of
        // players present. The name and id are popped and dropped because the tests wait on the
        // count alone.
        if (event->type() == XCPeerDP::PlayerJoined || event->type() == XCPeerDP::PlayerLeft) {
            (void)_session->PopPlayerName();
            (void)_session->PopPlayerId();
            ++_joined;
            return true;
        }
        return QObject::event(event);
    }

    // May be moved out to a window with AttachSession; it is null here from then on, so ids and
    // the port must be read before that.
    std::unique_ptr<XCPeerDP> _session;
    std::vector<std::string> _texts;
    int _joined = 0;
};

// Binary mode keeps line ends as they lie on the disk. A file that cannot be opened reads as an
// empty string, not as an error.
std::string FileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fixture that owns the windows, answers their message boxes and puts the process-wide battle and
// replay values back. References returned by Open hold until _windows is cleared, because the
// vector stores pointers and may grow without moving the windows themselves.
class ModemServices : public FrameTest
{
protected:
    ModemServices()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        FrameTest::SetUp();
        ResetWindowStartValues();
        WriteOption("intro", 0);
        std::filesystem::create_directories("Saves");
        // No bid test expects -1, so a result left over from an earlier test cannot pass for a new
        // one.
        _campaign_result = -1;
        _campaign_mail_state = 0;
        // Box texts pile up in one string, a line end after each, and tests search it with find.
        // The answer is read from _answer when the box appears, so a test can change it between
        // two calls and must set it back if later boxes need OK.
        SetMessageBoxHook([this](const char *text, const char *, int) {
            _boxes += text;
            _boxes += '\n';
            return _answer;
        });
    }

    void TearDown() override
    {
        // The windows go first, while the base fixture still stands. The globals are reset after
        // them, so whatever closing a window sets does not reach the next test.
        _windows.clear();
        SetFileDialogHook(nullptr);
        _in_replay = false;
        _campaign_result = -1;
        _campaign_mail_state = 0;
        FrameTest::TearDown();
    }

    // A window on the sample battle (both sides by hand), in that mode with the message log open.
    ServicesLayer &Open(int mode, bool campaign = false)
    {
        _windows.push_back(std::make_unique<ServicesLayer>(campaign, 0));
        ServicesLayer &w = *_windows.back();
        String report;
        List<Arrival> arrivals;
        List<int> releases;
        List<HexCoord> hexes;
        const int modes[2] = {0, 0};
        const bool fogs[2] = {false, false};
        // The battle is loaded before Create, so the window comes up with a battle already in its
        // engine. The mode is set last, once the window has its size and the waiting events are
        // handled.
        EXPECT_TRUE(w.Engine()->New("main.scn", report, arrivals, releases, hexes, modes, fogs));
        EXPECT_TRUE(w.Create());
        w.resize(1000, 700);
        QCoreApplication::processEvents();
        w.SetMode(mode);
        if (mode == ModeEmail || mode == ModeHotSeat) {
            EXPECT_TRUE(w.OpenMessageLog());
        }
        return w;
    }

    // The battle as the engine writes it. Equal strings stand for equal battles, so the tests can
    // check "nothing changed" with one comparison.
    static std::string Battle(const ServicesLayer &w)
    {
        std::ostringstream out;
        EXPECT_TRUE(w.Engine()->Write(out));
        return out.str();
    }

    // The first unit of the side moved to a free neighbour, through the forwarding operation.
    static void MoveOne(ServicesLayer &w, int side)
    {
        // Tries columns, then rows, then directions, and stops at the first move the engine
        // allows. The engine makes the move itself; ModemMove is called afterwards with the same
        // hexes, so a refused try is never forwarded. If nothing can move, the test fails here and
        // not later with a puzzling difference.
        Control &engine = *w.Engine();
        for (int x = 0; x < engine.Width(); ++x) {
            for (int y = 0; y < engine.Height(); ++y) {
                if (engine._units[x][y].IsEmpty() || engine.HexSide(x, y) != side) continue;
                for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
                    HexCoord n;
                    if (!NeighbourHex(d, x, y, engine.Width(), engine.Height(), n) ||
                        !engine._units[n._x][n._y].IsEmpty())
                        continue;
                    // Declared inside the loop so that a refused try cannot leave altered values
                    // for the next one.
                    int positions[1] = {1};
                    int count = 1;
                    String captures;
                    // MoveUnits answers with a text, and an empty one means the move was made.
                    // Otherwise the next direction is tried.
                    if (!engine.MoveUnits(x, y, n._x, n._y, positions, count, captures).IsEmpty())
                        continue;
                    w.ModemMove(x, y, n._x, n._y);
                    return;
                }
            }
        }
        ADD_FAILURE() << "no unit of side " << side << " could move";
    }

    // The file the writer sends: a turn played and passed to the other side.
    std::string WriteTurn(ServicesLayer &writer)
    {
        // The window's own side and the engine's side to move are two separate values. The move
        // uses the first, then only the second is switched, directly and without an advance: a
        // writer on side 0 leaves a battle where side 1 is to move, and its _calls gains no phase
        // entry.
        writer.SendAll();
        MoveOne(writer, writer.Side());
        // The turn passes: the writer no longer has control.
        writer.Engine()->SetSide(OtherSide(writer.Side()));
        std::ostringstream out;
        EXPECT_TRUE(writer.EmailWrite(out));
        return out.str();
    }

    static std::string LogPath() { return RealPath("Saves/pbemail.yyy"); }
    // Reads the window opened last. A test with two windows that wants the earlier one must ask
    // that window's own status bar.
    std::string Status() const { return _windows.back()->StatusBar()->PaneText(0).toStdString(); }

    std::vector<std::unique_ptr<ServicesLayer>> _windows;
    int _answer = IDOK;
};

// ---- the e-mail and hot-seat file

TEST_F(ModemServices, EmailFilesRoundTripThroughTheWindowInBothModesAndForms)
{
    for (const int mode : {ModeEmail, ModeHotSeat}) {
        for (const bool encrypt : {false, true}) {
            SCOPED_TRACE(std::to_string(mode) + (encrypt ? " enciphered" : " plain"));
            // Set before Open, so the option is already in place when the window is created.
            WriteOption("encrypt", encrypt ? 1 : 0);
            ServicesLayer &writer = Open(mode);
            // The key is offered in all four rounds, so the check of _asked further down proves
            // that three of them did not ask, not merely that they had no answer.
            writer._keys = {"hidden word"};
            const std::string file = WriteTurn(writer);
            // Taken after the turn was passed, so the reader's battle must match in the side to
            // move as well as in the units.
            const std::string battle = Battle(writer);
            // Only mode 3 enciphers, and then the password is asked once and never stored.
            const bool enciphered = encrypt && mode == ModeEmail;
            // A search with rfind from position 0 can match only at the start, so 0 means "begins
            // with" and anything else gives npos.
            EXPECT_EQ(
                file.rfind(enciphered ? "----- PEMX Header -----" : "----- PEM Header -----", 0),
                0U);
            EXPECT_EQ(writer._asked, enciphered ? std::vector<int>{0} : std::vector<int>{});
            EXPECT_EQ(file.find("hidden word"), std::string::npos);
            // The other side has entered no password yet, so its entry must stay empty.
            EXPECT_EQ(writer.Passwords()[1], "");
            if (enciphered) {
                EXPECT_TRUE(modem::IsPasswordHash(writer.Passwords()[0]));
            }

            ServicesLayer &reader = Open(mode);
            // Set after the reader is open so that No answers the replay question, and the turn
            // starts at once without a replay. The boxes are cleared to drop those of the writer.
            _answer = IDNO;
            _boxes.clear();
            // Lines ahead of the header marker, such as a mail program adds, must be skipped by
            // the reader.
            std::istringstream in("From: the other player\n\n" + file);
            ASSERT_TRUE(reader.EmailRead(in));
            // The file passed the turn: the reader plays the other side, the move's log arrived.
            EXPECT_EQ(reader.Side(), 1);
            EXPECT_EQ(Battle(reader), battle);
            EXPECT_NE(_boxes.find("Do you want to see the Union battle replay?"),
                      std::string::npos);
            // Compares two truth values, so the box must appear in hot-seat play and must be
            // missing in e-mail play.
            EXPECT_EQ(_boxes.find("Ready for Confederate player") != std::string::npos,
                      mode == ModeHotSeat);
            EXPECT_EQ(reader._calls, std::vector<std::string>{"NewPhase"});
            // The new turn's log starts with the whole state; the deciphered battle stays in
            // memory and the log is its owner's alone.
            EXPECT_EQ(FileText(LogPath()).rfind("s1\n", 0), 0U);
            EXPECT_FALSE(std::filesystem::exists("Saves/pbemail.xxx"));
            EXPECT_FALSE(std::filesystem::exists("Saves/pbemail.zzz"));
            struct stat info
            {};
            ASSERT_EQ(::stat(LogPath().c_str(), &info), 0);
            // The mask drops the file type bits; 0600 is read and write for the owner and nothing
            // for group or others.
            EXPECT_EQ(info.st_mode & 0777, 0600);
            _windows.clear();
            _answer = IDOK;
        }
    }
}

// Checks what each answer to the replay question leads to. Yes starts a replay and the turn waits
// for its end; No starts the turn. Cancel depends on the game: in hot-seat play it acts as No, in
// plain e-mail play nothing starts, and in a campaign the campaign game is closed too.
TEST_F(ModemServices, TheReplayQuestionAsATable)
{
    struct Case
    {
        int _answer;
        int _mode;
        bool _campaign;
        bool _replaying;
        bool _turn_started;
        bool _closed;
    };
    const Case cases[] = {
        {IDYES, ModeEmail, false, true, false, false},
        {IDYES, ModeHotSeat, false, true, false, false},
        {IDNO, ModeEmail, false, false, true, false},
        {IDNO, ModeHotSeat, false, false, true, false},
        {IDCANCEL, ModeEmail, false, false, false, false},
        {IDCANCEL, ModeHotSeat, false, false, true, false},
        {IDCANCEL, ModeEmail, true, false, false, true},
        {IDNO, ModeEmail, true, false, true, false},
        {IDYES, ModeEmail, true, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c._answer) + " mode " + std::to_string(c._mode) +
                     (c._campaign ? " campaign" : ""));
        ServicesLayer &writer = Open(c._mode, c._campaign);
        const std::string file = WriteTurn(writer);
        ServicesLayer &reader = Open(c._mode, c._campaign);
        // Taken before the file is read, so the Cancel rows can be held against the battle the
        // window showed beforehand.
        const std::string before = Battle(reader);
        _answer = c._answer;
        std::istringstream in(file);
        // True in the Cancel rows as well: the result says that the file could be read, not that a
        // turn began.
        ASSERT_TRUE(reader.EmailRead(in));
        _answer = IDOK;
        EXPECT_EQ(reader.IsReplaying(), c._replaying);
        EXPECT_EQ(reader.HasTimer(ModemMenu::ReplayTimer), c._replaying);
        EXPECT_EQ(reader._calls, c._turn_started ? std::vector<std::string>{"NewPhase"}
                                                 : std::vector<std::string>{});
        // For the campaign row with Cancel this is true && !true, so the window must no longer
        // count as a campaign game; the rows with No and Yes keep it.
        EXPECT_EQ(reader.IsCampaignGame(), c._campaign && !c._closed);
        // Cancel outside a campaign in e-mail play leaves the battle on screen as it was.
        if (!c._replaying && !c._turn_started) {
            EXPECT_EQ(Battle(reader), before);
        }
        // In the Yes rows the window is closed in the middle of its replay, so the global flag is
        // cleared by hand before the next row.
        _windows.clear();
        _in_replay = false;
    }
}

// Feeds one reader three broken files: one that ends before the middle marker, one with no marker
// at all, and one without its last ten characters. Since the window is the same throughout,
// anything a failed read left behind would still show in the next round.
TEST_F(ModemServices, AFileCutShortOrWithoutMarkerChangesNothing)
{
    ServicesLayer &writer = Open(ModeEmail);
    const std::string file = WriteTurn(writer);
    ServicesLayer &reader = Open(ModeEmail);
    // The file would hand the reader side 1, so starting from 0 makes a side taken over too early
    // visible.
    reader.SetSide(0);
    const std::string battle = Battle(reader);
    const std::string log = FileText(LogPath());
    for (const std::string &bad : {file.substr(0, file.find("----- PEM Middle -----")),
                                   std::string("no marker\n"), file.substr(0, file.size() - 10)}) {
        std::istringstream in(bad);
        EXPECT_FALSE(reader.EmailRead(in));
        EXPECT_EQ(reader.Side(), 0);
        EXPECT_EQ(Battle(reader), battle);
        EXPECT_EQ(FileText(LogPath()), log);
        EXPECT_TRUE(reader._calls.empty());
    }
    EXPECT_NE(ErrorLog().find("e-mail file data error, at or before line"), std::string::npos);
}

// The enciphered form written line by line, as copies that stored passwords in the clear did.
std::string EncipheredByHand(const modem::EmailFile &file)
{
    // The three marker lines stay plain while everything between them goes through the cipher line
    // by line. The order is fixed: two password lines, the line of numbers, the battle, the middle
    // marker, the log, the trailer.
    TextCipher cipher;
    cipher.SetKey(std::string(modem::DefaultEmailKey).c_str());
    std::string out = std::string(modem::PemxHeader) + "\n";
    const auto line = [&](const std::string &text) {
        out += cipher.Encode(text.c_str());
        out += '\n';
    };
    line(file._passwords[0]);
    line(file._passwords[1]);
    const modem::EmailHeader &h = file._header;
    // One line of four numbers parted by spaces: replay, side, first bid, second bid.
    line(std::to_string(h._replay) + ' ' + std::to_string(h._side) + ' ' +
         std::to_string(h._first_bid) + ' ' + std::to_string(h._second_bid));
    for (const std::string &text : TextLines(file._battle))
        line(text);
    out += std::string(modem::PemMiddle) + "\n";
    for (const std::string &text : TextLines(file._log))
        line(text);
    out += std::string(modem::PemTrailer) + "\n";
    return out;
}

TEST_F(ModemServices, PasswordsLegacyAndHashedAcceptTheRightOneAndRefuseAWrongOne)
{
    WriteOption("encrypt", 1);
    ServicesLayer &writer = Open(ModeEmail);
    writer._keys = {"own"};
    const std::string written = WriteTurn(writer);
    modem::EmailFile parsed;
    std::istringstream whole(written);
    // Starts from a file the window wrote itself, so battle, log and numbers are real and the
    // forms made below differ only in the second password line.
    ASSERT_TRUE(modem::ReadEmailFile(whole, modem::DefaultEmailKey, parsed));
    // The reader plays the Confederacy: its password is the second line.
    parsed._passwords[1] = "right";
    const std::string legacy = EncipheredByHand(parsed);
    ASSERT_NE(legacy.find("-----"), std::string::npos);
    parsed._passwords[1] = modem::HashPassword("right", modem::MinPasswordIterations);
    const std::string hashed = EncipheredByHand(parsed);
    struct Case
    {
        const char *_form;
        const std::string *_file;
        const char *_typed;
        bool _accepted;
    };
    const Case cases[] = {
        {"legacy", &legacy, "right", true},
        {"legacy", &legacy, "wrong", false},
        {"hashed", &hashed, "right", true},
        {"hashed", &hashed, "wrong", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c._form) + ' ' + c._typed);
        ServicesLayer &reader = Open(ModeEmail);
        reader._keys = {c._typed};
        _answer = IDNO;
        std::istringstream in(*c._file);
        // A wrong password makes the read fail and also marks the battle as completed, which the
        // title then shows. That differs from a damaged file, after which the window stays as it
        // was.
        EXPECT_EQ(reader.EmailRead(in), c._accepted);
        _answer = IDOK;
        // Exactly one question, for the side 1 password, even after a wrong word: there is no
        // second try.
        EXPECT_EQ(reader._asked, std::vector<int>{1});
        EXPECT_EQ(reader.IsCompleted(), !c._accepted);
        String title;
        reader.GetTitle(title);
        EXPECT_EQ(std::string(title.Text()).find(" (Completed)") != std::string::npos,
                  !c._accepted);
        if (c._accepted) {
            // Written back, the legacy line is a hash and the typed word appears nowhere.
            reader.Engine()->SetSide(0);
            std::ostringstream out;
            // The single key was used up by the read, so another question would get no answer. The
            // write must therefore manage with the password kept from reading.
            ASSERT_TRUE(reader.EmailWrite(out));
            EXPECT_EQ(out.str().find("right"), std::string::npos);
            modem::EmailFile back;
            std::istringstream again(out.str());
            ASSERT_TRUE(modem::ReadEmailFile(again, modem::DefaultEmailKey, back));
            EXPECT_TRUE(modem::IsPasswordHash(back._passwords[1]));
            EXPECT_TRUE(modem::CheckPassword(back._passwords[1], "right"));
        }
        _windows.clear();
    }
}

// ---- the network-game save

TEST_F(ModemServices, NetworkSavesRoundTripAndASideChangeSwapsTheLists)
{
    ServicesLayer &writer = Open(ModeHost);
    writer.SetKey("shared");
    writer.SetSide(1);
    std::stringstream save;
    ASSERT_TRUE(writer.ModemWrite(save));
    std::ostringstream plain;
    ASSERT_TRUE(modem::WriteNetworkSave(plain, 1, *writer.Engine(), ""));
    // Enciphering must change the text but not its length, hence the equal sizes here and the
    // unequal contents in the next check.
    EXPECT_EQ(save.str().size(), plain.str().size());
    EXPECT_NE(save.str(), plain.str());

    ServicesLayer &reader = Open(ModeHost);
    // A player with id 7 is entered on side 0 to show later whether the lists were swapped.
    reader.Players().Add("Host", 0, 7, reader.Engine()->_ob);
    const std::string before = Battle(reader);
    reader.SetKey("wrong");
    std::istringstream wrong(save.str());
    // With the wrong key the save is refused before anything is taken over: side and battle are as
    // before.
    EXPECT_FALSE(reader.ModemRead(wrong));
    EXPECT_EQ(reader.Side(), 0);
    EXPECT_EQ(Battle(reader), before);

    reader.SetKey("shared");
    std::istringstream right(save.str());
    ASSERT_TRUE(reader.ModemRead(right));
    EXPECT_EQ(reader.Side(), 1);
    EXPECT_EQ(Battle(reader), Battle(writer));
    // The save was written by side 1 and the reader was on side 0, so taking it over changes sides
    // and player 7 moves from list 0 to list 1.
    EXPECT_NE(reader.Players().Find(1, 7), nullptr);
    EXPECT_EQ(reader.Players().Find(0, 7), nullptr);
}

// ---- record and replay

TEST_F(ModemServices, ARecordingReplaysOnTimer5ToTheSameBattle)
{
    ServicesLayer &recorder = Open(ModeOff);
    const QString path = QDir::current().absoluteFilePath("Saves/battle.btr");
    // The hook gives the same path whatever is asked, so recording writes to the file that the
    // replay opens further down.
    SetFileDialogHook([&](const FileDialogRequest &) { return std::optional<QString>(path); });
    recorder.OnModemRecord();
    ASSERT_EQ(recorder.Mode(), ModeRecord);
    MoveOne(recorder, 0);
    recorder.OnModemRecord(); // stops: the file is closed and complete
    EXPECT_EQ(recorder.Mode(), ModeOff);
    EXPECT_EQ(recorder.Log(), nullptr);
    const std::string final_battle = Battle(recorder);
    const std::string recorded = FileText(path.toStdString());
    EXPECT_EQ(recorded.rfind("s0\n", 0), 0U);

    ServicesLayer &player = Open(ModeOff);
    // Makes the second window's battle differ from the recorded one, so the match at the end has
    // to come from the replay and not from both starting on the same scenario.
    player.Engine()->SetTurn(5);
    ASSERT_NE(Battle(player), final_battle);
    ASSERT_TRUE(player.ModemReplay(path));
    EXPECT_TRUE(_in_replay);
    int ticks = 0;
    // The file holds two records, the whole state and one move. Tick 1 applies the state, tick 2
    // the move and tick 3 finds the end, which makes 3. The limit of 100 keeps a replay that never
    // ends from hanging the test.
    while (player.IsReplaying() && ticks < 100) {
        // Each step has to leave the timer armed for the next; without it the real window would
        // stand still.
        ASSERT_TRUE(player.HasTimer(ModemMenu::ReplayTimer));
        player.OnTimer(ModemMenu::ReplayTimer);
        ++ticks;
    }
    EXPECT_FALSE(_in_replay);
    EXPECT_NE(_boxes.find("End of Battle Replay"), std::string::npos);
    // A record per tick, and one more that finds the end.
    EXPECT_EQ(ticks, 3);
    // Spotted values are each computer's own.
    std::vector<std::string> want;
    std::vector<std::string> got;
    for (const std::string &line : TextLines(final_battle))
        if (!IsSpottedLine(line)) want.push_back(line);
    for (const std::string &line : TextLines(Battle(player)))
        if (!IsSpottedLine(line)) got.push_back(line);
    EXPECT_EQ(got, want);
}

TEST_F(ModemServices, CancelInAReplaysReportBoxSwitchesItsReportsOff)
{
    ServicesLayer &w = Open(ModeOff);
    const std::string path = RealPath("Saves/reports.btr");
    {
        // The inner block closes the stream, so the file is complete on the disk before the replay
        // opens it.
        std::ofstream out(path);
        for (const char *text : {"first\nreport", "second\nreport"})
            for (const std::string &record : modem::Texts::HexReport(text, HexCoord(1, 1)))
                ASSERT_TRUE(modem::WriteRecord(out, record));
    }
    std::vector<std::string> shown;
    // Cancel is the answer to any report box. If the first one switches reports off, the second
    // report is replayed without a box and shown keeps a single entry.
    SetDialogHook(ReportDialog::OkCancelTemplate, [&](QDialog &dialog) {
        shown.push_back(static_cast<ReportDialog &>(dialog).Text());
        return IDCANCEL;
    });
    ASSERT_TRUE(w.ModemReplay(QString::fromStdString(path)));
    EXPECT_EQ(w.ReportTime(), Delay(-1));
    // Ten ticks are more than the two short reports need; the check after the loop tells whether
    // the replay really ended.
    for (int tick = 0; tick < 10 && w.IsReplaying(); ++tick)
        w.OnTimer(ModemMenu::ReplayTimer);
    EXPECT_FALSE(w.IsReplaying());
    EXPECT_EQ(shown, std::vector<std::string>{"first\r\nreport"});
    EXPECT_NE(_boxes.find("End of Battle Replay"), std::string::npos);
}

TEST_F(ModemServices, EscDuringAnEmailReplayStartsTheLocalTurnAndRestartIsRefused)
{
    ServicesLayer &writer = Open(ModeEmail);
    const std::string file = WriteTurn(writer);
    ServicesLayer &reader = Open(ModeEmail);
    // Yes starts the replay inside EmailRead, so the turn is still waiting when the call returns.
    _answer = IDYES;
    std::istringstream in(file);
    ASSERT_TRUE(reader.EmailRead(in));
    _answer = IDOK;
    ASSERT_TRUE(reader.IsReplaying());
    // Nothing the replay sets off is logged into the turn being replayed.
    EXPECT_EQ(reader.Log(), nullptr);
    reader.OnModemRestart();
    EXPECT_EQ(Status(), "Restart cannot be used when special mode is on");
    // An auto-repeat is no Esc of the player's; the key itself breaks the replay off.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&reader, &repeat);
    EXPECT_TRUE(reader.IsReplaying());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&reader, &press);
    EXPECT_FALSE(reader.IsReplaying());
    EXPECT_FALSE(_in_replay);
    // Breaking the replay off must open the log again for the new turn. It is flushed because the
    // window still holds it open and the text might not have reached the disk.
    ASSERT_NE(reader.Log(), nullptr);
    reader.Log()->flush();
    EXPECT_EQ(FileText(LogPath()).rfind("s1\n", 0), 0U);
    EXPECT_FALSE(reader.HasTimer(ModemMenu::ReplayTimer));
    // One entry: the turn starts once, from Esc, and neither the read nor the repeated key started
    // it earlier.
    EXPECT_EQ(reader._calls, std::vector<std::string>{"NewPhase"});

    ServicesLayer &off = Open(ModeOff);
    off.OnModemRestart();
    EXPECT_EQ(off.StatusBar()->PaneText(0).toStdString(), "No replay file is currently open");
}

// ---- bids

TEST_F(ModemServices, AnAcceptedBidEndsTheBattleAtTheNextAdvanceAndSavesOnce)
{
    WriteOption("encrypt", 1);
    ServicesLayer &w = Open(ModeEmail);
    w._keys = {"mine"};
    Control &engine = *w.Engine();
    // With side 1 first, side 0 plays second in each turn. Its melee phase in the current turn is
    // then the end of the battle once the last turn is set to this one, which is why NextPhase
    // returns false at the end of the test.
    engine._pdata._first_side = 1;
    const int turn = static_cast<const Phase &>(engine).Turn();
    w.SetOpponentBid(3);
    SetDialogHook(RespondDialog::TemplateName, [](QDialog &) { return IDOK; });
    w.OnModemRespond();
    EXPECT_EQ(_campaign_result, 1);
    EXPECT_EQ(static_cast<const Phase &>(engine).Turn(), turn);
    EXPECT_EQ(engine.LastTurn(), turn);
    EXPECT_EQ(engine.CurrentSide(), 0);
    EXPECT_EQ(engine.CurrentPhase(), MeleePhase);
    // A single entry proves that accepting saves once, into the Saves folder, and does not advance
    // the phase itself.
    EXPECT_EQ(w._calls, std::vector<std::string>{"OnFileSave Saves"});
    // The password the save asked stays kept, as its hash, after the command.
    EXPECT_EQ(w._saved.rfind("----- PEMX Header -----", 0), 0U);
    EXPECT_TRUE(modem::IsPasswordHash(w.Passwords()[0]));
    EXPECT_FALSE(engine.NextPhase());
}

TEST_F(ModemServices, AnAcceptedBidShowsTheBattlesNewPhaseOnTheStatusLine)
{
    ServicesLayer &w = Open(ModeEmail);
    // Puts the title on the status line first, so the text kept in before is the old phase and not
    // some other message.
    w.ShowTitle();
    const std::string before = Status();
    w.SetOpponentBid(2);
    SetDialogHook(RespondDialog::TemplateName, [](QDialog &) { return IDOK; });
    w.OnModemRespond();
    String title;
    w.GetTitle(title);
    EXPECT_NE(std::string(title.Text()), before);
    EXPECT_EQ(Status(), title.Text());
}

TEST_F(ModemServices, ACampaignBidIsAcceptedAtOnceAndClosesTheWindow)
{
    ServicesLayer &w = Open(ModeOff, true);
    SetDialogHook(BidDialog::TemplateName, [](QDialog &dialog) {
        auto *combo = qobject_cast<QComboBox *>(FindControl(&dialog, BidDialog::ProposedLevelId));
        // The list starts with "No Bid", so the stored level is the index less one: index 0 gives
        // -1 here, and index 3 gives 2 in the second round.
        combo->setCurrentIndex(0);
        return IDOK;
    });
    w.OnModemBid();
    // "No Bid" stores -1 and nothing else.
    EXPECT_EQ(w.Bid(), -1);
    EXPECT_TRUE(w._calls.empty());
    SetDialogHook(BidDialog::TemplateName, [](QDialog &dialog) {
        auto *combo = qobject_cast<QComboBox *>(FindControl(&dialog, BidDialog::ProposedLevelId));
        combo->setCurrentIndex(3);
        return IDOK;
    });
    w.OnModemBid();
    EXPECT_EQ(w.Bid(), 2);
    // In a campaign nobody has to answer, so the own bid is taken as the opponent's too and
    // becomes the result straight away.
    EXPECT_EQ(w.OpponentBid(), 2);
    EXPECT_EQ(_campaign_result, 2);
    EXPECT_EQ(w._calls, std::vector<std::string>{"OnFileSave Saves"});
}

// ---- the turn timer

TEST_F(ModemServices, TheTimerWarnsThenForcesTheAdvanceAndIsClamped)
{
    ServicesLayer &w = Open(ModeHotSeat);
    w.ReadTimer(modem::TimerFields{1});
    EXPECT_NE(_boxes.find("Timer has been set to 1 minutes"), std::string::npos);
    EXPECT_EQ(w.TimerMinutes(), 1);
    EXPECT_EQ(w.TimerIcon(), modem::IconLocalControl);
    // One minute: the warning is due at once.
    ASSERT_TRUE(w.HasTimer(ModemMenu::TurnTimer));
    // The first tick only warns: it changes the icon and arms the timer again. The second tick is
    // the one that forces the advance, so _calls is still empty between the two.
    w.OnTimer(ModemMenu::TurnTimer);
    EXPECT_EQ(w.TimerIcon(), modem::IconWarningLocal);
    EXPECT_EQ(w.StatusBar()->IconState(), modem::IconWarningLocal);
    ASSERT_TRUE(w.HasTimer(ModemMenu::TurnTimer));
    EXPECT_TRUE(w._calls.empty());
    w.OnTimer(ModemMenu::TurnTimer);
    EXPECT_EQ(w._calls, std::vector<std::string>{"AdvanceNext true"});

    // Without control nobody here times the phase; the warning shows whose phase it is.
    w.SetSide(1);
    // The window is now on side 1 while the engine is still at side 0, so this computer is not in
    // control and arms no timer.
    w.StartTurnTimer();
    EXPECT_FALSE(w.HasTimer(ModemMenu::TurnTimer));
    EXPECT_EQ(w.TimerIcon(), modem::IconRemoteControl);
    w.ReadTimerWarning();
    EXPECT_EQ(w.TimerIcon(), modem::IconWarningRemote);
    w.SetSide(0);
    w.ReadTimerWarning();
    EXPECT_EQ(w.TimerIcon(), modem::IconWarningLocal);

    // Limits are held at both ends: 99999 comes down to MaxTimerMinutes, and -5 goes up to 0,
    // which means no timer and cancels a running one.
    w.ReadTimer(modem::TimerFields{99999});
    EXPECT_EQ(w.TimerMinutes(), modem::MaxTimerMinutes);
    w.ReadTimer(modem::TimerFields{-5});
    EXPECT_EQ(w.TimerMinutes(), 0);
    EXPECT_NE(_boxes.find("Timer has been canceled"), std::string::npos);
    EXPECT_FALSE(w.HasTimer(ModemMenu::TurnTimer));
}

// ---- keys, the e-mail key setting and chat

TEST_F(ModemServices, TheEmailKeyIsASettingReadAtStartAndWrittenBack)
{
    WriteProfileString(OptionsSection, EmailKeySetting::Key, "Other Words");
    ServicesLayer &w = Open(ModeEmail);
    EXPECT_EQ(w.EmailKey(), "Other Words");
    // The stored setting is overwritten while the window is open, so the words found after Destroy
    // can only have come from the window.
    WriteProfileString(OptionsSection, EmailKeySetting::Key, "");
    w.Destroy();
    EXPECT_EQ(GetProfileString(OptionsSection, EmailKeySetting::Key, "").toStdString(),
              "Other Words");
}

TEST_F(ModemServices, KeysAndChatNeedTheirModes)
{
    ServicesLayer &w = Open(ModeEmail);
    w.OnModemKey();
    EXPECT_EQ(Status(), "Encryption keys are only used with modem callers");
    w.OnModemComm();
    EXPECT_EQ(Status(), "Comm dialog only available when modem is being used");
    ASSERT_NE(w.Chat(), nullptr);
    EXPECT_FALSE(w.Chat()->isVisible());
    // Received lines are shown in network play only, side-only ones on the sender's side alone.
    const modem::ChatFields plain{'0', '1', "Ann: hello"};
    // The mode is still e-mail play, so this line must not reach the log. The same line is read
    // again once the mode is ModeCaller and then does.
    w.ReadChat(plain);
    EXPECT_EQ(w.Chat()->LogText(), "");
    w.SetMode(ModeCaller);
    w.ReadChat(plain);
    // The first field marks a side-only line and the second gives the sender's side. This one is
    // for side 1 alone while the window plays side 0, so it is left out.
    w.ReadChat(modem::ChatFields{'1', '1', "(Ann): flank"});
    EXPECT_EQ(w.Chat()->LogText(), "Ann: hello");
}

TEST_F(ModemServices, OverLoopbackASideOnlyLineReachesTheSendersSideAlone)
{
    // The host window and Alpha play the Union, Beta the Confederacy.
    ServicesLayer &w = Open(ModeHost);
    Peer host;
    Peer alpha;
    Peer beta;
    ASSERT_TRUE(host._session->Initialize() && host._session->CreateDeviceAddress() &&
                host._session->SetPlayerName("Host") &&
                host._session->Host("Campaign Kessmoor"));
    // The host asked for port 0, so the address can be put together only now that it is listening.
    const std::string address = "127.0.0.1:" + std::to_string(host._session->ListenPort());
    for (Peer *peer : {&alpha, &beta}) {
        ASSERT_TRUE(peer->_session->Initialize() && peer->_session->CreateDeviceAddress() &&
                    peer->_session->SetPlayerName(peer == &alpha ? "Alpha" : "Beta") &&
                    peer->_session->EnumHosts(address.c_str()) &&
                    peer->_session->Connect(nullptr, 0));
    }
    // Each of the three hears of the two others, hence 2 everywhere. The ids are entered in the
    // player list only after that.
    ASSERT_TRUE(WaitFor([&] { return host._joined == 2 && alpha._joined == 2 && beta._joined == 2; }));
    const OB &ob = w.Engine()->_ob;
    (void)w.Players().Add("Host", 0, host._session->OwnId(), ob);
    (void)w.Players().Add("Alpha", 0, alpha._session->OwnId(), ob);
    (void)w.Players().Add("Beta", 1, beta._session->OwnId(), ob);
    // Comes after the last use of host._session, which is null from here on. The window now sends
    // through this session, using the ids listed above to find each player's side.
    w.AttachSession(std::move(host._session));

    w.OnModemComm();
    CommDialog *chat = w.Chat();
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(chat->isVisible());
    ASSERT_TRUE(SetControlText(chat, CommDialog::InputId, "hold the ridge"));
    ASSERT_TRUE(SetControlCheck(chat, CommDialog::SideOnlyId, true));
    chat->OnSend();
    ASSERT_TRUE(SetControlCheck(chat, CommDialog::SideOnlyId, false));
    ASSERT_TRUE(SetControlText(chat, CommDialog::InputId, "good luck"));
    chat->OnSend();
    // Alpha is due both lines and Beta one, so this wait ends as soon as the expected texts are
    // in.
    ASSERT_TRUE(WaitFor([&] { return alpha._texts.size() == 2 && !beta._texts.empty(); }));
    // Time for a stray text to reach Beta before looking.
    (void)WaitFor([] { return false; }, 300);
    EXPECT_EQ(alpha._texts, (std::vector<std::string>{modem::Texts::Chat(true, false, "(Host): hold the ridge"),
                                                      modem::Texts::Chat(false, false, "Host: good luck")}));
    EXPECT_EQ(beta._texts, std::vector<std::string>{modem::Texts::Chat(false, false, "Host: good luck")});
    EXPECT_EQ(chat->LogText(), "(Host): hold the ridge\r\nHost: good luck");
    // The window owns a session that was made with the local Peer host as its first argument. It
    // is destroyed here, while that Peer still exists; TearDown would come after the Peer is gone.
    _windows.clear();
}

} // namespace
