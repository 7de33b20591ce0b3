// Feeds arbitrary bytes to the ORVT and PVR header readers and, for accepted PVR data, to the
// software PVRTC decoder: nothing may be read outside the buffer.
#include "Graphics/Textures/PVRTCDecoder.h"
#include "Graphics/Textures/TextureFormats.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Orvel;
    // A copy of exactly the input's length, so that any read past it is caught.
    std::vector<unsigned char> bytes(data, data + size);
    const unsigned char* buffer = bytes.empty() ? nullptr : bytes.data();

    uint32_t width = 0, height = 0;
    TextureInMemoryColorspace colorspace = TIMC_R8G8B8A8;
    if (const unsigned char* pixels = loadORVT(buffer, bytes.size(), width, height, colorspace))
    {
        // Touch the last byte of the padded image the uploader would read.
        const size_t needed = size_t(nextPowerOfTwo(width)) * nextPowerOfTwo(height) * bytesPerPixel(colorspace);
        if (needed > 0)
        {
            volatile unsigned char last = pixels[needed - 1];
            (void)last;
        }
    }

    uint32_t glFormat = 0, dataSize = 0;
    if (const unsigned char* compressed = loadPVR(buffer, bytes.size(), width, height, glFormat, dataSize))
    {
        if (dataSize > 0 && width <= 256 && height <= 256)
        {
            const bool twoBpp = glFormat == PVRTC_2BPP_RGB || glFormat == PVRTC_2BPP_RGBA;
            std::vector<unsigned char> rgba;
            decodePVRTC(compressed, dataSize, width, height, twoBpp, rgba);
        }
    }
    return 0;
}
