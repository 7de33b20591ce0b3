// The texture manager: cache rules, deferred loads, atlases and their subtextures, settings and
// memory warnings.
#include "Graphics/Textures/Subtexture.h"
#include "Graphics/Textures/Texture2D.h"
#include "GraphicsTestSupport.h"

using namespace Orvel;
using namespace GraphicsTest;
using Rgba = Dadez::Rgba8;

namespace
{

// Records callback answers in call order, with results and names in step. The textures are raw
// pointers filled by atlas answers alone: they allow identity checks without keeping a texture
// alive, so they may be followed only while something else holds the texture.
struct Calls
{
    std::vector<int> results;
    std::vector<std::string> names;
    std::vector<Texture*> textures;
    void onTexture(void* p)
    {
        // The void pointer carries no type, so this handler must be given only to texture requests
        // and onAtlas only to atlas loads; swapping them would misread the parameters.
        auto* params = static_cast<TextureCallbackParameters*>(p);
        results.push_back(params->result);
        names.push_back(params->path);
    }
    void onAtlas(void* p)
    {
        auto* params = static_cast<TextureAtlasCallbackParameters*>(p);
        results.push_back(params->result);
        names.push_back(params->atlasName);
        textures.push_back(params->texture.get());
    }
};

TextureManager* manager()
{
    return TextureManager::getManager();
}

// The callback writes into the caller's record, which therefore has to live until the last answer
// has arrived.
SharedPtr<Callback> textureCallback(Calls& calls)
{
    return CreateMemberCallbackPtr(calls, &Calls::onTexture);
}
SharedPtr<Callback> atlasCallback(Calls& calls)
{
    return CreateMemberCallbackPtr(calls, &Calls::onAtlas);
}

// A 64 x 64 page: left half red, right half green.
void writeTwoColourPage(const std::string& path)
{
    std::vector<Rgba> pixels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pixels[size_t(y * 64 + x)] = x < 32 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
    writeContentPng(path, 64, 64, pixels);
}

} // namespace

using TextureManagerTest = GLFixture;

// A setting on the .orvtex name redirects the request to the .png beside it. The cache is keyed by
// the resolved name, so a request by either name must end at one object, not two.
TEST_F(TextureManagerTest, UncompressedExtensionRule)
{
    TextureSettings settings;
    settings.uncompressedExt = "png";
    // Has to come before the request, because the setting decides which file the name resolves to.
    // No .orvtex file is written, so the load can succeed only through the redirect.
    manager()->setTextureSettings("/GfxTest/tm/a.orvtex", settings);
    writeSolidPng("/GfxTest/tm/a.png", 4, 4, Rgba{9, 9, 9, 255});
    SharedPtr<Texture> texture
        = manager()->getTexture("/GfxTest/tm/a.orvtex", nullptr, PP_TRY_PLATFORM_VARIANTS, false);
    EXPECT_EQ(texture->getFileName(), "/GfxTest/tm/a.png");
    EXPECT_EQ(manager()->mTextures.count("/GfxTest/tm/a.png"), 1u);
    EXPECT_EQ(manager()->mTextures.count("/GfxTest/tm/a.orvtex"), 0u);
    // Resolving a name that is already resolved leaves it unchanged.
    EXPECT_EQ(manager()->resolveFileName("/GfxTest/tm/a.png"), "/GfxTest/tm/a.png");
    EXPECT_EQ(manager()->getTexture("/GfxTest/tm/a.orvtex", nullptr, PP_TRY_PLATFORM_VARIANTS, false).get(),
              texture.get());
}

// With the last argument true, getTexture only registers the texture: it has no GL name yet, but
// the callback still reports 1 at once. The next request with false loads that same object, so
// pointers handed out earlier become usable too.
TEST_F(TextureManagerTest, DeferredRegistrationLoadsOnTheNextRequest)
{
    writeSolidPng("/GfxTest/tm/deferred.png", 4, 4, Rgba{9, 9, 9, 255});
    Calls calls;
    SharedPtr<Texture> texture
        = manager()->getTexture("/GfxTest/tm/deferred.png", textureCallback(calls), PP_TRY_PLATFORM_VARIANTS, true);
    EXPECT_EQ(texture->name_, NO_TEXTURE);
    EXPECT_EQ(calls.results, std::vector<int>{1});
    SharedPtr<Texture> again
        = manager()->getTexture("/GfxTest/tm/deferred.png", textureCallback(calls), PP_TRY_PLATFORM_VARIANTS, false);
    EXPECT_EQ(again.get(), texture.get());
    EXPECT_NE(texture->name_, NO_TEXTURE);
    EXPECT_EQ(calls.results, (std::vector<int>{1, 1}));
    // A cached, loaded texture answers at once without reading.
    manager()->getTexture("/GfxTest/tm/deferred.png", textureCallback(calls), PP_TRY_PLATFORM_VARIANTS, false);
    EXPECT_EQ(calls.results.size(), 3u);
}

TEST_F(TextureManagerTest, AtlasImagesBecomeSubtexturesOfTheirPage)
{
    writeTwoColourPage("/GfxTest/atlas/page.png");
    // Each rect is x, y, width, height in page pixels, and an image is cached under
    // textureBasePath followed by its name, here "/GfxTest/img/green.png".
    writeContentText("/GfxTest/atlas/one.xml",
                     "<ImageList imgSize=\"64 64\" file=\"/GfxTest/atlas/page.png\" textureBasePath=\"/GfxTest/img/\">"
                     "<Image name=\"red.png\" rect=\"0 0 32 64\"/>"
                     "<Image name=\"green.png\" rect=\"32 0 32 64\" offset=\"1 2\"/>"
                     "</ImageList>");
    Calls first, second;
    manager()->loadTextureAtlas("/GfxTest/atlas/one.xml", atlasCallback(first));
    // Loading the same atlas again must still answer the second callback, and with the same page
    // object.
    manager()->loadTextureAtlas("/GfxTest/atlas/one.xml", atlasCallback(second));
    // An assertion rather than an expectation, because the first recorded texture is dereferenced
    // further down.
    ASSERT_EQ(first.results, std::vector<int>{1});
    EXPECT_EQ(second.results, std::vector<int>{1});
    EXPECT_EQ(first.textures[0], second.textures[0]);
    EXPECT_EQ(first.textures[0]->getFileName(), "/GfxTest/atlas/page.png");

    // Subtextures cost nothing until requested; the request links them to the loaded page.
    SharedPtr<Texture> green = manager()->mTextures["/GfxTest/img/green.png"];
    // Stops here if the atlas did not register the image, since the following checks dereference
    // the pointer.
    ASSERT_TRUE(green);
    EXPECT_EQ(green->textureType_, TT_SUBTEXTURE);
    EXPECT_EQ(green->name_, NO_TEXTURE);
    Calls request;
    SharedPtr<Texture> got
        = manager()->getTexture("/GfxTest/img/green.png", textureCallback(request), PP_TRY_PLATFORM_VARIANTS, false);
    EXPECT_EQ(got.get(), green.get());
    EXPECT_NE(green->name_, NO_TEXTURE);
    EXPECT_EQ(green->name_, manager()->mTextures["/GfxTest/img/red.png"]->name_); // siblings relinked
    EXPECT_EQ(green->offset_, Vector2(1, 2));
    EXPECT_EQ(green->flags_, 2u);
    // The rect starts at x = 32 and is 32 wide on a 64-pixel page, so u runs from 32 / 64 = 0.5 to
    // 64 / 64 = 1.
    EXPECT_FLOAT_EQ(green->minUV_.x, 0.5f);
    EXPECT_FLOAT_EQ(green->maxUV_.x, 1.0f);

    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    // The images are drawn in the opposite order to the page, green on the left and red on the
    // right. Drawing with the UVs of the whole page, or with swapped ones, would therefore show up
    // in the pixels.
    batch.drawQuad(green, Vector2(16, 32), 0, Vector2(32, 64), Color::White);
    batch.drawQuad(manager()->mTextures["/GfxTest/img/red.png"], Vector2(48, 32), 0, Vector2(32, 64), Color::White);
    batch.flush();
    const auto shot = frame();
    EXPECT_EQ(shot.pixel(16, 32), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(shot.pixel(48, 32), (Rgba{255, 0, 0, 255}));
}

// drawScale enlarges the size of an image but not its UVs. The page file is never written, which
// shows that images are registered from the XML alone.
TEST_F(TextureManagerTest, ImageRectScaledByDrawScale)
{
    writeContentText("/GfxTest/atlas/scaled.xml",
                     "<ImageList imgSize=\"128 64\" file=\"/GfxTest/atlas/scaledpage.png\" textureBasePath=\"/S/\" "
                     "drawScale=\"2\"><Image name=\"i\" rect=\"10 20 30 40\"/></ImageList>");
    Calls calls;
    manager()->loadTextureAtlas("/GfxTest/atlas/scaled.xml", atlasCallback(calls));
    SharedPtr<Texture> image = manager()->mTextures["/S/i"];
    ASSERT_TRUE(image);
    // The drawn size is the rect times drawScale: 30 * 2 = 60 and 40 * 2 = 80.
    EXPECT_EQ(image->width_, 60u);
    EXPECT_EQ(image->height_, 80u);
    // UVs divide the unscaled rect by imgSize: 10 / 128 and 20 / 64 for the minimum, then (10 +
    // 30) / 128 and (20 + 40) / 64 for the maximum.
    EXPECT_FLOAT_EQ(image->minUV_.x, 0.078125f);
    EXPECT_FLOAT_EQ(image->minUV_.y, 0.3125f);
    EXPECT_FLOAT_EQ(image->maxUV_.x, 0.3125f);
    EXPECT_FLOAT_EQ(image->maxUV_.y, 0.9375f);
}

// An atlas with several pages gives one answer, carrying its last page. Unloading it removes that
// page and its images, while the first page and its images stay in the cache.
TEST_F(TextureManagerTest, TwoPageAtlasAnswersOnceAndUnloadsOnlyItsLastPage)
{
    writeTwoColourPage("/GfxTest/atlas/p1.png");
    writeTwoColourPage("/GfxTest/atlas/p2.png");
    writeContentText("/GfxTest/atlas/two.xml",
                     "<ImageList>"
                     "<Page imgSize=\"64 64\" file=\"/GfxTest/atlas/p1.png\" textureBasePath=\"/A/\">"
                     "<Image name=\"one\" rect=\"0 0 8 8\"/></Page>"
                     "<Page imgSize=\"64 64\" file=\"/GfxTest/atlas/p2.png\" textureBasePath=\"/A/\">"
                     "<Image name=\"two\" rect=\"0 0 8 8\"/></Page>"
                     "</ImageList>");
    Calls calls;
    manager()->loadTextureAtlas("/GfxTest/atlas/two.xml", atlasCallback(calls));
    ASSERT_EQ(calls.results, std::vector<int>{1});
    EXPECT_EQ(calls.textures[0]->getFileName(), "/GfxTest/atlas/p2.png");
    EXPECT_TRUE(manager()->unloadTextureAtlas("/GfxTest/atlas/two.xml"));
    EXPECT_EQ(manager()->mTextures.count("/A/two"), 0u);
    EXPECT_EQ(manager()->mTextures.count("/GfxTest/atlas/p2.png"), 0u);
    EXPECT_EQ(manager()->mTextures.count("/A/one"), 1u);
    EXPECT_EQ(manager()->mTextures.count("/GfxTest/atlas/p1.png"), 1u);
    // The atlas is forgotten by the first unload even though one page remains cached, so a second
    // unload finds nothing and returns false.
    EXPECT_FALSE(manager()->unloadTextureAtlas("/GfxTest/atlas/two.xml"));
}

TEST_F(TextureManagerTest, AtlasFailures)
{
    writeContentText("/GfxTest/atlas/wrongroot.xml", "<Other/>");
    Calls calls;
    manager()->loadTextureAtlas("/GfxTest/atlas/missing.xml", atlasCallback(calls));
    manager()->loadTextureAtlas("/GfxTest/atlas/wrongroot.xml", atlasCallback(calls));
    // The codes tell the failures apart: 3 for a file that cannot be read, 4 for XML with the
    // wrong root element. Either way the callback runs, with a null texture.
    EXPECT_EQ(calls.results, (std::vector<int>{3, 4}));
    EXPECT_EQ(calls.textures, (std::vector<Texture*>{nullptr, nullptr}));
}

// Three textures cover the three reasons to stay or go: one flagged alwaysInMemory, one that only
// the cache holds, and one that the test holds through a shared pointer. memoryWarning(false)
// spares the flagged one, memoryWarning(true) drops it too, and neither drops a texture still in
// use.
TEST_F(TextureManagerTest, MemoryWarningDropsOnlyUnheldTextures)
{
    for (const char* name : {"keep", "drop", "held"})
    {
        writeSolidPng(std::string("/GfxTest/mem/") + name + ".png", 2, 2, Rgba{1, 1, 1, 255});
    }
    TextureSettings always;
    always.alwaysInMemory = true;
    manager()->setTextureSettings("/GfxTest/mem/keep.png", always);
    // The returned pointer is discarded at once, leaving the cache as the only holder; keeping it
    // would protect the texture from both warnings.
    manager()->getTexture("/GfxTest/mem/keep.png", nullptr, PP_TRY_PLATFORM_VARIANTS, false);
    manager()->getTexture("/GfxTest/mem/drop.png", nullptr, PP_TRY_PLATFORM_VARIANTS, false);
    SharedPtr<Texture> held = manager()->getTexture("/GfxTest/mem/held.png", nullptr, PP_TRY_PLATFORM_VARIANTS, false);

    manager()->ignoreMemoryWarning = true;
    manager()->memoryWarning(true);
    EXPECT_EQ(manager()->mTextures.count("/GfxTest/mem/drop.png"), 1u);
    // Must be cleared before the next steps, as the warnings below would otherwise do nothing.
    manager()->ignoreMemoryWarning = false;

    manager()->memoryWarning(false);
    EXPECT_EQ(manager()->mTextures.count("/GfxTest/mem/drop.png"), 0u);
    EXPECT_EQ(manager()->mTextures.count("/GfxTest/mem/keep.png"), 1u);
    manager()->memoryWarning(true);
    EXPECT_EQ(manager()->mTextures.count("/GfxTest/mem/keep.png"), 0u);
    EXPECT_EQ(manager()->mTextures.count("/GfxTest/mem/held.png"), 1u);
}

// The texture is loaded with default settings first, so the settings file has to act on an object
// that is already cached and in use. The filter reaches the live GL texture, and premultiplication
// takes effect through the pointer obtained before the file was read.
TEST_F(TextureManagerTest, SettingsFileReappliesAndReloads)
{
    writeSolidPng("/GfxTest/set/t.png", 2, 2, Rgba{200, 100, 50, 128});
    SharedPtr<Texture> texture = manager()->getTexture("/GfxTest/set/t.png", nullptr, PP_TRY_PLATFORM_VARIANTS, false);
    writeContentText("/GfxTest/set/settings.xml",
                     "<TextureSettings>"
                     "<Texture name=\"/GfxTest/set/t.png\" magFilter=\"nearest\" premultiplyAlpha=\"true\"/>"
                     "<Texture name=\"/GfxTest/set/other.png\" wrapU=\"repeat\" colorspace=\"rgb565\"/>"
                     "</TextureSettings>");
    manager()->loadTextureSettings("/GfxTest/set/settings.xml");
    EXPECT_EQ(texture->settings_.magFilter, uint32_t(GL_NEAREST));
    EXPECT_TRUE(texture->settings_.premultiplyAlpha);
    // glGetTexParameteriv reads the currently bound texture, so the binding has to come first.
    GraphicsGL::bindTexture(uint32_t(texture->name_));
    GLint mag = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(mag, GL_NEAREST);
    // The option that needs decoding again made the texture reload premultiplied.
    SpriteBatch batch;
    // The factors GL_ONE and GL_ZERO write the source colour unmixed. Blending by alpha 128 would
    // darken it and hide whether the stored texels are premultiplied.
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ZERO);
    batch.start(SpriteBatch::BM_OPTIMAL);
    batch.drawQuad(texture, Vector2(32, 32), 0, Vector2(64, 64), Color::White);
    batch.flush();
    const Rgba drawn = frame().pixel(32, 32);
    // 200, 100, 50 at alpha 128 premultiply to 100, 50, 25. The expected alpha is copied from the
    // drawn pixel, so only the colour is compared.
    EXPECT_TRUE(TestSupport::colourNear(drawn, Rgba{100, 50, 25, drawn.a}, 1))
        << int(drawn.r) << " " << int(drawn.g) << " " << int(drawn.b) << " " << int(drawn.a);

    // Settings are stored under the name without its extension.
    const auto entry = manager()->mTextureSettings.find("/GfxTest/set/other");
    ASSERT_NE(entry, manager()->mTextureSettings.end());
    EXPECT_EQ(entry->second.colorspace, TIMC_R5G6B5);
    EXPECT_EQ(entry->second.wrapU, uint32_t(GL_REPEAT));
    EXPECT_FALSE(entry->second.needsReload); // not cached: nothing to act on
}

TEST_F(TextureManagerTest, ErrorTextureCheckerboard)
{
    const SharedPtr<PixelBuffer>& pixels = manager()->mErrorTexture->imageBuffer_;
    ASSERT_TRUE(pixels);
    // The buffer is 8 texels wide, stored row by row. Squares are 2 x 2, so (0, 1) and (1, 1)
    // share the colour of (0, 0), (0, 2) starts the other colour, and (2, 2) lies on the diagonal
    // and returns to the first.
    auto at = [&](int r, int c) { return (*pixels)[size_t(r * 8 + c)]; };
    EXPECT_EQ(at(0, 0), Color(255, 26, 85, 255));
    EXPECT_EQ(at(0, 1), Color(255, 26, 85, 255));
    EXPECT_EQ(at(1, 1), Color(255, 26, 85, 255));
    EXPECT_EQ(at(0, 2), Color(255, 25, 255, 255));
    EXPECT_EQ(at(2, 2), Color(255, 26, 85, 255));
}

TEST_F(TextureManagerTest, ReloadFromDiskReplacesTheCachedObject)
{
    writeSolidPng("/GfxTest/tm/re.png", 2, 2, Rgba{1, 1, 1, 255});
    // Holding the old object also keeps its address from being reused, which makes the later
    // pointer comparison meaningful. Existing holders keep the old object after such a reload;
    // only the cache entry changes.
    SharedPtr<Texture> old = manager()->getTexture("/GfxTest/tm/re.png", nullptr, PP_TRY_PLATFORM_VARIANTS, false);
    Calls calls;
    manager()->reloadTextureFromDisk("/GfxTest/tm/re.png", textureCallback(calls));
    EXPECT_EQ(calls.results, std::vector<int>{1});
    EXPECT_NE(manager()->mTextures["/GfxTest/tm/re.png"].get(), old.get());
    manager()->reloadTextureFromDisk("/GfxTest/tm/unknown.png", textureCallback(calls)); // ignored
    EXPECT_EQ(calls.results.size(), 1u);
    manager()->clearTexture("/GfxTest/tm/re.png");
    EXPECT_EQ(manager()->mTextures.count("/GfxTest/tm/re.png"), 0u);
}

// Releasing a page leaves its images registered but without a GL name. A request for one of them
// loads the page again and links all its images, so a caller never has to load the atlas twice.
TEST_F(TextureManagerTest, PurgedAtlasImagesRelinkOnTheirNextRequest)
{
    writeTwoColourPage("/GfxTest/atlas/purge.png");
    writeContentText("/GfxTest/atlas/purge.xml",
                     "<ImageList imgSize=\"64 64\" file=\"/GfxTest/atlas/purge.png\" textureBasePath=\"/P/\">"
                     "<Image name=\"left\" rect=\"0 0 32 64\"/><Image name=\"right\" rect=\"32 0 32 64\"/>"
                     "</ImageList>");
    Calls calls;
    // The record keeps only a raw pointer to the page, so it does not stop the memory warning from
    // releasing it.
    manager()->loadTextureAtlas("/GfxTest/atlas/purge.xml", atlasCallback(calls));
    // Requesting one image links its sibling as well, which the assertion on "/P/right" confirms
    // before the purge.
    manager()->getTexture("/P/left", nullptr, PP_TRY_PLATFORM_VARIANTS, false);
    ASSERT_NE(manager()->mTextures["/P/right"]->name_, NO_TEXTURE);

    manager()->memoryWarning(true);
    EXPECT_EQ(manager()->mTextures.count("/GfxTest/atlas/purge.png"), 0u); // page released
    EXPECT_EQ(manager()->mTextures.count("/P/left"), 1u);                  // images stay, unlinked
    EXPECT_EQ(manager()->mTextures["/P/left"]->name_, NO_TEXTURE);

    SharedPtr<Texture> right = manager()->getTexture("/P/right", nullptr, PP_TRY_PLATFORM_VARIANTS, false);
    EXPECT_NE(right->name_, NO_TEXTURE);
    EXPECT_EQ(manager()->mTextures["/P/left"]->name_, right->name_);
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL);
    // Drawn over the whole frame, the right half of the page must appear green, which shows that
    // the image kept its UVs through the purge.
    batch.drawQuad(right, Vector2(32, 32), 0, Vector2(64, 64), Color::White);
    batch.flush();
    EXPECT_EQ(frame().pixel(32, 32), (Rgba{0, 255, 0, 255}));
}
