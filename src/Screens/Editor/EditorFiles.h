// What the level editor writes and reads besides the level world: the level file as the editor
// writes it (objects placed by "AbsoluteLocation", their filtered properties, the level-wide
// properties and the regions), the editor metafile (".editordata", root "LevelData": the object
// groups), path texts, and where the editor's files go on disk (the developer overlay).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Containers/PropertyList.h"
#include "Grid/Grid.h"
#include "Math/Vector2.h"

namespace Dadez::EditorFiles
{

// Groups of object names, in group order.
using Groups = std::vector<std::vector<std::string>>;

// The metafile's text: "LevelData" > "Groups" > one "Group" per group > one "Object" "name" per member.
std::string writeMetafile(const Groups& groups);
// The groups of a metafile; nothing when the bytes are not an XML document with the root
// "LevelData". Missing "Groups", empty groups and "Object" elements without a name are accepted
// (the latter are skipped).
std::optional<Groups> readMetafile(const void* bytes, size_t length);

struct LevelObjectOut
{
    std::string name;
    Orvel::Vector2 position;
    Orvel::PropertyList properties;
};

struct LevelRegionOut
{
    GridCell topLeft;
    GridCell bottomRight;
    Orvel::PropertyList properties;
};

// The level file's text, indented, with the declaration of version "1.0".
std::string writeLevelFile(const std::vector<LevelObjectOut>& objects, const Orvel::PropertyList& levelProperties,
                           const std::vector<LevelRegionOut>& regions);

// Objects the editor keeps but never writes (pieces other objects make for themselves).
bool isLeftOutOfLevelFile(const std::string& definitionFile, const std::string& objectName);

// The record's properties that differ from its definition's defaults: "Type" always, the fluid
// and particle-count keys and "StarType" always, any other key when the defaults lack it or hold a
// different text.
Orvel::PropertyList changedProperties(const Orvel::PropertyList& properties, const Orvel::PropertyList& defaults);

// "x y" pairs joined by "," (numbers in fixed notation, eight decimals), and back (a number that
// cannot be read is 0).
std::string pathPointsText(const std::vector<Orvel::Vector2>& points);
std::vector<Orvel::Vector2> readPathPoints(const std::string& text);

// "%f %f" and "%d,%d" texts, bounded.
std::string positionText(const Orvel::Vector2& position);
std::string cellText(const GridCell& cell);

// The developer overlay: the folder in the user's data folder that the file system mounts above
// the content tree, so that a level saved there is the level the game loads.
std::string overlayFolder();
// The file on disk in the overlay for a content path ("/Dadez/Levels/x.xml").
std::string overlayPathFor(const std::string& contentPath);
// Writes a file of the overlay (through a temporary file, folders made as needed) and makes the
// file system find it under its content path. False, with the reason logged, when it cannot.
bool writeOverlayFile(const std::string& contentPath, const std::string& text);

} // namespace Dadez::EditorFiles
