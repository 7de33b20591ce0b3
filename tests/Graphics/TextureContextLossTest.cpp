// Textures and fonts after the GL context was lost and a new one made: the texture manager makes
// every cached texture again in place, and fonts take their pages from it again.
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/Textures/Texture2D.h"
#include "GraphicsTestSupport.h"

#include <sstream>

using namespace Orvel;
using namespace GraphicsTest;
using Rgba = Dadez::Rgba8;

namespace
{

TextureManager* manager()
{
    return TextureManager::getManager();
}

SharedPtr<Texture> request(const std::string& path, bool defer = false)
{
    return manager()->getTexture(path, SharedPtr<Callback>(), PP_TRY_PLATFORM_VARIANTS, defer);
}

class TextureContextLoss : public GLFixture
{
protected:
    // The context goes as on a phone (the cache keeps the old names) and a new one is made current.
    void loseContext()
    {
        ASSERT_TRUE(mContext->loseAndRecreate()) << mContext->error();
        GraphicsGL::resetState();
        GraphicsGL::setViewport(0, 0, kWidth, kHeight);
        SpriteBatch::setDefaultProjectionMatrix();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    static bool isTextureHere(const SharedPtr<Texture>& texture)
    {
        return texture->name_ != NO_TEXTURE && glIsTexture(GLuint(texture->name_)) == GL_TRUE;
    }
};

// One 16 x 16 quad per texture along the top row of the frame.
TestSupport::FrameCapture drawRow(const std::vector<SharedPtr<Texture>>& textures)
{
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    for (size_t i = 0; i < textures.size(); ++i)
        batch.drawQuad(textures[i], Vector2(8.0f + 16.0f * float(i), 8.0f), 0, Vector2(16, 16), Color::White);
    batch.flush();
    return TestSupport::FrameCapture::read();
}

} // namespace

TEST_F(TextureContextLoss, EveryKindOfCachedTextureDrawsAgainInTheNewContext)
{
    writeSolidPng("/GfxTest/lost/blue.png", 4, 4, Rgba{0, 0, 255, 255});
    std::vector<Rgba> page(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            page[size_t(y * 64 + x)] = x < 32 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
    writeContentPng("/GfxTest/lost/page.png", 64, 64, page);
    writeContentText("/GfxTest/lost/atlas.xml",
                     "<ImageList imgSize=\"64 64\" file=\"/GfxTest/lost/page.png\" textureBasePath=\"/GfxTest/lost/\">"
                     "<Image name=\"red.png\" rect=\"0 0 32 64\"/><Image name=\"green.png\" rect=\"32 0 32 64\"/>"
                     "</ImageList>");
    manager()->loadTextureAtlas("/GfxTest/lost/atlas.xml", SharedPtr<Callback>());

    const std::vector<SharedPtr<Texture>> textures = {
        request("/GfxTest/lost/blue.png"),    // a file
        request("/GfxTest/lost/green.png"),   // an atlas image
        request("/GfxTest/lost/red.png"),     // its sibling
        request("/GfxTest/lost/missing.png"), // a missing file: the error texture
    };
    const SharedPtr<Texture> deferred = request("/GfxTest/lost/blue-later.png", true);
    const TestSupport::FrameCapture before = drawRow(textures);
    const Rgba expected[] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, before.pixel(56, 8)};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(before.pixel(8 + 16 * i, 8), expected[i]);
    ASSERT_NE(expected[3], (Rgba{0, 0, 0, 255})) << "the error texture shows";

    loseContext();
    manager()->reloadAfterContextLoss();

    const TestSupport::FrameCapture after = drawRow(textures);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(textures[size_t(i)]->getFileName());
        EXPECT_TRUE(isTextureHere(textures[size_t(i)]));
        EXPECT_EQ(after.pixel(8 + 16 * i, 8), expected[i]);
    }
    EXPECT_EQ(textures[1]->name_, textures[2]->name_) << "both atlas images take their page's new name";
    EXPECT_TRUE(isTextureHere(manager()->mErrorTexture));
    EXPECT_EQ(textures[3]->name_, manager()->mErrorTexture->name_);
    EXPECT_EQ(deferred->name_, NO_TEXTURE) << "a deferred texture still loads at its first real request";
}

// A font keeps its page objects; one the texture manager no longer caches (replaced by a reload from
// disk) is not made again with the cache, so the font takes its pages from the manager again.
TEST_F(TextureContextLoss, FontsTakeTheirPagesAgainAndTextDraws)
{
    std::ostringstream xml;
    xml << "<font><info face=\"Lost\" size=\"8\"/><common lineHeight=\"10\" base=\"8\" scaleW=\"16\" scaleH=\"16\"/>"
        << "<pages><page id=\"0\" file=\"lost.png\"/></pages><chars>"
        << "<char id=\"65\" x=\"0\" y=\"0\" width=\"8\" height=\"8\" xoffset=\"0\" yoffset=\"0\" xadvance=\"8\" "
           "page=\"0\"/></chars></font>";
    writeContentText("/GfxTest/lostfont/lost.fnt", xml.str());
    writeSolidPng("/GfxTest/lostfont/lost.png", 16, 16, Rgba{255, 255, 255, 255});
    FontManager* fonts = FontManager::getInstancePtr();
    fonts->removeAllFonts();
    fonts->mTextureFolder = "/GfxTest/lostfont/";
    fonts->addFont("lost", "/GfxTest/lostfont/lost.fnt");
    BitmapFont* font = fonts->getFont("lost");
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->mPageTextures.size(), 1u);
    // Downloaded content replaced the page: the cache holds a new object, the font the old one.
    manager()->reloadTextureFromDisk("/GfxTest/lostfont/lost.png", SharedPtr<Callback>());
    const SharedPtr<Texture> oldPage = font->mPageTextures[0];
    ASSERT_NE(oldPage.get(), manager()->mTextures["/GfxTest/lostfont/lost.png"].get());

    loseContext();
    manager()->reloadAfterContextLoss();
    fonts->retakePageTextures();

    EXPECT_EQ(font->mPageTextures[0].get(), manager()->mTextures["/GfxTest/lostfont/lost.png"].get())
        << "the font draws from the cached page";
    EXPECT_TRUE(isTextureHere(font->mPageTextures[0]));
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    batch.drawString(font, "A", Vector2(10, 10), 0, 2, Color(255, 0, 0, 255), SpriteBatch::JUSTIFICATION_LEFT);
    batch.flush();
    EXPECT_EQ(TestSupport::FrameCapture::read().pixel(18, 18), (Rgba{255, 0, 0, 255})) << "the letter is drawn";
    fonts->removeAllFonts();
}
