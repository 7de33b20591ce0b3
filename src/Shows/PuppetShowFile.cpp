/*
 * Checks a parsed puppet-show tree for required attributes and turns attribute texts into numbers,
 * vectors, colours and type codes. The check starts at findMissingAttribute, which walks the
 * root's child sections; the helpers below it hand back an error text, where an empty string means
 * complete, and the first non-empty one ends the search. The value readers do not depend on that
 * check: pairs, floats, corners and colours go through one number parser, and unusable input
 * becomes a fallback, a zero or no result. Nothing is kept between calls.
 */
#include "Shows/PuppetShowFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <vector>

#include "IO/XMLReader.h"

namespace Dadez
{

namespace PuppetShowFile
{

namespace
{

using Names = std::initializer_list<const char*>;

std::string elementName(xmlNodePtr node)
{
    // libxml2 stores names as unsigned xmlChar, hence the cast. The characters are copied into the
    // returned string, so it does not depend on the node's lifetime.
    return reinterpret_cast<const char*>(node->name);
}

// The first of `names` that the element lacks, or null.
const char* firstMissing(xmlNodePtr element, Names names)
{
    // The order of the list decides which of several missing names is reported. Only presence is
    // tested, not the value. The result points at the caller's literal, so it stays valid after
    // the list is gone.
    for (const char* name : names)
        if (!Orvel::XML::hasAttribute(element, name))
            return name;
    return nullptr;
}

std::string describe(xmlNodePtr element, const char* attribute)
{
    return elementName(element) + ": missing \"" + attribute + "\" (line " + std::to_string(xmlGetLineNo(element))
        + ")";
}

// Checks every child element named `child` of `section` against its required attributes.
std::string checkChildren(xmlNodePtr section, const char* child, Names names)
{
    std::string error;
    Orvel::XML::forEachChildNamed(section, child,
                                  [&](xmlNodePtr element)
                                  {
                                      // The callback cannot stop the walk, so later elements are
                                      // passed over once an error is held; otherwise the last
                                      // faulty element would be reported instead of the first.
                                      if (!error.empty())
                                          return;
                                      if (const char* missing = firstMissing(element, names))
                                          error = describe(element, missing);
                                  });
    return error;
}

std::string checkElement(xmlNodePtr element)
{
    // These two come first because the type decides what else is needed. A type without a branch
    // below needs nothing more.
    if (const char* missing = firstMissing(element, {"type", "name"}))
        return describe(element, missing);
    const std::string type = Orvel::XML::getAttribute(element, "type");
    const char* missing = nullptr;
    if (sameWord(type, "skeleton"))
        missing = firstMissing(element, {"skeletonFile", "animFile", "sceneName"});
    else if (sameWord(type, "camera_quad"))
        missing = firstMissing(element, {"camera", "quadPoints"});
    return missing ? describe(element, missing) : std::string();
}

std::string checkElementAnimation(xmlNodePtr animation)
{
    if (const char* missing = firstMissing(animation, {"name", "element"}))
        return describe(animation, missing);
    // Children are checked in document order. Text nodes and elements with other names match no
    // branch and pass, and a SkeletonAnimation of type "pause" may do without a mode.
    for (xmlNodePtr child = animation->children; child; child = child->next)
    {
        const char* missing = nullptr;
        if (Orvel::XML::isElement(child, "SpriteAnimation"))
            missing = firstMissing(child, {"loop"});
        else if (Orvel::XML::isElement(child, "SkeletonAnimation")
                 && !sameWord(Orvel::XML::getAttribute(child, "type"), "pause"))
            missing = firstMissing(child, {"mode"});
        else if (Orvel::XML::isElement(child, "Movement"))
            missing = firstMissing(child, {"time", "startPos", "endPos", "duration"});
        if (missing)
            return describe(child, missing);
    }
    return std::string();
}

std::string checkSection(xmlNodePtr section)
{
    using Orvel::XML::isElement;
    std::string error;
    // A section with none of these names yields no error. Within a section only the children that
    // exist are checked: a Scene with no Duration element passes, a Duration without "value" does
    // not.
    if (isElement(section, "Scene"))
    {
        error = checkChildren(section, "CameraCurves", {"pos_x", "pos_y", "height"});
        // Runs only after a clean first check, since assigning the second result would wipe out an
        // error already found.
        if (error.empty())
            error = checkChildren(section, "Duration", {"value"});
    }
    else if (isElement(section, "Elements"))
        Orvel::XML::forEachChildNamed(section, "Element",
                                      [&](xmlNodePtr element)
                                      {
                                          if (error.empty())
                                              error = checkElement(element);
                                      });
    else if (isElement(section, "CameraMoves"))
        error = checkChildren(section, "CameraMove", {"time", "cameraName", "startPos", "duration"});
    else if (isElement(section, "Transitions"))
        error = checkChildren(section, "Transition", {"time", "type", "duration"});
    else if (isElement(section, "Choreography"))
        Orvel::XML::forEachChildNamed(section, "ElementAnimation",
                                      [&](xmlNodePtr animation)
                                      {
                                          if (error.empty())
                                              error = checkElementAnimation(animation);
                                      });
    else if (isElement(section, "AnimationCues"))
        error = checkChildren(section, "Cue", {"time", "element", "name"});
    else if (isElement(section, "ColorCues"))
        error = checkChildren(section, "Cue", {"time", "element", "color"});
    else if (isElement(section, "VisibilityCues"))
        error = checkChildren(section, "Cue", {"time", "element", "visible"});
    return error;
}

// The finite numbers of a text, read one after the other; reading stops at the first non-number.
std::vector<float> numbers(const std::string& text)
{
    std::vector<float> values;
    const char* cursor = text.c_str();
    while (*cursor != '\0')
    {
        char* end = nullptr;
        const float value = std::strtof(cursor, &end);
        // strtof skips leading blanks and leaves `end` at the start when it converts nothing. That
        // ends the loop on foreign text and on trailing blanks alike: "12 7.5 x 3" gives 12 and
        // 7.5. The decimal sign it accepts follows the C locale.
        if (end == cursor)
            break;
        // strtof also reads "inf" and "nan", and returns infinity for an overflow such as "1e99".
        // A zero takes the place of such a value so that the following ones keep their index: "5
        // inf 7" gives 5, 0, 7.
        values.push_back(std::isfinite(value) ? value : 0.0f);
        cursor = end;
    }
    return values;
}

} // namespace

std::string findMissingAttribute(xmlNodePtr root)
{
    // A null root has no sections and so gives the same empty result as a complete document.
    for (xmlNodePtr section = root ? root->children : nullptr; section; section = section->next)
    {
        if (section->type != XML_ELEMENT_NODE)
            continue;
        std::string error = checkSection(section);
        if (!error.empty())
            return error;
    }
    return std::string();
}

// The fallback stands in only for an absent attribute. One that is present but short is filled up
// with zeros: "5" gives (5, 0), and text without a number gives (0, 0).
Orvel::Vector2 pairAttribute(xmlNodePtr element, const char* name, const Orvel::Vector2& fallback)
{
    if (!Orvel::XML::hasAttribute(element, name))
        return fallback;
    const std::vector<float> values = numbers(Orvel::XML::getAttribute(element, name));
    return Orvel::Vector2(values.size() > 0 ? values[0] : 0.0f, values.size() > 1 ? values[1] : 0.0f);
}

float floatAttribute(xmlNodePtr element, const char* name, float fallback)
{
    if (!Orvel::XML::hasAttribute(element, name))
        return fallback;
    const std::vector<float> values = numbers(Orvel::XML::getAttribute(element, name));
    // As with pairs, a present but unreadable value counts as 0, not as the fallback.
    return values.empty() ? 0.0f : values[0];
}

float aspectAttribute(xmlNodePtr element, const char* name, float fallback)
{
    if (!Orvel::XML::hasAttribute(element, name))
        return fallback;
    const float aspect = Orvel::XML::parseAspectRatio(element, name);
    // Unlike the two readers above, a present but unusable value takes the fallback here. The
    // finite test is needed beside the comparison because infinity is also greater than zero.
    return std::isfinite(aspect) && aspect > 0.0f ? aspect : fallback;
}

std::optional<std::array<Orvel::Vector2, 4>> quadPoints(const std::string& text)
{
    std::vector<std::string> corners;
    std::stringstream stream(text);
    // getline yields no extra piece after a closing ";", so "0 0;1 0;1 1;0 1;" still counts four
    // corners. An empty piece between two separators does count, and becomes (0, 0) below.
    for (std::string corner; std::getline(stream, corner, ';');)
        corners.push_back(corner);
    if (corners.size() != 4)
        return std::nullopt;
    std::array<Orvel::Vector2, 4> points;
    for (size_t i = 0; i < 4; ++i)
    {
        const std::vector<float> values = numbers(corners[i]);
        points[i] = Orvel::Vector2(values.size() > 0 ? values[0] : 0.0f, values.size() > 1 ? values[1] : 0.0f);
    }
    return points;
}

Orvel::Color colorValue(const std::string& text)
{
    const std::vector<float> values = numbers(text);
    // Clamping precedes the cast because converting a float outside int's range is undefined.
    // Fractions are cut off and missing channels are 0: "300 12.9" gives 255, 12, 0.
    auto channel
        = [&](size_t i) { return i < values.size() ? static_cast<int>(std::clamp(values[i], 0.0f, 255.0f)) : 0; };
    return Orvel::Color(channel(0), channel(1), channel(2), 255);
}

// The sizes are compared first because std::equal takes no end for the second text and would read
// past a shorter one. The casts keep negative char values away from std::tolower, which is
// undefined for them. `b` must not be null.
bool sameWord(const std::string& a, const char* b)
{
    const std::string other(b);
    return a.size() == other.size()
        && std::equal(
               a.begin(), a.end(), other.begin(),
               [](char x, char y)
               { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

unsigned int transitionType(const std::string& text)
{
    if (sameWord(text, "wipe"))
        return 0;
    if (sameWord(text, "block"))
        return 2;
    return 1;
}

// Raises unusable sides to 1 first, so the division below never meets zero, then shrinks both
// sides by one factor to keep their ratio. 4096 by 1024 has factor 0.5 and gives 2048 by 512. An
// infinite side becomes 1, not the maximum.
Orvel::Vector2 boundedRenderBufferSize(float width, float height)
{
    if (!std::isfinite(width) || width < 1.0f)
        width = 1.0f;
    if (!std::isfinite(height) || height < 1.0f)
        height = 1.0f;
    const float largest = std::max(width, height);
    if (largest > kMaxRenderBufferSide)
    {
        const float scale = kMaxRenderBufferSide / largest;
        // A very thin size can shrink below one pixel: 8192 by 2 has factor 0.25, which makes the
        // height 0.5, and it is lifted back to 1. The floor at the end therefore cannot reach 0.
        width = std::max(1.0f, width * scale);
        height = std::max(1.0f, height * scale);
    }
    return Orvel::Vector2(std::floor(width), std::floor(height));
}

} // namespace PuppetShowFile

} // namespace Dadez
