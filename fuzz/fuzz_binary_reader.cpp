// Drives a binary reader over the input with reads and seeks chosen by the input itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzQuiet.h"
#include "IO/BasicBinaryReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Orvel::BasicBinaryReader reader(data, size);
    // Seeks can go backwards, so the same bytes could run again without end; the cap of 256 steps
    // bounds each input.
    for (int step = 0; step < 256 && !reader.eob() && !reader.failed(); ++step)
    {
        uint8_t operation = 0;
        if (!reader.read(operation))
            break;
        switch (operation % 6)
        {
        case 0:
            reader.readUInt32();
            break;
        case 1:
            reader.readUInt16();
            break;
        case 2:
            reader.readFloat();
            break;
        case 3:
        {
            std::string text;
            reader.read(text);
            break;
        }
        case 4:
            // The operation byte is also the signed distance: 4 skips ahead by 4, while 250 reads
            // as -6 and goes back by 6.
            reader.seek(static_cast<int8_t>(operation), Orvel::BasicBinaryReader::SEEK_ORIGIN_CURRENT);
            break;
        case 5:
            reader.seek(static_cast<int64_t>(reader.readUInt16()), Orvel::BasicBinaryReader::SEEK_ORIGIN_BEGIN);
            break;
        }
        // Whatever the step did, a failed read or seek included, the offset must stay within the
        // buffer; standing exactly at its end is allowed.
        if (reader.getCurrentOffset() > reader.getBufferSize())
            __builtin_trap();
    }
    return 0;
}
