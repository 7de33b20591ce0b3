#pragma once

#include <cstdint>

namespace Orvel
{

// Decoding of UTF-8 sequences for walking a text glyph by glyph.
class UTF8Helper
{
public:
    // 1 to 4 for a lead byte; 0 for a continuation byte or 0xF8..0xFF.
    static int getNumCodeBytes(uint8_t leadByte);
    // The code point of `count` bytes (1..4); 0 for any other count. Continuation bytes are not checked.
    static uint32_t decimalForUTF8Bytes(const uint8_t* bytes, int count);
};

} // namespace Orvel
