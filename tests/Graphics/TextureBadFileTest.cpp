// Texture files that are cut short, malformed or empty (downloaded content can be any of these):
// each gives one clear logged error and the error texture, and no byte past the file is read (the
// sanitizer build checks the last).
#include "Graphics/Textures/ImageFile.h"
#include "Graphics/Textures/Texture2D.h"
#include "GraphicsTestSupport.h"

#include <stb/stb_image_write.h>
#include <webp/encode.h>

#include <cstring>
#include <fstream>
#include <iterator>

using namespace Orvel;
using namespace GraphicsTest;
using Bytes = std::vector<unsigned char>;

namespace
{

int sLoadResult = 0;
void onLoad(void* p)
{
    sLoadResult = static_cast<TextureCallbackParameters*>(p)->result;
}

// Loads a texture from bytes written under the path; the result code of its load callback.
int loadBytes(const std::string& path, const Bytes& bytes, SharedPtr<Texture>& texture)
{
    writeContentFile(path, bytes);
    sLoadResult = 0;
    texture = createTexture2D(path, TextureSettings());
    static_cast<Texture2D*>(texture.get())->loadFromFile(CreateCallbackPtr(&onLoad), PP_TRY_PLATFORM_VARIANTS);
    return sLoadResult;
}

Bytes pngBytes()
{
    writeSolidPng("/GfxTest/bad/source.png", 20, 12, Dadez::Rgba8{200, 40, 90, 255});
    std::ifstream in(contentRoot() + "/GfxTest/bad/source.png", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes jpegBytes()
{
    std::vector<unsigned char> rgb(16 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3)
    {
        rgb[i] = 40;
        rgb[i + 1] = 180;
        rgb[i + 2] = 220;
    }
    Bytes out;
    auto append = [](void* context, void* data, int size)
    {
        auto* bytes = static_cast<Bytes*>(context);
        bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    };
    EXPECT_NE(stbi_write_jpg_to_func(append, &out, 16, 8, 3, rgb.data(), 90), 0);
    return out;
}

Bytes webpBytes()
{
    std::vector<uint8_t> rgba(16 * 8 * 4, 255);
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), 16, 8, 16 * 4, &out);
    Bytes bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

Bytes cut(const Bytes& bytes, size_t keep)
{
    return Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(keep, bytes.size())));
}

// Offset of a four-letter PNG chunk type in the bytes.
size_t chunkAt(const Bytes& png, const char* type)
{
    for (size_t i = 8; i + 4 <= png.size(); ++i)
    {
        if (std::memcmp(png.data() + i, type, 4) == 0)
            return i;
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

} // namespace

using TextureBadFileTest = GLFixture;

TEST_F(TextureBadFileTest, BrokenFilesLogAnErrorAndShowTheErrorTexture)
{
    const Bytes png = pngBytes();
    const Bytes jpeg = jpegBytes();
    const Bytes webp = webpBytes();
    ASSERT_GT(png.size(), 60u);
    ASSERT_GT(jpeg.size(), 300u);
    ASSERT_GT(webp.size(), 20u);

    const size_t idat = chunkAt(png, "IDAT");
    Bytes pngLongChunk = png;
    pngLongChunk[idat - 4] = 0x00;
    pngLongChunk[idat - 3] = 0x7F; // the image chunk claims some 8 MB
    Bytes pngNoSize = png;
    std::memset(pngNoSize.data() + chunkAt(png, "IHDR") + 4, 0, 4); // width 0
    Bytes pngEmptyData = png;
    const unsigned char emptyChunk[12] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    pngEmptyData.insert(pngEmptyData.begin() + std::ptrdiff_t(idat - 4), emptyChunk, emptyChunk + 12);

    // Sizes written over the header's: more than any texture takes, or more than the data can hold.
    auto pngSized = [&](uint32_t width, uint32_t height)
    {
        Bytes sized = png;
        const size_t at = chunkAt(png, "IHDR") + 4;
        for (int i = 0; i < 4; ++i)
        {
            sized[at + size_t(i)] = uint8_t(width >> (24 - 8 * i));
            sized[at + 4 + size_t(i)] = uint8_t(height >> (24 - 8 * i));
        }
        return sized;
    };
    Bytes jpegHuge = jpeg;
    for (size_t i = 2; i + 9 < jpegHuge.size(); ++i)
    {
        if (jpegHuge[i] == 0xFF && jpegHuge[i + 1] == 0xC0)
        {
            const unsigned char side[2] = {0x0F, 0xA0}; // 4000
            std::memcpy(jpegHuge.data() + i + 5, side, 2);
            std::memcpy(jpegHuge.data() + i + 7, side, 2);
            break;
        }
    }

    Bytes jpegBigTable = jpeg;
    for (size_t i = 2; i + 5 < jpegBigTable.size(); ++i)
    {
        if (jpegBigTable[i] == 0xFF && jpegBigTable[i + 1] == 0xC4)
        {
            jpegBigTable[i + 5] = 0xFF; // 255 codes of one bit: more than any table holds
            break;
        }
    }
    Bytes jpegNoTable = jpeg;
    for (size_t i = 2; i + 10 < jpegNoTable.size(); ++i)
    {
        if (jpegNoTable[i] == 0xFF && jpegNoTable[i + 1] == 0xDA)
        {
            jpegNoTable[i + 10] = 0x33; // the third component decodes with tables 3, never defined
            break;
        }
    }

    struct Case
    {
        const char* path;
        Bytes bytes;
        const char* reason; // null: the decoder's own
    };
    const Case cases[] = {
        {"/GfxTest/bad/cut_in_data.png", cut(png, idat + 10), "truncated PNG"},
        {"/GfxTest/bad/long_chunk.png", pngLongChunk, "truncated PNG: a chunk runs past the end of the file"},
        {"/GfxTest/bad/no_end.png", cut(png, png.size() - 12), "truncated PNG: it ends before its end chunk"},
        {"/GfxTest/bad/no_size.png", pngNoSize, "PNG size 0x12 out of range"},
        {"/GfxTest/bad/signature_only.png", cut(png, 8), "truncated PNG"},
        {"/GfxTest/bad/too_wide.png", pngSized(4097, 12), "PNG size 4097x12 out of range"},
        {"/GfxTest/bad/claims_4096_square.png", pngSized(4096, 4096),
         "truncated PNG: too little image data for its size"},
        {"/GfxTest/bad/claims_4000_square.jpg", jpegHuge, "truncated JPEG: too little scan data for its size"},
        {"/GfxTest/bad/empty_first_data.png", pngEmptyData, "malformed PNG: its first image data chunk is empty"},
        {"/GfxTest/bad/cut_in_scan.jpg", cut(jpeg, jpeg.size() - 3), "truncated JPEG: it ends before its end marker"},
        {"/GfxTest/bad/cut_in_header.jpg", cut(jpeg, 30), "truncated JPEG: a segment runs past the end of the file"},
        {"/GfxTest/bad/start_only.jpg", cut(jpeg, 2), "truncated JPEG"},
        {"/GfxTest/bad/big_table.jpg", jpegBigTable,
         "malformed JPEG: a Huffman table of an unknown kind or with too many codes"},
        {"/GfxTest/bad/no_table.jpg", jpegNoTable, "malformed JPEG: a scan uses a Huffman table that is not defined"},
        {"/GfxTest/bad/empty.png", Bytes(), "empty file"},
        {"/GfxTest/bad/empty.jpg", Bytes(), "empty file"},
        {"/GfxTest/bad/gif.png", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "not a PNG or JPEG file"},
        {"/GfxTest/bad/cut.webp", cut(webp, webp.size() / 2), nullptr},
        {"/GfxTest/bad/empty.webp", Bytes(), nullptr},
    };
    const int32_t errorName = TextureManager::getManager()->mErrorTexture->name_;
    for (const Case& c : cases)
    {
        SharedPtr<Texture> texture;
        testing::internal::CaptureStderr();
        const int result = loadBytes(c.path, c.bytes, texture);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 3) << c.path;
        EXPECT_EQ(texture->getFileName(), Texture2D::ERROR_TEXTURE_FILE_NAME) << c.path;
        EXPECT_EQ(texture->name_, errorName) << c.path;
        EXPECT_NE(log.find("ERROR:error loading"), std::string::npos) << c.path << "\n" << log;
        EXPECT_NE(log.find(c.path), std::string::npos) << c.path << "\n" << log;
        if (c.reason != nullptr)
        {
            EXPECT_NE(log.find(std::string("reason: ") + c.reason), std::string::npos) << c.path << "\n" << log;
        }
    }
}

TEST_F(TextureBadFileTest, WholeFilesStillLoad)
{
    SharedPtr<Texture> texture;
    ASSERT_EQ(loadBytes("/GfxTest/bad/whole.jpg", jpegBytes(), texture), 1);
    EXPECT_EQ(texture->size_, Vector2(16, 8));
    ASSERT_EQ(loadBytes("/GfxTest/bad/whole.png", pngBytes(), texture), 1);
    EXPECT_EQ(texture->size_, Vector2(20, 12));
    // Bytes after the end of a file are not part of it.
    Bytes trailing = pngBytes();
    trailing.insert(trailing.end(), 7, 0xAB);
    ASSERT_EQ(loadBytes("/GfxTest/bad/trailing.png", trailing, texture), 1);
    EXPECT_EQ(texture->size_, Vector2(20, 12));
}

TEST(ImageFileCheck, SizesOutsideTheLimitAreRefusedBeforeDecoding)
{
    // The 16 x 8 JPEG made 20000 pixels wide (the limit is 4096): the walk refuses it before any
    // pixel memory is asked for.
    const Bytes jpeg = jpegBytes();
    std::string reason;
    ASSERT_TRUE(checkImageFile(jpeg.data(), jpeg.size(), reason)) << reason;
    Bytes wide = jpeg;
    bool patched = false;
    for (size_t i = 2; i + 9 < wide.size() && !patched; ++i)
    {
        if (wide[i] == 0xFF && wide[i + 1] == 0xC0)
        {
            wide[i + 7] = 0x4E;
            wide[i + 8] = 0x20;
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    EXPECT_FALSE(checkImageFile(wide.data(), wide.size(), reason));
    EXPECT_EQ(reason, "JPEG size 20000x8 out of range");
}

TEST(ImageFileCheck, AScanThatEndsInsideACodeDecodesWithoutUndefinedBehaviour)
{
    // Found by fuzz_image_file: a JPEG whose scan reaches a marker in the middle of a code. The
    // decoder goes on with zero bits (the sanitizer build checks it does so without undefined
    // behaviour): it gives pixels of the stated size or a reason, never a crash.
    std::ifstream in(std::string(DADEZ_SOURCE_DIR) + "/fuzz/corpus/fuzz_image_file/jpeg_scan_ends_inside_a_code",
                     std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(bytes.empty());
    uint32_t width = 0, height = 0;
    std::string reason;
    unsigned char* pixels = decodeImageFile(bytes.data(), bytes.size(), width, height, reason);
    if (pixels != nullptr)
    {
        EXPECT_GT(width * height, 0u);
        volatile unsigned char last = pixels[size_t(width) * height * 4 - 1];
        (void)last;
        freeImageFilePixels(pixels);
    }
    else
        EXPECT_FALSE(reason.empty());
}
