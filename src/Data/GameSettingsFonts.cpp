// GameSettings: the three bitmap fonts of the current language and the picture glyphs (icons and
// currency signs) that localized texts embed as ordinary characters.

#include "Data/GameSettings.h"

#include "Graphics/FontManager.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <algorithm>

namespace Dadez
{

namespace
{
const char* const LogTag = "KQJ";
const char* const FontFolder = "/Dadez/Fonts/";
const char* const NormalFont = "normal";
const char* const OutlinedFont = "outlined";
const char* const HugeNumbersFont = "outlined-huge-numbers";

// The font files of one language, named relative to FontFolder, and two independent switches.
// Without wrapAtWords, reloadGameFonts sets mWrapMode to 0 on the three fonts; largeGlyphs picks
// bigger pictures and advances, for example 17 units instead of 14 for the dollar sign.
struct LanguageFonts
{
    const char* normal;
    const char* outlined;
    const char* hugeNumbers;
    bool wrapAtWords;
    bool largeGlyphs;
};

// Serves twice: for languages without a case of their own in fontsFor, and as the per-role
// fallback when a language's font file fails to load.
const LanguageFonts DefaultFonts = {"LeftHook.fnt", "LeftHook-outline.fnt", "LeftHook-outline-huge.fnt", true, true};

LanguageFonts fontsFor(Orvel::Language language)
{
    switch (language)
    {
    case Orvel::JAPANESE:
        return {"japanese.fnt", "japanese-outline.fnt", "japanese-outline-huge.fnt", false, false};
    // Korean turns word wrapping off but keeps the large pictures, which is why the two switches
    // can't be merged into one.
    case Orvel::KOREAN:
        return {"KoreanFont.fnt", "KoreanFont-outline.fnt", "KoreanFont-outline-huge.fnt", false, true};
    case Orvel::CHINESE_SIMPLIFIED:
        return {"ChineseSimple-26.fnt", "ChineseSimple-26-outline.fnt", "ChineseSimple-50-outline.fnt", false, false};
    case Orvel::CHINESE_TRADITIONAL:
        return {"ChineseTrad-26.fnt", "ChineseTrad-26-outline.fnt", "ChineseTrad-50-outline.fnt", false, false};
    case Orvel::RUSSIAN:
        return {"russian.fnt", "russian-outline.fnt", "russian-outline-huge.fnt", true, true};
    default:
        return DefaultFonts;
    }
}

// Synchronous existence check through the file manager's handlers.
class ExistenceCheck
{
public:
    // Reads the answer straight after the request, so it works only with handlers that call back
    // before fileExists returns.
    bool operator()(const std::string& path)
    {
        // Cleared first because one object serves many paths; without this, a request that gets no
        // answer would report the previous result.
        mExists = false;
        Orvel::FileManager::getInstancePtr()->fileExists(
            path, Orvel::CreateMemberCallbackPtr(*this, &ExistenceCheck::_answer));
        return mExists;
    }

private:
    void _answer(void* parameters) { mExists = static_cast<Orvel::FileExistsCallbackParameters*>(parameters)->exists; }
    bool mExists = false;
};

// Adds one font; a font file that is not in the content falls back to the default font of the
// same role, so that text still shows.
Orvel::BitmapFont* addFont(const char* name, const std::string& file, const std::string& fallback)
{
    Orvel::FontManager* fonts = Orvel::FontManager::getInstancePtr();
    fonts->addFont(name, FontFolder + file);
    Orvel::BitmapFont* font = fonts->getFont(name);
    // A font without glyphs counts as not loaded. When the file is already the fallback, a second
    // attempt would only repeat the first, so it is skipped.
    if ((font == nullptr || font->mGlyphs.empty()) && file != fallback)
    {
        Orvel::Logger::printf(LogTag, Orvel::Logger::LS_WARN, "font %s not in the content; using %s\n", file.c_str(),
                              fallback.c_str());
        fonts->addFont(name, FontFolder + fallback);
        // Looked up again because the pointer from before belongs to the failed attempt. The
        // result can still be null, so callers have to test it.
        font = fonts->getFont(name);
    }
    return font;
}

// How a picture glyph is advanced: a fixed number of units, as wide as its image, or like the
// letter O of the outlined font.
enum class Advance
{
    Fixed,
    ImageWidth,
    // Also takes over the letter's size, not just its advance.
    LikeLetterO
};

struct PictureGlyph
{
    uint32_t code;
    const char* image;
    const char* font;
    Advance advanceKind;
    // Used as given for Fixed. ImageWidth replaces it: the 38 of code 0xFFE5 counts with large
    // glyphs, but with small ones the image's own width is used.
    float advance;
};

// Registers one picture glyph from its image; a missing image or a font that did not load leaves
// the glyph out.
void addPictureGlyph(const PictureGlyph& glyph, ExistenceCheck& exists)
{
    Orvel::FontManager* fonts = Orvel::FontManager::getInstancePtr();
    Orvel::BitmapFont* font = fonts->getFont(glyph.font);
    const std::string path = std::string(FontFolder) + glyph.image;
    // The file check comes last, so it runs only when there is a usable font to add the glyph to.
    if (font == nullptr || font->mGlyphs.empty() || !exists(path))
    {
        Orvel::Logger::printf(LogTag, Orvel::Logger::LS_INFO, "picture glyph %s left out\n", glyph.image);
        return;
    }
    const Orvel::SharedPtr<Orvel::Texture> texture = Orvel::TextureManager::getManager()->getTexture(
        path, Orvel::SharedPtr<Orvel::Callback>(), Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    // A picture without a positive size can't give a usable glyph rectangle or advance, so it is
    // left out.
    if (!texture || texture->width_ == 0 || texture->height_ == 0 || texture->size_.x <= 0.0f
        || texture->size_.y <= 0.0f)
    {
        return;
    }
    // The source rectangle keeps the full image size, while glyphSize, the size drawn, may be
    // replaced by that of the letter O below.
    const Orvel::Vector2 size = texture->size_;
    Orvel::Vector2 glyphSize = size;
    float advance = glyph.advance;
    if (glyph.advanceKind == Advance::ImageWidth)
    {
        advance = size.x;
    }
    else if (glyph.advanceKind == Advance::LikeLetterO)
    {
        const Orvel::BitmapFont* outlined = fonts->getFont(OutlinedFont);
        if (outlined && outlined->mGlyphs.count('O') && outlined->mDrawScale > 0.0f)
        {
            const Orvel::BitmapFont::GlyphInfo& letterO = outlined->mGlyphs.at('O');
            // Size and advance are divided by the outlined font's draw scale: a letter 40 units
            // wide at scale 2 gives a picture 20 wide. The check for a scale above 0 protects this
            // division.
            glyphSize = letterO.size / outlined->mDrawScale;
            advance = letterO.xAdvance / outlined->mDrawScale;
        }
    }
    // Sit the picture on the baseline, or fill the line when it is taller.
    const float top = std::max(0.0f, font->mBaseHeight - std::min(glyphSize.y, font->mLineHeight));
    font->addGlyphKey(glyph.code, Orvel::Rect(0.0f, 0.0f, size.x, size.y), glyphSize, Orvel::Vector2(0.0f, top),
                      advance, texture);
}

// The non-breaking space is the space glyph of "normal" under another code point.
void addNonBreakingSpace()
{
    Orvel::BitmapFont* font = Orvel::FontManager::getInstancePtr()->getFont(NormalFont);
    if (font == nullptr)
    {
        return;
    }
    const auto space = font->mGlyphs.find(' ');
    if (space != font->mGlyphs.end())
    {
        // Copied before the insertion below, so that adding an entry to the map can't disturb the
        // source. The copy still carries the code of the plain space, hence the next assignment.
        Orvel::BitmapFont::GlyphInfo copy = space->second;
        copy.code = 0xA0;
        font->mGlyphs[0xA0] = copy;
    }
}
} // namespace

void GameSettings::reloadGameFonts()
{
    Orvel::FontManager* fonts = Orvel::FontManager::getInstancePtr();
    fonts->mTextureFolder = FontFolder;
    // Clears the previous language's fonts, along with the picture glyphs added to them, before
    // the same three names are filled again.
    fonts->removeAllFonts();

    // Reads the language once, so mCurrentLanguage has to be set before this method is called.
    const LanguageFonts chosen = fontsFor(Orvel::TextManager::mCurrentLanguage);
    // The fonts have to exist before any picture glyph is added: addPictureGlyph finds its target
    // by name and may measure the letter O of the outlined font.
    Orvel::BitmapFont* normal = addFont(NormalFont, chosen.normal, DefaultFonts.normal);
    Orvel::BitmapFont* outlined = addFont(OutlinedFont, chosen.outlined, DefaultFonts.outlined);
    Orvel::BitmapFont* huge = addFont(HugeNumbersFont, chosen.hugeNumbers, DefaultFonts.hugeNumbers);
    ExistenceCheck exists;
    if (!chosen.wrapAtWords)
    {
        for (Orvel::BitmapFont* font : {normal, outlined, huge})
        {
            if (font)
            {
                font->mWrapMode = 0;
            }
        }
        addPictureGlyph({0xA9, "circle-c.png", NormalFont, Advance::Fixed, 30.0f}, exists);
    }

    const bool large = chosen.largeGlyphs;
    // A glyph belongs to a single font, so a picture needed in two fonts is listed twice, as with
    // 0x272F and 0x272E. A sign missing from a font's list gets no picture there.
    const PictureGlyph icons[] = {
        {0x2606, "star_char.png", NormalFont, Advance::Fixed, 29.0f},
        {0x2620, "evil_gnome_char.png", NormalFont, Advance::Fixed, 29.0f},
        {0x2680, "file_char.png", NormalFont, Advance::Fixed, 38.0f},
        {0x2668, "minion_char.png", NormalFont, Advance::Fixed, 29.0f},
        {0x272F, large ? "twitter_char_white.png" : "twitter_char_white-22.png", NormalFont, Advance::Fixed,
         large ? 50.0f : 40.0f},
        {0x272F, large ? "twitter_char_white_outlined.png" : "twitter_char_white_outlined-22.png", OutlinedFont,
         Advance::Fixed, large ? 50.0f : 40.0f},
        {0x272E, "facebook_char.png", OutlinedFont, Advance::LikeLetterO, 0.0f},
        {0x272E, "facebook_char.png", NormalFont, Advance::LikeLetterO, 0.0f},
        {0x2708, "language.png", OutlinedFont, Advance::LikeLetterO, 0.0f},
        {0x273F, "fizzle.png", OutlinedFont, Advance::LikeLetterO, 0.0f},
        {0x2624, "hint_bulb.png", OutlinedFont, Advance::LikeLetterO, 0.0f},
    };
    // These go to the normal font only. Image and advance change together with the glyph size, so
    // edit both sides of a pair.
    const PictureGlyph currencies[] = {
        {0x24, large ? "currency_dollar-34.png" : "currency_dollar-22.png", NormalFont, Advance::Fixed,
         large ? 17.0f : 14.0f},
        {0x20AC, large ? "currency_euro-34.png" : "currency_euro-22.png", NormalFont, Advance::Fixed,
         large ? 19.0f : 17.0f},
        {0xA5, large ? "currency_yen-34.png" : "currency_yen-22.png", NormalFont, Advance::Fixed,
         large ? 34.0f : 17.0f},
        {0xFFE5, large ? "currency_yen_new-34.png" : "currency_yen_new-22.png", NormalFont,
         large ? Advance::Fixed : Advance::ImageWidth, 38.0f},
        {0xA3, large ? "currency_pound-34.png" : "currency_pound-22.png", NormalFont, Advance::Fixed,
         large ? 17.0f : 15.0f},
    };
    for (const PictureGlyph& glyph : icons)
    {
        addPictureGlyph(glyph, exists);
    }
    for (const PictureGlyph& glyph : currencies)
    {
        addPictureGlyph(glyph, exists);
    }
    addNonBreakingSpace();
}

} // namespace Dadez
