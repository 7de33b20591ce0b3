#pragma once

// Reads of curve and collection records through the bounds-checked binary reader: each returns
// false when the value would run past the buffer.
#include <cstdint>
#include <string>

#include "IO/BasicBinaryReader.h"

namespace Orvel::CurveBinary
{

template <typename T>
inline bool read(BasicBinaryReader& reader, T& value)
{
    return reader.read(value);
}

// A counted name: u32 byte count, then the text and its terminating zero.
inline bool readName(BasicBinaryReader& reader, std::string& name)
{
    name.clear();
    return reader.read(name);
}

inline uint64_t remaining(const BasicBinaryReader& reader)
{
    return reader.getBytesLeft();
}

} // namespace Orvel::CurveBinary
