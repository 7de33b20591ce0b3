/*
 * Computes MD5 and SHA-256 through OpenSSL and writes the digest as hexadecimal text. Bytes in
 * memory go through one common helper, a file is fed to the hash block by block, and both end in
 * the same conversion to digits. A failure gives an empty string, so callers have to tell that
 * apart from a digest.
 */
#include "assets/Digests.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <openssl/evp.h>

namespace Services
{
namespace
{
std::string hexText(const unsigned char* digest, unsigned length, const char* digits)
{
    std::string text;
    text.reserve(length * 2);
    for (unsigned i = 0; i < length; ++i)
    {
        // The high half goes first: byte 0xAF gives index 10, then 15, hence "AF" with the
        // upper-case digits.
        text.push_back(digits[digest[i] >> 4]);
        text.push_back(digits[digest[i] & 0xF]);
    }
    return text;
}

std::string digestOf(const EVP_MD* kind, std::string_view bytes, const char* digits)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, kind, nullptr) != 1)
        return {};
    return hexText(digest, length, digits);
}

constexpr const char* kUpper = "0123456789ABCDEF";
constexpr const char* kLower = "0123456789abcdef";
} // namespace

std::string NSStringAsMD5(std::string_view text)
{
    // Without a zero byte find gives npos, and substr then takes the whole text.
    const size_t zero = text.find('\0');
    return digestOf(EVP_md5(), text.substr(0, zero), kUpper);
}

std::string NSDataAsMD5(std::string_view bytes)
{
    return digestOf(EVP_md5(), bytes, kUpper);
}

std::string sha256Hex(std::string_view bytes)
{
    return digestOf(EVP_sha256(), bytes, kLower);
}

std::string sha256OfFile(const std::filesystem::path& path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return {};
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return {};
    std::vector<char> block(1 << 20);
    size_t read = 0;
    while ((read = std::fread(block.data(), 1, block.size(), file.get())) > 0)
        if (EVP_DigestUpdate(context.get(), block.data(), read) != 1)
            return {};
    // fread returns 0 both at the end and on an error; without this check a partly read file would
    // still get a digest.
    if (std::ferror(file.get()))
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return {};
    return hexText(digest, length, kLower);
}
} // namespace Services
