/*
 * Tells from a lead byte how long a UTF-8 sequence is and joins the bytes of one sequence into its
 * code point.
 */
#include "Text/UTF8Helper.h"

namespace Orvel
{

int UTF8Helper::getNumCodeBytes(uint8_t leadByte)
{
    if ((leadByte & 0x80) == 0)
        return 1;
    if ((leadByte & 0xE0) == 0xC0)
        return 2;
    if ((leadByte & 0xF0) == 0xE0)
        return 3;
    if ((leadByte & 0xF8) == 0xF0)
        return 4;
    return 0;
}

// The bytes E2 82 AC with count 3 give 0x2000 | 0x80 | 0x2C = 0x20AC. The caller must supply count
// readable bytes.
uint32_t UTF8Helper::decimalForUTF8Bytes(const uint8_t* bytes, int count)
{
    if (!bytes)
        return 0;
    switch (count)
    {
    case 1:
        return bytes[0];
    case 2:
        return (bytes[0] & 0x1Fu) << 6 | (bytes[1] & 0x3Fu);
    case 3:
        return (bytes[0] & 0x0Fu) << 12 | (bytes[1] & 0x3Fu) << 6 | (bytes[2] & 0x3Fu);
    case 4:
        return (bytes[0] & 0x07u) << 18 | (bytes[1] & 0x3Fu) << 12 | (bytes[2] & 0x3Fu) << 6 | (bytes[3] & 0x3Fu);
    default:
        return 0;
    }
}

} // namespace Orvel
