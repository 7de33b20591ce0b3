/*
 * Reads values one after another from a memory block, checking bounds against the bytes left. A
 * failed check sets mFailed, which makes later checks and seeks fail too, so one failure is not
 * hidden by what follows.
 */
#include "IO/BasicBinaryReader.h"

namespace Orvel
{

BasicBinaryReader::BasicBinaryReader(const void* buffer, uint64_t size)
    : mBuffer(static_cast<const uint8_t*>(buffer))
    , mBufferSize(buffer ? size : 0)
{
}

bool BasicBinaryReader::_canRead(uint64_t count)
{
    // Subtracting the offset avoids the overflow that offset + count could have: with 8 bytes and
    // offset 6, a count of 4 exceeds the 2 left.
    if (mFailed || mCurrentOffset >= mBufferSize || count > mBufferSize - mCurrentOffset)
    {
        mFailed = true;
        return false;
    }
    return true;
}

uint32_t BasicBinaryReader::readUInt32()
{
    uint32_t value = 0;
    read(value);
    return value;
}

uint16_t BasicBinaryReader::readUInt16()
{
    uint16_t value = 0;
    read(value);
    return value;
}

float BasicBinaryReader::readFloat()
{
    float value = 0.0f;
    read(value);
    return value;
}

bool BasicBinaryReader::read(std::string& text)
{
    const uint64_t start = mCurrentOffset;
    uint32_t length = 0;
    if (!read(length))
        return false;
    if (length == 0 || !_canRead(length))
    {
        // Back before the length prefix, so a rejected length leaves the offset where the read
        // began.
        mCurrentOffset = start;
        mFailed = true;
        return false;
    }
    const char* field = reinterpret_cast<const char*>(mBuffer + mCurrentOffset);
    if (field[0] != '\0')
        text.assign(field, strnlen(field, length));
    mCurrentOffset += length;
    return true;
}

bool BasicBinaryReader::seek(int64_t offset, SeekOrigin origin)
{
    if (mFailed)
        return false;
    if (origin == SEEK_ORIGIN_BEGIN)
    {
        if (offset < 0 || static_cast<uint64_t>(offset) >= mBufferSize)
        {
            mFailed = true;
            return false;
        }
        mCurrentOffset = static_cast<uint64_t>(offset);
        return true;
    }
    const bool backward = offset < 0;
    // Negating as unsigned also works for the smallest int64_t, whose positive value does not fit
    // the signed type.
    const uint64_t magnitude = backward ? 0 - static_cast<uint64_t>(offset) : static_cast<uint64_t>(offset);
    if (backward ? magnitude > mCurrentOffset : magnitude > mBufferSize - mCurrentOffset)
    {
        mFailed = true;
        return false;
    }
    mCurrentOffset = backward ? mCurrentOffset - magnitude : mCurrentOffset + magnitude;
    return true;
}

} // namespace Orvel
