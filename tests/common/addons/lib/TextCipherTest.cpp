/*
 * Checks a cipher that shifts printable characters by the key's characters in turn, wrapping
 * within the 95 codes from blank to '~'. The key's end counts as one more position, with shift
 * zero. The position persists between calls, so a decode must follow a fresh SetKey.
 */
#include "common/addons/lib/Auxiliary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string AllPrintable()
{
    std::string text;
    for (int c = 32; c <= 126; ++c)
        text += static_cast<char>(c);
    return text;
}

TEST(TextCipher, TwoCharacterKeyLeavesEveryThirdCharacterUnshifted)
{
    TextCipher cipher;
    cipher.SetKey("AB");
    // 'a' + 65 and 'a' + 66 wrap past '~'; the key's end gives a zero shift.
    EXPECT_STREQ(cipher.Encode("aaaaaa"), "CDaCDa");
}

TEST(TextCipher, UnderscoreShiftsByNinetySix)
{
    TextCipher cipher;
    cipher.SetKey("_");
    // A shift of 95 is a full turn and would change nothing; with 96, 32 + 96 - 95 = 33, '!'.
    EXPECT_STREQ(cipher.Encode("  "), "! ");
}

TEST(TextCipher, ControlAndHighBytesPassWithoutUsingTheKey)
{
    TextCipher cipher;
    cipher.SetKey("AB");
    // Split after \x80, or the hex escape would swallow the 'c'.
    EXPECT_STREQ(cipher.Encode("a\nb\x80"
                               "c"),
                 "C\nE\x80"
                 "c");
}

TEST(TextCipher, KeyPositionCarriesAcrossCalls)
{
    TextCipher cipher;
    cipher.SetKey("AB");
    EXPECT_STREQ(cipher.Encode("a"), "C");
    EXPECT_STREQ(cipher.Encode("a"), "D");
    EXPECT_STREQ(cipher.Encode("a"), "a");
    cipher.SetKey("AB");
    EXPECT_STREQ(cipher.Encode("a"), "C");
}

TEST(TextCipher, DecodeWrapsBelowTheBlank)
{
    TextCipher cipher;
    cipher.SetKey("AB");
    std::string text = "CDa";
    // 'C' gives 67 - 65 = 2, below 32, so 95 is added: 97, 'a'.
    EXPECT_STREQ(cipher.Decode(text.data()), "aaa");
}

TEST(TextCipher, EmptyKeyChangesNothing)
{
    TextCipher cipher;
    const char *text = "plain text";
    // Compares pointers, not contents: an empty key returns the argument itself.
    EXPECT_EQ(cipher.Encode(text), text);
    std::string buffer = "plain text";
    cipher.Decode(buffer.data());
    EXPECT_EQ(buffer, "plain text");
}

TEST(TextCipher, DecodeRestoresEveryPrintableCharacterForEveryKeyCharacter)
{
    // The second run starts after 99 printable characters, an odd count, so one-character keys
    // meet each character both shifted and unshifted.
    const std::string plain = AllPrintable() + "\tline\n" + AllPrintable();
    std::vector<std::string> keys = {"Key_with spaces~", "_", "~~", "zq"};
    for (int k = 32; k <= 126; ++k)
        keys.emplace_back(1, static_cast<char>(k));
    for (const std::string &key : keys) {
        SCOPED_TRACE(key);
        TextCipher cipher;
        cipher.SetKey(key.c_str());
        std::string coded = cipher.Encode(plain.c_str());
        EXPECT_NE(coded, plain);
        for (char c : coded)
            EXPECT_TRUE(c == '\t' || c == '\n' || (c >= 32 && c <= 126)) << static_cast<int>(c);
        cipher.SetKey(key.c_str());
        EXPECT_EQ(std::string(cipher.Decode(coded.data())), plain);
    }
}

} // namespace
