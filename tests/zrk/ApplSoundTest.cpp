/*
 * Checks which sound files the game asks its player for, when, and in what order. A window derived
 * from the options menu records plays and stops in a shared event list, to which a hook adds the
 * animation waits, so most tests compare names. The fixture clears the lists, fixes the random
 * seed and opens the window on a small battle; a test then places counters, sets options and
 * delays, and reads the list back. Music moves on by end notices, usually from an output stepped
 * by hand. The last tests reuse the fixture for the Settings menu.
 */
#include "common/dorq/lib/SoundDS.h"
#include "common/dorq/lib/WaveFile.h"
#include "common/platform/ControlId.h"
#include "common/platform/PostedMessage.h"
#include "gr/Draw.h"
#include "gr/MapCopy.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "src/Base/Hex.h"
#include "tests/src/Scenario/EngineWorld.h"
#include "tests/zrk/FrameBattle.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/OptionsM.h"
#include "zrk/Zrk.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What happened, in order: each file handed to the player ("play <file>"), each stop ("stop")
// and each run of animation frame waits ("wait").
std::vector<std::string> &Events()
{
    // One list for the whole process, made on first use and shared by the recorder, the wait hook
    // and the tests, so it has to be cleared before each test, which SetUp does.
    static std::vector<std::string> events;
    return events;
}

// Whether each play asked for an end notice, in order.
std::vector<bool> &Notices()
{
    // Only plays add an entry, so entry n belongs to play n of Plays() as long as both lists are
    // cleared together.
    static std::vector<bool> notices;
    return notices;
}

void RecordWait(int)
{
    // A run of waits leaves one entry, however many frames the animation has, and a play between
    // two animations starts a new one. Play, three waits, play, two waits is thus stored as play,
    // wait, play, wait.
    if (Events().empty() || Events().back() != "wait") Events().push_back("wait");
}

std::vector<std::string> Plays()
{
    std::vector<std::string> plays;
    for (const std::string &e : Events())
        if (e.rfind("play ", 0) == 0) plays.push_back(e.substr(5));
    return plays;
}

// The frame with a player on a null output that moves only when told, or on the system's output
// (SDL's dummy driver in the tests), every call on it recorded.
class SoundFrame : public OptionsMenu
{
public:
    explicit SoundFrame(bool real_player)
        : OptionsMenu(false, 1)
    {
        // The replacement is made in the constructor, before Create. With true the window's own
        // player stays, and its thread finds the end of a piece without being stepped.
        if (!real_player) {
            _sound_player = std::make_unique<XCSoundDS>(
                4, 1, nullptr, XCSoundDS::Setup{[] { return SoundDevice::OpenNull(); }, false});
        }
        SetSoundRecorder([](const SoundCall &call) {
            Events().push_back(call._stop ? "stop " + std::to_string(call._id)
                                          : "play " + call._file);
            if (!call._stop) Notices().push_back(call._notify);
        });
    }

    XCSoundDS &Player() { return *_sound_player; }
    SoundsDat &Table() { return *_sounds_dat; }

    // The player's output moves on by that many seconds, then its refill step runs and the
    // notices it posted arrive.
    void Advance(int seconds)
    {
        const int rate = _sound_player->Device()->SamplesPerSec();
        for (int i = 0; i < seconds; ++i) {
            (void)_sound_player->Device()->Render(rate);
            _sound_player->RefillAll();
        }
        // Notices are delivered once, after the whole loop, so a piece that ends in the first
        // second gets only one successor per call: Advance(6) on a piece of 0.2 seconds gives two
        // plays in all, not thirty.
        QCoreApplication::sendPostedEvents();
    }
};

class Sound : public FrameTest
{
protected:
    Sound()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        FrameTest::SetUp();
        ResetWindowStartValues();
        WriteOption("intro", 0);
        Events().clear();
        Notices().clear();
        // The hook that was there is kept so that TearDown can put it back; the fixed seed makes
        // the chosen variants the same in each run.
        _previous_wait = SetFrameWaitHook(&RecordWait);
        ApplWindow::SetSoundSeed(7);
        fs::create_directories("Music");
    }

    void TearDown() override
    {
        // The window goes first, while the hooks and settings it was opened under still stand.
        _window.reset();
        SetFrameWaitHook(_previous_wait);
        ApplWindow::SetSoundSeed(std::nullopt);
        _isai[0] = false;
        _isai[1] = false;
        FrameTest::TearDown();
    }

    // The battle is put into the engine before Create, so the window comes up with a map. Whatever
    // was recorded during opening is moved to _events_at_open and the lists are cleared, so a test
    // sees only what it caused itself. The reference holds until TearDown or a second Open
    // destroys the window.
    SoundFrame &Open(bool real_player = false)
    {
        _window = std::make_unique<SoundFrame>(real_player);
        SoundFrame &w = *_window;
        MakeFrameMap(*w.Engine(), "Sound Battle");
        EXPECT_TRUE(w.Create());
        w.resize(1000, 700);
        (void)w.Startup();
        _events_at_open = Events();
        Events().clear();
        Notices().clear();
        return w;
    }

    Item *Find(const char *path) const { return _window->Engine()->_ob.FindItem(path); }

    // Adds a counter that faces up, and needs Open to have run. The reference is to the counter at
    // position 0 of the hex, which need not be the new one when the hex was already occupied.
    Counter &Place(const char *path, int x, int y, unsigned flags = 0)
    {
        Control &engine = *_window->Engine();
        Counter counter(Find(path));
        counter._facing = DirectionSet(DirectionUp);
        counter.SetFlags(flags);
        engine.AddUnit(counter, x, y);
        return engine._units[x][y].Get(0)->_value;
    }

    // Writes mono 16-bit sound with the constant sample 1000, a value that can be recognised in
    // rendered output. For 0.2 seconds that is 4410 frames and, at two bytes each, 8820 bytes of
    // data. A failed ASSERT leaves only this helper, and the test goes on.
    static void WriteWave(const std::string &path, double seconds)
    {
        constexpr int Rate = 22050;
        const auto frames = static_cast<std::size_t>(seconds * Rate);
        const std::vector<std::int16_t> samples(frames, 1000);
        ASSERT_EQ(WaveSave(path.c_str(), samples.size() * 2, static_cast<std::uint32_t>(frames),
                           PcmFormat(1, 16, Rate),
                           reinterpret_cast<const std::uint8_t *>(samples.data())),
                  0u);
    }

    std::unique_ptr<SoundFrame> _window;
    std::vector<std::string> _events_at_open;
    FrameWaitHook _previous_wait = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Letters

TEST(SoundLetters, AShotSoundsAsItsWeaponsLetterElseAsGunsOrInfantry)
{
    SoundsDat table;
    table._letters['R' - 'A'] = 'M';
    UnitItem rifles(0, nullptr, false);
    rifles._arm = ArmInfantry;
    UnitItem guns(0, nullptr, false);
    guns._arm = ArmArtillery;
    struct Case
    {
        const Item *_item;
        char _weapon;
        char _letter;
    };
    // The lookup holds for 'A' to 'Z' alone. Counted from 'A', 'r' would be entry 49 and '3' entry
    // -14, so such codes must fall through to the default: 'A' for guns or no item, 'I' for the
    // rifles.
    const Case cases[] = {
        {nullptr, 'R', 'A'},                      // no item: artillery
        {&rifles, 'R', 'M'},                      // a mapped code
        {&guns, 'R', 'M'},                        // the table wins over guns
        {&rifles, 'Q', 'I'},                      // unmapped, no guns
        {&guns, 'Q', 'A'},                        // unmapped, guns
        {&rifles, 'r', 'I'},                      // a lower-case code is mapped by nothing
        {&guns, 'r', 'A'},   {&rifles, '3', 'I'}, // a digit neither
        {&guns, ';', 'A'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(1, c._weapon) + (c._item == &guns ? " guns" : ""));
        rifles._weapon = c._weapon;
        guns._weapon = c._weapon;
        EXPECT_EQ(ApplWindow::FireLetter(table, c._item), c._letter);
    }
}

TEST(SoundLetters, AMoveSoundsByWhatMoves)
{
    UnitItem infantry(0, nullptr, false);
    infantry._arm = ArmInfantry;
    UnitItem cavalry(0, nullptr, false);
    cavalry._arm = ArmCavalry;
    UnitItem battery(0, nullptr, false);
    battery._arm = ArmArtillery;
    Leader leader(0, nullptr);
    SupplyType wagon(0, nullptr, false);
    Gunboat gunboat(1, nullptr, 2);
    struct Case
    {
        Item *_item;
        unsigned _flags;
        int _terrain;
        char _letter;
    };
    // The overlaps fix the order of the questions: a gunboat stays 'G' even with the boats flag,
    // the boats flag wins over the kind of unit but only on water, and only then does the kind
    // decide. Infantry in boats gives 'B' on water and 'I' on clear ground.
    const Case cases[] = {
        {&gunboat, 0, TerrainWater, 'G'},
        {&gunboat, CounterInBoats, TerrainWater, 'G'},
        {&infantry, CounterInBoats, TerrainWater, 'B'},
        {&leader, CounterInBoats, TerrainWater, 'B'},
        {&infantry, CounterInBoats, TerrainClear, 'I'}, // boats only on water
        {&infantry, 0, TerrainWater, 'I'},
        {&leader, 0, TerrainClear, 'L'},
        {&wagon, 0, TerrainClear, 'U'},
        {&battery, 0, TerrainClear, 'A'},
        {&cavalry, 0, TerrainClear, 'C'},
        {&cavalry, CounterColumn, TerrainClear, 'C'},
        {&infantry, 0, TerrainClear, 'I'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(1, c._letter) + " " + std::to_string(c._flags));
        Counter counter(c._item);
        counter._flags = c._flags;
        EXPECT_EQ(ApplWindow::MovementLetterOf(counter, c._terrain), c._letter);
    }
}

TEST(SoundPaths, JoinPathPutsOneBackslashBetween)
{
    // The result is written into the string passed in, so each call replaces the one before. A
    // folder that already ends in a backslash gets no second one, an empty folder gets none at
    // all, and an empty name still leaves the folder's.
    String path;
    EXPECT_STREQ(JoinPath(path, "Media", "AWeapon0.wav").Text(), "Media\\AWeapon0.wav");
    EXPECT_STREQ(JoinPath(path, "Media\\", "AWeapon0.wav").Text(), "Media\\AWeapon0.wav");
    EXPECT_STREQ(JoinPath(path, "", "AWeapon0.wav").Text(), "AWeapon0.wav");
    EXPECT_STREQ(JoinPath(path, "Music", "").Text(), "Music\\");
}

// ---------------------------------------------------------------------------------------------
// Effects

TEST_F(Sound, TheShippedTableIsTheFramesAndNamesTheMediaFiles)
{
    SoundFrame &w = Open();
    // The shipped table maps rifles ('R') to the infantry sound.
    EXPECT_EQ(w.SoundTable().LetterFor('R'), 'I');
    w.FireSound(Find("1.2.2.3"), true);
    ASSERT_EQ(Plays().size(), 1u);
    const std::string played = Plays()[0];
    EXPECT_EQ(played.rfind("Media\\IWeapon", 0), 0u) << played;
    // Every name the shipped table can give exists in the made media.
    for (int v = 0; v < w.SoundTable().WeaponCount('I'); ++v) {
        char name[32];
        std::snprintf(name, sizeof name, "IWeapon%d.wav", v);
        EXPECT_TRUE(fs::exists(fs::path(XC_TEST_BINARY_DIR) / "home" / "Media" / name)) << name;
    }
}

TEST_F(Sound, FireSoundsPickAVariantOfTheirLetterAndNoneWithoutVariants)
{
    SoundFrame &w = Open();
    w.Table()._weapon_counts['A' - 'A'] = 3;
    std::set<std::string> names;
    // No item means letter 'A'. Even passes ask for the weapon and odd ones for the impact, twenty
    // each over three variants, enough to reach all six names with the fixed seed.
    for (int i = 0; i < 40; ++i) {
        w.FireSound(nullptr, i % 2 == 0);
    }
    for (const std::string &played : Plays())
        names.insert(played);
    EXPECT_EQ(names, (std::set<std::string>{"Media\\AWeapon0.wav", "Media\\AWeapon1.wav",
                                            "Media\\AWeapon2.wav", "Media\\AExplosion0.wav",
                                            "Media\\AExplosion1.wav", "Media\\AExplosion2.wav"}));
    Events().clear();
    // The one count rules weapon and impact sounds alike, so zero silences both and the explosion
    // effect too.
    w.Table()._weapon_counts['A' - 'A'] = 0;
    w.FireSound(nullptr, true);
    w.FireSound(nullptr, false);
    w.ExplosionEffects(nullptr, 3, 3);
    EXPECT_TRUE(Plays().empty());
}

TEST_F(Sound, TheSameSeedGivesTheSameSounds)
{
    SoundFrame &w = Open();
    w.Table()._weapon_counts['A' - 'A'] = 5;
    const auto run = [&w] {
        // Seeding again restarts the generator, so the second run repeats the same choices. The
        // last check makes sure the list varies at all, since a choice stuck on one variant would
        // repeat itself too.
        ApplWindow::SetSoundSeed(11);
        Events().clear();
        for (int i = 0; i < 10; ++i)
            w.FireSound(nullptr, true);
        return Plays();
    };
    const std::vector<std::string> first = run();
    EXPECT_EQ(run(), first);
    EXPECT_GT(std::set<std::string>(first.begin(), first.end()).size(), 1u);
}

TEST_F(Sound, SlowSidesAndTheSoundSettingGateEveryEffectSound)
{
    SoundFrame &w = Open();
    Place("2.2", 4, 4, CounterColumn);
    struct Case
    {
        int _delay;
        bool _sound;
        bool _plays;
    };
    // The threshold is 1024: at 1023 the side is too fast and stays silent, at 1024 it plays, and
    // "sound" off silences it even then. Four calls follow, each of which must add one play or
    // none.
    for (const Case c : {Case{1024, true, true}, Case{1023, true, false}, Case{0, true, false},
                         Case{21844, true, true}, Case{1024, false, false}}) {
        SCOPED_TRACE(std::to_string(c._delay) + (c._sound ? " on" : " off"));
        Global_Delay = c._delay;
        ASSERT_TRUE(SetOption<bool>("sound", c._sound));
        Events().clear();
        w.FireSound(Find("1.2.2.3"), true);
        w.ExplosionEffects(nullptr, 4, 4);
        w.MeleeEffects(4, 4);
        (void)w.PlaySound("AWeapon0.wav");
        EXPECT_EQ(Plays().size(), c._plays ? 4u : 0u);
        // Effects want no end notice.
        for (bool notice : Notices())
            EXPECT_FALSE(notice);
    }
}

TEST_F(Sound, AShotSoundsItsWeaponThenFiresThenSoundsItsImpactThenHits)
{
    SoundFrame &w = Open();
    Item *rifles = Find("1.2.2.3");
    const DirectionSet up(DirectionUp);
    struct Case
    {
        int _zoom;
        bool _sound;
        int _delay;
        std::vector<std::string> _events;
    };
    // With sound off at zoom 3 both animations still run, but with no play between them their
    // waits merge into one entry. A delay of 512 is under the threshold and drops the animations
    // along with the sounds.
    const Case cases[] = {
        // 2D: the firing animation is a pause, and there is no hit animation.
        {1, true, 1024, {"play Media\\IWeapon", "wait", "play Media\\IExplosion"}},
        {1, false, 1024, {}},
        {1, true, 512, {}},
        // The oblique levels animate the firing and the hit whatever "sound" says.
        {3, true, 1024, {"play Media\\IWeapon", "wait", "play Media\\IExplosion", "wait"}},
        {3, false, 1024, {"wait"}},
        {4, true, 512, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c._zoom) + (c._sound ? " on " : " off ") +
                     std::to_string(c._delay));
        ASSERT_TRUE(w.MapView()->ChangeZoom(c._zoom, false) || w.MapView()->Zoom() == c._zoom);
        ASSERT_TRUE(SetOption<bool>("sound", c._sound));
        Global_Delay = c._delay;
        Events().clear();
        w.FireEffects(rifles, up, 2, 2, 4, 4);
        std::vector<std::string> events;
        // The variant is the generator's: compare the names up to it.
        for (const std::string &e : Events())
            events.push_back(e.rfind("play ", 0) == 0 ? e.substr(0, e.find_first_of("0123456789"))
                                                      : e);
        EXPECT_EQ(events, c._events);
    }
}

TEST_F(Sound, AUnitsShotIsTheCounterAtItsPositionInTheHex)
{
    SoundFrame &w = Open();
    w.Table()._letters['N' - 'A'] = 'C'; // the battery's guns sound as 'C'
    Place("1.2.2.3", 2, 2);
    Place("1.2.2.4", 2, 2);
    // The engine's unit numbers: the rifles 1, the battery 2.
    const HexStack &stack = w.Engine()->_units[2][2];
    ASSERT_EQ(stack.Head()->_value._item, Find("1.2.2.3"));
    ASSERT_TRUE(w.MapView()->ChangeZoom(1, false) || w.MapView()->Zoom() == 1);
    // Each shot gives two plays, weapon then impact, so the weapons stand at entries 0, 2 and 4.
    // Numbers count from 1 in stack order; number 9 finds no counter and falls back to 'A'.
    w.UnitFireEffects(2, 2, 1, 4, 4);
    w.UnitFireEffects(2, 2, 2, 4, 4);
    w.UnitFireEffects(2, 2, 9, 4, 4); // no such counter: as a shot without an item
    const std::vector<std::string> plays = Plays();
    ASSERT_EQ(plays.size(), 6u);
    EXPECT_EQ(plays[0].substr(0, 13), "Media\\IWeapon");
    EXPECT_EQ(plays[2].substr(0, 13), "Media\\CWeapon");
    EXPECT_EQ(plays[4].substr(0, 13), "Media\\AWeapon");
}

TEST_F(Sound, MeleeIsMountedOnlyWhenEveryCombatUnitIsMountedCavalry)
{
    SoundFrame &w = Open();
    struct Case
    {
        const char *_name;
        std::vector<std::pair<const char *, unsigned>> _counters;
        bool _mounted;
    };
    // Leaders and wagons do not count as combat units, so they neither spoil a mounted melee nor
    // need cavalry beside them: a hex with only leaders still answers mounted. An empty hex does
    // not. Infantry with the column flag is no substitute for cavalry.
    const Case cases[] = {
        {"mounted cavalry", {{"2.2", CounterColumn}}, true},
        {"two mounted, a leader",
         {{"2.2", CounterColumn}, {"2.1", 0}, {"2.2", CounterColumn}},
         true},
        {"dismounted cavalry", {{"2.2", 0}}, false},
        {"cavalry and infantry", {{"2.2", CounterColumn}, {"2.3", CounterColumn}}, false},
        {"infantry", {{"1.2.2.3", 0}}, false},
        {"only leaders", {{"2.1", 0}, {"1.1", 0}}, true},
        {"wagon", {{"4", 0}}, true},
        {"empty", {}, false},
    };
    int x = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c._name);
        for (const auto &[path, flags] : c._counters)
            Place(path, x, 5, flags);
        EXPECT_EQ(w.IsMountedMelee(x, 5), c._mounted);
        Events().clear();
        w.MeleeEffects(x, 5);
        ASSERT_EQ(Plays().size(), 1u);
        // The shipped table has two variants of each.
        EXPECT_EQ(Plays()[0].substr(0, 12), c._mounted ? "Media\\cMelee" : "Media\\iMelee");
        ++x;
    }
    EXPECT_FALSE(w.IsMountedMelee(-1, 5));
    EXPECT_FALSE(w.IsMountedMelee(8, 0));
    // With no variant of the sound nothing plays.
    w.Table()._melee_counts = {0, 0};
    Events().clear();
    // Hex (0, 5) still holds the first case's mounted cavalry, so only the zero counts can account
    // for the silence.
    w.MeleeEffects(0, 5);
    EXPECT_TRUE(Plays().empty());
}

TEST_F(Sound, AMoveOfTheSameKindWithinTheHoldStartsNoNewSound)
{
    // Wave files of the variants, so that the player gives them play ids.
    fs::create_directories("Media");
    for (const char *name :
         {"IMovement0.wav", "IMovement1.wav", "CMovement0.wav", "CMovement1.wav"})
        WriteWave(std::string("Media/") + name, 0.1);
    SoundFrame &w = Open();
    Place("1.2.2.3", 1, 1);
    Place("1.2.3.2", 2, 1);
    Place("2.2", 3, 1, CounterColumn);
    _isai[1] = false;

    // The first move sets the held letter and starts the timer. Until the timer fires, a move with
    // the same letter is silent; a different letter plays at once and takes over the hold.
    w.MovementSoundAt(1, 1);
    EXPECT_EQ(w.MovementLetter(), 'I');
    EXPECT_TRUE(w.HasTimer(ApplWindow::MovementSoundTimer));
    w.MovementSoundAt(2, 1); // infantry again, within the hold
    EXPECT_EQ(Plays().size(), 1u);
    w.MovementSoundAt(3, 1); // cavalry
    EXPECT_EQ(w.MovementLetter(), 'C');
    ASSERT_EQ(Plays().size(), 2u);
    EXPECT_EQ(Plays()[0].substr(0, 15), "Media\\IMovement");
    EXPECT_EQ(Plays()[1].substr(0, 15), "Media\\CMovement");
    EXPECT_NE(w.MovementSoundId(), 0);

    // The hold runs out: the same kind sounds again.
    w.MovementSoundAt(3, 1);
    EXPECT_EQ(Plays().size(), 2u);
    // Calling the handler directly ends the hold without waiting for real time: it stops the timer
    // and sets the letter back to a blank, which stands for no hold.
    w.OnTimer(ApplWindow::MovementSoundTimer);
    EXPECT_FALSE(w.HasTimer(ApplWindow::MovementSoundTimer));
    EXPECT_EQ(w.MovementLetter(), ' ');
    w.MovementSoundAt(3, 1);
    EXPECT_EQ(Plays().size(), 3u);

    // The selection's highest-ranking counter: positions from 1.
    w.OnTimer(ApplWindow::MovementSoundTimer);
    Place("1.2.2.4", 1, 1); // the battery after the infantry: unit number 2
    const int battery[] = {2};
    // Only unit 2 is selected, so the infantry before it in the hex is passed over and the letter
    // is the battery's 'A'. The last argument is the number of units in the array.
    w.MovementSoundFor(1, 1, battery, 1);
    EXPECT_EQ(w.MovementLetter(), 'A');
}

TEST_F(Sound, MovementSoundsFollowTheMovingSidesDelayAndTheVariants)
{
    SoundFrame &w = Open();
    Place("2.2", 3, 1, CounterColumn); // Confederate cavalry
    Place("1.2.2.3", 1, 1);            // Union infantry
    // The side to move (Union) is slow; the computer plays the Confederates fast.
    _isai[1] = true;
    // A computer side is judged by this delay instead of the player's; 100 is below 1024, so its
    // move is silent and leaves not even a held letter.
    Global_IsAI = 100;
    w.MovementSoundAt(3, 1);
    EXPECT_EQ(w.MovementLetter(), ' ');
    w.MovementSoundAt(1, 1);
    EXPECT_EQ(Plays().size(), 1u);

    // A letter without variants holds the letter but plays nothing.
    w.OnTimer(ApplWindow::MovementSoundTimer);
    Events().clear();
    // Entry 8, for 'I'. With no variant to pick, the letter is still held, unlike the cases where
    // sound is refused outright and the letter stays blank.
    w.Table()._movement_counts['I' - 'A'] = 0;
    w.MovementSoundAt(1, 1);
    EXPECT_EQ(w.MovementLetter(), 'I');
    EXPECT_TRUE(Plays().empty());

    // "sound" off: nothing at all.
    w.OnTimer(ApplWindow::MovementSoundTimer);
    ASSERT_TRUE(SetOption<bool>("sound", false));
    w.MovementSoundAt(1, 1);
    EXPECT_EQ(w.MovementLetter(), ' ');
    EXPECT_FALSE(w.HasTimer(ApplWindow::MovementSoundTimer));
}

// ---------------------------------------------------------------------------------------------
// Music

TEST_F(Sound, NoMusicStartsWithTheFrame)
{
    WriteWave("Music/one.wav", 0.2);
    SoundFrame &w = Open();
    EXPECT_TRUE(IsOptionSet("music"));
    // The setting's first notification, during the window's creation, starts nothing.
    EXPECT_TRUE(FindOption<bool>("music")->IsNotified());
    EXPECT_EQ(_events_at_open, std::vector<std::string>{});
    EXPECT_EQ(w.MusicPlayId(), 0);
}

TEST_F(Sound, APieceAloneInTheFolderPlaysAgainAtItsEnd)
{
    WriteWave("Music/one.wav", 0.2);
    SoundFrame &w = Open();
    w.PlayRandomMusic();
    ASSERT_EQ(Plays(), (std::vector<std::string>{"Music\\one.wav"}));
    EXPECT_EQ(w.MusicFile(), "one.wav");
    // The id is kept because the repeat has the same file name and can be told from the first play
    // only by its new id.
    const int first = w.MusicPlayId();
    EXPECT_NE(first, 0);
    w.Advance(6);
    EXPECT_EQ(Plays(), (std::vector<std::string>{"Music\\one.wav", "Music\\one.wav"}));
    EXPECT_NE(w.MusicPlayId(), first);
    EXPECT_TRUE(w.Player().IsPlaying(w.MusicPlayId()));
    // Music asks for the end notice that starts the next piece.
    EXPECT_EQ(Notices(), (std::vector<bool>{true, true}));
}

// Music may start late and goes to the output that wakes the least; an effect must start at once
// and goes to the short-block one. Each output plays only its own.
TEST_F(Sound, MusicPlaysOnTheLongBlockOutputAndEffectsOnTheShortOne)
{
    WriteWave("Music/one.wav", 1);
    fs::create_directories("Media");
    WriteWave("Media/AWeapon0.wav", 1);
    SoundFrame &w = Open();
    SoundDevice &device = *w.Player().Device();
    w.PlayRandomMusic();
    ASSERT_NE(w.MusicPlayId(), 0);
    EXPECT_TRUE(device.IsOutputOpen(OutputBlock::Long));
    EXPECT_FALSE(device.IsOutputOpen(OutputBlock::Short));
    Global_Delay = 1024;
    ASSERT_TRUE(SetOption<bool>("sound", true));
    ASSERT_NE(w.PlaySound("AWeapon0.wav"), 0);
    EXPECT_TRUE(device.IsOutputOpen(OutputBlock::Short));
    // Both test waves hold the sample 1000: each output hears one of them.
    EXPECT_EQ(device.Render(OutputBlock::Long, 2), std::vector<std::int16_t>(4, 1000));
    EXPECT_EQ(device.Render(OutputBlock::Short, 2), std::vector<std::int16_t>(4, 1000));
    EXPECT_EQ(device.Render(1), std::vector<std::int16_t>(2, 2000));
}

TEST_F(Sound, TwoPiecesAlternate)
{
    // The upper-case ending still counts as a wave file, and the text file must not be picked.
    WriteWave("Music/Alpha.WAV", 0.2);
    WriteWave("Music/beta.wav", 0.2);
    std::ofstream("Music/notes.txt") << "not music\n";
    SoundFrame &w = Open();
    w.PlayRandomMusic();
    for (int i = 0; i < 4; ++i)
        w.Advance(6);
    const std::vector<std::string> plays = Plays();
    // The first piece and one more for each of the four advances. With two pieces and the current
    // one barred, the choice can only swap between them.
    ASSERT_EQ(plays.size(), 5u);
    for (std::size_t i = 1; i < plays.size(); ++i)
        EXPECT_NE(plays[i], plays[i - 1]) << i;
    const std::set<std::string> pieces(plays.begin(), plays.end());
    EXPECT_EQ(pieces, (std::set<std::string>{"Music\\Alpha.WAV", "Music\\beta.wav"}));
}

TEST_F(Sound, AnEmptyFolderPlaysNothing)
{
    SoundFrame &w = Open();
    w.PlayRandomMusic();
    EXPECT_TRUE(Plays().empty());
    EXPECT_EQ(w.MusicPlayId(), 0);
    // A folder that is missing altogether must be taken like an empty one.
    fs::remove_all("Music");
    w.PlayRandomMusic();
    EXPECT_TRUE(Plays().empty());
}

TEST_F(Sound, TheChoiceAmongSeveralPiecesIsFairAndNeverTheCurrentOne)
{
    for (const char *name : {"a.wav", "b.wav", "c.wav", "d.wav"})
        WriteWave(std::string("Music/") + name, 0.1);
    SoundFrame &w = Open();
    std::map<std::string, int> counts;
    // Each pass asks for a new piece while the last is still current. The first starts from an
    // empty name; after that three candidates remain each time, and an even choice gives each
    // piece about 100 of the 400, so a floor of 60 leaves room for chance.
    for (int i = 0; i < 400; ++i) {
        const std::string before = w.MusicFile().Str();
        w.PlayRandomMusic();
        EXPECT_NE(w.MusicFile().Str(), before);
        ++counts[w.MusicFile().Str()];
    }
    ASSERT_EQ(counts.size(), 4u);
    for (const auto &[name, count] : counts)
        EXPECT_GT(count, 60) << name;
}

TEST_F(Sound, MusicOffStopsAtOnceAndOnStartsAPiece)
{
    WriteWave("Music/one.wav", 0.2);
    WriteWave("Music/two.wav", 0.2);
    SoundFrame &w = Open();
    w.PlayRandomMusic();
    const int id = w.MusicPlayId();
    ASSERT_NE(id, 0);
    Events().clear();
    ASSERT_TRUE(ToggleOption("music"));
    // One stop with the music's own id and nothing else: switching off starts no other piece.
    EXPECT_EQ(Events(), (std::vector<std::string>{"stop " + std::to_string(id)}));
    EXPECT_FALSE(w.Player().IsPlaying(id));
    EXPECT_EQ(w.MusicFile(), "");
    EXPECT_EQ(w.MusicPlayId(), 0);

    // An end notice that arrives now starts nothing, and nor does a piece asked for.
    QCoreApplication::postEvent(&w, new PostedMessage(MM_MCINOTIFY, 1, 0));
    // Code 1 would start the next piece if music were on, so this shows that the option still
    // counts when the notice arrives.
    QCoreApplication::sendPostedEvents();
    w.PlayMusic("one.wav");
    EXPECT_EQ(Plays().size(), 0u);

    ASSERT_TRUE(ToggleOption("music"));
    ASSERT_EQ(Plays().size(), 1u);
    EXPECT_NE(w.MusicPlayId(), 0);
}

TEST_F(Sound, OnlyASuccessfulEndStartsTheNextPiece)
{
    WriteWave("Music/one.wav", 0.2);
    SoundFrame &w = Open();
    // These four codes are delivered first and must leave the list empty; code 1 then starts a
    // piece. No music is playing here, so the notice alone is what starts it.
    for (std::intptr_t code : {2, 4, 8, 0})
        QCoreApplication::postEvent(&w, new PostedMessage(MM_MCINOTIFY, code, 0));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(Plays().empty());
    QCoreApplication::postEvent(&w, new PostedMessage(MM_MCINOTIFY, 1, 0));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Plays(), (std::vector<std::string>{"Music\\one.wav"}));
}

TEST_F(Sound, TheRealPlayersEndNoticeStartsTheNextPiece)
{
    WriteWave("Music/short.wav", 0.1);
    // This player runs on its own thread, so nothing is advanced by hand; qWaitFor below runs the
    // event loop through which its notice reaches the window.
    SoundFrame &w = Open(true);
    ASSERT_NE(w.Player().Device(), nullptr) << "no output on SDL's dummy driver";
    w.PlayRandomMusic();
    ASSERT_EQ(Plays().size(), 1u);
    const int first = w.MusicPlayId();
    ASSERT_NE(first, 0);
    // Music alone keeps only the long-block output running.
    EXPECT_TRUE(w.Player().Device()->IsOutputOpen(OutputBlock::Long));
    EXPECT_FALSE(w.Player().Device()->IsOutputOpen(OutputBlock::Short));
    // The player's own thread sees the end within its buffer and a refill period.
    EXPECT_TRUE(QTest::qWaitFor([] { return Plays().size() >= 2; }, TestWaitMs));
    EXPECT_NE(w.MusicPlayId(), first);
}

// ---------------------------------------------------------------------------------------------
// The Settings menu on the frame

using SettingsFrame = Sound;

TEST_F(SettingsFrame, EveryCommandOfTheTableRunsDownTheChainToTheMenu)
{
    SoundFrame &w = Open();
    for (const SettingCommand &command : SettingCommands()) {
        SCOPED_TRACE(command._id);
        const std::string *layer = w.Commands().HandlingLayer(command._id);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(*layer, "OptionsMenu");
    }
    ASSERT_TRUE(w.Commands().Run(1118 + 1)); // "Dark"
    EXPECT_EQ(OptionValue("contourscolor"), 2);
    // Update asks the same chain for a command's state. After Dark is chosen 1119 must be marked
    // and 1117 not, so the mark follows the option's value.
    CommandUi update(1119);
    ASSERT_TRUE(w.Commands().Update(update));
    EXPECT_EQ(update._checked, true);
    CommandUi light(1117);
    ASSERT_TRUE(w.Commands().Update(light));
    EXPECT_EQ(light._checked, false);
    // An id of the range that the menu does not mark keeps its state.
    CommandUi speed(1610);
    ASSERT_TRUE(w.Commands().Update(speed));
    EXPECT_FALSE(speed._checked.has_value());
}

TEST_F(SettingsFrame, HandDrawnMapIsEnabledOnlyWithAPictureLoaded)
{
    SoundFrame &w = Open();
    ASSERT_FALSE(w.MapView()->HasPredrawn());
    CommandUi update(1114);
    // Update answers true although the command is greyed: it has a handler, and the state it fills
    // in is what disables it.
    ASSERT_TRUE(w.Commands().Update(update));
    EXPECT_FALSE(update._enabled);
    EXPECT_EQ(update._checked, false);
    // Greyed, the command does not run from a key or the menu either.
    EXPECT_FALSE(w.Commands().Run(1114));
    EXPECT_EQ(OptionValue("handdrawn3Dmap"), 0);
}

TEST_F(SettingsFrame, KeyHTogglesOutlinesOnlyWhileTheMapViewHasTheFocus)
{
    SoundFrame &w = Open();
    // The main window installs the accelerators at the end of its creation.
    w.LoadAccelerators();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, TestWaitMs));
    const bool before = IsOptionSet("outlines");
    // The key goes to whatever widget has the focus after this call, which may be one of the
    // panel's children.
    w.Panel()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H);
    EXPECT_EQ(IsOptionSet("outlines"), before);
    w.MapView()->setFocus();
    QTest::keyClick(w.MapView(), Qt::Key_H);
    EXPECT_EQ(IsOptionSet("outlines"), !before);
    QTest::keyClick(w.MapView(), Qt::Key_H);
    EXPECT_EQ(IsOptionSet("outlines"), before);
}

TEST_F(SettingsFrame, ClearSettingsAnsweredNoChangesNothing)
{
    SoundFrame &w = Open();
    ASSERT_TRUE(SetOption<ToolBarTypeValue>("toolbartype", ToolBarTypeValue::Large));
    ASSERT_TRUE(SetOption<HexInfoPosition>("info", HexInfoPosition::Right));
    WriteProfileInt(CSmartDialog::Section, "RuleDialog_POS_X", 40);
    std::string asked;
    int type = 0;
    // The hook answers No in place of a person and keeps the text and the type, whose flags make
    // the second button, No, the default.
    SetMessageBoxHook([&](const char *text, const char *caption, int box_type) {
        asked = std::string(caption) + ": " + text;
        type = box_type;
        return IDNO;
    });
    ASSERT_TRUE(w.Commands().Run(40002));
    EXPECT_EQ(asked, "Clear Settings: Are you sure? This will clear all of your existing settings "
                     "and reset the saved position and sizes of all dialog windows.");
    EXPECT_EQ(type, MB_YESNO | MB_DEFBUTTON2);
    EXPECT_EQ(OptionValue("toolbartype"), 5);
    EXPECT_EQ(OptionValue("info"), 1);
    EXPECT_EQ(_panel_right_margin, 188);
    EXPECT_EQ(GetProfileInt(CSmartDialog::Section, "RuleDialog_POS_X", -1), 40);
}

TEST_F(SettingsFrame, ClearSettingsAnsweredYesResetsEverySettingAndTheDialogPlaces)
{
    SoundFrame &w = Open();
    ASSERT_TRUE(SetOption<ToolBarTypeValue>("toolbartype", ToolBarTypeValue::Large));
    ASSERT_TRUE(SetOption<ToolBarCategoryValue>("toolbarcategory", ToolBarCategoryValue::Map));
    ASSERT_TRUE(SetOption<HexInfoPosition>("info", HexInfoPosition::Right));
    ASSERT_TRUE(SetOption<int>("contourscolor", 3));
    WriteProfileInt(CSmartDialog::Section, "RuleDialog_POS_X", 40);
    // Kept from before the reset, so that the smaller toolbar proves the handler ran and not just
    // that the option's value changed.
    const int large_height = _toolbar_height;
    const ToolBarTypeValue previous_toolbar =
        FindOption<ToolBarTypeValue>("toolbartype")->Previous();
    SetMessageBoxHook([](const char *, const char *, int) { return IDYES; });
    ASSERT_TRUE(w.Commands().Run(40002));
    for (const OptionDefaultEntry &entry : OptionDefaults) {
        if (std::string(entry._key) == "rules") continue;
        EXPECT_EQ(OptionValue(entry._key), entry._default) << entry._key;
    }
    // At once, through the handlers: the medium "All" toolbar and the panel on the left.
    EXPECT_EQ(_toolbar_type, 4);
    EXPECT_EQ(_toolbar_category, 0);
    EXPECT_LT(_toolbar_height, large_height);
    EXPECT_EQ(_panel_left_margin, 188);
    EXPECT_EQ(_panel_right_margin, 0);
    EXPECT_LT(w.Panel()->geometry().left(), w.MapView()->geometry().left());
    // The handlers were told, without the previous value being touched.
    EXPECT_EQ(FindOption<ToolBarTypeValue>("toolbartype")->Previous(), previous_toolbar);
    EXPECT_EQ(GetProfileInt(CSmartDialog::Section, "RuleDialog_POS_X", -1), -1);
}

TEST_F(SettingsFrame, OptionalRulesShowsTheBattlesRulesReadOnlyAndAppliesNothing)
{
    SoundFrame &w = Open();
    // The two low bits set are 0x1 and 0x100, bits 0 and 8, and the ticked controls are 101 + 0 =
    // 101 and 101 + 8 = 109. By the same count control 103 stands for bit 2, which is clear.
    w.Engine()->SetOptions(0x3c8000 | 0x1 | 0x100);
    const int rules = w.Engine()->_options;
    ASSERT_TRUE(SetOption<ScrollingTypeValue>("scrollingtype", ScrollingTypeValue::WindowEdge));
    bool shown = false;
    SetDialogHook(RuleDialog::TemplateName, [&](QDialog &dialog) {
        auto &rule = static_cast<RuleDialog &>(dialog);
        shown = true;
        EXPECT_TRUE(rule.IsReadOnly());
        EXPECT_EQ(rule.Rules(), rules);
        EXPECT_TRUE(_pause_auto_scrollX);
        EXPECT_TRUE(IsControlChecked(&dialog, 101));
        EXPECT_TRUE(IsControlChecked(&dialog, 109));
        EXPECT_FALSE(IsControlChecked(&dialog, 103));
        // The click reaches the control but the tick does not change; instead a message is
        // collected, which the last check looks for.
        EXPECT_TRUE(ClickControl(&dialog, 103));
        EXPECT_FALSE(IsControlChecked(&dialog, 103));
        return IDOK;
    });
    ASSERT_TRUE(w.Commands().Run(1207));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(_pause_auto_scrollX);
    EXPECT_EQ(w.Engine()->_options, rules);
    EXPECT_NE(_boxes.find("Optional rules can only be changed"), std::string::npos);
}

} // namespace
