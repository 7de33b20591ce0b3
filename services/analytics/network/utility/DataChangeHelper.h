#pragma once
// Ciphers and digests of the service library, on OpenSSL.
//
// QLAChange scrambles a device identifier before it is sent: its UTF-8 bytes, zero-filled to a multiple
// of 16, enciphered with AES-128 in ECB mode without padding, written as lower-case hexadecimal. The key
// is the installation's own (DeviceIdentity), never one shared by every copy of the game, so the sent
// text cannot be turned back into the identifier by anyone holding the program.
//
// The general helpers use AES-256 in CBC mode with PKCS#7 padding: the key is the first 32 bytes of the
// key data, zero-filled; the IV the first 16 bytes of the IV data, zero-filled or zero when absent.

#include <optional>
#include <string>
#include <string_view>

namespace Services
{
namespace DataChangeHelper
{
// Nothing for absent text or a key that is not 16 bytes; empty text stays empty.
std::optional<std::string> QLAChange(const std::optional<std::string>& text, std::string_view key16);
std::optional<std::string> changeData(std::string_view data, std::string_view key,
                                      std::optional<std::string_view> iv = std::nullopt);
std::optional<std::string> revertData(std::string_view data, std::string_view key,
                                      std::optional<std::string_view> iv = std::nullopt);
// The text's bytes enciphered with the key text's bytes and no IV, in standard Base64.
std::optional<std::string> changeBase64String(std::string_view text, std::string_view keyText);
std::optional<std::string> revertBase64String(std::string_view base64, std::string_view keyText);
} // namespace DataChangeHelper

// HMAC-SHA1 of the text with the key (20 bytes).
std::string hmacSha1(std::string_view key, std::string_view text);
// Lower-case hexadecimal, two digits a byte.
std::string lowerHex(std::string_view bytes);
// Random bytes from the system's generator.
std::string randomBytes(size_t count);
// A fresh random UUID (version 4) in its 36-character upper-case text.
std::string randomUUIDText();
} // namespace Services
