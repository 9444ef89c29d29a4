// The frame's sound effects and music: fire, explosion, melee and movement sounds chosen through
// the sound table, with the map view's animations, and music at random from the music folder,
// all through the frame's one sound player.

#include "common/addons/lib/Logging.h"
#include "common/dorq/lib/SoundDS.h"
#include "common/platform/FilePath.h"
#include "gr/Draw.h"
#include "src/Ai/Control.h"
#include "src/Base/Counter.h"
#include "src/Base/Hex.h"
#include "zrk/Appl.h"

#include <QDir>
#include <QStringList>

#include <array>
#include <cstdio>
#include <string>

namespace {

// The five choices that each keep a generator of their own.
enum class SoundChoice : int {
    Weapon,
    Melee,
    Explosion,
    Movement,
    Music,
};
// Must equal the number of SoundChoice values, since each value is used directly as an index into
// the generator array.
constexpr int SoundChoiceCount = 5;

// Each format takes a letter and then a variant, so 'A' and 2 give "AWeapon2.wav".
constexpr const char *WeaponFormat = "%cWeapon%d.wav";
constexpr const char *ExplosionFormat = "%cExplosion%d.wav";
constexpr const char *MeleeFormat = "%cMelee%d.wav";
constexpr const char *MovementFormat = "%cMovement%d.wav";
constexpr const char *MusicPattern = "*.wav";
constexpr char PathSeparator = '\\';

// Sound letters.
constexpr char GunsLetter = 'A';
constexpr char InfantryLetter = 'I';
constexpr char GunboatLetter = 'G';
constexpr char BoatLetter = 'B';
constexpr char LeaderLetter = 'L';
constexpr char WagonLetter = 'U';
constexpr char CavalryLetter = 'C';
// The melee letters differ from the movement letters 'I' and 'C' only in case, so they must stay
// lower case.
constexpr char InfantryMeleeLetter = 'i';
constexpr char MountedMeleeLetter = 'c';

// The generators, made at their first use and kept for the rest of the program; a test or a
// benchmark may fix their seed.
struct SoundGenerators
{
    std::array<std::optional<RandomSC>, SoundChoiceCount> _generators;
    // Read only when a generator is made; changing it alone does not touch a generator that
    // already exists.
    std::optional<int> _seed;
};

SoundGenerators &Generators()
{
    static SoundGenerators generators;
    return generators;
}

RandomSC &GeneratorOf(SoundChoice choice)
{
    SoundGenerators &all = Generators();
    std::optional<RandomSC> &generator = all._generators[static_cast<std::size_t>(choice)];
    // With a fixed seed all the choices start from the same number, yet each advances by itself:
    // an extra movement sound does not shift the sequence of weapon sounds.
    if (!generator) generator.emplace(all._seed ? *all._seed : TimeSeed());
    return *generator;
}

// A variant from 0 to count - 1.
int Variant(SoundChoice choice, int count)
{
    // The cast drops the fraction: a draw of 0.7 with a count of 3 gives 2.1 and so variant 2.
    // Callers must first turn away a count of 0 or less.
    return static_cast<int>(GeneratorOf(choice).Next() * count);
}

std::string SoundName(const char *format, char letter, int variant)
{
    // The longest name is an explosion's: one letter, nine for the word, up to eleven for the
    // number and four for the ending, 25 characters in all, so nothing is cut off.
    std::array<char, 64> name{};
    std::snprintf(name.data(), name.size(), format, letter, variant);
    return name.data();
}

} // namespace

String &JoinPath(String &buffer, const char *folder, const char *name)
{
    std::string joined = folder != nullptr ? folder : "";
    // The separator is added only between two parts: "Media" and "a.wav" give "Media\a.wav", while
    // an empty or null folder gives just "a.wav".
    if (!joined.empty() && joined.back() != PathSeparator) joined += PathSeparator;
    joined += name != nullptr ? name : "";
    // Assigned last, from a finished copy, so the folder or the name may point into the buffer's
    // own text.
    buffer = String(joined);
    return buffer;
}

void ApplWindow::SetSoundSeed(std::optional<int> seed)
{
    SoundGenerators &all = Generators();
    all._seed = seed;
    // Dropping the generators makes the next choice build a new one from the seed just stored.
    // Passing no seed returns to seeds taken from the time.
    for (std::optional<RandomSC> &generator : all._generators)
        generator.reset();
}

// ---------------------------------------------------------------------------------------------
// The player

int ApplWindow::PlayerPlay(const String &path, std::unique_ptr<SoundNotify> notify,
                           OutputBlock block)
{
    // Taken before the notice is moved into the player, after which the pointer would be null.
    const bool with_notice = notify != nullptr;
    const int id = _sound_player != nullptr
                       ? _sound_player->Play(path.Text(), std::move(notify), false, block)
                       : 0;
    // The recorder hears of a play even when there is no player; the id it gets is then 0.
    if (_sound_recorder) _sound_recorder({false, path.Str(), id, with_notice});
    return id;
}

void ApplWindow::PlayerStop(int id)
{
    // Id 0 names no sound: nothing plays to stop.
    if (id == 0) return;
    if (_sound_recorder) _sound_recorder({true, {}, id, false});
    if (_sound_player != nullptr) (void)_sound_player->Stop(id);
}

bool ApplWindow::EffectDelayGate() const
{
    // A side with a shorter delay than this gets no effects. The test reads the side whose turn it
    // is, not the owner of the item that fires.
    return Delay(_engine->CurrentSide()) >= SlowSoundDelay;
}

bool ApplWindow::IsObliqueView() const
{
    return _draw != nullptr && _draw->Is3D();
}

int ApplWindow::PlaySound(const char *file_name)
{
    // A result of 0 stands for a sound that was held back as well as for a missing player;
    // PlayerStop accepts it and does nothing.
    if (!IsOptionSet("sound") || !EffectDelayGate()) return 0;
    String path;
    return PlayerPlay(JoinPath(path, _sounds_folder.Text(), file_name), nullptr,
                      OutputBlock::Short);
}

// ---------------------------------------------------------------------------------------------
// Fire, explosions and melee

char ApplWindow::FireLetter(const SoundsDat &table, const Item *item)
{
    if (item == nullptr) return GunsLetter;
    // The table's letter for the weapon comes first. Only a weapon without one falls back on
    // whether the item has guns.
    const char letter = table.LetterFor(item->WeaponCode());
    if (letter != SoundsDat::NoLetter) return letter;
    return item->HasGuns() ? GunsLetter : InfantryLetter;
}

void ApplWindow::FireSound(const Item *item, bool weapon)
{
    if (!EffectDelayGate()) return;
    const char letter = FireLetter(*_sounds_dat, item);
    // The weapon's count also serves its explosion sounds, so a letter needs as many explosion
    // files as weapon files.
    const int count = _sounds_dat->WeaponCount(letter);
    if (count <= 0) return;
    // Drawn before PlaySound looks at the "sound" setting, so the sequence advances even while
    // sound is switched off.
    const int variant = Variant(SoundChoice::Weapon, count);
    (void)PlaySound(SoundName(weapon ? WeaponFormat : ExplosionFormat, letter, variant).c_str());
}

// Shows a shot in order: the map is brought up to date, then come the weapon's sound, the firing
// animation, the explosion sound and last the hit. The delay gate holds back only the sounds; the
// animations depend on the settings and the view.
void ApplWindow::FireEffects(const Item *item, DirectionSet facing, int from_column, int from_row,
                             int target_column, int target_row)
{
    XC_TRACE(TraceLevel);
    repaint();
    _draw->RedrawUnless3D();
    const bool gate = EffectDelayGate();
    if (gate) FireSound(item, true);
    if (IsOptionSet("sound") || IsObliqueView())
        _draw->AnimateFiring(item, facing, from_column, from_row);
    if (gate) FireSound(item, false);
    if (IsObliqueView()) _draw->AnimateHit(item, _engine->CurrentSide(), target_column, target_row);
}

void ApplWindow::UnitFireEffects(int column, int row, int position, int target_column,
                                 int target_row)
{
    const Item *item = nullptr;
    DirectionSet facing(DirectionNone);
    if (_engine->IsOnMap(column, row)) {
        // Positions count from 1 at the head of the stack. Off the map, or past the end of the
        // stack, the item stays null and the facing none, and the effects still run, with the
        // letter for guns.
        int n = 1;
        for (const HexStack::Node *node = _engine->_units[column][row].Head(); node != nullptr;
             node = node->_next, ++n) {
            if (n != position) continue;
            item = node->_value._item;
            facing = node->_value._facing;
            break;
        }
    }
    FireEffects(item, facing, column, row, target_column, target_row);
}

void ApplWindow::ExplosionEffects(const Item *item, int column, int row)
{
    XC_TRACE(TraceLevel);
    repaint();
    _draw->RedrawUnless3D();
    if (EffectDelayGate()) {
        // The explosion always uses the letter for guns, whatever the item; the item matters only
        // to the hit animation below.
        const int count = _sounds_dat->WeaponCount(GunsLetter);
        if (count > 0) {
            const int variant = Variant(SoundChoice::Explosion, count);
            (void)PlaySound(SoundName(ExplosionFormat, GunsLetter, variant).c_str());
        }
    }
    if (IsObliqueView()) _draw->AnimateHit(item, _engine->CurrentSide(), column, row);
}

// True when every unit in the hex is cavalry with the column flag; one other unit makes it false.
// Counters that are not units, such as leaders, are passed over and do not decide.
bool ApplWindow::IsMountedMelee(int column, int row) const
{
    if (!_engine->IsOnMap(column, row)) return false;
    const HexStack &stack = _engine->_units[column][row];
    if (stack.IsEmpty()) return false;
    for (const HexStack::Node *node = stack.Head(); node != nullptr; node = node->_next) {
        const Counter &counter = node->_value;
        if (counter._item == nullptr || counter._item->Type() != ItemUnit) continue;
        if (counter._item->Arm() != ArmCavalry || !counter.Has(CounterColumn)) return false;
    }
    return true;
}

void ApplWindow::MeleeEffects(int column, int row)
{
    XC_TRACE(TraceLevel);
    if (EffectDelayGate()) {
        const bool mounted = IsMountedMelee(column, row);
        // The same flag picks the count and the letter, so that the variant stays within the files
        // of that letter.
        const int count = _sounds_dat->MeleeCount(mounted);
        if (count > 0) {
            const int variant = Variant(SoundChoice::Melee, count);
            const char letter = mounted ? MountedMeleeLetter : InfantryMeleeLetter;
            (void)PlaySound(SoundName(MeleeFormat, letter, variant).c_str());
        }
    }
    if (IsObliqueView()) _draw->AnimateBlast(_engine->CurrentSide(), column, row);
}

// ---------------------------------------------------------------------------------------------
// Movement

char ApplWindow::MovementLetterOf(const Counter &counter, int terrain)
{
    // The first match wins, so the order matters. A leader in boats on water sounds as a boat, but
    // on land as a leader; cavalry that has guns sounds as guns.
    const Item *item = counter._item;
    if (item == nullptr) return InfantryLetter;
    const int type = item->Type();
    if (type == ItemGunboat) return GunboatLetter;
    if (counter.Has(CounterInBoats) && terrain == TerrainWater) return BoatLetter;
    if (type == ItemLeader) return LeaderLetter;
    if (type == ItemSupply) return WagonLetter;
    if (item->HasGuns()) return GunsLetter;
    if (item->Arm() == ArmCavalry) return CavalryLetter;
    return InfantryLetter;
}

void ApplWindow::MovementSound(int column, int row, const Counter &counter)
{
    if (!IsOptionSet("sound")) return;
    // The delay tested here is that of the moving counter's side. PlaySound then tests the current
    // side's as well, so both must be long enough.
    const int side = counter._item != nullptr ? counter._item->_side : _engine->CurrentSide();
    if (Delay(side) < SlowSoundDelay) return;
    const int terrain = _engine->IsOnMap(column, row) ? _engine->Terrain(column, row) : -1;
    const char letter = MovementLetterOf(counter, terrain);
    // While a letter is held, further moves of the same kind stay silent. Infantry after infantry
    // gives one sound; cavalry in between sounds at once and takes over the hold.
    if (letter == _movement_letter) return;
    _movement_letter = letter;
    // SetTimer replaces a running timer of the same id, so the hold starts afresh at each change
    // of letter, even for a letter that has no files.
    SetTimer(MovementSoundTimer, MovementSoundHold);
    const int count = _sounds_dat->MovementCount(letter);
    if (count <= 0) return;
    const int variant = Variant(SoundChoice::Movement, count);
    _movement_sound_id = PlaySound(SoundName(MovementFormat, letter, variant).c_str());
}

void ApplWindow::MovementSoundAt(int column, int row)
{
    if (!_engine->IsOnMap(column, row)) return;
    // One counter, the highest in rank, speaks for the whole stack; a hex that yields none stays
    // silent.
    if (const Counter *counter = _engine->HighestRankingCounter(column, row))
        MovementSound(column, row, *counter);
}

void ApplWindow::MovementSoundFor(int column, int row, const int *positions, int count)
{
    if (!_engine->IsOnMap(column, row) || positions == nullptr || count <= 0) return;
    if (const Counter *counter = _engine->HighestRankingSelected(column, row, positions, count))
        MovementSound(column, row, *counter);
}

void ApplWindow::OnMovementSoundTimer()
{
    // A Qt timer repeats until it is killed, and the hold must end only once.
    KillTimer(MovementSoundTimer);
    _movement_letter = NoMovementLetter;
}

// ---------------------------------------------------------------------------------------------
// Music

void ApplWindow::PlayMusic(const char *file_name)
{
    XC_TRACE(TraceLevel);
    if (!IsOptionSet("music")) return;
    String path;
    JoinPath(path, _music_folder.Text(), file_name);
    // Stopped before the new id overwrites the old one, or the earlier piece could no longer be
    // stopped.
    PlayerStop(_music_id);
    auto notify = std::make_unique<SoundNotify>();
    notify->_window = this;
    notify->_message = MusicNotifyMessage;
    // OnMciNotify compares its code with this value and then picks the next piece, which keeps the
    // music going.
    notify->_wparam = MusicEndedCode;
    notify->_lparam = 0;
    // A piece may start three quarters of a second late: it plays on the output that wakes the
    // least.
    _music_id = PlayerPlay(path, std::move(notify), OutputBlock::Long);
    // Remembered so that the next random choice can pass over this piece.
    _music_file = file_name;
}

void ApplWindow::PlayRandomMusic()
{
    XC_TRACE(TraceLevel);
    const std::string remembered = _music_file.Str();
    // The folder's wave files whatever the case of their names, as every name of the home folder.
    const QDir folder(QString::fromStdString(RealPath(_music_folder.Str())));
    const QStringList files =
        folder.entryList({QString::fromLatin1(MusicPattern)}, QDir::Files, QDir::Name);
    // Starting from the remembered piece lets it play again when the folder offers no other. With
    // nothing remembered and no files the name stays empty and nothing plays.
    std::string chosen = remembered;
    RandomChooser chooser(&GeneratorOf(SoundChoice::Music));
    for (const QString &file : files) {
        const std::string name = file.toStdString();
        if (name == remembered) continue;
        // The last file accepted is the one that plays. With a, b and c in the folder and b
        // remembered, only a and c are offered.
        if (chooser.Offer()) chosen = name;
    }
    if (!chosen.empty()) PlayMusic(chosen.c_str());
}

void ApplWindow::StopMusic()
{
    XC_TRACE(TraceLevel);
    PlayerStop(_music_id);
    _music_id = 0;
    // Forgetting the name lets any piece, the last one included, be chosen when music is switched
    // on again.
    _music_file = "";
}

void ApplWindow::OnMciNotify(std::intptr_t code, std::intptr_t)
{
    if (code == MusicEndedCode) PlayRandomMusic();
}

void ApplWindow::AddSoundOptionHandlers(OptionHandlers &handlers)
{
    handlers.Add<bool>("music", [this](bool, bool on, bool first) {
        // The first call only reports the initial setting; music starts or stops on later changes
        // alone.
        if (first) return;
        if (on)
            PlayRandomMusic();
        else
            StopMusic();
    });
}
