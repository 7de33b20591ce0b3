/*
 * Turns editor data into XML or short texts and back, and puts finished texts on disk where the
 * file manager finds them. The two XML writers build a libxml2 tree and end in dumpAndFree, which
 * takes over the document; readMetafile walks the same element layout that writeMetafile makes.
 * The text helpers fix how positions, cells and paths are spelled inside those files.
 * writeOverlayFile needs nothing set up beforehand, as it mounts the overlay folder itself once a
 * write has succeeded. Apart from that mount and the file map, no state is kept between calls.
 */
#include "Screens/Editor/EditorFiles.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Data/GameSettings.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileHelper.h"
#include "IO/FileManager.h"
#include "IO/XMLReader.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"

namespace Dadez::EditorFiles
{

namespace
{

constexpr const char* kTag = "KQE";
// Below the content tree's priority (50): the overlay's files are found first.
constexpr unsigned kOverlayPriority = 40;

const xmlChar* xml(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

std::string nameOf(xmlNodePtr node)
{
    return node->name != nullptr ? reinterpret_cast<const char*>(node->name) : std::string();
}

bool isElement(xmlNodePtr node, const char* name)
{
    // The type is tested as well as the name because text, comment and attribute nodes share the
    // same node struct and can carry names too.
    return node->type == XML_ELEMENT_NODE && nameOf(node) == name;
}

// The document as indented text; the document is freed.
std::string dumpAndFree(xmlDocPtr document)
{
    xmlChar* bytes = nullptr;
    int length = 0;
    // The last argument asks for indentation. If the dump yields nothing, bytes stays null and the
    // result is an empty string, which is how a caller can notice it.
    xmlDocDumpFormatMemory(document, &bytes, &length, 1);
    std::string text = bytes != nullptr && length > 0 ? std::string(reinterpret_cast<char*>(bytes), size_t(length))
                                                      : std::string();
    xmlFree(bytes);
    xmlFreeDoc(document);
    xmlCleanupMemory();
    return text;
}

void addNamedChild(xmlNodePtr parent, const char* element, const std::string& name)
{
    xmlNodePtr child = xmlNewChild(parent, nullptr, xml(element), nullptr);
    // The name goes in raw: libxml2 escapes characters such as "&" and "<" when the tree is
    // dumped, so escaping it here would double them.
    xmlNewProp(child, xml("name"), xml(name.c_str()));
}

} // namespace

std::string writeMetafile(const Groups& groups)
{
    xmlDocPtr document = xmlNewDoc(xml("1.0"));
    xmlNodePtr root = xmlNewNode(nullptr, xml("LevelData"));
    xmlDocSetRootElement(document, root);
    xmlNodePtr list = xmlNewChild(root, nullptr, xml("Groups"), nullptr);
    for (const std::vector<std::string>& group : groups)
    {
        xmlNodePtr element = xmlNewChild(list, nullptr, xml("Group"), nullptr);
        for (const std::string& member : group)
            addNamedChild(element, "Object", member);
    }
    return dumpAndFree(document);
}

std::optional<Groups> readMetafile(const void* bytes, size_t length)
{
    // The cap of 2^30 bytes keeps the cast to int below in range, since xmlReadMemory takes its
    // length as an int.
    if (bytes == nullptr || length == 0 || length > size_t(1) << 30)
        return std::nullopt;
    // With these flags the parser fetches nothing over the network and prints no errors of its
    // own; a malformed text shows up just as a null document.
    xmlDocPtr document = xmlReadMemory(static_cast<const char*>(bytes), int(length), "editordata", nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlNodePtr root = document != nullptr ? xmlDocGetRootElement(document) : nullptr;
    if (root == nullptr || !isElement(root, "LevelData"))
    {
        // This is reached with a null document too, which xmlFreeDoc accepts and ignores.
        xmlFreeDoc(document);
        return std::nullopt;
    }
    Groups groups;
    for (xmlNodePtr list = root->children; list != nullptr; list = list->next)
    {
        // The indentation written by dumpAndFree comes back as text nodes between the elements, so
        // each level of this walk has to skip nodes that are not the expected element.
        if (!isElement(list, "Groups"))
            continue;
        for (xmlNodePtr group = list->children; group != nullptr; group = group->next)
        {
            if (!isElement(group, "Group"))
                continue;
            std::vector<std::string> names;
            for (xmlNodePtr member = group->children; member != nullptr; member = member->next)
                if (isElement(member, "Object") && Orvel::XML::hasAttribute(member, "name"))
                    names.push_back(Orvel::XML::getAttribute(member, "name"));
            // A group is kept even when it has no names, so the groups after it hold their
            // positions.
            groups.push_back(std::move(names));
        }
    }
    xmlFreeDoc(document);
    return groups;
}

// Builds the tree in a fixed order under the root "Objects": the objects in vector order, then one
// level-wide "Properties" if that list is not empty, then the regions. The level-wide list is a
// direct child of the root, while those of objects and regions sit inside their own element; that
// nesting is what tells them apart.
std::string writeLevelFile(const std::vector<LevelObjectOut>& objects, const Orvel::PropertyList& levelProperties,
                           const std::vector<LevelRegionOut>& regions)
{
    xmlDocPtr document = xmlNewDoc(xml("1.0"));
    xmlNodePtr root = xmlNewNode(nullptr, xml("Objects"));
    xmlDocSetRootElement(document, root);
    for (const LevelObjectOut& object : objects)
    {
        xmlNodePtr element = xmlNewChild(root, nullptr, xml("Object"), nullptr);
        xmlNewProp(element, xml("name"), xml(object.name.c_str()));
        xmlNodePtr location = xmlNewChild(element, nullptr, xml("AbsoluteLocation"), nullptr);
        xmlNewProp(location, xml("value"), xml(positionText(object.position).c_str()));
        Orvel::XML::newPropertyList(element, object.properties, "Properties");
    }
    if (!levelProperties.empty())
        Orvel::XML::newPropertyList(root, levelProperties, "Properties");
    for (const LevelRegionOut& region : regions)
    {
        xmlNodePtr element = xmlNewChild(root, nullptr, xml("Region"), nullptr);
        xmlNewProp(element, xml("tlCell"), xml(cellText(region.topLeft).c_str()));
        xmlNewProp(element, xml("brCell"), xml(cellText(region.bottomRight).c_str()));
        Orvel::XML::newPropertyList(element, region.properties, "Properties");
    }
    return dumpAndFree(document);
}

bool isLeftOutOfLevelFile(const std::string& definitionFile, const std::string& objectName)
{
    // These are substring tests, so a definition file matches whatever folder stands before it,
    // and "PORTAL_DOOR_" matches anywhere in a name. The two names compared with == must match in
    // full.
    auto has = [](const std::string& text, const char* part) { return text.find(part) != std::string::npos; };
    return has(definitionFile, "bogwick_spray_head.hs") || has(definitionFile, "spray_head_grizzet.hs")
        || objectName == "GRIZZET_FOOD" || objectName == "VEXLER_EVIL_OBJ" || has(objectName, "PORTAL_DOOR_")
        || has(objectName, "PORTAL_BOTTOM_") || has(objectName, "_autotrack") || has(objectName, "_cloudAttractionField");
}

Orvel::PropertyList changedProperties(const Orvel::PropertyList& properties, const Orvel::PropertyList& defaults)
{
    Orvel::PropertyList out;
    for (const auto& [key, value] : properties)
    {
        // "FluidType" and "NumberParticles" are looked for anywhere in the key, so a longer key
        // containing one is kept as well; "Type" and "StarType" must be the whole key.
        const bool always = key == "Type" || key.find("FluidType") != std::string::npos
            || key.find("NumberParticles") != std::string::npos || key == "StarType";
        const Orvel::Property* fallback = defaults.getValueForKey(key);
        // Values are compared as text, so "1" against a default of "1.0" counts as changed. Keys
        // found just in the defaults are not visited and so are not reported.
        if (always || fallback == nullptr || fallback->asString() != value.asString())
            out.setValueForKey(key, value);
    }
    return out;
}

std::string pathPointsText(const std::vector<Orvel::Vector2>& points)
{
    std::string text;
    for (const Orvel::Vector2& point : points)
    {
        if (!text.empty())
            text += ",";
        text += Orvel::StringHelper::vector2ToStr(point);
    }
    return text;
}

std::vector<Orvel::Vector2> readPathPoints(const std::string& text)
{
    std::vector<Orvel::Vector2> points;
    for (const std::string& piece : Orvel::StringHelper::split(text, ','))
    {
        float x = 0.0f;
        float y = 0.0f;
        // "3 4" gives (3, 4), "3 x" gives (3, 0) and "x 4" gives (0, 0), because scanning stops at
        // the first number that fails. An unreadable piece still adds a point, so the points after
        // it keep their index.
        if (std::sscanf(piece.c_str(), "%f %f", &x, &y) < 2)
        {
            // A number that cannot be read counts as 0 (x may have been read).
            y = 0.0f;
        }
        points.emplace_back(x, y);
    }
    return points;
}

std::string positionText(const Orvel::Vector2& position)
{
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof(buffer), "%f %f", double(position.x), double(position.y));
    // snprintf returns the length the full text would need, so a result of 64 or more means it was
    // cut. (1.5, -2) gives "1.500000 -2.000000", 18 characters; two floats near the type's limit
    // need over 40 characters apiece and take the other branch.
    if (length < 0 || size_t(length) >= sizeof(buffer))
    {
        // Beyond every level's size: written in the shortest exact form instead of being cut.
        return Orvel::StringHelper::floatToStr(position.x) + " " + Orvel::StringHelper::floatToStr(position.y);
    }
    return std::string(buffer, size_t(length));
}

std::string cellText(const GridCell& cell)
{
    // The column comes first: column 3, row 7 gives "3,7".
    return std::to_string(cell.column) + "," + std::to_string(cell.row);
}

std::string overlayFolder()
{
    return GameSettings::UserStoreBasePath + "/editor";
}

std::string overlayPathFor(const std::string& contentPath)
{
    return Orvel::StringHelper::joinPath(overlayFolder(), contentPath);
}

bool writeOverlayFile(const std::string& contentPath, const std::string& text)
{
    // The path is joined below the overlay folder, so it must begin with "/" and must not climb
    // out of that folder. The test runs before any folder is made, so a refused path leaves the
    // disk untouched.
    if (Orvel::FileManager::pathEscapesRoot(contentPath) || contentPath.empty() || contentPath[0] != '/')
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "editor: refused to write %s: not a content path\n",
                              contentPath.c_str());
        return false;
    }
    const std::string path = overlayPathFor(contentPath);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    // why carries the reason from either step: the write is tried when the folders gave no error,
    // and an empty why afterwards is what counts as success.
    std::string why = error ? error.message() : std::string();
    if (why.empty())
        Orvel::FileHelper::writeFileAtomically(path, text, &why);
    if (!why.empty())
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "editor: %s cannot be written: %s\n", path.c_str(),
                              why.c_str());
        return false;
    }
    Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
    // The folder is looked for among the base paths first, so that repeated saves do not mount it
    // again.
    bool mounted = false;
    for (const auto& base : files->mDefaultHandler->getBasePaths())
        mounted = mounted || base.second == overlayFolder();
    if (!mounted)
        files->mDefaultHandler->addBasePath(overlayFolder(), kOverlayPriority);
    // The file is added to the map after its base path is in place, and on each save, since a new
    // level file may appear in a folder that was mounted long before.
    files->mFileMapper.addFile(path);
    return true;
}

} // namespace Dadez::EditorFiles
