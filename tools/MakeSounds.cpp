// Synthesises the game's wave files from noise and tones: musket volleys, cannon shots and
// impacts, infantry and cavalry melee, marching, the cover and victory fanfares and a drum march.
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

    bool ok = true;
    ok &= MusketVolley(11, 40, 0.35).Write(media / "AWeapon0.wav");
    ok &= MusketVolley(12, 25, 0.6).Write(media / "AWeapon1.wav");
    ok &= Cannon(21).Write(media / "BWeapon0.wav");
    ok &= ShellBurst(31).Write(media / "AExplosion0.wav");
    ok &= Melee(41, false).Write(media / "iMelee0.wav");
    ok &= Melee(42, true).Write(media / "cMelee0.wav");
    ok &= Marching(51, 0.55).Write(media / "AMovement0.wav");
    ok &= Marching(52, 0.36).Write(media / "BMovement0.wav");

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
