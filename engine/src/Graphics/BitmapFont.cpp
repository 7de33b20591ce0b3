/*
 * Loads a bitmap font from XML, keeps glyphs and kerning keyed by character code, and measures and
 * wraps UTF-8 text with them. load starts the read, _xmlFileLoaded parses the result, and
 * _finishLoad reports it to the caller's callback. Wrapping builds on measuring: wrapString breaks
 * by word or by character, and wrapStringInSize looks for a scale at which the wrapped text suits
 * a box. Metrics are stored with mDrawScale already applied, so the scale arguments come on top of
 * it. Changes to glyphs or kerning renew mMeasureStamp.
 */
#include "Graphics/BitmapFont.h"

#include "Containers/PropertyList.h"
#include "Graphics/Textures/Texture.h"
#include "IO/FileManager.h"
#include "IO/XMLReader.h"
#include "Text/StringHelper.h"
#include "Text/UTF8Helper.h"
#include "Utilities/Logger.h"

#include <libxml/tree.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Orvel
{

// One scratch buffer serves all fonts, and each multi-byte decode overwrites it, so text must be
// decoded on one thread at a time.
uint8_t BitmapFont::mUTF8Bytes[4] = {0, 0, 0, 0};

namespace
{

bool isLineBreak(uint32_t code)
{
    // Line feed, carriage return and U+2028, the Unicode line separator.
    return code == 10 || code == 13 || code == 8232;
}

bool nameIs(xmlNodePtr node, const char* name)
{
    // The type test turns away text and comment nodes, which also sit between elements in a
    // libxml2 tree.
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

std::string attribute(xmlNodePtr node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr)
        return std::string();
    // xmlGetProp returns an allocated string that the caller must free, so the text is copied
    // before xmlFree.
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

float floatAttribute(xmlNodePtr node, const char* name, float fallback)
{
    float value = fallback;
    // A missing attribute arrives as empty text; sscanf then writes nothing and the fallback
    // stays.
    std::sscanf(attribute(node, name).c_str(), "%f", &value);
    return value;
}

int intAttribute(xmlNodePtr node, const char* name, int fallback)
{
    int value = fallback;
    std::sscanf(attribute(node, name).c_str(), "%d", &value);
    return value;
}

std::string joinPieces(const std::vector<std::string>& pieces, const std::string& separator)
{
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        if (i)
            out += separator;
        out += pieces[i];
    }
    return out;
}

int countNewlines(const std::string& text)
{
    return int(std::count(text.begin(), text.end(), '\n'));
}

const BitmapFont::GlyphInfo kEmptyGlyph{};

} // namespace

BitmapFont::BitmapFont() = default;

uint64_t BitmapFont::MeasureStamp::_next()
{
    // The counter is shared by all stamps, so two calls do not return the same number, and the
    // first one returned is 1. Relaxed ordering is enough because only uniqueness matters; no
    // other data is published through it.
    static std::atomic<uint64_t> sLast{0};
    return sLast.fetch_add(1, std::memory_order_relaxed) + 1;
}

void BitmapFont::setKerning(uint32_t first, uint32_t second, float amount)
{
    // A later amount for the same pair replaces the earlier one. The stamp is renewed because text
    // measured with the old amount may now have another width.
    mKernings[kerningKey(first, second)] = amount;
    mMeasureStamp.renew();
}

float BitmapFont::getKerning(uint32_t first, uint32_t second) const
{
    const auto it = mKernings.find(kerningKey(first, second));
    // Having no entry is the normal case for a pair and means no adjustment.
    return it == mKernings.end() ? 0.0f : it->second;
}

void BitmapFont::load(const std::string& path, const SharedPtr<Callback>& callback)
{
    // Set before the read starts, since _finishLoad needs it as soon as the read's callback runs.
    mLoadCallback = callback;
    mPath = path;
    PropertyList props;
    FileManager::getInstancePtr()->readFile(path, CreateMemberCallbackPtr(*this, &BitmapFont::_xmlFileLoaded), props,
                                            PlatformPolicy(0));
}

void BitmapFont::_finishLoad(int32_t result)
{
    if (!mLoadCallback)
        return;
    // The struct lives on the stack for this one call, so a callback must copy whatever it wants
    // to keep.
    BitmapFontLoadParameters params;
    params.result = result;
    params.font = this;
    mLoadCallback->invoke(&params);
}

void BitmapFont::_logGlyph(const GlyphInfo& g) const
{
    Logger::printf("Orvel", Logger::LS_DEBUG,
                   " -> Glyph added: [%d]  size:[%f x %f]  texcoords:[%f,%f] -> [%f,%f]  offset:[x: %f, y: %f] "
                   "xadvance:[%f] page:[%d]\n",
                   int(g.code), g.size.x, g.size.y, g.uv.position.x, g.uv.position.y, g.uv.size.x, g.uv.size.y,
                   g.offset.x, g.offset.y, g.xAdvance, g.page);
}

void BitmapFont::_xmlFileLoaded(void* readResult)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(readResult);
    // Any read result other than 1 ends the load with code 3, before a glyph or metric is touched.
    if (read->result != 1)
    {
        _finishLoad(3);
        return;
    }
    // Takes the buffer over and clears the pointer in the read parameters, so that it has one
    // owner and is freed once.
    std::unique_ptr<unsigned char[]> bytes(read->buffer);
    read->buffer = nullptr;
    xmlDocPtr document = nullptr;
    xmlNodePtr root = XML::loadDocMemory(bytes.get(), int(read->length), "font", document);
    bytes.reset();
    const auto d = Logger::LS_DEBUG;
    Logger::printf("Orvel", d, "\n\nBitmapFont constructor - filename:%s\n", read->path.c_str());
    if (root == nullptr)
        return;

    Logger::printf("Orvel", d, "root element: %s\n", reinterpret_cast<const char*>(root->name));
    Logger::printf("Orvel", d, "\n\nBitmapFont constructor - finding texture properties\n");
    float scaleW = 1.0f, scaleH = 1.0f;
    // First pass: scaleW, scaleH and mDrawScale must be known before any glyph is built. The loop
    // stops at the common element, so an info element is read only if it comes earlier.
    for (xmlNodePtr node = root->children; node != nullptr; node = node->next)
    {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        Logger::printf("Orvel", d, "node name: %s\n", reinterpret_cast<const char*>(node->name));
        if (nameIs(node, "info"))
            mFaceName = attribute(node, "face");
        if (nameIs(node, "common"))
        {
            // These are the divisors that turn texture pixels into 0..1 coordinates; the fallback
            // of 1 leaves the pixel values as they are.
            scaleW = floatAttribute(node, "scaleW", 1.0f);
            scaleH = floatAttribute(node, "scaleH", 1.0f);
            mDrawScale = floatAttribute(node, "drawScale", 1.0f);
            mLineHeight = floatAttribute(node, "lineHeight", 0.0f) * mDrawScale;
            mBaseHeight = floatAttribute(node, "base", 0.0f) * mDrawScale;
            Logger::printf("Orvel", d, "\n\nBitmapFont constructor - found common");
            break;
        }
    }

    Logger::printf("Orvel", d, "after common\n");
    // Second pass: chars and kernings nodes are just remembered here, so their order in the file
    // does not matter. The first chars element is used, while every kernings element is kept.
    xmlNodePtr chars = nullptr;
    std::vector<xmlNodePtr> kernings;
    for (xmlNodePtr node = root->children; node != nullptr; node = node->next)
    {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        Logger::printf("Orvel", d, "looping through sub categories\n");
        if (nameIs(node, "pages"))
        {
            Logger::printf("Orvel", d, "looping through pages\n");
            for (xmlNodePtr page = node->children; page != nullptr; page = page->next)
            {
                if (page->type != XML_ELEMENT_NODE)
                    continue;
                Logger::printf("Orvel", d, "found file name\n");
                if (nameIs(page, "page"))
                    mPageFileNames.push_back(attribute(page, "file"));
            }
        }
        else if (nameIs(node, "chars") && chars == nullptr)
        {
            chars = node;
        }
        else if (nameIs(node, "kernings"))
        {
            kernings.push_back(node);
        }
    }
    Logger::printf("Orvel", d, "after page\n");
    for (const std::string& file : mPageFileNames)
    {
        Logger::printf("Orvel", d, " texture: %s  size: %f x %f\n", file.c_str(), scaleW, scaleH);
    }

    if (chars != nullptr)
    {
        for (xmlNodePtr node = chars->children; node != nullptr; node = node->next)
        {
            if (!nameIs(node, "char"))
                continue;
            GlyphInfo g;
            g.code = uint32_t(intAttribute(node, "id", 0));
            const float x = floatAttribute(node, "x", 0), y = floatAttribute(node, "y", 0);
            const float w = floatAttribute(node, "width", 0), h = floatAttribute(node, "height", 0);
            // With scaleW 256, an x of 64 and a width of 32 become 0.25 and 0.125. mDrawScale is
            // left out because these values address the texture, while size, offset and advance
            // below are layout distances.
            g.uv = Rect(x / scaleW, y / scaleH, w / scaleW, h / scaleH);
            g.size = Vector2(w, h) * mDrawScale;
            g.offset = Vector2(floatAttribute(node, "xoffset", 0), floatAttribute(node, "yoffset", 0)) * mDrawScale;
            g.xAdvance = floatAttribute(node, "xadvance", 0) * mDrawScale;
            g.page = intAttribute(node, "page", 0);
            // If an id occurs twice, the later char element wins.
            mGlyphs[g.code] = g;
            _logGlyph(g);
        }
    }
    // Runs after the chars loop so that end of text and the line breaks get a default glyph
    // carrying just its code, replacing anything the file defines for them. Lookups of these codes
    // then succeed instead of falling back to another glyph.
    for (uint32_t code : {0u, 10u, 13u, 8232u})
    {
        GlyphInfo empty;
        empty.code = code;
        mGlyphs[code] = empty;
    }

    for (xmlNodePtr list : kernings)
    {
        for (xmlNodePtr node = list->children; node != nullptr; node = node->next)
        {
            if (!nameIs(node, "kerning"))
                continue;
            const int first = intAttribute(node, "first", 0);
            const int second = intAttribute(node, "second", 0);
            const int amount = intAttribute(node, "amount", 0);
            // The amount is scaled like xAdvance, to which measureString adds it: -2 with a draw
            // scale of 0.5 is stored as -1.
            setKerning(uint32_t(first), uint32_t(second), float(amount) * mDrawScale);
            Logger::printf("Orvel", d, "got kerning first(%d) second(%d) amt(%d)\n", first, second, amount);
        }
    }
    // The tree can go only now, because chars and the saved kernings nodes point into it.
    xmlFreeDoc(document);
    // The glyphs above were written straight into mGlyphs, so a font without kerning would
    // otherwise keep its old stamp. It is renewed before the callback, which may measure text at
    // once.
    mMeasureStamp.renew();
    _finishLoad(1);
}

// Decodes the character at index and leaves index on its last byte, not after it, so that a loop's
// own ++i reaches the next character. A three-byte character at index 4, for example, leaves index
// at 6. An index outside the text returns 0, which callers treat as the end.
uint32_t BitmapFont::_getGlyphKey(int& index, const std::string& text)
{
    if (index < 0 || size_t(index) >= text.size())
        return 0;
    const auto lead = uint8_t(text[size_t(index)]);
    const int count = UTF8Helper::getNumCodeBytes(lead);
    // When getNumCodeBytes gives 0, the byte itself is the code and index does not move.
    if (count == 0)
        return lead;
    mUTF8Bytes[0] = lead;
    for (int k = 1; k < count; ++k)
    {
        // A sequence cut short by the end of the text is read as its lead byte alone.
        if (size_t(index) + 1 >= text.size())
            return lead;
        ++index;
        mUTF8Bytes[k] = uint8_t(text[size_t(index)]);
    }
    return UTF8Helper::decimalForUTF8Bytes(mUTF8Bytes, count);
}

const BitmapFont::GlyphInfo* BitmapFont::_findGlyph(uint32_t code) const
{
    const auto it = mGlyphs.find(code);
    return it == mGlyphs.end() ? nullptr : &it->second;
}

const BitmapFont::GlyphInfo& BitmapFont::getGlyph(int& index, const std::string& text)
{
    const uint32_t code = _getGlyphKey(index, text);
    // Falls back in steps: the wanted glyph, then the question mark (63), then the first entry in
    // the map, and last a shared empty glyph. A caller therefore gets a usable reference even from
    // a font that has not been loaded.
    if (const GlyphInfo* glyph = _findGlyph(code))
        return *glyph;
    Logger::printf("Orvel", Logger::LS_DEBUG, "Glyph with key: [%d] does not exist!\n", int(code));
    if (const GlyphInfo* question = _findGlyph(63))
        return *question;
    if (!mGlyphs.empty())
        return mGlyphs.begin()->second;
    return kEmptyGlyph;
}

float BitmapFont::_getKern(const GlyphInfo& first, const GlyphInfo& second) const
{
    return getKerning(first.code, second.code);
}

Vector2 BitmapFont::measureString(const std::string& text, float scale)
{
    if (text.empty())
        return Vector2(0.0f, 0.0f);
    // width holds the widest line finished so far and run the line in progress; the last line has
    // no break after it, so it is compared after the loop.
    float width = 0.0f, run = 0.0f;
    int lines = 1;
    for (int i = 0; size_t(i) < text.size(); ++i)
    {
        const uint32_t code = _getGlyphKey(i, text);
        if (isLineBreak(code))
        {
            width = std::max(width, run);
            ++lines;
            run = 0.0f;
            continue;
        }
        if (code == 0)
            break;
        const GlyphInfo* glyph = _findGlyph(code);
        // A code without a glyph adds no width; the question mark that getGlyph would return is
        // not counted.
        if (glyph == nullptr)
            continue;
        // Looks ahead with a separate index because decoding moves it, and the loop's own position
        // must not change. At the end of the text the decoded code is 0, so the last character is
        // looked up against the blank glyph.
        int next = i + 1;
        const GlyphInfo* following = _findGlyph(_getGlyphKey(next, text));
        run += glyph->xAdvance + (following ? _getKern(*glyph, *following) : 0.0f);
    }
    width = std::max(width, run);
    // Widths are summed unscaled and scaled once here. Two lines with a line height of 20 at scale
    // 0.5 measure 20 high.
    return Vector2(width * scale, float(lines) * mLineHeight * scale);
}

Vector2 BitmapFont::measureCharacter(uint32_t code, float scale) const
{
    // A line break has height but no width, and an unknown code has neither. Kerning plays no
    // part, since there is no neighbour to compare with.
    if (isLineBreak(code))
        return Vector2(0.0f, mLineHeight * scale);
    if (const GlyphInfo* glyph = _findGlyph(code))
        return Vector2(glyph->xAdvance * scale, mLineHeight * scale);
    return Vector2(0.0f, 0.0f);
}

std::string BitmapFont::wrapString(const std::string& text, float scale, float width)
{
    int lines = 1;
    return wrapString(lines, text, scale, width);
}

std::string BitmapFont::wrapString(int& lines, const std::string& text, float scale, float width)
{
    // Text that already fits comes back unchanged, with its own newlines added to the count. lines
    // is increased rather than set, so callers start it at 1 to get a total.
    if (measureString(text, scale).x <= width)
    {
        lines += countNewlines(text);
        return text;
    }
    // Mode 1 breaks between words; any other value breaks between characters.
    return mWrapMode == 1 ? _wrapWords(lines, text, scale, width) : _wrapCharacters(lines, text, scale, width);
}

std::string BitmapFont::_wrapWords(int& lines, const std::string& text, float scale, float width)
{
    const std::vector<std::string> words = StringHelper::split(text, ' ');
    const float blank = measureString(" ", scale).x;
    float remaining = width;
    std::string result;
    for (const std::string& word : words)
    {
        if (word.find('\n') == std::string::npos)
        {
            const float wordWidth = measureString(word, scale).x;
            // A word is not split, so one wider than the whole width gets its own line and sticks
            // out. Example with width 100, a blank of 5 and words of 60 and 50: the first leaves
            // 35, the second does not fit, and the new line has 45 left.
            if (wordWidth > remaining)
            {
                result += "\n";
                ++lines;
                remaining = width - (blank + wordWidth);
            }
            else
            {
                remaining -= blank + wordWidth;
            }
            result += word;
            result += " ";
            continue;
        }
        // Splitting at spaces leaves newlines inside a word, as in "end\nstart". Each piece up to
        // a newline is placed separately, and the full width is available again after it.
        size_t start = 0;
        size_t pos = 0;
        while ((pos = word.find('\n', start)) != std::string::npos)
        {
            // The + 1 keeps the newline in the piece, so appending the piece also ends the line.
            const std::string piece = word.substr(start, pos - start + 1);
            if (measureString(piece, scale).x > remaining)
            {
                result += "\n";
                ++lines;
            }
            result += piece;
            ++lines;
            start = pos + 1;
            remaining = width;
        }
        // The word ended in a newline, so the next one starts a fresh line and no space is added
        // in front of it.
        if (start >= word.size())
        {
            remaining = width;
        }
        else
        {
            const std::string rest = word.substr(start);
            result += rest;
            result += " ";
            remaining = width - measureString(rest, scale).x;
        }
    }
    return result;
}

std::string BitmapFont::_wrapCharacters(int& lines, const std::string& text, float scale, float width)
{
    std::string result;
    float remaining = width;
    for (int i = 0; size_t(i) < text.size(); ++i)
    {
        const int first = i;
        const uint32_t code = _getGlyphKey(i, text);
        // A zero code ends the text here just as it does in measureString.
        if (code == 0)
            break;
        // An existing break gives back the full width; a carriage return is written out as a
        // newline.
        if (code == 10 || code == 13)
        {
            result += "\n";
            ++lines;
            remaining = width;
            continue;
        }
        // Characters are measured alone, without the kerning that measureString adds. A code
        // without a glyph has width 0, so it stays in the text but uses up no room.
        const float charWidth = measureCharacter(code, scale).x;
        if (charWidth > remaining)
        {
            result += "\n";
            ++lines;
            remaining = width;
        }
        // _getGlyphKey has moved i to the character's last byte, so first to i covers it whole and
        // a line break cannot fall inside a multi-byte character.
        result.append(text, size_t(first), size_t(i - first + 1));
        remaining -= charWidth;
    }
    return result;
}

std::string BitmapFont::wrapStringInSize(int& /*lines*/, float& outScale, const std::string& text, float startScale,
                                         const Vector2& box)
{
    return wrapStringInSize(outScale, text, startScale, box);
}

std::string BitmapFont::wrapStringInSize(float& outScale, const std::string& text, float startScale, const Vector2& box)
{
    outScale = startScale;
    std::vector<std::string> lines;
    for (const std::string& line : StringHelper::split(text, '\n'))
    {
        // Adds a space after each hyphen so that word wrapping can break there: "well-known"
        // becomes "well- known". The end of this method takes these spaces out again.
        lines.push_back(joinPieces(StringHelper::split(line, '-'), "- "));
    }
    const std::string breakable = joinPieces(lines, "\n");
    const Vector2 measured = measureString(breakable, startScale);
    Logger::printf("Orvel", Logger::LS_DEBUG, "[wrapStringInSize]: box -> %f, %f", measured.x, measured.y);

    std::string result;
    if (measured.x <= box.x && measured.y <= box.y)
    {
        result = text;
    }
    else
    {
        int lineCount = 1;
        const std::string wrapped = wrapString(lineCount, breakable, startScale, box.x);
        Logger::printf("Orvel", Logger::LS_DEBUG, "[wrapStringInSize]: lines -> %i", lineCount);
        const float needed = startScale * mLineHeight * float(lineCount);
        if (needed > box.y)
        {
            // The text is too tall at startScale, so a smaller scale is searched for. The lower
            // bound is the scale at which the present line count would just fit: with line height
            // 30, 5 lines, scale 1 and a box height of 100, needed is 150 and the bound about
            // 0.667. Smaller text may wrap into fewer lines, so the result can lie above that
            // bound.
            result = _recursiveBinaryMeasure(outScale, breakable, startScale, startScale * box.y / needed, box);
        }
        else
        {
            result = wrapped;
        }
    }

    // Without a hyphen no space was added, so there is nothing to take out.
    if (result.find('-') == std::string::npos)
        return result;
    std::vector<std::string> restored;
    for (const std::string& line : StringHelper::split(result, '\n'))
    {
        const std::string joined = joinPieces(StringHelper::split(line, '\r'), "");
        const std::vector<std::string> parts = StringHelper::split(joined, '-');
        std::string out = parts.empty() ? std::string() : parts[0];
        for (size_t k = 1; k < parts.size(); ++k)
        {
            const std::string& part = parts[k];
            out += "-";
            // Removes one space after the hyphen, turning "well- known" back into "well-known".
            // Where wrapping broke the line after the hyphen, the newline stays because each line
            // is treated on its own.
            out += (!part.empty() && part[0] == ' ') ? part.substr(1) : part;
        }
        restored.push_back(out);
    }
    return joinPieces(restored, "\n");
}

std::string BitmapFont::_recursiveBinaryMeasure(float& outScale, const std::string& text, float hi, float lo,
                                                const Vector2& box)
{
    // Iterative form of the halving search: each step narrows [lo, hi] by at least 0.01.
    for (;;)
    {
        const float mid = (hi + lo) / 2;
        // Set in every round, so that on return it is the scale with which the returned text was
        // wrapped.
        outScale = mid;
        int lines = 1;
        std::string wrapped = wrapString(lines, text, mid, box.x);
        const float height = mid * mLineHeight * float(lines);
        Logger::printf("Orvel", Logger::LS_DEBUG, "[_recursiveBinaryMeasure]: y_height -> %f", height);
        const float difference = height - box.y;
        // Ends when the height is less than 5 units from the box height, on either side, or when
        // the range is used up. The first test also ends the search for NaN or huge differences,
        // and must come first because converting those to int is undefined.
        if (!(std::abs(difference) < 2e9f) || std::abs(int(difference)) < 5 || lo >= hi)
        {
            Logger::printf("Orvel", Logger::LS_DEBUG, "[_recursiveBinaryMeasure]: GOOD!");
            return wrapped;
        }
        if (height > box.y)
        {
            Logger::printf("Orvel", Logger::LS_DEBUG, "[_recursiveBinaryMeasure]: TOO BIG!");
            hi = mid - 0.01f;
        }
        else
        {
            Logger::printf("Orvel", Logger::LS_DEBUG, "[_recursiveBinaryMeasure]: TOO SMALL!");
            lo = mid + 0.01f;
        }
    }
}

void BitmapFont::addGlyphKey(uint32_t code, const Rect& pixelRect, const Vector2& size, const Vector2& offset,
                             float xAdvance, const SharedPtr<Texture>& texture)
{
    // A glyph taller than the line is shrunk to the line height, and its advance with it: a height
    // of 40 with a line height of 30 gives 0.75. Smaller glyphs are not enlarged. mLineHeight must
    // already have its final value when glyphs are added.
    const float factor = size.y > mLineHeight ? mLineHeight / size.y : 1.0f;
    GlyphInfo g;
    g.code = code;
    // The texture's own dimensions are the divisors here, not scaleW and scaleH from the XML, so
    // it must be non-null and have a real size.
    const float tw = float(texture->width_), th = float(texture->height_);
    g.uv = Rect(pixelRect.position.x / tw, pixelRect.position.y / th, pixelRect.size.x / tw, pixelRect.size.y / th);
    g.size = size * factor * mDrawScale;
    g.offset = offset * mDrawScale;
    g.xAdvance = xAdvance * factor * mDrawScale;
    const auto found = std::find(mPageTextures.begin(), mPageTextures.end(), texture);
    if (found == mPageTextures.end())
    {
        // The index is taken before push_back, when the size still equals the new texture's
        // position. Glyphs added with the same texture share one page.
        g.page = int(mPageTextures.size());
        mPageTextures.push_back(texture);
    }
    else
    {
        g.page = int(found - mPageTextures.begin());
    }
    mGlyphs[code] = g;
    mMeasureStamp.renew();
    _logGlyph(g);
}

} // namespace Orvel
