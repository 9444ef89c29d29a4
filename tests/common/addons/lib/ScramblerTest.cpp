#include "common/addons/lib/Scrambler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// A generator that always answers the same fraction.
class FixedRandom : public Random
{
public:
    explicit FixedRandom(long double value)
        : _value(value)
    {}
    long double Next() override { return _value; }

private:
    long double _value;
};

TEST(ScramblerRotor, AdvancesPastTildeToTheBlank)
{
    ScramblerRotor rotor;
    rotor.SetPosition('~');
    rotor.Advance();
    EXPECT_EQ(rotor.Position(), ' ');
    rotor.Advance();
    EXPECT_EQ(rotor.Position(), '!');
}

TEST(ScramblerRotor, ShiftsAddAndSubtractThePositionWithinThePrintables)
{
    ScramblerRotor rotor;
    rotor.SetPosition('"'); // shift by 2
    EXPECT_EQ(rotor.EntryShift('a'), 'c');
    EXPECT_EQ(rotor.EntryShift('~'), '!');
    EXPECT_EQ(rotor.ExitShift('c'), 'a');
    EXPECT_EQ(rotor.ExitShift(' '), '}');
}

TEST(TextScrambler, UnkeyedMachineIsTheIdentity)
{
    TextScrambler scrambler(2);
    EXPECT_STREQ(scrambler.ScrambleText("Hello, map ~"), "Hello, map ~");
}

TEST(TextScrambler, KeyFromZeroDrawsWireTheLastFreeCandidates)
{
    // With every draw 0 each choice takes the last free candidate: rotors and reflector map c to
    // 158 - c, both rotors start at the blank with the blank as notch.
    TextScrambler scrambler(2);
    FixedRandom zero(0.0L);
    scrambler.Key(zero);
    EXPECT_EQ(scrambler.Rotor(0).Position(), ' ');
    EXPECT_EQ(scrambler.Rotor(0).Notch(), ' ');
    EXPECT_EQ(scrambler.Rotor(0).Forward(' '), '~');
    EXPECT_EQ(scrambler.Rotor(1).Backward('!'), '}');
    // Worked through by hand: rotor 0 at '!' shifts by one, rotor 1 at the blank not at all.
    EXPECT_EQ(scrambler.EncodeChar(' '), 'z');

    TextScrambler again(2);
    again.Key(zero);
    EXPECT_EQ(again.EncodeChar('z'), ' ');
}

TEST(TextScrambler, KeyFromHighDrawsKeepsTheFirstCandidates)
{
    TextScrambler scrambler(1);
    FixedRandom high(0.9L);
    scrambler.Key(high);
    EXPECT_EQ(scrambler.Rotor(0).Position(), 'u'); // 32 + 85
    EXPECT_EQ(scrambler.Rotor(0).Forward('A'), 'A');
    // Identity wiring everywhere: the machine changes nothing.
    EXPECT_STREQ(scrambler.ScrambleText("Same text"), "Same text");
}

TEST(TextScrambler, KeyingMakesOneDrawPerFreeCandidateInAscendingOrder)
{
    // A draw of 0.4 takes the first and second candidates offered, never a later one: each
    // rotor character goes to the next free one, and the reflector pairs neighbours.
    TextScrambler scrambler(1);
    FixedRandom low(0.4L);
    scrambler.Key(low);
    EXPECT_EQ(scrambler.Rotor(0).Position(), 'F'); // 32 + 38
    EXPECT_EQ(scrambler.Rotor(0).Forward('A'), 'B');
    EXPECT_EQ(scrambler.Rotor(0).Forward('}'), '~');
    EXPECT_EQ(scrambler.Rotor(0).Forward('~'), ' ');
    EXPECT_EQ(scrambler.EncodeChar('A'), 'B'); // worked through by hand

    TextScrambler again(1);
    again.Key(low);
    EXPECT_EQ(again.EncodeChar('B'), 'A');
}

TEST(TextScrambler, SecondRotorAdvancesExactlyWhenTheFirstReachesItsNotch)
{
    TextScrambler scrambler(2);
    FixedRandom zero(0.0L);
    scrambler.Key(zero);
    for (int i = 1; i <= 94; ++i) {
        scrambler.EncodeChar('a');
        ASSERT_EQ(scrambler.Rotor(0).Position(), 32 + i);
        ASSERT_EQ(scrambler.Rotor(1).Position(), ' ');
    }
    scrambler.EncodeChar('a'); // the first rotor comes round to its notch, the blank
    EXPECT_EQ(scrambler.Rotor(0).Position(), ' ');
    EXPECT_EQ(scrambler.Rotor(1).Position(), '!');
    scrambler.EncodeChar('a');
    EXPECT_EQ(scrambler.Rotor(1).Position(), '!');
}

TEST(TextScrambler, SameNumberScramblesAlikeAndScramblingAgainRestores)
{
    std::string text;
    for (int round = 0; round < 3; ++round)
        for (int c = 32; c <= 126; ++c)
            text += static_cast<char>(c);
    for (int key : {0, 1, 42, -7, 123456789}) {
        SCOPED_TRACE(key);
        TextScrambler first(2);
        TextScrambler second(2);
        TextScrambler third(2);
        first.KeyFromNumber(key);
        second.KeyFromNumber(key);
        third.KeyFromNumber(key);
        const std::string scrambled = first.ScrambleText(text.c_str());
        EXPECT_EQ(scrambled, second.ScrambleText(text.c_str()));
        EXPECT_NE(scrambled, text);
        for (char c : scrambled)
            EXPECT_TRUE(c >= 32 && c <= 126);
        EXPECT_EQ(std::string(third.ScrambleText(scrambled.c_str())), text);
    }
}

TEST(TextScrambler, KeyFromTextSumsSignedBytes)
{
    TextScrambler by_text(2);
    TextScrambler by_number(2);
    by_text.KeyFromText("AB\xff"); // 65 + 66 - 1
    by_number.KeyFromNumber(130);
    const std::string text = "The quick brown fox";
    EXPECT_EQ(std::string(by_text.ScrambleText(text.c_str())),
              std::string(by_number.ScrambleText(text.c_str())));
}

TEST(TextScrambler, ControlCharacterStepsTheRotorsAndPassesUnchanged)
{
    TextScrambler scrambler(2);
    scrambler.KeyFromNumber(5);
    const char before = scrambler.Rotor(0).Position();
    EXPECT_EQ(scrambler.EncodeChar('\n'), '\n');
    EXPECT_NE(scrambler.Rotor(0).Position(), before);
}

// Long texts through machines of one to three rotors and many keys, every answer folded into
// one number: the number the machine gave when each character went through the rotors' own
// passes one by one. A faster machine must scramble every character alike.
TEST(TextScrambler, ScramblesLongTextsAsTheRotorPassesDo)
{
    std::string text;
    for (int i = 0; i < 9000; ++i)
        text += static_cast<char>(i % 7 == 6 ? '\n' : 32 + (i * 37 + i / 95) % 95);
    std::uint64_t digest = 14695981039346656037ull;
    for (int rotors = 1; rotors <= 3; ++rotors) {
        for (int key = -3; key < 12; ++key) {
            TextScrambler scrambler(rotors);
            scrambler.KeyFromNumber(key * 7919);
            for (const char c : std::string(scrambler.ScrambleText(text.c_str()))) {
                digest ^= static_cast<unsigned char>(c);
                digest *= 1099511628211ull;
            }
        }
    }
    EXPECT_EQ(digest, 17572832600705767188u);
}

// A text scrambled in pieces of every length, the rotors carried from piece to piece, comes out
// as it does a character at a time: control characters step the rotors and pass unchanged, and
// the next rotor is carried at the notch; keyed machines and the unkeyed one alike.
TEST(TextScrambler, PiecesScrambleAsSingleCharacters)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += static_cast<char>(i % 11 == 10 ? '\r' : 32 + (i * 53 + i / 7) % 95);
    for (int rotors = 1; rotors <= 3; ++rotors) {
        for (const int key : {0, 1863, -42}) {
            SCOPED_TRACE(testing::Message() << rotors << " rotors, key " << key);
            TextScrambler one(rotors);
            TextScrambler pieces(rotors);
            if (key != 0) {
                one.KeyFromNumber(key);
                pieces.KeyFromNumber(key);
            }
            std::string expected;
            for (const char c : text)
                expected += one.EncodeChar(c);
            std::string got = text;
            size_t at = 0;
            for (size_t piece = 0; at < got.size(); ++piece) {
                const size_t n = std::min(piece % 97, got.size() - at);
                pieces.EncodeChars(got.data() + at, n);
                at += n;
            }
            EXPECT_EQ(got, expected);
            for (int r = 0; r < rotors; ++r)
                EXPECT_EQ(pieces.Rotor(r).Position(), one.Rotor(r).Position()) << "rotor " << r;
        }
    }
}

} // namespace
