// The first goal chain level, headless: its objects are built from the level file and their
// definition files in the built content tree, linked by the level's link properties, and the water
// its spout pours falls into the drain and fills the portal's door.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Animation/MemoryFileHandler.h"
#include "World/LevelFile.h"

#include "ObjectTestWorld.h"
#include "Objects/Door.h"
#include "Objects/Generator.h"
#include "Objects/ObjectRegistry.h"
#include "Objects/Portal.h"
#include "Objects/Spout.h"

using Orvel::Vector2;

namespace
{

const std::string kContent = std::string(DADEZ_BUILD_DIR) + "/Content";

// A file that cannot be opened gives an empty string and no error, so callers have to test for
// emptiness. Binary mode keeps the bytes as they are on disk.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Translates the level file's kind number into the type name the object factory expects. An
// unlisted number such as 6 gives null, which the test reports with the object's name.
const char* typeNameOfKind(int kind)
{
    static const std::map<int, const char*> names = {{0, "object"}, {1, "collectible"}, {2, "door"},  {3, "generator"},
                                                     {4, "portal"}, {5, "spout"},       {7, "switch"}};
    auto it = names.find(kind);
    return it == names.end() ? nullptr : it->second;
}

} // namespace

TEST(GoalChainLevel, ThePouredWaterFillsThePortal)
{
    const std::string levelText = readText(kContent + "/Dadez/Levels/goal_chain.xml");
    ASSERT_FALSE(levelText.empty()) << "build the dadez_content target first";
    const Dadez::LevelFileContents level = Dadez::LevelFile::parse(levelText.data(), levelText.size());
    ASSERT_TRUE(level.valid);

    TestSupport::MemoryFileHandler files;
    ObjectTest::TestWorld world;
    // Owns all objects by name, since the level's links refer to names. It is declared after the
    // world, so the objects are destroyed while the world they point to still exists.
    std::map<std::string, std::unique_ptr<Dadez::InteractiveObject>> objects;
    for (const Dadez::LevelObjectRecord& record : level.objects)
    {
        const char* type = typeNameOfKind(record.kind);
        ASSERT_NE(type, nullptr) << record.name;
        // init() reads the definition by path through the file handler, so the text has to be
        // registered there first.
        files.addFile(record.definitionPath, readText(kContent + record.definitionPath));
        // One world unit a cell, rows counted downward from the top.
        const Vector2 position(static_cast<float>(record.cell.column) + 0.5f,
                               -(static_cast<float>(record.cell.row) + 0.5f));
        // The position is the centre of the cell: column 3, row 2 gives (3.5, -2.5).
        auto object = Dadez::createInteractiveObject(type, position, record.angleRadians, Vector2::One);
        object->setWorld(&world);
        // Loading reports back before init() returns, so a log that lives for just this pass is
        // enough.
        ObjectTest::LoadLog log;
        object->init(record.definitionPath, record.properties,
                     Orvel::CreateMemberCallbackPtr(log, &ObjectTest::LoadLog::loaded));
        ASSERT_EQ(log.results, std::vector<int>{Dadez::OLR_Loaded}) << record.name;
        objects[record.name] = std::move(object);
    }
    auto* portal = dynamic_cast<Dadez::Portal*>(objects.at("goal").get());
    ASSERT_NE(portal, nullptr);
    // The doors are not records of the level; the portal makes them while loading. They join the
    // map as PORTAL_DOOR_0 and so on before the links are resolved, because a link may name them
    // and at() throws on an unknown name.
    std::vector<std::unique_ptr<Dadez::Door>> doors = portal->takeNewDoors();
    for (size_t i = 0; i < doors.size(); ++i)
    {
        doors[i]->setWorld(&world);
        objects["PORTAL_DOOR_" + std::to_string(i)].reset(doors[i].release());
    }
    // Links need a second pass, as a record may name an object that comes later in the level.
    for (const Dadez::LevelObjectRecord& record : level.objects)
    {
        // The two kinds of link are used in opposite directions: here the spout is at the from end
        // and takes the generator, while for doors the generator is at the from end and the door
        // takes it. A link to an object of the wrong type throws std::bad_cast.
        for (const Dadez::LevelLink& link : record.generatorLinks)
            dynamic_cast<Dadez::Spout&>(*objects.at(link.from))
                .addGenerator(&dynamic_cast<Dadez::Generator&>(*objects.at(link.to)), true);
        for (const Dadez::LevelLink& link : record.doorLinks)
            dynamic_cast<Dadez::Door&>(*objects.at(link.to))
                .addGenerator(&dynamic_cast<Dadez::Generator&>(*objects.at(link.from)));
    }

    Dadez::InteractiveObject& drain = *objects.at("drain");
    int steps = 0;
    // The cap makes a broken chain end in a failed check instead of an endless loop.
    for (; steps < 1200 && !portal->isComplete(); ++steps)
    {
        // The map runs in name order, and upper-case PORTAL_DOOR_ names sort before lower-case
        // ones, so the doors are updated ahead of the portal called goal.
        for (auto& [name, object] : objects)
            object->update(ObjectTest::kStep);
        // The poured drops fall (a plain Verlet step with gravity) and meet the drain.
        for (ObjectTest::TestParticle& drop : world.fluids.particles)
        {
            const Vector2 next
                = drop.position * 2.0f - drop.previous + Vector2(0, -10) * (ObjectTest::kStep * ObjectTest::kStep);
            // Speed is held only as the distance between the two positions, so the old position
            // has to be saved before it is overwritten; the other way round the drop would lose
            // its motion.
            drop.previous = drop.position;
            drop.position = next;
        }
        // Contacts are resolved after the move and with the drain alone, so drops pass through
        // everything else.
        ObjectTest::resolveContacts(world, drain);
    }
    EXPECT_TRUE(portal->isComplete()) << "after " << steps << " steps";
    EXPECT_FALSE(dynamic_cast<Dadez::Generator&>(*objects.at("converter")).isBroken());
    EXPECT_EQ(world.goalReports, 1);
}
