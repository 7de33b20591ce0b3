// The level file: an XML document (root "Objects") beside the level image that places the level's
// objects, marks regions of cells and sets level-wide properties. Parsing yields plain records in
// document order; the world builds objects, links and settings from them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Containers/PropertyList.h"
#include "Math/Vector2.h"
#include "Grid/Grid.h"

namespace Dadez
{

// Object kinds, numbered as the interactive objects number them.
enum ObjectKind : int
{
    OK_Base = 0,
    OK_Collectible = 1,
    OK_Door = 2,
    OK_Generator = 3,
    OK_Portal = 4,
    OK_Spout = 5,
    OK_Star = 6,
    OK_Switch = 7,
    OK_Pipe = 8,
    OK_WindGenerator = 9,
    OK_WindDecayZone = 10,
    OK_Toadstool = 11,
    OK_Plant = 12,
};

// One named link from an object to another (by name), with the spout links' probability.
struct LevelLink
{
    std::string from;
    std::string to;
    float probability = 1.0f;
};

struct LevelObjectRecord
{
    static constexpr size_t MAX_NAME_LENGTH = 47;

    std::string name;   // "name" attribute, cut to 47 characters; empty when absent
    int kind = OK_Base; // from "Type", in lower case
    std::string definitionPath;
    bool atCell = false; // the last location element was a "GridLocation"
    GridCell cell;
    Orvel::Vector2 position; // an "AbsoluteLocation", (0, 0) without one
    float angleRadians = 0.0f;
    Orvel::PropertyList properties;
    std::vector<LevelLink> spoutLinks, switchLinks, generatorLinks, doorLinks, fanLinks;
};

struct LevelRegionRecord
{
    GridCell topLeft;
    GridCell bottomRight;
    Orvel::PropertyList properties;
};

// One child of the root, in document order.
struct LevelElement
{
    enum Kind
    {
        LE_Object,
        LE_Region,
        LE_Properties,
    };
    Kind kind = LE_Object;
    size_t index = 0; // into objects, regions or propertyLists
};

struct LevelFileContents
{
    bool valid = false; // the document parsed with the root "Objects"
    std::vector<LevelElement> elements;
    std::vector<LevelObjectRecord> objects;
    std::vector<LevelRegionRecord> regions;
    std::vector<Orvel::PropertyList> propertyLists;
};

namespace LevelFile
{

// Kind number of a "Type" word (compared in lower case); 0 for an unknown word.
int kindForTypeWord(std::string word);

// Parses the document. Object definition paths outside the content tree are refused and logged
// (the object is left out). A missing or malformed document gives contents that are not valid.
LevelFileContents parse(const void* bytes, size_t length);

} // namespace LevelFile

} // namespace Dadez
