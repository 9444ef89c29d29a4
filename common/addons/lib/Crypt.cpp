// Enciphers and deciphers the blocks of the e-mail battle files with a password, through OpenSSL.

#include "common/addons/lib/Crypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <climits>
#include <memory>

namespace {
// Turns a password into an AES key and runs blocks of bytes through AES-CBC in either direction.
// EncryptWithPassword draws a salt, derives the key with DeriveKeyPbkdf2 and passes it to
// AesCbcEncrypt, which draws the vector; DecryptWithPassword derives the key again from the given
// salt and goes on to AesCbcDecrypt. Both paths end in RunCipher, which alone drives the cipher
// context. Nothing is kept between calls, so the caller must store the salt and the vector with
// the ciphertext.
constexpr size_t Aes128KeyLength = 16;
constexpr size_t Aes192KeyLength = 24;
constexpr size_t Aes256KeyLength = 32;

// Lets the smart pointer release the context on every return from RunCipher; freeing it also
// clears the key material OpenSSL holds inside.
struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Chooses by key size in bytes, so 32 gives AES-256. Null for any other size is how RunCipher and
// AesCbcEncrypt recognise a bad key length.
const EVP_CIPHER *CbcCipher(size_t key_length)
{
    switch (key_length) {
    case Aes128KeyLength:
        return EVP_aes_128_cbc();
    case Aes192KeyLength:
        return EVP_aes_192_cbc();
    case Aes256KeyLength:
        return EVP_aes_256_cbc();
    default:
        return nullptr;
    }
}

// OpenSSL counts in int and the output can be one block longer than the input, so the limit is
// INT_MAX - 16.
bool FitsInt(size_t length)
{
    return length <= static_cast<size_t>(INT_MAX) - CryptBlockLength;
}

// One pass of the cipher over the input; out is sized for the padding block and trimmed to what
// the cipher wrote.
int RunCipher(bool encrypt, const std::uint8_t *key, size_t key_length, const std::uint8_t *input,
              size_t input_length, const CryptBytes &iv, CryptBytes &out)
{
    const EVP_CIPHER *cipher = CbcCipher(key_length);
    // A null input is accepted when its length is 0, as an empty vector may give one. The vector's
    // size is checked here because OpenSSL reads 16 bytes from it without being told its length.
    if (key == nullptr || cipher == nullptr || (input == nullptr && input_length != 0) ||
        iv.size() != CryptBlockLength || !FitsInt(input_length))
        return CryptBadArgument;
    const int failed = encrypt ? CryptEncryptFailed : CryptDecryptFailed;
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_CipherInit_ex(context.get(), cipher, nullptr, key, iv.data(), encrypt ? 1 : 0) != 1)
        return CryptKeyFailed;
    // Works in a buffer of its own, so that a failure leaves out as it was. Encrypting 20 bytes
    // gives 32 and 16 bytes also give 32, since padding is added even to a full block.
    CryptBytes result(input_length + CryptBlockLength);
    int written = 0;
    // Empty input skips this step: encrypting it still gives one block of padding from the final
    // call, while decrypting it fails there.
    if (input_length > 0 && EVP_CipherUpdate(context.get(), result.data(), &written, input,
                                             static_cast<int>(input_length)) != 1) {
        // When decrypting, the buffer may already hold plaintext, so it is wiped before its memory
        // is freed.
        OPENSSL_cleanse(result.data(), result.size());
        return failed;
    }
    int last = 0;
    // The last block is written behind what the update wrote. Decryption checks the padding here,
    // which is where a wrong key usually shows.
    if (EVP_CipherFinal_ex(context.get(), result.data() + written, &last) != 1) {
        OPENSSL_cleanse(result.data(), result.size());
        return failed;
    }
    result.resize(static_cast<size_t>(written) + static_cast<size_t>(last));
    out.swap(result);
    return CryptOk;
}

// Wipes the key on every way out of the password functions.
class KeyBuffer
{
public:
    KeyBuffer() = default;
    ~KeyBuffer() { OPENSSL_cleanse(_key.data(), _key.size()); }
    // Not copyable, so that no second copy of the key is made by accident.
    KeyBuffer(const KeyBuffer &) = delete;
    KeyBuffer &operator=(const KeyBuffer &) = delete;
    std::uint8_t *Data() { return _key.data(); }

private:
    std::array<std::uint8_t, CryptKeyLength> _key{};
};
} // namespace

int RandomBytes(std::uint8_t *buffer, size_t length)
{
    // RAND_bytes takes an int length, so a larger size is refused rather than cut short by the
    // cast.
    if (buffer == nullptr || length > static_cast<size_t>(INT_MAX)) return CryptBadArgument;
    if (length == 0) return CryptOk;
    return RAND_bytes(buffer, static_cast<int>(length)) == 1 ? CryptOk : CryptRandomFailed;
}

int DeriveKeyPbkdf2(const std::uint8_t *password, size_t password_length, const std::uint8_t *salt,
                    size_t salt_length, unsigned iterations, std::uint8_t *key, size_t key_length)
{
    // Lengths and iterations are unsigned here but int in OpenSSL; each is checked before its
    // cast. An empty password or salt is allowed, a key of length 0 is not.
    if ((password == nullptr && password_length != 0) || (salt == nullptr && salt_length != 0) ||
        key == nullptr || key_length == 0 || iterations == 0 ||
        password_length > static_cast<size_t>(INT_MAX) ||
        salt_length > static_cast<size_t>(INT_MAX) || key_length > static_cast<size_t>(INT_MAX) ||
        iterations > static_cast<unsigned>(INT_MAX))
        return CryptBadArgument;
    // OpenSSL wants a non-null pointer even for an empty password or salt.
    static constexpr std::uint8_t Empty = 0;
    const int ok =
        PKCS5_PBKDF2_HMAC(reinterpret_cast<const char *>(password != nullptr ? password : &Empty),
                          static_cast<int>(password_length), salt != nullptr ? salt : &Empty,
                          static_cast<int>(salt_length), static_cast<int>(iterations), EVP_sha256(),
                          static_cast<int>(key_length), key);
    return ok == 1 ? CryptOk : CryptDeriveFailed;
}

int AesCbcEncryptWithIv(const std::uint8_t *key, size_t key_length, const std::uint8_t *plaintext,
                        size_t plaintext_length, const CryptBytes &iv, CryptBytes &ciphertext)
{
    return RunCipher(true, key, key_length, plaintext, plaintext_length, iv, ciphertext);
}

int AesCbcEncrypt(const std::uint8_t *key, size_t key_length, const std::uint8_t *plaintext,
                  size_t plaintext_length, CryptBytes &iv, CryptBytes &ciphertext)
{
    // Checked before any random bytes are drawn; RunCipher would find the same faults only
    // afterwards.
    if (CbcCipher(key_length) == nullptr || key == nullptr) return CryptBadArgument;
    CryptBytes fresh(CryptBlockLength);
    if (const int status = RandomBytes(fresh.data(), fresh.size()); status != CryptOk)
        return status;
    const int status =
        AesCbcEncryptWithIv(key, key_length, plaintext, plaintext_length, fresh, ciphertext);
    // The caller's vector changes only together with the ciphertext, so the two always match.
    if (status == CryptOk) iv.swap(fresh);
    return status;
}

int AesCbcDecrypt(const std::uint8_t *key, size_t key_length, const std::uint8_t *ciphertext,
                  size_t ciphertext_length, const CryptBytes &iv, CryptBytes &plaintext)
{
    return RunCipher(false, key, key_length, ciphertext, ciphertext_length, iv, plaintext);
}

int EncryptWithPassword(const std::uint8_t *password, size_t password_length,
                        const CryptBytes &plaintext, CryptBytes &salt, CryptBytes &iv,
                        CryptBytes &ciphertext)
{
    CryptBytes fresh_salt(CryptSaltLength);
    if (const int status = RandomBytes(fresh_salt.data(), fresh_salt.size()); status != CryptOk)
        return status;
    // Declared before the first use of the key, so its destructor wipes the key on each return
    // below.
    KeyBuffer key;
    if (const int status =
            DeriveKeyPbkdf2(password, password_length, fresh_salt.data(), fresh_salt.size(),
                            CryptIterations, key.Data(), CryptKeyLength);
        status != CryptOk)
        return status;
    const int status = AesCbcEncrypt(key.Data(), CryptKeyLength, plaintext.data(), plaintext.size(),
                                     iv, ciphertext);
    // The salt is handed over last: if any step fails, the caller's salt, vector and ciphertext
    // all keep their old contents.
    if (status == CryptOk) salt.swap(fresh_salt);
    return status;
}

int DecryptWithPassword(const std::uint8_t *password, size_t password_length,
                        const CryptBytes &salt, const CryptBytes &iv, const CryptBytes &ciphertext,
                        CryptBytes &plaintext)
{
    // Cleared first, so that no failure leaves old bytes behind. For this reason plaintext must
    // not be the same vector as ciphertext, salt or iv.
    plaintext.clear();
    KeyBuffer key;
    if (const int status = DeriveKeyPbkdf2(password, password_length, salt.data(), salt.size(),
                                           CryptIterations, key.Data(), CryptKeyLength);
        status != CryptOk)
        return status;
    return AesCbcDecrypt(key.Data(), CryptKeyLength, ciphertext.data(), ciphertext.size(), iv,
                         plaintext);
}
