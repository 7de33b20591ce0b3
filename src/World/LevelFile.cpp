/*
 * Turns the bytes of a level document into LevelFileContents by walking the root's children once.
 * Each accepted Object, Region or Properties child goes into its own array, and an entry in
 * `elements` keeps its kind and index so that document order survives the split. An object's
 * properties are collected before its kind, definition path, angle and links are looked up in
 * them. A refused object or region adds no entry, and the walk goes on.
 */
#include "World/LevelFile.h"

#include <cctype>
#include <cstdio>

#include "IO/XMLReader.h"
#include "Utilities/Logger.h"
#include "World/ContentPath.h"

namespace Dadez
{

namespace
{

constexpr float DEGREES_TO_RADIANS = 0.017453292f;

std::string elementName(xmlNodePtr node)
{
    return node->name ? reinterpret_cast<const char*>(node->name) : "";
}

// Every "Properties" child adds to the same list; a repeated name keeps the last value.
void readPropertyChildren(xmlNodePtr element, Orvel::PropertyList& list)
{
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next)
    {
        if (child->type == XML_ELEMENT_NODE && elementName(child) == "Properties")
        {
            Orvel::XML::parsePropertyList(child, list);
        }
    }
}

// Both numbers must be read before `cell` changes, so a failed read leaves the caller's value
// alone. `%i` also takes prefixed numbers: "010,3" gives column 8 and row 3.
bool readCell(const std::string& text, GridCell& cell)
{
    int column = 0;
    int row = 0;
    if (std::sscanf(text.c_str(), "%i,%i", &column, &row) != 2)
        return false;
    cell = GridCell(column, row);
    return true;
}

// Links numbered from 0 upwards until the first missing number.
void readNumberedLinks(const LevelObjectRecord& object, const std::string& prefix, std::vector<LevelLink>& links,
                       const std::string& probabilityPrefix = "")
{
    for (int i = 0;; ++i)
    {
        const Orvel::Property* target = object.properties.getValueForKey(prefix + std::to_string(i));
        if (target == nullptr)
            break;
        LevelLink link{object.name, target->asString(), 1.0f};
        // Only spout links carry a probability; a spout link without its numbered key keeps 1.0.
        if (!probabilityPrefix.empty())
        {
            const Orvel::Property* p = object.properties.getValueForKey(probabilityPrefix + std::to_string(i));
            if (p != nullptr)
                link.probability = p->asFloat();
        }
        links.push_back(link);
    }
}

bool readObject(xmlNodePtr element, size_t objectsSoFar, LevelObjectRecord& object)
{
    // An unnamed object is called after the number of objects kept so far, so the third kept one
    // becomes "2"; refused objects do not advance the count.
    object.name = Orvel::XML::hasAttribute(element, "name") ? Orvel::XML::getAttribute(element, "name")
                                                            : std::to_string(objectsSoFar);
    // The cut comes before the links are read, so their `from` matches the stored name.
    if (object.name.size() > LevelObjectRecord::MAX_NAME_LENGTH)
        object.name.resize(LevelObjectRecord::MAX_NAME_LENGTH);
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next)
    {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const std::string name = elementName(child);
        const std::string value = Orvel::XML::getAttribute(child, "value");
        float x = 0.0f;
        float y = 0.0f;
        if (name == "GridLocation" && readCell(value, object.cell))
        {
            object.atCell = true;
        }
        else if (name == "AbsoluteLocation" && std::sscanf(value.c_str(), "%f %f", &x, &y) == 2)
        {
            object.atCell = false;
            object.position = Orvel::Vector2(x, y);
        }
    }
    readPropertyChildren(element, object.properties);
    const Orvel::Property* type = object.properties.getValueForKey("Type");
    object.kind = type ? LevelFile::kindForTypeWord(type->asString()) : OK_Base;
    const Orvel::Property* file = object.properties.getValueForKey("Filename");
    object.definitionPath = file ? file->asString() : "";
    // An object without a definition is kept (its load fails and removes it); a path outside the
    // content tree is refused here.
    if (!object.definitionPath.empty()
        && !ContentPath::acceptOrLog(object.definitionPath, ("the \"Filename\" of object " + object.name).c_str()))
    {
        return false;
    }
    const Orvel::Property* angle = object.properties.getValueForKey("Angle");
    object.angleRadians = angle ? angle->asFloat() * DEGREES_TO_RADIANS : 0.0f;
    readNumberedLinks(object, "ConnectedSpout", object.spoutLinks, "ConnectedSpoutProbability");
    readNumberedLinks(object, "ConnectedObject", object.switchLinks);
    readNumberedLinks(object, "ConnectedGenerator", object.generatorLinks);
    readNumberedLinks(object, "ConnectedDoor", object.doorLinks);
    const Orvel::Property* fan = object.properties.getValueForKey("ConnectedFan");
    // The fan is one unnumbered key and counts only for wind generators, so the kind must be known
    // by now.
    if (object.kind == OK_WindGenerator && fan != nullptr)
        object.fanLinks.push_back({object.name, fan->asString(), 1.0f});
    return true;
}

// Both corners must be readable. A failure on the second may leave `topLeft` filled, but the
// caller then drops the record.
bool readRegion(xmlNodePtr element, LevelRegionRecord& region)
{
    if (!readCell(Orvel::XML::getAttribute(element, "tlCell"), region.topLeft)
        || !readCell(Orvel::XML::getAttribute(element, "brCell"), region.bottomRight))
    {
        Orvel::Logger::printf("KQV", Orvel::Logger::LS_ERROR,
                              "level file: a Region without readable cells is skipped\n");
        return false;
    }
    readPropertyChildren(element, region.properties);
    return true;
}

} // namespace

int LevelFile::kindForTypeWord(std::string word)
{
    // `tolower` is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the cast.
    for (char& c : word)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // A word's position is its ObjectKind number, so this table and the enum must change together:
    // "WindGenerator" is lowered, matches slot 9 and returns OK_WindGenerator.
    static const char* const kWords[]
        = {"",       "collectible", "door",          "generator",     "portal",    "spout", "star",
           "switch", "pipe",        "windgenerator", "winddecayzone", "toadstool", "plant"};
    for (int kind = 1; kind <= OK_Plant; ++kind)
    {
        if (word == kWords[kind])
            return kind;
    }
    return OK_Base;
}

LevelFileContents LevelFile::parse(const void* bytes, size_t length)
{
    LevelFileContents contents;
    if (bytes == nullptr || length == 0)
        return contents;
    xmlDocPtr document = nullptr;
    xmlNodePtr root = Orvel::XML::loadDocMemory(bytes, length, "Objects", document);
    if (root == nullptr)
    {
        // Frees a document that was loaded without an accepted root; xmlFreeDoc accepts null, so a
        // failed load needs no separate case.
        xmlFreeDoc(document);
        return contents;
    }
    // Set before the children are read: a document with no usable child is still valid, just
    // empty.
    contents.valid = true;
    for (xmlNodePtr child = root->children; child != nullptr; child = child->next)
    {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const std::string name = elementName(child);
        if (name == "Object")
        {
            LevelObjectRecord object;
            if (!readObject(child, contents.objects.size(), object))
                continue;
            // The index is taken before the record is appended, so the first object gets 0; with
            // the two lines swapped it would point one past the record.
            contents.elements.push_back({LevelElement::LE_Object, contents.objects.size()});
            contents.objects.push_back(std::move(object));
        }
        else if (name == "Region")
        {
            LevelRegionRecord region;
            if (!readRegion(child, region))
                continue;
            contents.elements.push_back({LevelElement::LE_Region, contents.regions.size()});
            contents.regions.push_back(std::move(region));
        }
        else if (name == "Properties")
        {
            Orvel::PropertyList list;
            // Each list at root level stays separate, unlike those inside an object or region,
            // which merge.
            Orvel::XML::parsePropertyList(child, list);
            contents.elements.push_back({LevelElement::LE_Properties, contents.propertyLists.size()});
            contents.propertyLists.push_back(std::move(list));
        }
    }
    xmlFreeDoc(document);
    return contents;
}

} // namespace Dadez
