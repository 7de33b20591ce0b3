// Texture objects: loading every file kind through the file manager, the error path, kept pixels,
// render targets and programmatic textures, checked on real uploads and read-back pixels.
#include "Graphics/Textures/PVRTCDecoder.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "Graphics/Textures/Texture2D.h"
#include "GraphicsTestSupport.h"

#include <webp/encode.h>

#include <cstring>

using namespace Orvel;
using namespace GraphicsTest;
using Rgba = Dadez::Rgba8;

namespace
{

// Counts the answers as well as keeping the last one, so a callback that runs twice or not at all
// is noticed.
struct LoadRecord
{
    int calls = 0;
    std::string path;
    int result = 0;
    void onLoad(void* p)
    {
        auto* params = static_cast<TextureCallbackParameters*>(p);
        ++calls;
        path = params->path;
        result = params->result;
    }
};

// Shares ownership of the returned pixels, so two requests can be compared by address while both
// buffers are alive.
struct DataRecord
{
    int calls = 0;
    SharedPtr<PixelBuffer> data;
    void onData(void* p)
    {
        ++calls;
        data = static_cast<TextureDataCallbackParameters*>(p)->data;
    }
};

// Loads a texture directly, without going through the manager's cache, so each call makes a new
// object even for a repeated path. The tests read the record straight after this returns, which
// relies on the callback having run by then.
SharedPtr<Texture> load(const std::string& path, LoadRecord& record,
                        const TextureSettings& settings = TextureSettings())
{
    SharedPtr<Texture> texture = createTexture2D(path, settings);
    static_cast<Texture2D*>(texture.get())
        ->loadFromFile(CreateMemberCallbackPtr(record, &LoadRecord::onLoad), PP_TRY_PLATFORM_VARIANTS);
    return texture;
}

// Encodes losslessly so that the drawn pixels can be compared with exact colours.
void writeWebp(const std::string& contentPath, int width, int height, Rgba colour)
{
    std::vector<uint8_t> rgba(size_t(width * height * 4));
    for (size_t i = 0; i < rgba.size(); i += 4)
    {
        rgba[i] = colour.r;
        rgba[i + 1] = colour.g;
        rgba[i + 2] = colour.b;
        rgba[i + 3] = colour.a;
    }
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
    // A failed assertion leaves only this helper, not the calling test, and needs the function to
    // return void.
    ASSERT_GT(size, 0u);
    writeContentFile(contentPath, std::vector<unsigned char>(out, out + size));
    // The encoder allocated the buffer, so it goes back through WebPFree, after its bytes have
    // been copied for the file.
    WebPFree(out);
}

// Draws the texture over the whole 64 x 64 frame.
void drawFullFrame(const SharedPtr<Texture>& texture)
{
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL);
    batch.drawQuad(texture, Vector2(32, 32), 0, Vector2(64, 64), Color::White);
    batch.flush();
}

} // namespace

using TextureTest = GLFixture;

TEST_F(TextureTest, PngLoadsPaddedToPowersOfTwo)
{
    writeSolidPng("/GfxTest/tex/a.png", 100, 60, Rgba{10, 200, 30, 255});
    LoadRecord record;
    SharedPtr<Texture> texture = load("/GfxTest/tex/a.png", record);
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.result, 1);
    EXPECT_EQ(record.path, "/GfxTest/tex/a.png");
    EXPECT_NE(texture->name_, NO_TEXTURE);
    // size_ keeps the content size, while width_ and height_ hold the padded one. The UV extent is
    // their ratio: 100 / 128 = 0.78125 and 60 / 64 = 0.9375.
    EXPECT_EQ(texture->size_, Vector2(100, 60));
    EXPECT_EQ(texture->width_, 128u);
    EXPECT_EQ(texture->height_, 64u);
    EXPECT_FLOAT_EQ(texture->maxUV_.x, 0.78125f);
    EXPECT_FLOAT_EQ(texture->maxUV_.y, 0.9375f);
    EXPECT_EQ(texture->minUV_, Vector2(0, 0));
    drawFullFrame(texture);
    // The quad spans the content only (UV extent): inside its outermost pixels (where linear
    // filtering reaches the padding) it shows the image alone.
    EXPECT_TRUE(TestSupport::FrameCapture::read(2, 2, 60, 60).isUniform(Rgba{10, 200, 30, 255}, 1));
}

TEST_F(TextureTest, MissingAndUndecodableFilesShowTheErrorTexture)
{
    writeContentText("/GfxTest/tex/broken.png", "this is not an image");
    writeContentText("/GfxTest/tex/broken.orvtex", "ORVT\x01");
    writeContentText("/GfxTest/tex/broken.webp", "RIFF....WEBPVP8 ");
    const char* paths[] = {"/GfxTest/tex/missing.png", "/GfxTest/tex/broken.png", "/GfxTest/tex/broken.orvtex",
                           "/GfxTest/tex/broken.webp"};
    const int32_t errorName = TextureManager::getManager()->mErrorTexture->name_;
    for (const char* path : paths)
    {
        LoadRecord record;
        SharedPtr<Texture> texture = load(path, record);
        EXPECT_EQ(record.calls, 1) << path;
        EXPECT_EQ(record.result, 3) << path;
        EXPECT_EQ(record.path, path);
        EXPECT_EQ(texture->getFileName(), "__ERR__");
        EXPECT_EQ(texture->name_, errorName);
        EXPECT_EQ(texture->maxUV_, Vector2(1, 1));
    }
    LoadRecord record;
    SharedPtr<Texture> texture = load("/GfxTest/tex/missing.png", record);
    drawFullFrame(texture);
    const auto shot = frame();
    // The checkerboard of 2 x 2 texel squares, 8 screen pixels per texel.
    EXPECT_EQ(shot.pixel(4, 4), (Rgba{255, 26, 85, 255}));
    // Pixel 20 falls in texel column 20 / 8 = 2, the first column of the second square.
    EXPECT_EQ(shot.pixel(20, 4), (Rgba{255, 25, 255, 255}));
    texture.reset(); // the shared error GL texture survives the failed texture
    drawFullFrame(TextureManager::getManager()->mErrorTexture);
    EXPECT_EQ(frame().pixel(4, 4), (Rgba{255, 26, 85, 255}));
}

// Only the -HD file exists, so the request for the plain name falls back to it and decodes it at
// half size, 512 x 256 becoming 256 x 128. The callback still reports the name that was asked for.
TEST_F(TextureTest, HalfScaleFallbackOnSmallPhones)
{
    usePhone2048();
    writeWebp("/GfxTest/tex/x-HD.webp", 512, 256, Rgba{0, 0, 255, 255});
    LoadRecord record;
    SharedPtr<Texture> texture = load("/GfxTest/tex/x.webp", record);
    EXPECT_EQ(record.result, 1);
    EXPECT_EQ(record.path, "/GfxTest/tex/x.webp");
    EXPECT_EQ(texture->size_, Vector2(256, 128));
    EXPECT_EQ(texture->width_, 256u);

    // A non-WebP file found by the fallback loads whole instead of stopping.
    writeSolidPng("/GfxTest/tex/y-HD.png", 32, 16, Rgba{255, 255, 0, 255});
    LoadRecord png;
    SharedPtr<Texture> whole = load("/GfxTest/tex/y.png", png);
    EXPECT_EQ(png.result, 1);
    EXPECT_EQ(whole->size_, Vector2(32, 16));
    drawFullFrame(whole);
    EXPECT_TRUE(frame().isUniform(Rgba{255, 255, 0, 255}));
}

TEST_F(TextureTest, OrvtColourSpaceReplacesTheConfiguredOne)
{
    // A 2 x 2 RGB 5-6-5 image (padded size equals content size): pure red.
    std::vector<unsigned char> file(16 + 2 * 2 * 2, 0);
    // Sets version 1, colour space 1 and a 2 x 2 size; the high bytes of the width and height at 7
    // and 9 stay zero.
    std::memcpy(file.data(), "ORVT", 4);
    file[4] = 1;
    file[5] = 1;
    file[6] = 2;
    file[8] = 2;
    // Pure red is 0xF800 in 5-6-5, stored low byte first after the 16-byte header.
    for (size_t i = 16; i < file.size(); i += 2)
    {
        file[i] = 0x00;
        file[i + 1] = 0xF8;
    }
    writeContentFile("/GfxTest/tex/raw.orvtex", file);
    LoadRecord record;
    SharedPtr<Texture> texture = load("/GfxTest/tex/raw.orvtex", record);
    EXPECT_EQ(record.result, 1);
    // The default settings were passed in, so this value can only come from the file header, which
    // wins over the configured colour space.
    EXPECT_EQ(texture->settings_.colorspace, TIMC_R5G6B5);
    EXPECT_TRUE(texture->settings_.needsReload);
    drawFullFrame(texture);
    EXPECT_TRUE(frame().isUniform(Rgba{255, 0, 0, 255}));
}

TEST_F(TextureTest, PvrIsDecodedInSoftwareWithoutTheExtension)
{
    // 8 x 8, 4 bpp, opaque: colour A black, colour B green, every pixel fully B.
    std::vector<unsigned char> file(52 + 32, 0);
    auto put32 = [&](size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            file[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put32(0, 52);
    put32(4, 8);
    put32(8, 8);
    put32(16, 0x19);
    put32(20, 32);
    put32(44, 0x21525650u);
    // An 8 x 8 image at 4 bpp has four 4 x 4 blocks of 8 bytes. All are identical, so the order in
    // which blocks are stored does not matter here.
    for (size_t block = 0; block < 4; ++block)
    {
        // Two modulation bits per pixel, all set, select colour B in full.
        put32(52 + block * 8, 0xFFFFFFFFu);
        // The low half, 0x8000, is colour A: the opaque bit with zero channels. The high half,
        // 0x8000 | 31 << 5 = 0x83E0, is colour B, with green at its maximum. The word is
        // 0x83E08000, and its clear lowest bit selects the standard modulation mode.
        put32(52 + block * 8 + 4, 0x8000u | ((0x8000u | (31u << 5)) << 16));
    }
    writeContentFile("/GfxTest/tex/c.pvr", file);
    LoadRecord record;
    SharedPtr<Texture> texture = load("/GfxTest/tex/c.pvr", record);
    EXPECT_EQ(record.result, 1);
    EXPECT_EQ(texture->width_, 8u);
    drawFullFrame(texture);
    EXPECT_TRUE(frame().isUniform(Rgba{0, 255, 0, 255}));

    // Pixels of a compressed texture are not available.
    DataRecord data;
    texture->getData(CreateMemberCallbackPtr(data, &DataRecord::onData));
    // The callback is not run at all, rather than run with an empty buffer.
    EXPECT_EQ(data.calls, 0);
}

TEST_F(TextureTest, DataRequestsReadOnceThenAnswerFromTheKeptBuffer)
{
    writeSolidPng("/GfxTest/tex/d.png", 3, 3, Rgba{1, 2, 3, 255});
    LoadRecord record;
    SharedPtr<Texture> texture = load("/GfxTest/tex/d.png", record);
    DataRecord first;
    texture->getData(CreateMemberCallbackPtr(first, &DataRecord::onData));
    ASSERT_EQ(first.calls, 1);
    ASSERT_TRUE(first.data);
    // The 3 x 3 image is kept in its padded 4 x 4 form, so it has 16 pixels and index 3 is the
    // padding at the end of the first row.
    EXPECT_EQ(first.data->size(), 16u);
    EXPECT_EQ((*first.data)[0], Color(1, 2, 3, 255));
    EXPECT_EQ((*first.data)[3], Color(0, 0, 0, 0)); // padding column
    EXPECT_EQ(record.calls, 1);                     // the reread uploads nothing
    DataRecord second;
    texture->getData(CreateMemberCallbackPtr(second, &DataRecord::onData));
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.data.get(), first.data.get());
}

TEST_F(TextureTest, RegionUpdatesCheckEveryBound)
{
    writeSolidPng("/GfxTest/tex/r.png", 4, 4, Rgba{0, 0, 0, 255});
    LoadRecord record;
    SharedPtr<Texture> texture = load("/GfxTest/tex/r.png", record);
    DataRecord data;
    // Fetching the pixels fills imageBuffer_, which the loop below resets and inspects.
    texture->getData(CreateMemberCallbackPtr(data, &DataRecord::onData));
    // Four pixels used as 2 x 2 with a stride of 2, so a region that starts one row or one column
    // further in no longer fits.
    SharedPtr<PixelBuffer> source(new PixelBuffer(4, Color(255, 255, 255, 255)));

    struct Case
    {
        uint32_t srcX, srcY, dstX, dstY, width, height, stride;
        bool applied;
    };
    // For the rejected source cases, srcX 1 + width 2 = 3 exceeds the stride 2, and srcY 1 with
    // two rows would read up to index 2 * 2 + 1 = 5 of a four-pixel buffer.
    const Case cases[] = {
        {0, 0, 2, 0, 2, 2, 2, true},  // reaches the right edge exactly
        {0, 0, 3, 0, 2, 2, 2, false}, // past the right edge
        {0, 0, 0, 3, 2, 2, 2, false}, // past the bottom edge
        {1, 0, 0, 0, 2, 2, 2, false}, // source row wider than its stride
        {0, 1, 0, 0, 2, 2, 2, false}, // source rows past its end
        {0, 0, 0, 0, 2, 2, 0, false}, // zero stride
    };
    for (const Case& c : cases)
    {
        // Blackened before each case so that a white pixel can only come from the update under
        // test.
        for (Color& pixel : *texture->imageBuffer_)
            pixel = Color(0, 0, 0, 255);
        texture->setData(source, c.srcX, c.srcY, c.dstX, c.dstY, c.width, c.height, c.stride);
        // Looks at the first destination pixel; the fallback to index 0 keeps the lookup inside
        // the 16 pixels if a case starts beyond them.
        const bool changed
            = (*texture->imageBuffer_)[c.dstY * 4 + c.dstX < 16 ? c.dstY * 4 + c.dstX : 0] == Color(255, 255, 255, 255);
        EXPECT_EQ(changed, c.applied) << c.dstX << "," << c.dstY << " stride " << c.stride;
    }
    // The loop checks only the kept buffer, so this update is drawn to show that it reaches GL. At
    // 16 screen pixels per texel, (56, 56) is the centre of texel (3, 3) and (8, 8) that of texel
    // (0, 0).
    texture->setData(source, 0, 0, 2, 2, 2, 2, 2);
    drawFullFrame(texture);
    const auto shot = frame();
    EXPECT_EQ(shot.pixel(56, 56), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(shot.pixel(8, 8), (Rgba{0, 0, 0, 255}));
}

// The target is padded to 512 x 256, but drawing covers just the requested 300 x 200, and the UV
// extent (300 / 512, 200 / 256) limits later draws to that part.
TEST_F(TextureTest, RenderTextureSizesAndDrawing)
{
    SharedPtr<Texture> target = createRenderTexture2D(300, 200, TIMC_R8G8B8A8);
    auto* render = static_cast<RenderTexture2D*>(target.get());
    EXPECT_EQ(target->width_, 512u);
    EXPECT_EQ(target->height_, 256u);
    EXPECT_FLOAT_EQ(target->maxUV_.x, 0.5859375f);
    EXPECT_FLOAT_EQ(target->maxUV_.y, 0.78125f);
    ASSERT_NE(render->framebuffer_, 0u);

    render->bind();
    render->setViewport();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 300);
    EXPECT_EQ(viewport[3], 200);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel with y pointing down, so the quad centred at (150, 100) fills the whole
    // content area.
    glOrthof(0, 300, 200, 0, -1, 1);
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL);
    batch.drawQuadColored(Vector2(150, 100), 0, Vector2(300, 200), Color(0, 128, 255, 255));
    // Flushed before unbind so that the quad goes into the target and not into the frame.
    batch.flush();
    render->unbind();
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kWidth);

    drawFullFrame(target);
    EXPECT_TRUE(frame().isUniform(Rgba{0, 128, 255, 255}, 1));
}

// The frame's viewport comes back after a render target even when it was set behind the state
// cache's back (the host sets it directly, and a reset cache no longer knows it).
TEST_F(TextureTest, RenderTextureGivesBackAViewportTheCacheDoesNotKnow)
{
    SharedPtr<Texture> target = createRenderTexture2D(32, 32, TIMC_R8G8B8A8);
    auto* render = static_cast<RenderTexture2D*>(target.get());
    // The cache must forget its state before the direct glViewport call, so that the viewport is
    // known to GL alone. The uneven offsets and sizes cannot be mistaken for the full frame.
    GraphicsGL::resetState();
    glViewport(2, 3, kWidth - 4, kHeight - 6);
    render->bind();
    render->setViewport();
    render->unbind();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 2);
    EXPECT_EQ(viewport[1], 3);
    EXPECT_EQ(viewport[2], kWidth - 4);
    EXPECT_EQ(viewport[3], kHeight - 6);
    // Returns the viewport to the full frame, since unbind has just restored the uneven one.
    glViewport(0, 0, kWidth, kHeight);
}

TEST_F(TextureTest, ProgrammaticTextures)
{
    SharedPtr<Texture> texture
        = createProgrammaticSolidColorTexture2D("swatch", 8, 8, Color(40, 80, 120, 255), TIMC_R8G8B8A8);
    EXPECT_EQ(texture->width_, 8u);
    // No content size is recorded for such a texture; it is used whole, with UVs up to 1.
    EXPECT_EQ(texture->size_, Vector2(0, 0));
    EXPECT_EQ(texture->maxUV_, Vector2(1, 1));
    drawFullFrame(texture);
    EXPECT_TRUE(frame().isUniform(Rgba{40, 80, 120, 255}));

    // Wrong pixel count: nothing uploaded.
    texture->setData(SharedPtr<PixelBuffer>(new PixelBuffer(3, Color(255, 0, 0, 255))));
    // An 8 x 8 texture needs 64 pixels, so the update with 3 is dropped and the old colour must
    // still be drawn.
    drawFullFrame(texture);
    EXPECT_TRUE(frame().isUniform(Rgba{40, 80, 120, 255}));

    // After a lost context the kept pixels are uploaded again.
    texture->invalidate();
    // An empty callback is accepted, as nobody waits for the result here.
    texture->reload(SharedPtr<Callback>(), PP_TRY_PLATFORM_VARIANTS);
    EXPECT_NE(texture->name_, NO_TEXTURE);
    drawFullFrame(texture);
    EXPECT_TRUE(frame().isUniform(Rgba{40, 80, 120, 255}));
}
