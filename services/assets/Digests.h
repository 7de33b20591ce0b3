#pragma once
// Digests as hexadecimal text: MD5 (the response cache's keys) and SHA-256 (the integrity of every
// downloaded file, read from disk in blocks, never whole).

#include <filesystem>
#include <string>
#include <string_view>

namespace Services
{
// MD5 of the text's bytes up to its first zero byte, 32 upper-case hexadecimal digits.
std::string NSStringAsMD5(std::string_view text);
// MD5 of every byte, zero bytes included.
std::string NSDataAsMD5(std::string_view bytes);
// SHA-256 of the bytes, 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);
// SHA-256 of the file's content; empty when the file cannot be read.
std::string sha256OfFile(const std::filesystem::path& path);
} // namespace Services
