#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace Orvel
{

// A bounds-checked little-endian cursor over a byte buffer that the caller owns and keeps alive.
//
// Binary content files can be short or damaged, so a read that would run past the end of the buffer
// is not an assertion: it reads nothing, leaves the cursor where it was, yields a zero value and marks
// the reader failed. Callers read a whole record and then test failed() once; after the first failure
// every further read fails too, so a damaged file can never be half-trusted.
class BasicBinaryReader
{
public:
    enum SeekOrigin
    {
        SEEK_ORIGIN_BEGIN = 0,
        SEEK_ORIGIN_CURRENT = 1
    };

    BasicBinaryReader(const void* buffer, uint64_t size);

    // Copies sizeof(T) bytes (a plain value, little-endian on disk as in memory) and advances.
    template <class T>
    bool read(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "read() copies plain values only");
        if (!_canRead(sizeof(T)))
        {
            value = T{};
            return false;
        }
        std::memcpy(&value, mBuffer + mCurrentOffset, sizeof(T));
        mCurrentOffset += sizeof(T);
        return true;
    }

    uint32_t readUInt32();
    uint16_t readUInt16();
    float readFloat();

    // A string field: a u32 count L, then L bytes holding the text and a terminating zero byte.
    // When the first text byte is not zero the string becomes the text up to its first zero byte
    // (never past the field); otherwise the string is left unchanged. L = 0, or L running past the
    // buffer, fails.
    bool read(std::string& text);

    // Moves to offset from the start (0 <= offset < size) or by offset from the current position
    // (0 <= result <= size). Out of range: the cursor stays, the reader fails, false.
    bool seek(int64_t offset, SeekOrigin origin);

    bool eob() const { return mCurrentOffset == mBufferSize; }
    uint64_t getBufferSize() const { return mBufferSize; }
    uint64_t getCurrentOffset() const { return mCurrentOffset; }
    uint64_t getBytesLeft() const { return mBufferSize - mCurrentOffset; }

    // True once any read or seek went out of bounds.
    bool failed() const { return mFailed; }

private:
    bool _canRead(uint64_t count);

    const uint8_t* mBuffer;
    uint64_t mBufferSize;
    uint64_t mCurrentOffset = 0;
    bool mFailed = false;
};

} // namespace Orvel
