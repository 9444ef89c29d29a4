// Synthesises the game's wave files from noise and tones: every shot, strike, melee and move the
// sound table (game/Data/sounds.dat) can name, by sound letter: I small arms, C carbines, A
// smoothbore guns (and every other explosion), R rifled guns; iMelee and cMelee; the movement of
// gunboats (G), boats (B), leaders (L), wagons (U), guns (A), cavalry (C) and infantry (I); the
// cover and victory fanfares and a drum march.
// Usage: MakeSounds <home folder>; writes below its "Media" and "Music" folders. The same run
// always writes the same bytes.

#include "common/dorq/lib/WaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 22050;
constexpr double Peak = 0.9;
constexpr double TwoPi = 2 * std::numbers::pi;

// A mono track of floating-point samples, mixed into and finally written as 16-bit PCM.
class Track
{
public:
    Track(double seconds, unsigned seed)
        : _samples(static_cast<std::size_t>(seconds * Rate), 0.0)
        , _random(seed)
    {}

    // A burst of noise: sharp attack, exponential decay, darkened by a one-pole low pass
    // (brightness 1 keeps all, towards 0 only the rumble).
    void Noise(double at, double length, double decay, double brightness, double gain)
    {
        std::uniform_real_distribution<double> white(-1.0, 1.0);
        double low = 0;
        ForEach(at, length, [&](double t) {
            low += brightness * (white(_random) - low);
            return gain * low * std::exp(-t / decay) * Attack(t, 0.002);
        });
    }

    // A tone with its overtones weakening by rolloff, a soft attack and a decay.
    void Tone(double at, double length, double frequency, int overtones, double rolloff,
              double decay, double gain)
    {
        ForEach(at, length, [&](double t) {
            double v = 0;
            double weight = 1;
            for (int k = 1; k <= overtones; ++k, weight *= rolloff)
                v += weight * std::sin(TwoPi * frequency * k * t);
            return gain * v * std::exp(-t / decay) * Attack(t, 0.01) * Release(t, length, 0.03);
        });
    }

    // A thump: a sine falling in pitch, the body of a cannon shot or a drum.
    void Thump(double at, double length, double from_hz, double to_hz, double decay, double gain)
    {
        double phase = 0;
        ForEach(at, length, [&](double t) {
            const double f = to_hz + (from_hz - to_hz) * std::exp(-t / (length / 4));
            phase += TwoPi * f / Rate;
            return gain * std::sin(phase) * std::exp(-t / decay) * Attack(t, 0.003);
        });
    }

    // A whistle gliding from one pitch to another: a bullet's zip, a shell in flight.
    void Whistle(double at, double length, double from_hz, double to_hz, double gain)
    {
        double phase = 0;
        ForEach(at, length, [&](double t) {
            const double f = from_hz + (to_hz - from_hz) * (t / length);
            phase += TwoPi * f / Rate;
            return gain * std::sin(phase) * Attack(t, 0.01) * Release(t, length, 0.05);
        });
    }

    // A metallic clang: inharmonic partials ringing down.
    void Clang(double at, double frequency, double gain)
    {
        static constexpr double Partials[] = {1.0, 2.76, 5.40, 8.93};
        ForEach(at, 0.35, [&](double t) {
            double v = 0;
            for (double p : Partials)
                v += std::sin(TwoPi * frequency * p * t) / p;
            return gain * v * std::exp(-t / 0.08) * Attack(t, 0.001);
        });
    }

    double Uniform(double low, double high)
    {
        return std::uniform_real_distribution<double>(low, high)(_random);
    }

    bool Write(const std::filesystem::path &path) const
    {
        double peak = 0;
        for (double v : _samples)
            peak = std::max(peak, std::abs(v));
        const double scale = peak > 0 ? Peak * 32767 / peak : 0;
        std::vector<std::uint8_t> bytes;
        bytes.reserve(_samples.size() * 2);
        for (double v : _samples) {
            const auto s = static_cast<std::int16_t>(std::lround(v * scale));
            bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
        }
        const unsigned error = WaveSave(path.string().c_str(), bytes.size(),
                                        static_cast<std::uint32_t>(_samples.size()),
                                        PcmFormat(1, 16, Rate), bytes.data());
        if (error != 0)
            std::fprintf(stderr, "MakeSounds: cannot write %s (error 0x%X)\n",
                         path.string().c_str(), error);
        return error == 0;
    }

private:
    template <typename Sample>
    void ForEach(double at, double length, Sample sample)
    {
        const auto first = static_cast<std::size_t>(at * Rate);
        const auto count = static_cast<std::size_t>(length * Rate);
        for (std::size_t i = 0; i < count && first + i < _samples.size(); ++i)
            _samples[first + i] += sample(static_cast<double>(i) / Rate);
    }
    static double Attack(double t, double time) { return t < time ? t / time : 1.0; }
    static double Release(double t, double length, double time)
    {
        return t > length - time ? std::max(0.0, (length - t) / time) : 1.0;
    }

    std::vector<double> _samples;
    std::mt19937 _random;
};

// A ragged volley: many muskets within a fraction of a second, then the echo.
Track MusketVolley(unsigned seed, int muskets, double spread)
{
    Track track(2.5, seed);
    for (int i = 0; i < muskets; ++i) {
        const double at = 0.05 + track.Uniform(0, spread);
        track.Noise(at, 0.6, 0.07, track.Uniform(0.35, 0.6), track.Uniform(0.6, 1.0));
        track.Thump(at, 0.15, 180, 70, 0.04, 0.3);
    }
    track.Noise(0.25, 2.0, 0.5, 0.05, 0.6);
    return track;
}

Track Cannon(unsigned seed)
{
    Track track(3.5, seed);
    track.Thump(0.02, 1.5, 90, 35, 0.35, 1.0);
    track.Noise(0.02, 0.8, 0.12, 0.5, 0.9);
    track.Noise(0.05, 3.3, 0.9, 0.03, 1.2);
    return track;
}

Track ShellBurst(unsigned seed)
{
    Track track(2.5, seed);
    track.Noise(0.0, 0.3, 0.03, 0.9, 1.0);
    track.Thump(0.0, 0.8, 120, 40, 0.2, 0.8);
    track.Noise(0.02, 2.4, 0.45, 0.06, 0.9);
    for (int i = 0; i < 12; ++i)
        track.Noise(track.Uniform(0.1, 1.2), 0.05, 0.01, 0.8, 0.15);
    return track;
}

Track Melee(unsigned seed, bool mounted)
{
    Track track(3.0, seed);
    for (int i = 0; i < 14; ++i)
        track.Clang(track.Uniform(0.0, 2.6), track.Uniform(450, 900), track.Uniform(0.3, 0.7));
    for (int i = 0; i < 6; ++i)
        track.Noise(track.Uniform(0.0, 2.5), 0.4, 0.1, 0.15, 0.4);
    if (mounted) {
        // Hooves: paired thumps galloping across the fight.
        for (double at = 0.0; at < 2.8; at += 0.36) {
            track.Thump(at, 0.12, 140, 60, 0.03, 0.6);
            track.Thump(at + 0.09, 0.12, 130, 55, 0.03, 0.5);
        }
    }
    return track;
}

Track Marching(unsigned seed, double step)
{
    Track track(4.0, seed);
    for (double at = 0.0; at < 3.9; at += step) {
        track.Noise(at + track.Uniform(0, 0.03), 0.18, 0.04, 0.25, 0.7);
        track.Noise(at + track.Uniform(0.02, 0.06), 0.18, 0.04, 0.2, 0.5);
    }
    track.Noise(0.0, 4.0, 2.0, 0.02, 0.2);
    return track;
}

// Carbines: fewer, sharper shots in a quick rattle.
Track CarbineFire(unsigned seed, int shots)
{
    Track track(2.0, seed);
    for (int i = 0; i < shots; ++i) {
        const double at = 0.03 + track.Uniform(0, 0.5);
        track.Noise(at, 0.35, 0.035, track.Uniform(0.6, 0.85), track.Uniform(0.5, 0.9));
    }
    track.Noise(0.15, 1.6, 0.35, 0.05, 0.35);
    return track;
}

// A strike of musketry at the target: balls zipping past and thudding home, cries of the line.
Track MusketStrike(unsigned seed, int balls)
{
    Track track(2.2, seed);
    for (int i = 0; i < balls; ++i) {
        const double at = track.Uniform(0, 1.2);
        track.Whistle(at, 0.12, track.Uniform(1800, 2600), track.Uniform(700, 1000), 0.25);
        track.Thump(at + 0.1, 0.08, 160, 80, 0.02, track.Uniform(0.2, 0.5));
    }
    track.Noise(0.0, 2.0, 0.6, 0.04, 0.25);
    return track;
}

// A rifled gun: a sharper report than the smoothbore's and the shell whistling away.
Track RifledGun(unsigned seed)
{
    Track track(3.0, seed);
    track.Noise(0.02, 0.25, 0.03, 0.9, 1.0);
    track.Thump(0.02, 1.0, 130, 45, 0.22, 0.9);
    track.Noise(0.05, 2.6, 0.7, 0.04, 0.9);
    track.Whistle(0.15, 1.4, 1500, 900, 0.12);
    return track;
}

// A rifled shell coming in: its whistle falling, then the burst.
Track IncomingShell(unsigned seed)
{
    Track track(3.2, seed);
    track.Whistle(0.0, 0.8, 1900, 600, 0.3);
    track.Noise(0.8, 0.3, 0.03, 0.9, 1.0);
    track.Thump(0.8, 0.8, 120, 40, 0.2, 0.8);
    track.Noise(0.82, 2.3, 0.45, 0.06, 0.9);
    return track;
}

// Hooves: each horse's four beats, at a walk, a trot or a gallop.
Track Hooves(unsigned seed, int horses, double stride, double seconds)
{
    Track track(seconds, seed);
    for (int h = 0; h < horses; ++h) {
        const double offset = track.Uniform(0, stride);
        for (double at = offset; at < seconds - 0.2; at += stride)
            for (int beat = 0; beat < 4; ++beat)
                track.Thump(at + beat * stride / 4.6, 0.1, 150, 70, 0.025, track.Uniform(0.3, 0.6));
    }
    track.Noise(0.0, seconds, 2.0, 0.02, 0.15);
    return track;
}

// A battery on the move: iron tyres rumbling, chains jingling, the team's hooves.
Track GunCarriage(unsigned seed)
{
    Track track = Hooves(seed, 4, 0.62, 4.0);
    track.Noise(0.0, 4.0, 3.0, 0.015, 1.0);
    for (int i = 0; i < 10; ++i)
        track.Clang(track.Uniform(0, 3.6), track.Uniform(1800, 2600), 0.08);
    return track;
}

// A wagon: creaking wheels and harness under the horses.
Track Wagon(unsigned seed)
{
    Track track = Hooves(seed, 2, 0.8, 4.0);
    for (double at = 0.2; at < 3.8; at += 0.9)
        track.Tone(at + track.Uniform(0, 0.1), 0.35, track.Uniform(330, 420), 4, 0.6, 0.2, 0.25);
    track.Noise(0.0, 4.0, 3.0, 0.015, 0.6);
    return track;
}

// A gunboat under steam: the engine's chuff, the paddles' wash, the hull's hum.
Track Steam(unsigned seed)
{
    Track track(4.0, seed);
    for (double at = 0.0; at < 3.9; at += 0.32)
        track.Noise(at, 0.25, 0.06, 0.35, 0.6);
    for (double at = 0.1; at < 3.9; at += 0.64)
        track.Noise(at, 0.5, 0.15, 0.7, 0.35);
    track.Tone(0.0, 4.0, 55, 3, 0.5, 6.0, 0.3);
    return track;
}

// A boat rowed across: the oars dip and pull.
Track Oars(unsigned seed)
{
    Track track(4.0, seed);
    for (double at = 0.1; at < 3.8; at += 1.15) {
        track.Noise(at, 0.3, 0.08, 0.75, 0.7);
        track.Noise(at + 0.25, 0.6, 0.25, 0.3, 0.35);
        track.Tone(at + 0.5, 0.2, track.Uniform(250, 300), 3, 0.5, 0.1, 0.15);
    }
    return track;
}

// A bugle plays only the notes of its harmonic series; each call is a list of
// {start, length, harmonic} over a fundamental.
struct Note
{
    double _at;
    double _length;
    int _harmonic;
};

Track Bugle(unsigned seed, double fundamental, const std::vector<Note> &notes, double seconds)
{
    Track track(seconds, seed);
    for (const Note &n : notes)
        track.Tone(n._at, n._length, fundamental * n._harmonic, 6, 0.55, 1.5, 0.5);
    return track;
}

Track DrumMarch(unsigned seed)
{
    Track track(12.0, seed);
    const double beat = 0.5;
    for (int bar = 0; bar < 6; ++bar) {
        const double start = bar * 4 * beat;
        track.Thump(start, 0.5, 110, 60, 0.15, 1.0);
        track.Thump(start + 2 * beat, 0.5, 110, 60, 0.15, 0.8);
        for (int roll = 0; roll < 5; ++roll)
            track.Noise(start + beat + roll * 0.06, 0.1, 0.02, 0.7, 0.35);
        track.Noise(start + 3 * beat, 0.12, 0.03, 0.7, 0.5);
        track.Noise(start + 3.5 * beat, 0.12, 0.03, 0.7, 0.4);
    }
    // A fife line over the drums, on a plain scale.
    static constexpr double Scale[] = {587.3, 659.3, 740.0, 784.0, 880.0, 987.8};
    static constexpr int Tune[] = {0, 2, 4, 2, 3, 1, 0, 0, 2, 4, 5, 4, 3, 2, 1, 0,
                                   4, 4, 5, 4, 3, 2, 3, 4, 2, 1, 0, 1, 2, 1, 0, 0};
    double at = 0;
    for (int n : Tune) {
        track.Tone(at, beat * 0.7, Scale[n], 3, 0.3, 2.0, 0.25);
        at += beat * 0.75;
    }
    return track;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeSounds <home folder>\n");
        return 2;
    }
    const std::filesystem::path home = argv[1];
    const std::filesystem::path media = home / "Media";
    const std::filesystem::path music = home / "Music";
    std::filesystem::create_directories(media);
    std::filesystem::create_directories(music);

    // Every file the sound table names: its letters and their variant counts.
    bool ok = true;
    ok &= MusketVolley(11, 40, 0.35).Write(media / "IWeapon0.wav");
    ok &= MusketVolley(12, 25, 0.6).Write(media / "IWeapon1.wav");
    ok &= MusketVolley(13, 12, 1.1).Write(media / "IWeapon2.wav");
    ok &= MusketStrike(14, 14).Write(media / "IExplosion0.wav");
    ok &= MusketStrike(15, 9).Write(media / "IExplosion1.wav");
    ok &= MusketStrike(16, 20).Write(media / "IExplosion2.wav");
    ok &= CarbineFire(17, 14).Write(media / "CWeapon0.wav");
    ok &= CarbineFire(18, 8).Write(media / "CWeapon1.wav");
    ok &= MusketStrike(19, 7).Write(media / "CExplosion0.wav");
    ok &= MusketStrike(20, 11).Write(media / "CExplosion1.wav");
    ok &= Cannon(21).Write(media / "AWeapon0.wav");
    ok &= Cannon(22).Write(media / "AWeapon1.wav");
    ok &= Cannon(23).Write(media / "AWeapon2.wav");
    ok &= ShellBurst(31).Write(media / "AExplosion0.wav");
    ok &= ShellBurst(32).Write(media / "AExplosion1.wav");
    ok &= ShellBurst(33).Write(media / "AExplosion2.wav");
    ok &= RifledGun(24).Write(media / "RWeapon0.wav");
    ok &= RifledGun(25).Write(media / "RWeapon1.wav");
    ok &= IncomingShell(34).Write(media / "RExplosion0.wav");
    ok &= IncomingShell(35).Write(media / "RExplosion1.wav");
    ok &= Melee(41, false).Write(media / "iMelee0.wav");
    ok &= Melee(43, false).Write(media / "iMelee1.wav");
    ok &= Melee(42, true).Write(media / "cMelee0.wav");
    ok &= Melee(44, true).Write(media / "cMelee1.wav");
    ok &= Marching(51, 0.55).Write(media / "IMovement0.wav");
    ok &= Marching(52, 0.36).Write(media / "IMovement1.wav");
    ok &= Hooves(53, 6, 0.5, 4.0).Write(media / "CMovement0.wav");
    ok &= Hooves(54, 8, 0.36, 4.0).Write(media / "CMovement1.wav");
    ok &= GunCarriage(55).Write(media / "AMovement0.wav");
    ok &= GunCarriage(56).Write(media / "AMovement1.wav");
    ok &= Hooves(57, 1, 0.5, 3.0).Write(media / "LMovement0.wav");
    ok &= Wagon(58).Write(media / "UMovement0.wav");
    ok &= Steam(59).Write(media / "GMovement0.wav");
    ok &= Oars(60).Write(media / "BMovement0.wav");

    constexpr double Bb3 = 116.5;
    ok &= Bugle(61, Bb3,
                {{0.0, 0.25, 3},
                 {0.3, 0.25, 4},
                 {0.6, 0.25, 5},
                 {0.9, 0.6, 6},
                 {1.6, 0.25, 5},
                 {1.9, 1.2, 6}},
                3.4)
              .Write(media / "cover.wav");
    ok &= Bugle(62, Bb3,
                {{0.0, 0.3, 4}, {0.35, 0.3, 5}, {0.7, 0.3, 6}, {1.05, 0.3, 8}, {1.4, 1.3, 8}}, 3.0)
              .Write(media / "uvictory.wav");
    ok &= Bugle(63, Bb3 * 1.5,
                {{0.0, 0.3, 3}, {0.35, 0.3, 4}, {0.7, 0.3, 5}, {1.05, 0.3, 4}, {1.4, 1.3, 6}}, 3.0)
              .Write(media / "cvictory.wav");
    ok &= Bugle(64, Bb3, {{0.0, 0.8, 4}, {0.9, 0.8, 3}, {1.8, 1.4, 4}}, 3.4)
              .Write(media / "nvictory.wav");
    ok &= DrumMarch(71).Write(music / "march.wav");
    return ok ? 0 : 1;
}
