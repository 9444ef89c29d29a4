#pragma once
// Password-based encryption of byte blocks: PBKDF2 with HMAC-SHA256 turns a password and a random
// salt into an AES key; AES in CBC mode with PKCS padding and a random vector does the work.
// Every function answers the status of the first step that failed, CryptOk on success.

#include <cstddef>
#include <cstdint>
#include <vector>

using CryptBytes = std::vector<std::uint8_t>;

constexpr int CryptOk = 0;
constexpr int CryptBadArgument = 1;   // null buffer, bad length or key size
constexpr int CryptRandomFailed = 2;  // the system's random generator refused
constexpr int CryptDeriveFailed = 3;  // key derivation refused
constexpr int CryptKeyFailed = 4;     // the cipher did not take the key and vector
constexpr int CryptEncryptFailed = 5; // encryption refused
constexpr int CryptDecryptFailed = 6; // decryption refused, a wrong key's bad padding among them

constexpr size_t CryptSaltLength = 8;
constexpr size_t CryptKeyLength = 32;
constexpr size_t CryptBlockLength = 16;
constexpr unsigned CryptIterations = 20000;

[[nodiscard]] int RandomBytes(std::uint8_t *buffer, size_t length);
[[nodiscard]] int DeriveKeyPbkdf2(const std::uint8_t *password, size_t password_length,
                                  const std::uint8_t *salt, size_t salt_length, unsigned iterations,
                                  std::uint8_t *key, size_t key_length);
// A fresh random vector for each call; the key may be 16, 24 or 32 bytes.
[[nodiscard]] int AesCbcEncrypt(const std::uint8_t *key, size_t key_length,
                                const std::uint8_t *plaintext, size_t plaintext_length,
                                CryptBytes &iv, CryptBytes &ciphertext);
// The same with a given vector, for known-answer checks.
[[nodiscard]] int AesCbcEncryptWithIv(const std::uint8_t *key, size_t key_length,
                                      const std::uint8_t *plaintext, size_t plaintext_length,
                                      const CryptBytes &iv, CryptBytes &ciphertext);
[[nodiscard]] int AesCbcDecrypt(const std::uint8_t *key, size_t key_length,
                                const std::uint8_t *ciphertext, size_t ciphertext_length,
                                const CryptBytes &iv, CryptBytes &plaintext);
// Salt of 8 random bytes, a 32-byte key from 20000 rounds; the key is wiped before returning.
[[nodiscard]] int EncryptWithPassword(const std::uint8_t *password, size_t password_length,
                                      const CryptBytes &plaintext, CryptBytes &salt, CryptBytes &iv,
                                      CryptBytes &ciphertext);
// The plaintext is left empty on failure; the key is wiped before returning.
[[nodiscard]] int DecryptWithPassword(const std::uint8_t *password, size_t password_length,
                                      const CryptBytes &salt, const CryptBytes &iv,
                                      const CryptBytes &ciphertext, CryptBytes &plaintext);
