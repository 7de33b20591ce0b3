// The game's fonts from the built content tree: the three fonts of a language, its picture glyphs,
// the non-breaking space, and the fonts of each script.
#include "Data/GameSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GraphicsTestSupport.h"

using namespace Orvel;

class GameFonts : public GraphicsTest::GLFixture
{
protected:
    void SetUp() override
    {
        if (!GraphicsTest::mountBuiltContent())
        {
            GTEST_SKIP() << "no content tree";
        }
        GLFixture::SetUp();
        mSavedLanguage = TextManager::mCurrentLanguage;
    }
    void TearDown() override
    {
        TextManager::mCurrentLanguage = mSavedLanguage;
        FontManager::getInstancePtr()->removeAllFonts();
        GLFixture::TearDown();
    }

    static BitmapFont* font(const char* name) { return FontManager::getInstancePtr()->getFont(name); }

    Language mSavedLanguage = ENGLISH_NTSC;
};

TEST_F(GameFonts, LatinFontsCarryPictureGlyphs)
{
    TextManager::mCurrentLanguage = ENGLISH_NTSC;
    Dadez::GameSettings::reloadGameFonts();
    for (const char* name : {"normal", "outlined", "outlined-huge-numbers"})
    {
        ASSERT_NE(font(name), nullptr) << name;
        EXPECT_FALSE(font(name)->mGlyphs.empty()) << name;
    }
    BitmapFont* normal = font("normal");
    ASSERT_TRUE(normal->mGlyphs.count(0x2606));
    // The star picture is 34 units high and advances 29, however the line scales it.
    const BitmapFont::GlyphInfo& star = normal->mGlyphs.at(0x2606);
    EXPECT_NEAR(star.xAdvance / star.size.y, 29.0f / 34.0f, 0.001f);
    ASSERT_TRUE(normal->mGlyphs.count(0x24)) << "dollar sign";
    ASSERT_TRUE(normal->mGlyphs.count(0xA0));
    EXPECT_FLOAT_EQ(normal->mGlyphs.at(0xA0).xAdvance, normal->mGlyphs.at(' ').xAdvance);
    EXPECT_EQ(normal->mWrapMode, 1);

    BitmapFont* outlined = font("outlined");
    ASSERT_TRUE(outlined->mGlyphs.count(0x2624)) << "hint bulb";
    EXPECT_FLOAT_EQ(outlined->mGlyphs.at(0x2624).xAdvance, outlined->mGlyphs.at('O').xAdvance);
    EXPECT_GT(normal->measureString("\xE2\x98\x86 3", 1.0f).x, normal->measureString("3", 1.0f).x);
}

// Japanese (as Korean and both Chinese scripts, which EveryLanguageReads covers glyph by glyph) draws
// from fonts of its own, holding its script, and wraps between any two characters; Russian draws
// Cyrillic and wraps at words.
TEST_F(GameFonts, EachLanguageLoadsTheFontsOfItsScript)
{
    struct Case
    {
        Language language;
        uint32_t letter; // a letter of the language's word for "play"
        int wrapMode;
    };
    const Case cases[] = {{JAPANESE, 0x30D7, 0}, {RUSSIAN, 0x418, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(TextManager::languageToString(c.language));
        TextManager::mCurrentLanguage = c.language;
        Dadez::GameSettings::reloadGameFonts();
        for (const char* name : {"normal", "outlined"})
        {
            BitmapFont* shown = font(name);
            ASSERT_NE(shown, nullptr) << name;
            EXPECT_TRUE(shown->mGlyphs.count(c.letter)) << name;
            EXPECT_TRUE(shown->mGlyphs.count('A')) << name << ": Latin letters too";
            EXPECT_EQ(shown->mWrapMode, c.wrapMode) << name;
        }
        ASSERT_NE(font("outlined-huge-numbers"), nullptr);
        EXPECT_TRUE(font("outlined-huge-numbers")->mGlyphs.count('7'));
        EXPECT_TRUE(font("normal")->mGlyphs.count(0xA9)) << "the circled C";
        EXPECT_TRUE(font("normal")->mGlyphs.count(0xA5)) << "yen sign";
    }
}
