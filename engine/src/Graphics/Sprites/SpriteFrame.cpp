/*
 * Turns animation elements into descriptions, descriptions into drawable frames, and playback
 * times into frame indices. parseAnimationElement() reads one element and its Frame children into
 * SpriteFrameImport records without requesting textures; buildFrame() later combines such a record
 * with its texture, given by the caller or fetched from the texture manager by name. The index
 * functions keep no state and clamp their result, so callers may pass a time at or past the end of
 * the animation.
 */
#include "Graphics/Sprites/SpriteFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/XMLReader.h"
#include "Utilities/Logger.h"

namespace Orvel::SpriteFrames_
{

namespace
{

std::string lowerCase(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool nameIs(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

float readFloat(xmlNodePtr element, const char* attribute, float fallback)
{
    // sscanf leaves value alone when the text holds no number, so the fallback also covers
    // malformed text.
    float value = fallback;
    if (XML::hasAttribute(element, attribute))
        std::sscanf(XML::getAttribute(element, attribute).c_str(), "%f", &value);
    return value;
}

Vector2 readPair(xmlNodePtr element, const char* attribute, const Vector2& fallback)
{
    // The fallback applies to each part: a scale of "2" gives (2, 1).
    Vector2 value = fallback;
    if (XML::hasAttribute(element, attribute))
        std::sscanf(XML::getAttribute(element, attribute).c_str(), "%f %f", &value.x, &value.y);
    return value;
}

uint8_t scaledChannel(uint8_t channel, float factor)
{
    const float product = static_cast<float>(channel) * factor;
    // Written as a negated test so that NaN also gives 0. Converting a float too large or too
    // small for uint8_t would be undefined, hence both limits.
    if (!(product > 0.0f))
        return 0;
    return product >= 255.0f ? 255 : static_cast<uint8_t>(product);
}

SpriteFrameImport parseFrame(xmlNodePtr element, const std::string& basePath)
{
    SpriteFrameImport import;
    if (XML::hasAttribute(element, "name"))
        import.textureName = basePath + XML::getAttribute(element, "name");
    // A missing attribute leaves one showing, and a repeat of 2 gives 3. The sum is made in long
    // long, where the largest int plus 1 cannot overflow.
    int repeat = 0;
    if (XML::hasAttribute(element, "repeat"))
        std::sscanf(XML::getAttribute(element, "repeat").c_str(), "%d", &repeat);
    // "repeat" counts the extra showings; -1 shows the frame never.
    const long long count = static_cast<long long>(repeat) + 1;
    import.count = count < 0 ? 0 : static_cast<uint32_t>(std::min<long long>(count, kMaxFrameRepeat));
    import.offset = readPair(element, "offset", Vector2::Zero);
    if (XML::hasAttribute(element, "angleDeg"))
        import.angle = readFloat(element, "angleDeg", 0.0f) * 0.017453292f;
    else
        import.angle = readFloat(element, "angleRad", 0.0f);
    import.scale = readPair(element, "scale", Vector2::One);
    if (XML::hasAttribute(element, "color"))
    {
        import.color = Color::parseColorFromString(XML::getAttribute(element, "color"));
        import.color.a = 255;
    }
    if (XML::hasAttribute(element, "alphaPercent"))
    {
        // Used as a plain factor on all four channels: 0.5 turns (200, 100, 50, 255) into (100,
        // 50, 25, 127).
        const float factor = readFloat(element, "alphaPercent", 1.0f);
        import.color = Color(scaledChannel(import.color.r, factor), scaledChannel(import.color.g, factor),
                             scaledChannel(import.color.b, factor), scaledChannel(import.color.a, factor));
    }
    return import;
}

int clampIndex(double index, int frameCount)
{
    // Limits are applied to the double, since converting an out-of-range value to int is
    // undefined; the negated test also sends NaN to 0.
    if (frameCount <= 0 || !(index >= 1.0))
        return 0;
    if (index > static_cast<double>(frameCount - 1))
        return frameCount - 1;
    return static_cast<int>(index);
}

} // namespace

AnimationPlaybackMode parsePlaybackMode(const std::string& text)
{
    const std::string mode = lowerCase(text);
    if (mode == "loop" || mode == "loops")
        return APM_LOOP;
    if (mode == "pinpong" || mode == "pingpongs")
        return APM_PINGPONG;
    return APM_ONCE;
}

void parseAnimationElement(_xmlNode* element, SpriteAnimationDescription& description)
{
    description.name = XML::getAttribute(element, "name");
    description.playbackMode = parsePlaybackMode(XML::getAttribute(element, "playbackMode"));
    description.framesPerSecond = readFloat(element, "fps", 1.0f);
    // The default is -1 because a negative count never runs out in SpriteAnimationSequence.
    int loopCount = -1;
    if (XML::hasAttribute(element, "loopCount"))
        std::sscanf(XML::getAttribute(element, "loopCount").c_str(), "%d", &loopCount);
    description.loopCount = static_cast<int16_t>(loopCount);
    // An atlas takes precedence when both attributes are present.
    if (XML::hasAttribute(element, "atlas"))
    {
        description.atlas = true;
        description.textureName = XML::getAttribute(element, "atlas");
    }
    else if (XML::hasAttribute(element, "texture"))
    {
        description.hasTexture = true;
        description.textureName = XML::getAttribute(element, "texture");
    }
    // The base path is joined to each frame name without a separator, so it must bring its own
    // slash.
    const std::string basePath = XML::getAttribute(element, "textureBasePath");
    for (xmlNodePtr child = element->children; child; child = child->next)
    {
        if (nameIs(child, "Frame"))
            description.imports.push_back(parseFrame(child, basePath));
    }
}

SpriteFrame buildFrame(const SpriteFrameImport& import, const SharedPtr<Texture>& texture)
{
    SpriteFrame frame;
    // Without a texture the frame is an invisible unit square, and the import's offset, angle and
    // scale are ignored.
    if (!texture)
    {
        frame.size = Vector2::One;
        frame.color = Color(0, 0, 0, 0);
        return frame;
    }
    frame.texture = texture;
    frame.offset = import.offset;
    if (texture->flags_ & 2u)
        frame.offset += texture->offset_;
    frame.angle = import.angle;
    if (texture->flags_ & 1u)
        frame.angle += 1.5707964f;
    frame.size = texture->size_ * import.scale;
    frame.color = import.color;
    return frame;
}

SpriteFrame buildFrame(const SpriteFrameImport& import)
{
    if (import.textureName.empty())
        return buildFrame(import, SharedPtr<Texture>());
    SharedPtr<Texture> texture = TextureManager::getManager()->getTexture(import.textureName, SharedPtr<Callback>(),
                                                                          PP_TRY_PLATFORM_VARIANTS, false);
    return buildFrame(import, texture);
}

Rect frameUVs(const SpriteFrame& frame)
{
    if (!frame.texture)
        return Rect::UnitRect;
    // Converts two corners to a position and a size: minimum (0.25, 0.5) and maximum (0.5, 1) give
    // size (0.25, 0.5).
    const Texture& texture = *frame.texture;
    return Rect(texture.minUV_.x, texture.minUV_.y, texture.maxUV_.x - texture.minUV_.x,
                texture.maxUV_.y - texture.minUV_.y);
}

int frameIndexForStartTime(float time, float framesPerSecond, int frameCount)
{
    // Accepts the next frame when the time lies at most 0.001 frame below it: 2.9995 gives 3,
    // while 2.7 is cut to 2.
    const double a = static_cast<double>(time * framesPerSecond);
    const double r = std::floor(a + 0.5);
    const double index = (r - a <= 0.001) ? r : std::trunc(a);
    return clampIndex(index, frameCount);
}

int frameIndexForTime(float time, float framesPerSecond, int frameCount)
{
    return clampIndex(std::trunc(static_cast<double>(time * framesPerSecond)), frameCount);
}

} // namespace Orvel::SpriteFrames_
