// A bitmap font: glyph images on page textures described by a font XML file (root "font"), with
// measuring and wrapping of UTF-8 text. Drawing is the sprite batch's job.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <string>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Graphics/GraphicsGL.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

namespace Orvel
{

class Texture;
class BitmapFont;

// Record of the load callback: result 1 loaded, 3 the file was not found.
struct BitmapFontLoadParameters
{
    int32_t result = 0;
    BitmapFont* font = nullptr;
};

class BitmapFont
{
public:
    struct GlyphInfo
    {
        uint32_t code = 0;
        Rect uv;
        Vector2 size;
        Vector2 offset;
        float xAdvance = 0.0f;
        int page = 0;
    };

    // A number unique over the process for each state of a font that measuring depends on: a new
    // one is taken when the font loads, gains a glyph or a kerning, and by every copy, so that a
    // measure cached under one number is never used for different glyphs.
    class MeasureStamp
    {
    public:
        MeasureStamp()
            : mValue(_next())
        {
        }
        MeasureStamp(const MeasureStamp&)
            : mValue(_next())
        {
        }
        MeasureStamp& operator=(const MeasureStamp&)
        {
            mValue = _next();
            return *this;
        }
        void renew() { mValue = _next(); }
        uint64_t value() const { return mValue; }

    private:
        static uint64_t _next();
        uint64_t mValue;
    };

    BitmapFont();

    // Kerning pairs are keyed by the two code points.
    static uint64_t kerningKey(uint32_t first, uint32_t second) { return (uint64_t(first) << 32) | second; }
    void setKerning(uint32_t first, uint32_t second, float amount);
    float getKerning(uint32_t first, uint32_t second) const;
    // Code that edits mGlyphs or mKernings directly calls this so that cached measures are redone.
    void markGlyphsChanged() { mMeasureStamp.renew(); }
    uint64_t getMeasureStamp() const { return mMeasureStamp.value(); }

    // Reads the font file through the file manager; the callback runs before this returns.
    void load(const std::string& path, const SharedPtr<Callback>& callback);

    // Decodes the character starting at the byte index, leaves the index on its last byte.
    const GlyphInfo& getGlyph(int& index, const std::string& text);
    uint32_t _getGlyphKey(int& index, const std::string& text);
    float _getKern(const GlyphInfo& first, const GlyphInfo& second) const;

    Vector2 measureString(const std::string& text, float scale);
    Vector2 measureCharacter(uint32_t code, float scale) const;

    std::string wrapString(const std::string& text, float scale, float width);
    std::string wrapString(int& lines, const std::string& text, float scale, float width);
    std::string wrapStringInSize(float& outScale, const std::string& text, float startScale, const Vector2& box);
    std::string wrapStringInSize(int& lines, float& outScale, const std::string& text, float startScale,
                                 const Vector2& box);

    // Adds or replaces a glyph cut from any texture (pixel rectangle, size, offset, advance in pixels).
    void addGlyphKey(uint32_t code, const Rect& pixelRect, const Vector2& size, const Vector2& offset, float xAdvance,
                     const SharedPtr<Texture>& texture);

    void _xmlFileLoaded(void* readResult);

    std::string mFaceName;
    std::map<uint32_t, GlyphInfo> mGlyphs;
    std::unordered_map<uint64_t, float> mKernings; // by kerningKey(first, second)
    std::vector<std::string> mPageFileNames;
    std::vector<SharedPtr<Texture>> mPageTextures;
    float mDrawScale = 1.0f;
    float mLineHeight = 0.0f;
    float mBaseHeight = 0.0f;
    int mWrapMode = 1;
    VertexColorBlendMode mTextBlendMode = VCBM_MODULATE;
    SharedPtr<Callback> mLoadCallback;
    std::string mPath;
    MeasureStamp mMeasureStamp;

    static uint8_t mUTF8Bytes[4];

private:
    const GlyphInfo* _findGlyph(uint32_t code) const;
    std::string _wrapWords(int& lines, const std::string& text, float scale, float width);
    std::string _wrapCharacters(int& lines, const std::string& text, float scale, float width);
    std::string _recursiveBinaryMeasure(float& outScale, const std::string& text, float hi, float lo,
                                        const Vector2& box);
    void _logGlyph(const GlyphInfo& glyph) const;
    void _finishLoad(int32_t result);
};

} // namespace Orvel
