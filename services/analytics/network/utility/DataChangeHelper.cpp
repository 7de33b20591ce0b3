/*
 * Enciphers, deciphers, signs and renders byte strings on top of OpenSSL. The general cipher calls
 * meet in cbc256, which brings key and IV to length and hands one whole run to runCipher;
 * QLAChange goes to runCipher directly with its own key size and zero fill. A cipher failure
 * travels back as an absent optional, not as an exception. Signing keeps a keyed context per
 * thread, so hmacSha1 needs no lock, and the UUID text is built from randomBytes and lowerHex.
 */
#include "analytics/network/utility/DataChangeHelper.h"

#include <cctype>
#include <cstdio>
#include <memory>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "Utilities/Logger.h"
#include "plist/PropertyList.h"

namespace Services
{
namespace
{
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Cuts or zero-fills to the exact length, because OpenSSL takes key and IV as bare pointers and
// reads a fixed count from them. For length 32, a 5-byte key gains 27 zero bytes and a 40-byte key
// loses its last 8.
std::string fitted(std::string_view bytes, size_t length)
{
    std::string out(bytes.substr(0, length));
    out.resize(length, '\0');
    return out;
}

// One whole run of a cipher; nothing when any step fails.
std::optional<std::string> runCipher(const EVP_CIPHER* cipher, bool encrypt, bool padding, std::string_view key,
                                     const unsigned char* iv, std::string_view data, int& status)
{
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // Stays 0 when the context or its setup fails and becomes -1 when the data itself is refused,
    // so the number cbc256 logs tells the two stages apart.
    status = 0;
    if (!context
        || EVP_CipherInit_ex(context.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()), iv,
                             encrypt ? 1 : 0)
               != 1)
        return std::nullopt;
    // Has to follow the init, which sets up the cipher. With padding off, the final step fails
    // unless the data is a multiple of 16 bytes, which is why QLAChange fills its text first.
    EVP_CIPHER_CTX_set_padding(context.get(), padding ? 1 : 0);
    // Padding adds 1 to 16 bytes, so the 32 spare ones cover it: 16 bytes in give 32 out, in a
    // buffer of 48.
    std::string out(data.size() + 32, '\0');
    int written = 0;
    int last = 0;
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    // The final call writes behind what the update produced. When deciphering, it is also the step
    // that checks the padding, so a wrong key usually shows up there.
    if (EVP_CipherUpdate(context.get(), outBytes, &written, reinterpret_cast<const unsigned char*>(data.data()),
                         static_cast<int>(data.size()))
            != 1
        || EVP_CipherFinal_ex(context.get(), outBytes + written, &last) != 1)
    {
        status = -1;
        return std::nullopt;
    }
    // Trims the spare room; after deciphering with padding, this leaves the data without its
    // padding bytes.
    out.resize(static_cast<size_t>(written + last));
    return out;
}

// An absent IV and an empty one both become sixteen zero bytes.
std::optional<std::string> cbc256(std::string_view data, std::string_view key, std::optional<std::string_view> iv,
                                  bool encrypt)
{
    const std::string fullKey = fitted(key, 32);
    const std::string fullIv = fitted(iv.value_or(std::string_view()), 16);
    int status = 0;
    std::optional<std::string> out = runCipher(EVP_aes_256_cbc(), encrypt, true, fullKey,
                                               reinterpret_cast<const unsigned char*>(fullIv.data()), data, status);
    if (!out)
        Orvel::Logger::printf("[libDRAV]", Orvel::Logger::LS_ERROR,
                              encrypt ? "[ERROR] failed to encrypt|CCCryptoStatus: %d\n"
                                      : "[ERROR] failed to decrypt|CCCryptoStatus: %d\n",
                              status);
    return out;
}
} // namespace

namespace DataChangeHelper
{
std::optional<std::string> QLAChange(const std::optional<std::string>& text, std::string_view key16)
{
    // The length is tested here because runCipher passes on just the key's pointer, and AES-128
    // reads 16 bytes whatever the view's size.
    if (!text || key16.size() != 16)
        return std::nullopt;
    std::string bytes = *text;
    // Rounds up to whole blocks: 17 bytes become 32, 36 become 48, and 16 stay 16.
    bytes.resize((bytes.size() + 15) / 16 * 16, '\0');
    // Empty text is a valid result, distinct from the absent one that reports a failure.
    if (bytes.empty())
        return std::string();
    int status = 0;
    const std::optional<std::string> enciphered
        = runCipher(EVP_aes_128_ecb(), true, false, key16, nullptr, bytes, status);
    if (!enciphered)
        return std::nullopt;
    return lowerHex(*enciphered);
}

std::optional<std::string> changeData(std::string_view data, std::string_view key, std::optional<std::string_view> iv)
{
    return cbc256(data, key, iv, true);
}

std::optional<std::string> revertData(std::string_view data, std::string_view key, std::optional<std::string_view> iv)
{
    return cbc256(data, key, iv, false);
}

std::optional<std::string> changeBase64String(std::string_view text, std::string_view keyText)
{
    const std::optional<std::string> enciphered = changeData(text, keyText);
    if (!enciphered)
        return std::nullopt;
    return encodeBase64(*enciphered);
}

std::optional<std::string> revertBase64String(std::string_view base64, std::string_view keyText)
{
    std::string bytes;
    // Text that does not decode is turned away before any deciphering, and without a log line.
    if (!decodeBase64(base64, bytes))
        return std::nullopt;
    return revertData(bytes, keyText);
}
} // namespace DataChangeHelper

namespace
{
// The HMAC-SHA1 context of the last key this thread signed with. Looking the algorithms up again for
// every signature costs several times the signing itself; a keyed context is started afresh per text.
class KeyedHmac
{
public:
    ~KeyedHmac() { _release(); }

    bool sign(std::string_view key, std::string_view text, unsigned char* digest, size_t& length)
    {
        // The null test comes first so that an empty key, equal to the initial mKey, still gets a
        // context. With an unchanged key, the init below receives a null key, which restarts the
        // computation with the key already held.
        if (mContext == nullptr || key != mKey)
        {
            _release();
            mContext = EVP_MAC_CTX_new(algorithm());
            char digestName[] = "SHA1";
            const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                                             OSSL_PARAM_construct_end()};
            if (mContext == nullptr
                || EVP_MAC_init(mContext, reinterpret_cast<const unsigned char*>(key.data()), key.size(), parameters) != 1)
            {
                // Drops a half-prepared context, so the next call begins from nothing.
                _release();
                return false;
            }
            // Stored only after a successful init, so mKey names the key the context really holds.
            mKey.assign(key);
        }
        else if (EVP_MAC_init(mContext, nullptr, 0, nullptr) != 1)
            return false;
        return EVP_MAC_update(mContext, reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1
            && EVP_MAC_final(mContext, digest, &length, EVP_MAX_MD_SIZE) == 1;
    }

private:
    static EVP_MAC* algorithm()
    {
        // Fetched once for the whole process and shared by the threads' contexts; the static's
        // initialisation is thread-safe.
        static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        return mac;
    }
    void _release()
    {
        EVP_MAC_CTX_free(mContext);
        mContext = nullptr;
        mKey.clear();
    }

    EVP_MAC_CTX* mContext = nullptr;
    std::string mKey;
};
} // namespace

std::string hmacSha1(std::string_view key, std::string_view text)
{
    // One object per thread: a context carries the state of a running computation and cannot be
    // shared between concurrent signatures.
    thread_local KeyedHmac keyed;
    unsigned char digest[EVP_MAX_MD_SIZE];
    size_t length = 0;
    if (keyed.sign(key, text, digest, length))
        return std::string(reinterpret_cast<const char*>(digest), length);
    // When the keyed context fails, the one-shot call computes the same digest by the slower way.
    unsigned int oneShotLength = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), digest, &oneShotLength);
    return std::string(reinterpret_cast<const char*>(digest), oneShotLength);
}

std::string lowerHex(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes)
    {
        // Plain char may be signed, and a byte such as 0xF0 would then give a negative index. 0x4A
        // becomes "4a".
        const auto byte = static_cast<unsigned char>(c);
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
    return out;
}

std::string randomBytes(size_t count)
{
    std::string bytes(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
        Orvel::Logger::printf("[libDRAV]", Orvel::Logger::LS_ERROR, "random generator failed\n");
    return bytes;
}

std::string randomUUIDText()
{
    std::string bytes = randomBytes(16);
    // Sets the version and variant bits: 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes
    // 0xBF. They show as the first digits of the third and fourth groups.
    bytes[6] = static_cast<char>((static_cast<unsigned char>(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = static_cast<char>((static_cast<unsigned char>(bytes[8]) & 0x3F) | 0x80);
    std::string hex = lowerHex(bytes);
    for (char& c : hex)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // 32 digits and four hyphens give the 36 characters that readIdentity in DeviceIdentity.cpp
    // demands.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-"
        + hex.substr(20, 12);
}
} // namespace Services
