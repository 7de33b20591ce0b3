// PNG and JPEG files decoded from memory into RGBA pixels.
//
// Texture files may come from downloaded content, so they may be cut short or malformed. The bytes
// are first checked to be one whole file whose every chunk or segment lies inside them (a file that
// is not is refused with a reason), then decoded by a decoder that reads nothing outside the bytes
// it is given and refuses sizes over the limit below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Orvel
{

// The largest width or height an image file may state: the largest texture side any device the game
// runs on takes (PlatformManager::TS_4096). A larger picture could never be drawn, so it is refused
// from its header, before any pixel memory is asked for.
constexpr uint32_t MAX_IMAGE_FILE_SIDE = 4096;

// True when the bytes hold a whole PNG file (signature, header chunk first, image data, end chunk,
// every chunk inside the bytes) or a whole JPEG file (start marker, frame header before the scan,
// every segment inside the bytes, end marker), of a size from 1 to maxSide each way (never more than
// MAX_IMAGE_FILE_SIDE; the game reads with that, a caller may ask for smaller pictures only), with
// at least as much compressed image data as its size can be made from (a header that claims more
// pixels than its data could hold is damaged). Otherwise false, with the reason.
bool checkImageFile(const unsigned char* bytes, size_t length, std::string& reason,
                    uint32_t maxSide = MAX_IMAGE_FILE_SIDE);

// The RGBA pixels of a PNG or JPEG file, rows top-down, released with freeImageFilePixels. Null, with
// the reason, when the file is refused by checkImageFile (with the same maxSide) or does not decode.
unsigned char* decodeImageFile(const unsigned char* bytes, size_t length, uint32_t& width, uint32_t& height,
                               std::string& reason, uint32_t maxSide = MAX_IMAGE_FILE_SIDE);
void freeImageFilePixels(unsigned char* pixels);

} // namespace Orvel
