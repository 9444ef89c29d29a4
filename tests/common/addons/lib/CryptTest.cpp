/*
 * Checks key derivation from a password, AES-256 in CBC mode, encryption with a password and the
 * source of random bytes. Published vectors pin the exact output where the salt or initialization
 * vector is given. Where the call picks these itself the output cannot be known beforehand, so the
 * tests encrypt, decrypt and compare with the start. The salt, vector and ciphertext of one
 * encryption belong together, as decryption needs all three. Functions answer with a status and
 * fill their results through arguments, so the status is checked before the result.
 */
#include "common/addons/lib/Crypt.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

namespace {

// Turns two digits at a time into one byte, so "0aff" gives 10 and 255. An odd last digit is left
// out, and a pair that does not begin with a hex digit makes std::stoi throw.
CryptBytes FromHex(const std::string &hex)
{
    CryptBytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

CryptBytes FromText(const std::string &text)
{
    return CryptBytes(text.begin(), text.end());
}

struct Pbkdf2Case
{
    const char *_name;
    // A std::string keeps its length apart from its content, so the case with zero bytes inside
    // the password and salt is not cut short at the first zero.
    std::string _password;
    std::string _salt;
    unsigned _iterations;
    // The length of this text also sets how many key bytes the test asks for, two digits to a
    // byte.
    const char *_key_hex;
};

// Published PBKDF2-HMAC-SHA256 test vectors (the SHA-256 counterparts of the SHA-1 set for
// PBKDF2, and the scrypt document's first vector).
const std::array Pbkdf2Cases = {
    Pbkdf2Case{"OneRound", "password", "salt", 1,
               "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
    Pbkdf2Case{"TwoRounds", "password", "salt", 2,
               "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
    Pbkdf2Case{"ManyRounds", "password", "salt", 4096,
               "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    Pbkdf2Case{"LongPasswordAndSalt", "passwordPASSWORDpassword",
               "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
               "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
    Pbkdf2Case{"EmbeddedZeros", std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
               "89b69d0516f829893c696226650a8687"},
    Pbkdf2Case{"SixtyFourBytes", "passwd", "salt", 1,
               "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
               "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
};

// GoogleTest finds this function through the namespace of its argument and prints the case's name
// in messages instead of the raw bytes of the struct.
void PrintTo(const Pbkdf2Case &c, std::ostream *out)
{
    *out << c._name;
}

using Pbkdf2Test = ::testing::TestWithParam<Pbkdf2Case>;

TEST_P(Pbkdf2Test, MatchesThePublishedKey)
{
    const Pbkdf2Case &c = GetParam();
    const CryptBytes expected = FromHex(c._key_hex);
    // The cases ask for 16, 32, 40 and 64 bytes. One SHA-256 block gives 32, so the shortest key
    // is a cut block and the two longest need a second one.
    CryptBytes key(expected.size());
    ASSERT_EQ(DeriveKeyPbkdf2(reinterpret_cast<const std::uint8_t *>(c._password.data()),
                              c._password.size(),
                              reinterpret_cast<const std::uint8_t *>(c._salt.data()),
                              c._salt.size(), c._iterations, key.data(), key.size()),
              CryptOk);
    EXPECT_EQ(key, expected);
}

// The case name becomes the end of the test name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Crypt, Pbkdf2Test, ::testing::ValuesIn(Pbkdf2Cases),
                         [](const auto &info) { return std::string(info.param._name); });

// The AES-256 CBC example of the NIST block-cipher modes recommendation.
const CryptBytes NistKey =
    FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const CryptBytes NistIv = FromHex("000102030405060708090a0b0c0d0e0f");
// This is 64 bytes, exactly four AES blocks, so nothing in the text itself leaves room for
// padding.
const CryptBytes NistPlain =
    FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
            "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const CryptBytes NistCipher =
    FromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
            "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");

TEST(AesCbc, EncryptsTheNistVectorAndAddsOnePaddingBlock)
{
    CryptBytes ciphertext;
    ASSERT_EQ(AesCbcEncryptWithIv(NistKey.data(), NistKey.size(), NistPlain.data(),
                                  NistPlain.size(), NistIv, ciphertext),
              CryptOk);
    // A text of whole blocks still gets padding, here one full block: 64 + 16 = 80 bytes.
    ASSERT_EQ(ciphertext.size(), NistCipher.size() + CryptBlockLength);
    // The published ciphertext has no padding block, so the first 64 bytes are compared with it
    // and the last 16 are checked by decrypting.
    EXPECT_EQ(CryptBytes(ciphertext.begin(), ciphertext.begin() + NistCipher.size()), NistCipher);

    CryptBytes plaintext;
    ASSERT_EQ(AesCbcDecrypt(NistKey.data(), NistKey.size(), ciphertext.data(), ciphertext.size(),
                            NistIv, plaintext),
              CryptOk);
    EXPECT_EQ(plaintext, NistPlain);
}

TEST(AesCbc, UnpaddedNistCiphertextFailsThePaddingCheck)
{
    // Filled beforehand so that the last check can show a failed decryption leaving the caller's
    // buffer as it was.
    CryptBytes plaintext = {1, 2, 3};
    // The plaintext ends in the byte 0x10, which reads as a PKCS #7 padding length of 16, but the
    // bytes before it are not all 0x10. A check of the last byte alone would let this through.
    EXPECT_EQ(AesCbcDecrypt(NistKey.data(), NistKey.size(), NistCipher.data(), NistCipher.size(),
                            NistIv, plaintext),
              CryptDecryptFailed);
    EXPECT_EQ(plaintext, (CryptBytes{1, 2, 3}));
}

TEST(AesCbc, CiphertextGrowsToTheNextWholeBlock)
{
    // Padding adds at least one byte, so the size is 16 * (n / 16 + 1): 15 bytes fit in one block
    // with one byte of padding, while 16 bytes need a second block.
    const std::array<std::pair<size_t, size_t>, 4> sizes = {
        {{0, 16}, {15, 16}, {16, 32}, {17, 32}}};
    for (const auto &[plain_size, cipher_size] : sizes) {
        SCOPED_TRACE(plain_size);
        const CryptBytes plain(plain_size, 0x5a);
        CryptBytes iv;
        CryptBytes ciphertext;
        ASSERT_EQ(AesCbcEncrypt(NistKey.data(), NistKey.size(), plain.data(), plain.size(), iv,
                                ciphertext),
                  CryptOk);
        // The vector is an output here: encryption makes it, and the decryption below must be
        // given the same one.
        EXPECT_EQ(iv.size(), CryptBlockLength);
        EXPECT_EQ(ciphertext.size(), cipher_size);
        // Starts with a byte in it so that the empty text proves decryption replaces the old
        // content instead of adding to it.
        CryptBytes back = {9};
        ASSERT_EQ(AesCbcDecrypt(NistKey.data(), NistKey.size(), ciphertext.data(),
                                ciphertext.size(), iv, back),
                  CryptOk);
        EXPECT_EQ(back, plain);
    }
}

TEST(AesCbc, RefusesBadKeyAndVectorSizes)
{
    CryptBytes iv;
    CryptBytes out;
    const CryptBytes plain = FromText("text");
    EXPECT_EQ(AesCbcEncrypt(NistKey.data(), 31, plain.data(), plain.size(), iv, out),
              CryptBadArgument);
    EXPECT_EQ(AesCbcDecrypt(NistKey.data(), NistKey.size(), NistCipher.data(), NistCipher.size(),
                            CryptBytes(15), out),
              CryptBadArgument);
    // Even an empty text encrypts to 16 bytes, so a ciphertext of no bytes cannot be genuine; it
    // counts as a failed decryption, not as a bad argument.
    EXPECT_EQ(AesCbcDecrypt(NistKey.data(), NistKey.size(), NistCipher.data(), 0, NistIv, out),
              CryptDecryptFailed);
}

TEST(PasswordEncryption, RoundTripsWithFreshSaltAndVectorEachTime)
{
    const CryptBytes password = FromText("correct horse");
    const CryptBytes plain = FromText("GRIDS 3 2 0 30 0 0 0 1234\n");
    CryptBytes salt1, iv1, cipher1, salt2, iv2, cipher2;
    ASSERT_EQ(EncryptWithPassword(password.data(), password.size(), plain, salt1, iv1, cipher1),
              CryptOk);
    ASSERT_EQ(EncryptWithPassword(password.data(), password.size(), plain, salt2, iv2, cipher2),
              CryptOk);
    EXPECT_EQ(salt1.size(), CryptSaltLength);
    EXPECT_EQ(iv1.size(), CryptBlockLength);
    // Password and text are the same in both calls, so any difference between the results comes
    // from the fresh salt and vector.
    EXPECT_NE(salt1, salt2);
    EXPECT_NE(iv1, iv2);
    EXPECT_NE(cipher1, cipher2);
    for (const auto *parts : {&salt1, &salt2}) {
        // Picks the vector and ciphertext made together with this salt; mixing the two sets would
        // not give the text back.
        const bool first = parts == &salt1;
        CryptBytes back;
        ASSERT_EQ(DecryptWithPassword(password.data(), password.size(), *parts, first ? iv1 : iv2,
                                      first ? cipher1 : cipher2, back),
                  CryptOk);
        EXPECT_EQ(back, plain);
    }
}

TEST(PasswordEncryption, WrongPasswordNeverYieldsThePlaintext)
{
    const CryptBytes password = FromText("right");
    const CryptBytes plain = FromText("the secret terrain of the battlefield");
    CryptBytes salt, iv, cipher;
    ASSERT_EQ(EncryptWithPassword(password.data(), password.size(), plain, salt, iv, cipher),
              CryptOk);
    for (const char *wrong : {"wrong", "Right", "right ", ""}) {
        SCOPED_TRACE(wrong);
        const CryptBytes other = FromText(wrong);
        CryptBytes back;
        const int status = DecryptWithPassword(other.data(), other.size(), salt, iv, cipher, back);
        // A wrong key can by chance leave bytes that look like valid padding, roughly once in 256
        // tries, so success is accepted here as long as the text differs. On failure the output
        // must stay empty.
        if (status == CryptOk)
            EXPECT_NE(back, plain);
        else
            EXPECT_TRUE(back.empty());
    }
    // Another salt with the right password is as wrong as another password.
    CryptBytes other_salt = salt;
    // Flipping a single bit is enough, since the key is derived from the salt as well as the
    // password.
    other_salt[0] ^= 1;
    CryptBytes back;
    const int status =
        DecryptWithPassword(password.data(), password.size(), other_salt, iv, cipher, back);
    EXPECT_TRUE(status != CryptOk || back != plain);
}

TEST(RandomBytes, FillsTheBufferAndRefusesNull)
{
    std::array<std::uint8_t, 32> a{};
    std::array<std::uint8_t, 32> b{};
    ASSERT_EQ(RandomBytes(a.data(), a.size()), CryptOk);
    ASSERT_EQ(RandomBytes(b.data(), b.size()), CryptOk);
    // Both arrays start as zeros, so a call that reported success without filling them would leave
    // them equal and fail here.
    EXPECT_NE(a, b);
    EXPECT_EQ(RandomBytes(nullptr, 4), CryptBadArgument);
}

} // namespace
