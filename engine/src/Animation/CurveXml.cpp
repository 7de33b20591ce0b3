// The curve XML readers: the engine's "Curve" form (linear, tweened and Bezier keys) and the
// "XnaContent" form (Hermite keys).
#include <libxml/tree.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "Animation/Curve.h"
#include "CurveLog.h"

namespace Orvel
{

namespace
{

// Accepts a null node and rejects anything but elements, which lets the loops below step over
// whitespace text and comments. The comparison is case-sensitive.
bool nameIs(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Leaves out untouched when the attribute is missing, so callers get whatever they initialised it
// with. libxml returns an allocated copy, which must be released with xmlFree.
bool getAttribute(xmlNode* node, const char* name, std::string& out)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return false;
    out = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return true;
}

// Gathers the text of the node and its descendants; the allocated libxml string is copied and then
// freed.
std::string getContent(xmlNode* node)
{
    xmlChar* content = xmlNodeGetContent(node);
    if (!content)
        return std::string();
    std::string text = reinterpret_cast<const char*>(content);
    xmlFree(content);
    return text;
}

// Text that doesn't start with a number gives 0, and anything after the number is ignored: "1.5x"
// gives 1.5.
float parseFloat(const std::string& text)
{
    float value = 0.0f;
    std::sscanf(text.c_str(), "%f", &value);
    return value;
}

// Expects two numbers separated by whitespace, such as "0.3 0.7". A number that can't be read
// leaves its output as it was, so callers set defaults first.
bool parseFloatPair(const std::string& text, float& a, float& b)
{
    return std::sscanf(text.c_str(), "%f %f", &a, &b) == 2;
}

// Changes only the letters A to Z, so the result doesn't depend on the locale.
std::string lowerCase(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Reads the loop types of "PreLoop" and "PostLoop" children from their "value" attribute.
bool readLoopElement(Curve& curve, xmlNode* child)
{
    // Returns true once the child was a loop element, which tells the caller to go on to the next
    // child.
    std::string text;
    if (nameIs(child, "PreLoop"))
    {
        getAttribute(child, "value", text);
        curve.setPreLoop(Curve::curveLoopTypeFromString(text));
        Logger::printf(CurveLog::kTag, Logger::LS_VERBOSE, "PreLoop -> got content! [%s] = preLoop[%d]\n", text.c_str(),
                       static_cast<int>(curve.getPreLoop()));
        return true;
    }
    if (nameIs(child, "PostLoop"))
    {
        getAttribute(child, "value", text);
        curve.setPostLoop(Curve::curveLoopTypeFromString(text));
        Logger::printf(CurveLog::kTag, Logger::LS_VERBOSE, "PostLoop -> got content! [%s] = postLoop[%d]\n",
                       text.c_str(), static_cast<int>(curve.getPostLoop()));
        return true;
    }
    return false;
}

// A key of a "Keys" list that a threshold may hold back until the next kept key.
struct PendingKeys
{
    // heldKey and heldEasing mean something only while held is true. lastValue belongs to the last
    // key actually added, not to the held one.
    float threshold = 0.0f;
    bool held = false;
    CurveKey heldKey;
    Tweens::EasingFunction heldEasing = nullptr;
    float lastValue = 0.0f;
};

} // namespace

// Chooses the curve class from the root element and returns a new object that the caller owns. An
// unfamiliar root or type gives null. An "XnaContent" root always yields a curve, even one without
// keys, and is read with threshold 0 whatever was passed in.
Curve* Curve::loadFromXml(_xmlNode* element, float threshold)
{
    if (!element)
        return nullptr;
    if (nameIs(element, "XnaContent"))
    {
        Curve* curve = new HermiteCurve();
        curve->loadFromXmlNode(element, 0.0f);
        return curve;
    }
    if (!nameIs(element, "Curve"))
        return nullptr;
    std::string type;
    getAttribute(element, "type", type);
    // Lets "TweenedLinear" and "tweenedlinear" select the same class.
    type = lowerCase(type);
    Curve* curve = nullptr;
    if (type == "linear")
        curve = new LinearCurve();
    else if (type == "tweenedlinear")
        curve = new TweenedLinearCurve();
    else if (type == "bezier")
        curve = new BezierCurve();
    else
    {
        Logger::printf(CurveLog::kTag, Logger::LS_ERROR, "ERROR!  unknown curve type [%s]\n", type.c_str());
        return nullptr;
    }
    curve->loadFromXmlNode(element, threshold);
    return curve;
}

// Unlike the "Curve" form, this one keeps its loop types and keys as element text inside the first
// "Asset" child, with all keys in one whitespace-separated list.
bool HermiteCurve::loadFromXmlNode(_xmlNode* root, float threshold)
{
    xmlNode* asset = nullptr;
    for (xmlNode* child = root->children; child; child = child->next)
    {
        if (nameIs(child, "Asset"))
        {
            asset = child;
            break;
        }
    }
    // A missing asset isn't treated as an error: the curve simply stays without keys.
    if (!asset)
        return true;
    std::string type;
    if (!getAttribute(asset, "Type", type))
    {
        Logger::printf(CurveLog::kTag, Logger::LS_ERROR,
                       "ERROR!  XML parsing error, node does not have 'Type' attribute!\n");
        return false;
    }
    if (type != "Framework:Curve")
    {
        Logger::printf(CurveLog::kTag, Logger::LS_ERROR, "ERROR!  XML is not Curve asset type!  It is %s.\n",
                       type.c_str());
        return false;
    }
    for (xmlNode* child = asset->children; child; child = child->next)
    {
        if (nameIs(child, "PreLoop"))
        {
            const std::string text = getContent(child);
            mPreLoop = curveLoopTypeFromString(text);
            Logger::printf(CurveLog::kTag, Logger::LS_VERBOSE, "PreLoop -> got content! [%s] = preLoop[%d]\n",
                           text.c_str(), static_cast<int>(mPreLoop));
        }
        else if (nameIs(child, "PostLoop"))
        {
            const std::string text = getContent(child);
            mPostLoop = curveLoopTypeFromString(text);
            Logger::printf(CurveLog::kTag, Logger::LS_VERBOSE, "PostLoop -> got content! [%s] = postLoop[%d]\n",
                           text.c_str(), static_cast<int>(mPostLoop));
        }
        else if (nameIs(child, "Keys"))
        {
            const std::string text = getContent(child);
            Logger::printf(CurveLog::kTag, Logger::LS_VERBOSE, "Keys -> got content! [%s]\n", text.c_str());
            std::vector<std::string> tokens;
            std::istringstream stream(text);
            for (std::string token; stream >> token;)
                tokens.push_back(token);
            // Keys come five tokens at a time; an incomplete last group is ignored.
            const size_t keyCount = tokens.size() / 5;
            std::vector<CurveKey> keys;
            std::vector<float> values;
            for (size_t i = 0; i < keyCount; ++i)
            {
                // Key i begins at token i * 5 and consists of four numbers and a continuity name.
                // Twelve tokens make two keys, from tokens 0 to 4 and 5 to 9.
                const std::string* t = &tokens[i * 5];
                CurveKey key(parseFloat(t[0]), parseFloat(t[1]), parseFloat(t[2]), parseFloat(t[3]),
                             CurveKey::curveContinuityFromString(t[4]));
                keys.push_back(key);
            }
            // These carry the state of the threshold test from one addCurveKeyOptional call to the
            // next, so they live outside the loop.
            CurveKey held;
            bool isHeld = false;
            float lastValue = 0.0f;
            std::vector<uint32_t> skipped;
            for (size_t i = 0; i < keys.size(); ++i)
            {
                // The last key bypasses the threshold, so the curve keeps its final position and
                // value.
                if (i + 1 == keys.size())
                    addCurveKey(keys[i]);
                else
                    addCurveKeyOptional(keys[i], threshold, held, lastValue, isHeld, skipped, static_cast<uint32_t>(i));
            }
        }
    }
    return true;
}

// Shared reader for linear and tweened curves. tweened may be true only if this object really is a
// TweenedLinearCurve, since the cast below isn't checked at run time.
bool LinearCurve::_loadKeysFromXml(_xmlNode* root, float threshold, bool tweened)
{
    TweenedLinearCurve* self = tweened ? static_cast<TweenedLinearCurve*>(this) : nullptr;
    for (xmlNode* child = root->children; child; child = child->next)
    {
        if (readLoopElement(*this, child))
            continue;
        if (!nameIs(child, "Keys"))
            continue;
        PendingKeys pending;
        pending.threshold = threshold;
        // Sends each kept key to the right method; a plain linear curve drops the easing.
        auto addKey = [&](const CurveKey& key, Tweens::EasingFunction easing)
        {
            if (self)
                self->addTweenedKey(key, easing);
            else
                addCurveKey(key);
        };
        for (xmlNode* keyNode = child->children; keyNode; keyNode = keyNode->next)
        {
            if (!nameIs(keyNode, "Key"))
                continue;
            std::string position;
            std::string value;
            getAttribute(keyNode, "position", position);
            getAttribute(keyNode, "value", value);
            CurveKey key(parseFloat(position), parseFloat(value));
            Logger::printf(CurveLog::kTag, Logger::LS_VERBOSE, "Keys -> got content! position: [%f] value: [%f]\n",
                           key.position, key.internalValue);
            // Used for plain curves and for keys without a "tween" attribute.
            Tweens::EasingFunction easing = &Tweens::linearTween;
            std::string tween;
            if (tweened && getAttribute(keyNode, "tween", tween))
            {
                std::string tweenValue;
                getAttribute(keyNode, "tweenValue", tweenValue);
                const float direction = parseFloat(tweenValue);
                // Large values are reduced to their sign before the cast, because converting a
                // float beyond the range of int is undefined. "5e9" becomes 1, "-5e9" becomes -1,
                // and "-1" stays -1.
                const int directionCode = direction > 1e9f ? 1 : (direction < -1e9f ? -1 : static_cast<int>(direction));
                easing = Tweens::getEasingFunctionForString(tween, directionCode);
            }
            // The first key is always kept. Later ones are compared with the last kept value, so
            // slow drift adds up: with threshold 0.1 and values 1.0, 1.06 and 1.12, the second is
            // held but the third differs by 0.12 and is kept. A newly held key replaces the one
            // held before.
            if (getKeyCount() > 0 && std::fabs(key.internalValue - pending.lastValue) < pending.threshold)
            {
                pending.held = true;
                pending.heldKey = key;
                pending.heldEasing = easing;
                continue;
            }
            // The held key marks the end of the nearly flat stretch and must go in before the new
            // key. Without it, the curve would slope from the start of that stretch to the new
            // value.
            if (pending.held)
            {
                addKey(pending.heldKey, pending.heldEasing);
                pending.held = false;
            }
            addKey(key, easing);
            pending.lastValue = key.internalValue;
        }
        // A stretch that lasts to the end of the list still needs its final key, or the curve
        // would end too early.
        if (pending.held)
            addKey(pending.heldKey, pending.heldEasing);
        // Runs once per "Keys" element, after the held key has been added, so that it covers the
        // complete list.
        if (self)
            self->finishKeys();
        else
            computeTangents();
    }
    return true;
}

bool LinearCurve::loadFromXmlNode(_xmlNode* root, float threshold)
{
    return _loadKeysFromXml(root, threshold, false);
}

bool TweenedLinearCurve::loadFromXmlNode(_xmlNode* root, float threshold)
{
    return _loadKeysFromXml(root, threshold, true);
}

// Reads loop types and keys as the linear form does, but each key also has two handles, and the
// threshold test is left to addCurveKeyOptional.
bool BezierCurve::loadFromXmlNode(_xmlNode* root, float threshold)
{
    for (xmlNode* child = root->children; child; child = child->next)
    {
        if (readLoopElement(*this, child))
            continue;
        if (!nameIs(child, "Keys"))
            continue;
        bool held = false;
        CurveKey heldKey;
        float lastValue = 0.0f;
        std::vector<uint32_t> skipped;
        uint32_t index = 0;
        for (xmlNode* keyNode = child->children; keyNode; keyNode = keyNode->next)
        {
            if (!nameIs(keyNode, "Key"))
                continue;
            std::string position;
            std::string value;
            std::string left;
            std::string right;
            getAttribute(keyNode, "position", position);
            getAttribute(keyNode, "value", value);
            getAttribute(keyNode, "handle_left", left);
            getAttribute(keyNode, "handle_right", right);
            // Both handles start at zero, which is what a key without handle attributes keeps.
            float lp = 0.0f;
            float lv = 0.0f;
            float rp = 0.0f;
            float rv = 0.0f;
            parseFloatPair(left, lp, lv);
            parseFloatPair(right, rp, rv);
            const CurveKey key = CurveKey::bezier(parseFloat(position), parseFloat(value), lp, lv, rp, rv);
            // index counts "Key" elements only, including those held back, so it gives the key's
            // place in the source list and not in the finished curve.
            addCurveKeyOptional(key, threshold, heldKey, lastValue, held, skipped, index++);
        }
        // Adds the key still held after the last element, so the end of the curve isn't lost.
        if (held)
            addCurveKey(heldKey);
    }
    return true;
}

} // namespace Orvel
