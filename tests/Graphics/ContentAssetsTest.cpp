// Textures and fonts of the built content tree load through the graphics code (skipped when the
// content tree has not been built).
#include "Graphics/FontManager.h"
#include "GraphicsTestSupport.h"

#include <filesystem>

using namespace Orvel;

namespace
{

// Catches the outcome of a texture load: onLoad casts the untyped argument back to
// TextureCallbackParameters and keeps its result for the test to check.
struct Result
{
    int value = 0;
    void onLoad(void* p) { value = static_cast<TextureCallbackParameters*>(p)->result; }
};

} // namespace

class ContentAssetsTest : public GraphicsTest::GLFixture
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so without content no GL context is made and the test
        // body is not run; TearDown still runs, with mContext null.
        if (!GraphicsTest::mountBuiltContent())
            GTEST_SKIP() << "no content tree";
        GLFixture::SetUp();
    }
};

TEST_F(ContentAssetsTest, PackedTextureAndFontLoad)
{
    Result result;
    SharedPtr<Texture> texture = TextureManager::getManager()->getTexture(
        "/Dadez/Textures/hud_star_counter.orvtex", CreateMemberCallbackPtr(result, &Result::onLoad),
        PP_TRY_PLATFORM_VARIANTS, false);
    // Nothing here waits for the load, and value starts at 0, so a 1 means the callback has
    // already run.
    EXPECT_EQ(result.value, 1);
    EXPECT_NE(texture->getFileName(), "__ERR__");
    EXPECT_GT(texture->size_.x, 0.0f);

    FontManager* fonts = FontManager::getInstancePtr();
    fonts->removeAllFonts();
    fonts->mTextureFolder = "/Dadez/Fonts/";
    fonts->addFont("content", "/Dadez/Fonts/LeftHook.fnt");
    BitmapFont* font = fonts->getFont("content");
    ASSERT_NE(font, nullptr);
    EXPECT_GT(font->mGlyphs.size(), 10u);
    EXPECT_GT(font->mLineHeight, 0.0f);
    // Fatal on failure, because the next line indexes page 0.
    ASSERT_FALSE(font->mPageTextures.empty());
    EXPECT_NE(font->mPageTextures[0]->getFileName(), "__ERR__");
    EXPECT_GT(font->measureString("Level 12", 1.0f).x, 0.0f);
    // Done while the GL context is still current; TearDown destroys it afterwards.
    fonts->removeAllFonts();
}
