/*
 * Turns hint XML into strokes and back, reshapes strokes, and builds the paths hint files are
 * stored under. On reading, each step element becomes a list of strokes that are filled from
 * attributes and touches, then smoothed and moved to their final place before they are stored.
 * Writing emits the touches as they are, so a file that is to be edited and written again should
 * be read raw; otherwise each round trip adds more smoothing points. The path functions only build
 * strings and touch no files, and no state is kept between calls.
 */
#include "Hints/HintSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include <libxml/tree.h>

#include "IO/XMLReader.h"
#include "Objects/InteractiveObject.h"
#include "Utilities/Logger.h"

namespace Dadez::HintFile
{

namespace
{

constexpr const char* kTag = "KQJ";

// "x y" as two floats; what is missing or not a finite number reads as 0.
Orvel::Vector2 parsePair(xmlNodePtr element, const char* attribute)
{
    const std::string text = Orvel::XML::getAttribute(element, attribute);
    float x = 0.0f;
    float y = 0.0f;
    // A single number still counts and leaves y at 0. Text such as "nan" or "inf" is accepted by
    // %f, which is why the values are checked once more below.
    if (std::sscanf(text.c_str(), "%f %f", &x, &y) < 1)
        return Orvel::Vector2(0.0f, 0.0f);
    return Orvel::Vector2(std::isfinite(x) ? x : 0.0f, std::isfinite(y) ? y : 0.0f);
}

std::string formatPair(const Orvel::Vector2& v)
{
    // The largest float takes 39 digits, a point, 6 decimals and a sign, 47 characters in all. Two
    // of them, a space and the terminator fill exactly 96.
    char text[96];
    std::snprintf(text, sizeof text, "%f %f", static_cast<double>(v.x), static_cast<double>(v.y));
    return text;
}

StrokeInfo freshStroke()
{
    StrokeInfo stroke;
    stroke.labelPos = Orvel::Vector2(0.0f, 0.0f);
    stroke.groupOffset = Orvel::Vector2(0.0f, 0.0f);
    stroke.open = true;
    stroke.objectType = -1;
    return stroke;
}

// "Type", "LabelPos" and "GroupOffset" of an "Action" (version 1) or "Info" (version 0).
void readStrokeAttributes(xmlNodePtr element, StrokeInfo& stroke)
{
    stroke.type = getHintStepType(Orvel::XML::getAttribute(element, "Type"));
    stroke.labelPos = parsePair(element, "LabelPos");
    stroke.groupOffset = parsePair(element, "GroupOffset");
}

void readTouches(xmlNodePtr parent, StrokeInfo& stroke)
{
    Orvel::XML::forEachChildNamed(
        parent, "Touch",
        [&](xmlNodePtr touch) {
            stroke.touches.push_back(FingerStamp{parsePair(touch, "PrevPos"), parsePair(touch, "CurPos")});
        });
}

// Drops a stroke without touches; smooths (unless raw) and places the others.
void finishStroke(StrokeInfo stroke, bool raw, HintStep& step)
{
    // Tested before the smoothing and placing, so a step may end up with no strokes at all; read
    // still stores and counts it.
    if (stroke.touches.empty())
        return;
    if (!raw)
        stroke.touches = smoothCurve(stroke.touches);
    // Done for raw strokes too, so every stroke that is kept has absolute positions and a zero
    // offset.
    applyGroupOffset(stroke);
    step.push_back(std::move(stroke));
}

HintStep readStep(xmlNodePtr element, int version, bool raw)
{
    HintStep step;
    if (version == 0)
    {
        // In version 0 the whole step is one stroke, with its touches directly below the step
        // element. Without an "Info" child the stroke keeps type 0, the table's "arrow", and a
        // zero label; with several, the last one wins.
        StrokeInfo stroke = freshStroke();
        Orvel::XML::forEachChildNamed(element, "Info", [&](xmlNodePtr info) { readStrokeAttributes(info, stroke); });
        readTouches(element, stroke);
        finishStroke(std::move(stroke), raw, step);
        return step;
    }
    // Every version other than 0 takes this path, where each "Action" carries its own attributes
    // and touches.
    Orvel::XML::forEachChildNamed(element, "Action",
                                  [&](xmlNodePtr action)
                                  {
                                      StrokeInfo stroke = freshStroke();
                                      readStrokeAttributes(action, stroke);
                                      readTouches(action, stroke);
                                      finishStroke(std::move(stroke), raw, step);
                                  });
    return step;
}

// The point of segment c-a nearest to b (parameter 0 at c, clamped to the segment).
Orvel::Vector2 closestPointOnLineSegment(const Orvel::Vector2& c, const Orvel::Vector2& a, const Orvel::Vector2& b)
{
    const Orvel::Vector2 along = a - c;
    const float lengthSquared = along.lengthSquared();
    // A segment shorter than about 0.0001 counts as a point, which keeps the division below away
    // from zero.
    if (lengthSquared < 1e-8f)
        return c;
    const float t = std::clamp((b - c).dot(along) / lengthSquared, 0.0f, 1.0f);
    return c + along * t;
}

// The first touch a pair-wise pass has not consumed.
size_t firstUnconsumed(size_t count)
{
    if (count < 3)
        return 1;
    if (count <= 4)
        return 3;
    return (count - 1) | 1u;
}

void appendTail(const std::vector<FingerStamp>& touches, std::vector<FingerStamp>& out)
{
    for (size_t i = firstUnconsumed(touches.size()); i < touches.size(); ++i)
        out.push_back(touches[i]);
}

} // namespace

int getHintStepType(const std::string& name)
{
    for (size_t i = 0; i < kHintStepTypeNames.size(); ++i)
        if (name == kHintStepTypeNames[i])
            return static_cast<int>(i);
    // Since "unknown" is not in the table, a type of -1 is written by typeName as "unknown" and
    // reads back as -1.
    return -1;
}

const char* typeName(int type)
{
    if (type < 0 || type >= static_cast<int>(kHintStepTypeNames.size()))
        return "unknown";
    return kHintStepTypeNames[static_cast<size_t>(type)];
}

std::string hintFilePathFor(const std::string& levelPath)
{
    const size_t slash = levelPath.find_last_of('/');
    const size_t dot = levelPath.find_last_of('.');
    // A dot before the last slash belongs to a folder: "v1.2/intro" becomes
    // "v1.2/intro_hints.xml", while "v1.2/intro.xml" loses its extension first and gives the same
    // path.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? levelPath.substr(0, dot) : levelPath) + kSuffix;
}

bool read(const void* data, size_t size, bool raw, HintSteps& into)
{
    xmlDocPtr document = nullptr;
    xmlNodePtr root = Orvel::XML::loadDocMemory(data, size, "HintSteps", document);
    // Takes ownership before the root is tested, so a document that was handed back is freed on
    // the failing return as well.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> owner(document, &xmlFreeDoc);
    if (root == nullptr)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "hint file is not a HintSteps document\n");
        return false;
    }
    // Children are handled in document order, so the version applies only to steps that follow
    // "Meta". A file without "Meta" is read in the version 0 layout.
    int version = 0;
    for (xmlNodePtr child = root->children; child != nullptr; child = child->next)
    {
        if (Orvel::XML::isElement(child, "Meta"))
            version = Orvel::XML::intAttribute(child, "Version");
        else if (Orvel::XML::isElement(child, "Step"))
        {
            into.steps.push_back(readStep(child, version, raw));
            into.stepCount += 1;
        }
    }
    return true;
}

std::string write(const std::vector<HintStep>& steps)
{
    xmlDocPtr document = xmlNewDoc(BAD_CAST "1.0");
    // The document owns every node attached below, so this one owner frees the whole tree.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> owner(document, &xmlFreeDoc);
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "HintSteps");
    xmlDocSetRootElement(document, root);
    xmlNodePtr meta = xmlNewChild(root, nullptr, BAD_CAST "Meta", nullptr);
    // xmlNewProp copies its value, so the temporary strings here and below need to last only until
    // the end of their statement.
    xmlNewProp(meta, BAD_CAST "Version", BAD_CAST std::to_string(kCurrentVersion).c_str());
    for (const HintStep& step : steps)
    {
        xmlNodePtr stepNode = xmlNewChild(root, nullptr, BAD_CAST "Step", nullptr);
        for (const StrokeInfo& stroke : step)
        {
            xmlNodePtr action = xmlNewChild(stepNode, nullptr, BAD_CAST "Action", nullptr);
            xmlNewProp(action, BAD_CAST "Type", BAD_CAST typeName(stroke.type));
            xmlNewProp(action, BAD_CAST "GroupOffset", BAD_CAST formatPair(stroke.groupOffset).c_str());
            xmlNewProp(action, BAD_CAST "LabelPos", BAD_CAST formatPair(stroke.labelPos).c_str());
            if (stroke.objectType >= 0)
                xmlNewProp(action, BAD_CAST "InteractiveObject",
                           BAD_CAST InteractiveObject::getInteractiveTypeName(stroke.objectType));
            for (const FingerStamp& touch : stroke.touches)
            {
                xmlNodePtr touchNode = xmlNewChild(action, nullptr, BAD_CAST "Touch", nullptr);
                xmlNewProp(touchNode, BAD_CAST "PrevPos", BAD_CAST formatPair(touch.prev).c_str());
                xmlNewProp(touchNode, BAD_CAST "CurPos", BAD_CAST formatPair(touch.cur).c_str());
            }
        }
    }
    xmlChar* text = nullptr;
    int length = 0;
    xmlDocDumpFormatMemoryEnc(document, &text, &length, "UTF-8", 1);
    // The dump is a buffer allocated by libxml2: it is copied first and then released with
    // xmlFree, not with delete or free.
    std::string out(reinterpret_cast<const char*>(text), static_cast<size_t>(std::max(length, 0)));
    xmlFree(text);
    return out;
}

void applyGroupOffset(StrokeInfo& stroke)
{
    const Orvel::Vector2 offset = stroke.groupOffset;
    stroke.labelPos = stroke.labelPos + offset;
    for (FingerStamp& touch : stroke.touches)
    {
        touch.prev = touch.prev + offset;
        touch.cur = touch.cur + offset;
    }
    // Zeroing the offset makes a second call harmless and stops write from storing a move that the
    // positions already contain.
    stroke.groupOffset = Orvel::Vector2(0.0f, 0.0f);
}

std::vector<FingerStamp> subdividePoints(const std::vector<FingerStamp>& touches)
{
    std::vector<FingerStamp> out;
    if (touches.empty())
        return out;
    // The first touch is kept whole because its end is the first corner `a`; its own start is not
    // smoothed.
    out.push_back(touches.front());
    // Each round replaces two touches with four, and its c is the next round's a. So 4 touches
    // become 1 + 4 + 1 tail = 6, and a second pass makes 10.
    for (size_t k = 2; k < touches.size(); k += 2)
    {
        const Orvel::Vector2 a = touches[k - 2].cur;
        const Orvel::Vector2 b = touches[k - 1].cur;
        const Orvel::Vector2 c = touches[k].cur;
        const Orvel::Vector2 p = closestPointOnLineSegment(c, a, b);
        // Rounds the corner at b while a, b and c stay on the curve. For a (0,0), b (5,10), c
        // (10,0), p is (5,0) and q is (5,8), so the new points are m1 (2.5,8) and m2 (7.5,8).
        const Orvel::Vector2 q = p + (b - p) * 0.8f;
        const Orvel::Vector2 m1 = q + (a - p) * 0.5f;
        const Orvel::Vector2 m2 = q + (c - p) * 0.5f;
        out.push_back(FingerStamp{a, m1});
        out.push_back(FingerStamp{m1, b});
        out.push_back(FingerStamp{b, m2});
        out.push_back(FingerStamp{m2, c});
    }
    appendTail(touches, out);
    return out;
}

std::vector<FingerStamp> smoothCurve(const std::vector<FingerStamp>& touches)
{
    return subdividePoints(subdividePoints(touches));
}

std::vector<FingerStamp> reduceCurve(const std::vector<FingerStamp>& touches)
{
    std::vector<FingerStamp> out;
    if (touches.empty())
        return out;
    out.push_back(touches.front());
    // Keeps every second end point and joins them directly. On a stroke whose touches connect,
    // this undoes one subdividePoints pass, because the dropped points are the m1 and m2 it
    // inserted: 9 touches become 5, then 3.
    for (size_t k = 2; k < touches.size(); k += 2)
        out.push_back(FingerStamp{touches[k - 2].cur, touches[k].cur});
    appendTail(touches, out);
    return out;
}

namespace
{

bool hasParentComponent(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        // Only a whole component counts, so "a/../b" is found while "a..b" is not. Both slash
        // kinds split the path on every platform.
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// The level's file name without folder and extension, or none when the path is refused.
std::optional<std::string> levelBaseName(const std::string& levelPath)
{
    if (hasParentComponent(levelPath))
        return std::nullopt;
    const size_t slash = levelPath.find_last_of("/\\");
    std::string name = slash == std::string::npos ? levelPath : levelPath.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.resize(dot);
    // Reached for a path that ends in a separator and for a bare extension such as ".xml".
    if (name.empty())
        return std::nullopt;
    return name;
}

void logRefused(const std::string& what)
{
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "hint file not saved: %s is not a plain name\n", what.c_str());
}

} // namespace

std::optional<std::string> userSavePath(const std::string& userBase, const std::string& levelPath)
{
    const std::optional<std::string> name = levelBaseName(levelPath);
    if (!name)
    {
        logRefused(levelPath);
        return std::nullopt;
    }
    if (userBase.empty())
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "hint file not saved: no user data folder\n");
        return std::nullopt;
    }
    // Only the base name survives, so levels with the same file name in different folders share
    // one save path.
    return userBase + "/Dadez/Levels/" + *name + kSuffix;
}

std::optional<std::string> contentCopyPath(const std::vector<std::string>& folders, const std::string& levelPath)
{
    const std::optional<std::string> name = levelBaseName(levelPath);
    if (!name)
    {
        logRefused(levelPath);
        return std::nullopt;
    }
    std::string path = "Content/Dadez/Levels/";
    for (const std::string& folder : folders)
    {
        // Each entry must be one plain folder name, so the result stays below the fixed prefix.
        // The colon is refused because it marks a drive on Windows.
        if (folder.empty() || folder == "." || folder == ".." || folder.find_first_of("/\\:") != std::string::npos)
        {
            logRefused(folder);
            return std::nullopt;
        }
        path += folder + "/";
    }
    // Folders "A" and "B" with level "x/intro.xml" give
    // "Content/Dadez/Levels/A/B/intro_hints.xml"; with no folders the file goes straight under
    // Levels.
    return path + *name + kSuffix;
}

} // namespace Dadez::HintFile
