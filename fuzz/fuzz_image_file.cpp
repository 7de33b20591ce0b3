// Feeds arbitrary bytes to the PNG and JPEG decoding of texture files (the whole-file check and the
// decoder behind it): nothing may be read outside the buffer, and decoded pixels cover the size told.
#include "Graphics/Textures/ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// The game reads pictures of up to Orvel::MAX_IMAGE_FILE_SIDE (4096) a side. Here the reader is asked
// for at most 512 a side: the header walk, the data-size check and every decoding path are the same
// code on a smaller picture, and the run stays with the parsers instead of inflating valid, highly
// compressible pictures of up to 4096 x 4096. Larger headers are still read and refused by size.
constexpr uint32_t kFuzzMaxSide = 512;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's length, so that any read past it is caught.
    std::vector<unsigned char> bytes(data, data + size);
    const unsigned char* buffer = bytes.empty() ? nullptr : bytes.data();
    uint32_t width = 0, height = 0;
    std::string reason;
    if (unsigned char* pixels = Orvel::decodeImageFile(buffer, bytes.size(), width, height, reason, kFuzzMaxSide))
    {
        // Touch the last pixel the uploader would read.
        volatile unsigned char last = pixels[size_t(width) * height * 4 - 1];
        (void)last;
        Orvel::freeImageFilePixels(pixels);
    }
    return 0;
}
