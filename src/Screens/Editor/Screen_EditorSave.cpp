// The level editor's writers: the level file and the editor metafile, written into the developer
// overlay so that the game loads what the editor saved.
#include "Screens/Editor/Screen_Editor.h"

#include <cstdio>

#include "Objects/Door.h"
#include "Objects/Generator.h"
#include "Objects/InteractiveObject.h"
#include "Objects/Spout.h"
#include "Objects/WindGenerator.h"
#include "Screens/Editor/EditorFiles.h"
#include "Text/StringHelper.h"
#include "World/World.h"
#include "World/WorldObject.h"

namespace Dadez
{

namespace
{

// This is 180 divided by pi. Angles are read from the objects in radians and stored in degrees, so
// 1.5707964 is written as about 90.
constexpr float kDegreesPerRadian = 57.295776f;

// Numbered keys count from zero, so the third path position is stored under "PathPos2".
std::string numbered(const char* prefix, size_t index)
{
    return prefix + std::to_string(index);
}

} // namespace

// Reduces each object record to what differs from its defaults, adds its connections and path, and
// writes the result with the level's own properties and regions. metafileWritten is set to false
// before the check for a world, so the caller gets a defined value even when nothing is saved; it
// ends up true only when saveEditorMetafile had groups to write.
void Screen_Editor::saveLevel(const std::string& path, bool& metafileWritten)
{
    std::printf("saveLevel saving to: %s\n", path.c_str());
    metafileWritten = false;
    if (!mWorld)
        return;
    std::vector<EditorFiles::LevelObjectOut> objects;
    objects.reserve(mObjects.size());
    for (ObjectData& record : mObjects)
    {
        const std::string name = record.holder->mName;
        if (EditorFiles::isLeftOutOfLevelFile(record.filename, name))
            continue;
        // The angle is taken from the live object and stored in the record before the comparison
        // with the defaults, so that a turned object shows up as changed.
        record.properties.setValueForKey("Angle", _angleOf(record.object) * kDegreesPerRadian);
        Orvel::PropertyList out = EditorFiles::changedProperties(record.properties, record.defaultProperties);
        // Connections go into the reduced list after the comparison, so they are written whatever
        // the defaults hold. The two keys of one connection share an index: "ConnectedSpout0"
        // belongs to "ConnectedSpoutProbability0".
        for (size_t i = 0; i < record.spoutConnections.size(); ++i)
        {
            out.setValueForKey(numbered("ConnectedSpout", i), record.spoutConnections[i].spoutName);
            out.setValueForKey(numbered("ConnectedSpoutProbability", i), record.spoutConnections[i].probability);
        }
        size_t index = 0;
        for (const std::string& target : record.connectedObjects)
            out.setValueForKey(numbered("ConnectedObject", index++), target);
        if (auto* spout = dynamic_cast<Spout*>(record.object))
        {
            // Each list has its own prefix, so the count starts at zero again for each.
            index = 0;
            for (Generator* converter : spout->mGenerators)
                out.setValueForKey(numbered("ConnectedGenerator", index++), nameOf(converter));
        }
        if (auto* converter = dynamic_cast<Generator*>(record.object))
        {
            index = 0;
            for (Door* door : converter->mDoors)
                out.setValueForKey(numbered("ConnectedDoor", index++), nameOf(door));
        }
        if (auto* wind = dynamic_cast<WindGenerator*>(record.object))
        {
            // Each side names its partner under its own key: a vacuum writes its fan, any other
            // wind generator its vacuum. A partner that has no record in the editor is left out,
            // so the file does not name an object it has no record of.
            if (wind->isVacuum() && wind->mConnectedFan != nullptr && recordOf(wind->mConnectedFan) != nullptr)
                out.setValueForKey("ConnectedFan", nameOf(wind->mConnectedFan));
            if (!wind->isVacuum() && wind->mConnectedVacuum != nullptr && recordOf(wind->mConnectedVacuum) != nullptr)
                out.setValueForKey("ConnectedVacuum", nameOf(wind->mConnectedVacuum));
        }
        // A path is stored in one of two forms, as a single text under "PathPoints" or as one
        // "PathPos" key per point. An empty text writes no key.
        if (record.usePathPoints)
        {
            const std::string text = EditorFiles::pathPointsText(record.pathPoints);
            if (!text.empty())
                out.setValueForKey("PathPoints", text);
        }
        else
        {
            for (size_t i = 0; i < record.pathPoints.size(); ++i)
                out.setValueForKey(numbered("PathPos", i), record.pathPoints[i]);
        }
        objects.push_back({name, _positionOf(record.object), out});
    }
    std::vector<EditorFiles::LevelRegionOut> regions;
    for (const World::RegionInfo& region : mWorld->mRegions)
        regions.push_back({region.topLeft, region.bottomRight, region.properties});
    EditorFiles::writeOverlayFile(path, EditorFiles::writeLevelFile(objects, mWorld->mLevelProperties, regions));
    // The metafile lies beside the level and differs only in its extension: "Level.xml" gets
    // "Level.editordata".
    metafileWritten = saveEditorMetafile(Orvel::StringHelper::changeExtension(path, ".editordata"));
}

bool Screen_Editor::saveEditorMetafile(const std::string& path)
{
    if (mGroups.empty())
        return false;
    std::printf("saveEditorMetafile saving to: %s\n", path.c_str());
    EditorFiles::Groups groups;
    for (const std::set<InteractiveObject*>& group : mGroups)
    {
        // Members in draw order, so that saving an unchanged level writes the same bytes again.
        std::vector<std::string> names;
        // A group is a set of pointers, and its own order follows memory addresses, which can
        // differ between runs. The loop therefore walks mObjects and picks out the members.
        for (const ObjectData& record : mObjects)
            if (group.count(record.object) != 0)
                names.push_back(record.holder->mName);
        groups.push_back(std::move(names));
    }
    EditorFiles::writeOverlayFile(path, EditorFiles::writeMetafile(groups));
    return true;
}

std::string Screen_Editor::savedLevelFilePath() const
{
    return Orvel::StringHelper::changeExtension(mLevelPath, ".xml");
}

std::string Screen_Editor::testPlayLevelFile()
{
    return "/Dadez/Editor/metaTemp.xml";
}

} // namespace Dadez
