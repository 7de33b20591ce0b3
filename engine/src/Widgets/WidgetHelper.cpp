// The layout-file load protocol, the unit conversions and the attributes common to every kind.
#include "Widgets/WidgetHelper.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Widgets/WidgetManager.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "IO/XMLReader.h"
#include "Math/ScreenCoord.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

namespace Orvel
{

// Requests being loaded, keyed by layout path. A status of 0 means still loading, so every final
// status must be non-zero. _finishRequest removes the entry once its callbacks have run.
std::map<std::string, WidgetHelper::LoadPassThroughParams> WidgetHelper::mCallbackMap;
// Optional hook for failed loads, called last, after the request has left the map.
std::function<void(const std::string& path, WidgetManager* manager, int32_t status)> WidgetHelper::layoutFailed;
// Names of the chain in reading order: the requested layout first, then its base, then the base of
// that one.
std::vector<std::string> WidgetHelper::mFilesToRead;

namespace
{
// One file of the chain being loaded as the first pass found it: its parsed document (null when
// it did not parse as a layout) and whether it was read at all. Aligned with mFilesToRead.
struct ParsedLayout
{
    xmlDocPtr document = nullptr;
    bool found = false;
};
// Owns the documents until _applyParsedChain takes them over.
std::vector<ParsedLayout> gParsedChain;

void freeParsedChain()
{
    // xmlFreeDoc accepts null, so entries that did not parse need no check.
    for (ParsedLayout& layout : gParsedChain)
        xmlFreeDoc(layout.document);
    gParsedChain.clear();
}
} // namespace
// Owned here and alive for one request: they outlast the single files of a chain, so a layout can
// use prototypes from its base, and _finishRequest deletes them.
std::map<std::string, Widget*> WidgetHelper::mPrototypes;
// Prefix that parseTexture puts before texture names; each root replaces it when it is applied.
std::string WidgetHelper::texturePath;

namespace
{

const char* const kTag = "Orvel";
const char* const kRootName = "Widgets";

std::string lowerCased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string strippedPath(const std::string& path)
{
    return PlatformManager::getInstancePtr()->stripPlatformSpecificFilename(path);
}

void readWith(const std::string& path, Callback::CallbackFunctionPtr handler, PlatformPolicy policy)
{
    FileManager::getInstancePtr()->readFile(path, CreateCallbackPtr(handler), PropertyList(), policy);
}

// A layout found in a folder mounted over the shipped content (downloaded content, the editor's
// overlay) that does not load gives way to the next copy of the same name below it: the copy that
// loads first is used, with a logged warning naming both.
xmlNodePtr parseCopyBelow(const std::string& name, const std::string& failedPath, xmlDocPtr& document)
{
    FileManager* files = FileManager::getInstancePtr();
    if (files == nullptr || files->mDefaultHandler == nullptr || failedPath.empty())
        return nullptr;
    bool below = false;
    for (const auto& base : files->mDefaultHandler->getBasePaths())
    {
        const std::string candidate = StringHelper::joinPath(base.second, name);
        // Base paths are walked in order and passed over up to and including the one whose copy
        // failed; only those after it are tried. If no candidate equals the failed path, nothing
        // is tried and the result is null.
        if (!below)
        {
            below = candidate == failedPath;
            continue;
        }
        uint32_t size = 0;
        unsigned char* buffer = FileManager::openReadFile(candidate, size);
        if (buffer == nullptr)
            continue;
        xmlNodePtr root = XML::loadDocMemory(buffer, size, kRootName, document);
        // The buffer belongs to this function and is released whether or not parsing worked; the
        // document has to stand on its own afterwards.
        delete[] buffer;
        if (root != nullptr)
        {
            Logger::printf(kTag, Logger::LS_WARN, "layout file %s does not load; the copy at %s is used instead\n",
                           failedPath.c_str(), candidate.c_str());
            return root;
        }
        // Parsing can leave a document even when no usable root came back. It is freed and reset
        // before the next copy is tried, or it would leak.
        xmlFreeDoc(document);
        document = nullptr;
    }
    return nullptr;
}

bool isElement(xmlNodePtr node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

} // namespace

// ---- attribute readers ----

int WidgetHelper::parseInt(xmlNodePtr element, const char* name)
{
    // -1 means the attribute is absent, while text without a number gives 0. The id, parent, layer
    // and priority readers treat a negative result as "not given".
    if (!XML::hasAttribute(element, name))
        return -1;
    int value = 0;
    if (std::sscanf(XML::getAttribute(element, name).c_str(), "%d", &value) != 1)
        return 0;
    return value;
}

float WidgetHelper::parseFloat(xmlNodePtr element, const char* name)
{
    // Absent and unreadable both give 0, so a caller that must tell them apart has to ask
    // XML::hasAttribute first.
    if (!XML::hasAttribute(element, name))
        return 0.0f;
    float value = 0.0f;
    if (std::sscanf(XML::getAttribute(element, name).c_str(), "%f", &value) != 1)
        return 0.0f;
    return value;
}

Vector2 WidgetHelper::parseScreenCoord(xmlNodePtr element, const char* name)
{
    if (!XML::hasAttribute(element, name))
        return Vector2::Zero;
    float rx = 0.0f, ry = 0.0f;
    int ox = 0, oy = 0;
    // Two relative floats come first, then two whole-number offsets, and missing trailing numbers
    // stay 0. An offset written as 10.5 reads as 10 and stops the scan, so the one after it stays
    // 0.
    std::sscanf(XML::getAttribute(element, name).c_str(), "%f %f %d %d", &rx, &ry, &ox, &oy);
    return ScreenCoord(Vector2(rx, ry), Vector2(static_cast<float>(ox), static_cast<float>(oy))).toScreen();
}

Vector2 WidgetHelper::parseMillimetres(xmlNodePtr element, const char* name)
{
    // Each axis has its own factor: with a conversion of (6, 5), "10 4" becomes (60, 20).
    return parsePair(element, name) * ScreenCoord::sRealScreenConvert;
}

Vector2 WidgetHelper::parsePair(xmlNodePtr element, const char* name)
{
    if (!XML::hasAttribute(element, name))
        return Vector2::Zero;
    float x = 0.0f, y = 0.0f;
    std::sscanf(XML::getAttribute(element, name).c_str(), "%f %f", &x, &y);
    return Vector2(x, y);
}

Color WidgetHelper::parseColor(xmlNodePtr element, const char* name)
{
    // An absent colour is opaque mid grey, while a present one starts from black: "255" alone
    // gives pure red. Alpha is fixed at 255.
    if (!XML::hasAttribute(element, name))
        return Color(128, 128, 128, 255);
    int r = 0, g = 0, b = 0;
    std::sscanf(XML::getAttribute(element, name).c_str(), "%d %d %d", &r, &g, &b);
    return Color(r, g, b, 255);
}

Color WidgetHelper::parseColorRGBA(xmlNodePtr element, const char* name)
{
    // Unlike parseColor, alpha is read too and starts at 0, so "255 0 0" without a fourth number
    // is fully transparent.
    int r = 0, g = 0, b = 0, a = 0;
    std::sscanf(XML::getAttribute(element, name).c_str(), "%d %d %d %d", &r, &g, &b, &a);
    return Color(r, g, b, a);
}

float WidgetHelper::parseAspect(xmlNodePtr element, const char* name)
{
    const std::string text = XML::getAttribute(element, name);
    int width = 0, height = 0;
    // "3:2" fills both numbers and gives 1.5; a zero height gives 1 instead of dividing by it. For
    // "1.5" the scan stops after the 1 because no colon follows, and the text is read again as a
    // float.
    if (std::sscanf(text.c_str(), "%d:%d", &width, &height) == 2)
        return height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    float ratio = 0.0f;
    std::sscanf(text.c_str(), "%f", &ratio);
    // This is 0 when the text holds no number, so callers check the ratio before dividing by it.
    return ratio;
}

SharedPtr<Texture> WidgetHelper::parseTexture(xmlNodePtr element, const char* name)
{
    const std::string textureName = XML::getAttribute(element, name);
    // No name means no texture, and the texture manager is not asked.
    if (textureName.empty())
        return SharedPtr<Texture>();
    return TextureManager::getManager()->getTexture(texturePath + textureName, SharedPtr<Callback>(),
                                                    PP_TRY_PLATFORM_VARIANTS, false);
}

// ---- sizes and positions ----

Vector2 WidgetHelper::_parseSizeToScreen(xmlNodePtr element, Widget* reference)
{
    Vector2 size = parseMillimetres(element, "sizeMM");
    // A size in millimetres is final: neither aspect attribute changes it. Zero stands for "not
    // given".
    if (size != Vector2::Zero)
        return size;
    size = parseScreenCoord(element, "size");
    const bool forceAspect = XML::hasAttribute(element, "forceAspect");
    const bool keepAspectGiven = XML::hasAttribute(element, "keepAspect");
    if (!forceAspect && !keepAspectGiven)
        return size;
    float ratio = 1.0f;
    if (forceAspect)
        ratio = parseAspect(element, "forceAspect");
    // The reference's proportions take precedence over forceAspect. When keepAspect is given
    // without a usable reference or a forceAspect, the ratio stays 1 and the size becomes square.
    if (reference && XML::parseBool(element, "keepAspect") && reference->getBaseSize().y != 0.0f)
        ratio = reference->getBaseSize().x / reference->getBaseSize().y;
    const std::string basis = lowerCased(XML::getAttribute(element, "aspectBasis"));
    // The basis names the side that is kept. With a size of (200, 100) and a ratio of 1.5,
    // "height" gives (150, 100), and the default keeps the width and gives (200, 133.3).
    if (basis == "height" || basis == "y")
        size.x = ratio * size.y;
    else if (ratio != 0.0f)
        size.y = size.x / ratio;
    return size;
}

Vector2 WidgetHelper::_parsePositionToScreen(xmlNodePtr element, Widget* parent, const Vector2& ownSize)
{
    Vector2 position = Vector2::Zero;
    if (parent)
    {
        // The offset and line-up attributes start from the parent's local position, while the two
        // fraction forms further down start from its world position.
        position = parent->getLocalPosition2D();
        const Vector2 parentSize = parent->getSize();
        const bool offsetX = XML::parseBool(element, "parentSizeOffsetX");
        const bool offsetY = XML::parseBool(element, "parentSizeOffsetY");
        if (offsetX && offsetY)
            position += parentSize;
        else if (offsetY)
            position.y += parentSize.y;
        else if (offsetX)
            position.x += parentSize.x;
        // Positions are centres, so half of both sizes puts the two edge to edge. With a parent
        // 100 wide and an own width of 40 the offset is 70: the parent ends at 50 and the widget
        // begins at 70 - 20 = 50.
        const Vector2 lineUp = parentSize + ownSize;
        const bool lineUpX = XML::parseBool(element, "parentLineUpX");
        const bool lineUpY = XML::parseBool(element, "parentLineUpY");
        if (lineUpX && lineUpY)
            position += lineUp / 2.0f;
        else if (lineUpY)
            position.y += lineUp.y / 2.0f;
        else if (lineUpX)
            position.x += lineUp.x / 2.0f;
        const Vector2 parentWorld = parent->getWorldPosition2D();
        // The two fraction forms replace whatever the offset and line-up attributes produced, and
        // posByParentSize wins if both are present.
        if (XML::hasAttribute(element, "posByParentSize"))
        {
            const Vector2 fraction = parsePair(element, "posByParentSize");
            // Puts the widget's centre at a fraction of the parent's box: (0, 0) is its minimum
            // corner and (0.5, 0.5) its middle. The widget's own size plays no part.
            position = parentWorld + parentSize * fraction - parentSize / 2.0f;
        }
        else if (XML::hasAttribute(element, "justifyWidgetByParent"))
        {
            const Vector2 justify = parsePair(element, "justifyWidgetByParent");
            // The widget's own size is included so that it stays inside the parent. For a parent
            // centred at 100 and 80 wide and an own width of 20, a justify of 0 gives 60 + 10 =
            // 70, left edges flush, and 1 gives 140 - 10 = 130, right edges flush.
            position
                = (parentWorld - parentSize / 2.0f) + justify * parentSize + (Vector2(0.5f, 0.5f) - justify) * ownSize;
        }
    }
    // Alignment to the screen discards any position worked out from the parent. A widget 100 wide
    // with a justify of 1 on a screen 640 wide lands at 640 - 50 = 590.
    if (XML::hasAttribute(element, "justifyWidget"))
    {
        const Vector2 justify = parsePair(element, "justifyWidget");
        position = justify * ScreenCoord::sScreenSize + (Vector2(0.5f, 0.5f) - justify) * ownSize;
    }
    // Added last, so "pos" acts as a shift on top of whichever rule applied, or as the position
    // itself if none did.
    position += parseScreenCoord(element, "pos");
    return position;
}

// ---- load protocol ----

void WidgetHelper::loadWidgetsXML(const std::string& path, WidgetManager* manager, SharedPtr<Callback> callback)
{
    const auto pending = mCallbackMap.find(path);
    if (pending != mCallbackMap.end())
    {
        Logger::printf(kTag, Logger::LS_DEBUG, "Already trying to load widget file: %s\n", path.c_str());
        // The caller still hears how that load went: at once when it has finished, else with it.
        if (pending->second.status != 0)
        {
            if (callback)
            {
                // Reached while _finishRequest is still calling back, since the entry keeps its
                // final status until it is erased. The callback gets the address of a local copy,
                // so it cannot alter the stored status.
                int32_t status = pending->second.status;
                callback->invoke(&status);
            }
        }
        else if (callback)
            pending->second.waiting.push_back(callback);
        return;
    }
    LoadPassThroughParams request;
    request.manager = manager;
    request.callback = callback;
    // Registered before the read starts, because the handler runs within readWith and
    // _applyParsedChain looks the request up to find its manager.
    mCallbackMap[path] = request;
    mFilesToRead.clear();
    freeParsedChain();
    readWith(path, &WidgetHelper::_firstReadHandler, PP_TRY_PLATFORM_VARIANTS);
    // Every read answers before it returns; a request still open here got no answer at all.
    const auto unanswered = mCallbackMap.find(path);
    if (unanswered != mCallbackMap.end() && unanswered->second.status == 0)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "WidgetHelper - no answer for widget file %s\n", path.c_str());
        mFilesToRead.clear();
        _finishRequest(path, LOAD_NOT_FOUND);
    }
}

void WidgetHelper::_firstReadHandler(void* parameters)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(parameters);
    std::string base;
    // Recorded even when the read failed, so that the names stay in step with gParsedChain and the
    // loop check below knows this file too.
    mFilesToRead.push_back(read->path);
    ParsedLayout parsed;
    if (read->result == ResultCode_Success && read->buffer)
    {
        parsed.found = true;
        xmlDocPtr document = nullptr;
        xmlNodePtr root = XML::loadDocMemory(read->buffer, read->length, kRootName, document);
        if (!root)
        {
            // A document may exist although its root is not the expected one, so it is freed
            // before the copy below is tried.
            xmlFreeDoc(document);
            document = nullptr;
            root = parseCopyBelow(read->path, read->fullPath, document);
        }
        // The document is either handed to the chain, which frees it after applying, or freed at
        // once; it never does both.
        if (root)
        {
            base = XML::getAttribute(root, "baseLayoutFile");
            parsed.document = document; // kept for the apply pass
        }
        else
            xmlFreeDoc(document);
    }
    gParsedChain.push_back(parsed);
    // Parsing is finished, so the buffer is released here, and the pointer is cleared so that the
    // parameters no longer refer to freed memory.
    delete[] read->buffer;
    read->buffer = nullptr;

    if (!base.empty())
    {
        // A base already in the chain (or a chain too long) would never end: stop following it.
        const std::string strippedBase = strippedPath(base);
        // Names are compared without their platform part, so a base that names the plain form of a
        // platform variant already read still counts as a loop.
        const bool loops = std::any_of(mFilesToRead.begin(), mFilesToRead.end(),
                                       [&](const std::string& file) { return strippedPath(file) == strippedBase; })
            || mFilesToRead.size() >= kMaxLayoutChain;
        if (!loops)
        {
            // The nested read runs this handler again, and the deepest call applies the whole
            // chain. Returning here keeps the outer calls from applying it a second time.
            readWith(base, &WidgetHelper::_firstReadHandler, PP_PLAIN_NAME_ONLY);
            return;
        }
        Logger::printf(kTag, Logger::LS_ERROR, "WidgetHelper - base layout %s loops back; not followed\n",
                       base.c_str());
    }
    // Reached once per chain, at the file that names no base, could not be read or parsed, or
    // whose base was refused.
    _applyParsedChain(read->path);
}

void WidgetHelper::_applyParsedChain(const std::string& firstPath)
{
    // Taken out of the shared lists first: applying a layout may load another one.
    std::vector<ParsedLayout> chain;
    chain.swap(gParsedChain);
    // The first name is the requested file. Its platform part is removed because loadWidgetsXML
    // stored the request under the path it was given, and the two must match.
    const std::string key = strippedPath(mFilesToRead.empty() ? firstPath : mFilesToRead.front());
    mFilesToRead.clear();
    int32_t status = LOAD_NOT_FOUND;
    // Iterators of std::map survive insertions and the removal of other entries, so this one stays
    // good if applying a layout starts another load.
    const auto request = mCallbackMap.find(key);
    // Runs from the deepest base up to the requested file, so that each layout overrides what it
    // is based on. The requested file comes last and therefore decides the status: a base that
    // fails does not make the load fail.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        status = it->found ? LOAD_NOT_LAYOUT : LOAD_NOT_FOUND;
        if (it->document != nullptr && request != mCallbackMap.end())
        {
            _applyRoot(xmlDocGetRootElement(it->document), request->second.manager);
            status = LOAD_APPLIED;
        }
    }
    for (ParsedLayout& layout : chain)
        xmlFreeDoc(layout.document);
    if (request != mCallbackMap.end())
        _finishRequest(key, status);
}

void WidgetHelper::_finishRequest(const std::string& key, int32_t status)
{
    const auto request = mCallbackMap.find(key);
    if (request == mCallbackMap.end())
        return;
    // Set before any callback runs, so that a callback asking for the same file is answered at
    // once instead of being queued.
    request->second.status = status;
    // Copied out because the entry is gone by the time layoutFailed needs the manager.
    WidgetManager* manager = request->second.manager;
    _clearPrototypes();
    if (status != LOAD_APPLIED)
        Logger::printf(kTag, Logger::LS_ERROR, "layout file %s cannot be used: %s\n", key.c_str(),
                       status == LOAD_NOT_FOUND ? "it cannot be read" : "it is not a layout (XML with the root Widgets)");
    // Callbacks may start other loads (even of this file): work on copies.
    const SharedPtr<Callback> callback = request->second.callback;
    if (callback)
    {
        int32_t reported = status;
        callback->invoke(&reported);
    }
    for (size_t i = 0;; ++i)
    {
        // The entry is looked up again and the list indexed afresh each round, because the
        // previous callback may have changed the map.
        const auto again = mCallbackMap.find(key);
        if (again == mCallbackMap.end() || i >= again->second.waiting.size())
            break;
        const SharedPtr<Callback> waiting = again->second.waiting[i];
        // Each callback gets its own copy, so one that writes through the pointer does not change
        // what the next one sees.
        int32_t reported = status;
        waiting->invoke(&reported);
    }
    // Erased after the callbacks but before layoutFailed, so a retry started from that hook is a
    // fresh load.
    mCallbackMap.erase(key);
    if (status != LOAD_APPLIED && layoutFailed)
        layoutFailed(key, manager, status);
}

void WidgetHelper::_applyRoot(xmlNodePtr root, WidgetManager* manager)
{
    // Must be set before any element is applied, because parseTexture prefixes texture names with
    // it.
    texturePath = XML::getAttribute(root, "texturePath");
    Logger::printf(kTag, Logger::LS_DEBUG, "root element: %s\n", reinterpret_cast<const char*>(root->name));
    // Prototypes get a pass of their own, so a widget may use one that stands below it in the
    // file. A prototype that builds on another still needs that one above it.
    for (xmlNodePtr child = root->children; child; child = child->next)
    {
        if (isElement(child, "WidgetPrototype"))
            _applyPrototype(child);
    }
    Logger::printf(kTag, Logger::LS_DEBUG, "WidgetHelper loadWidgetsXML - parsing widgets\n");
    for (xmlNodePtr child = root->children; child; child = child->next)
    {
        // The whitespace and comments between elements are nodes as well and are passed over.
        if (child->type != XML_ELEMENT_NODE)
            continue;
        Logger::printf(kTag, Logger::LS_DEBUG, "node name: %s\n", reinterpret_cast<const char*>(child->name));
        if (isElement(child, "Widget"))
        {
            Logger::printf(kTag, Logger::LS_DEBUG, "WidgetHelper loadWidgetsXML - found widget\n");
            _applyWidget(child, manager);
        }
    }
}

void WidgetHelper::_applyPrototype(xmlNodePtr element)
{
    WidgetType type = 0;
    if (!Widget::getWidgetTypeFromString(XML::getAttribute(element, "type"), type))
        return;
    const std::string name = XML::getAttribute(element, "name");
    Logger::printf(kTag, Logger::LS_DEBUG, "Loading widget prototype: %s\n", name.c_str());
    const Vector2 size = _parseSizeToScreen(element, nullptr);
    const Vector2 position = _parsePositionToScreen(element, nullptr, size);
    const auto existing = mPrototypes.find(name);
    // A prototype of this name from the base layout or from further up is changed in place, so
    // widgets applied later copy the changed form. Its type has to agree.
    if (existing != mPrototypes.end())
    {
        if (existing->second->getWidgetType() != type)
        {
            Logger::printf(kTag, Logger::LS_ERROR,
                           "Error: trying to override a widget using a different widget type!!\n");
            return;
        }
        _applyKindAttributes(existing->second, element);
        _applyCommonAttributes(existing->second, element);
        return;
    }
    // Prototypes are never handed to a manager, so they carry no usable id.
    Widget* prototype = createWidget(type, -1, position, size);
    if (!prototype)
        return;
    const auto base = mPrototypes.find(XML::getAttribute(element, "prototype"));
    if (base != mPrototypes.end() && _copyPrototype(prototype, base->second))
    {
        // _copyPrototype may have replaced the position and size given at creation, so those the
        // element states itself are set again.
        if (XML::hasAttribute(element, "pos"))
            prototype->setLocalPosition2D(position);
        // Worked out anew with the copied widget as reference, so that keepAspect follows the
        // proportions taken from the base prototype.
        if (XML::hasAttribute(element, "size"))
            prototype->setBaseSize(_parseSizeToScreen(element, prototype));
    }
    _applyKindAttributes(prototype, element);
    _applyCommonAttributes(prototype, element);
    // From here the map owns the prototype, and _clearPrototypes deletes it.
    mPrototypes[name] = prototype;
}

void WidgetHelper::_applyWidget(xmlNodePtr element, WidgetManager* manager)
{
    WidgetType type = 0;
    if (!manager || !Widget::getWidgetTypeFromString(XML::getAttribute(element, "type"), type))
        return;
    Widget* parent = nullptr;
    const int parentId = parseInt(element, "parent");
    if (parentId >= 0)
    {
        // When the parent is not found the widget is still created, placed as if it had none.
        parent = manager->getWidget(parentId);
        if (!parent)
            Logger::printf(kTag, Logger::LS_ERROR,
                           "Parent with id [%d] has not yet been loaded. Place parent entry above child entry!\n",
                           parentId);
    }
    const int id = parseInt(element, "id");
    // A known id means this element overrides a widget, typically one made by the base layout. An
    // absent or negative id always makes a new one.
    Widget* existing = id >= 0 ? manager->getWidget(id) : nullptr;
    if (existing && existing->getWidgetType() != type)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Error: trying to override a widget using a different widget type!!\n");
        return;
    }
    // The existing widget serves as the reference for keepAspect: if it is 200 by 100, a new width
    // of 300 gives a height of 150.
    const Vector2 size = _parseSizeToScreen(element, existing);
    const Vector2 position = _parsePositionToScreen(element, parent, size);
    if (existing)
    {
        // Only what the element states is changed, and the widget is not added again, so a
        // priority given here is not read.
        if (XML::hasAttribute(element, "pos"))
            existing->setLocalPosition2D(position);
        if (XML::hasAttribute(element, "size"))
            existing->setBaseSize(size);
        _applyKindAttributes(existing, element);
        _applyCommonAttributes(existing, element);
        return;
    }
    Widget* widget = createWidget(type, id, position, size);
    if (!widget)
        return;
    const auto prototype = mPrototypes.find(XML::getAttribute(element, "prototype"));
    if (prototype != mPrototypes.end() && _copyPrototype(widget, prototype->second))
    {
        // The size comes first because the position may depend on it through the justify and
        // line-up attributes. Both are parsed again since the copied proportions can differ from
        // those used at creation.
        const Vector2 copiedSize = _parseSizeToScreen(element, widget);
        const Vector2 copiedPosition = _parsePositionToScreen(element, parent, copiedSize);
        if (XML::hasAttribute(element, "pos"))
            widget->setLocalPosition2D(copiedPosition);
        if (XML::hasAttribute(element, "size"))
            widget->setBaseSize(copiedSize);
    }
    // Applied after the prototype copy, so that the element's own attributes win over the
    // prototype's.
    _applyKindAttributes(widget, element);
    _applyCommonAttributes(widget, element);
    const int priority = parseInt(element, "priority");
    // An absent priority arrives as -1 and becomes 0. The parent has only shaped the position; no
    // node link to it is made here.
    manager->addWidget(widget, priority < 0 ? 0 : priority);
}

void WidgetHelper::_applyCommonAttributes(Widget* widget, xmlNodePtr element)
{
    // The presence checks let values from a prototype or an earlier layout stand when the element
    // is silent.
    if (XML::hasAttribute(element, "visible"))
        widget->setVisible(XML::parseBool(element, "visible"));
    if (XML::hasAttribute(element, "enabled"))
        widget->setEnabled(XML::parseBool(element, "enabled"));
    if (XML::hasAttribute(element, "orientation"))
    {
        const std::string text = lowerCased(XML::getAttribute(element, "orientation"));
        // Text that matches none of the names below gives upright, so a misspelling resets a
        // copied orientation.
        WidgetOrientation orientation = WO_PORTRAIT_UP;
        if (text == "portrait_down")
            orientation = WO_PORTRAIT_DOWN;
        else if (text == "landscape_down")
            orientation = WO_LANDSCAPE_DOWN;
        else if (text == "landscape_up")
            orientation = WO_LANDSCAPE_UP;
        widget->setOrientation(orientation);
        // The sideways orientations swap width and height in the box, so it has to be rebuilt
        // after the change.
        widget->_updateAABB();
    }
    if (XML::hasAttribute(element, "layer"))
    {
        const int layer = parseInt(element, "layer");
        // A negative layer becomes 1, while text without a number reads as 0 and is used as such.
        widget->setLayer(layer < 0 ? 1 : layer);
    }
}

void WidgetHelper::_clearPrototypes()
{
    for (auto& entry : mPrototypes)
        delete entry.second;
    // Emptied at once, since the pointers are dead after the loop and the next load would find
    // them by name.
    mPrototypes.clear();
}

} // namespace Orvel
