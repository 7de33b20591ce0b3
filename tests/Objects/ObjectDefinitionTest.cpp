// Loading objects from their definition files: results, the load counter, the order of default
// and level properties, draw layers, and the property keys of the base object.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Animation/MemoryFileHandler.h"
#include "Graphics/Sprites/Sprite.h"

#include "ObjectTestWorld.h"
#include "Objects/InteractiveObject.h"
#include "Objects/ObjectRegistry.h"

using Dadez::InteractiveObject;
using Orvel::Vector2;

namespace
{

// A square two units wide around the object's origin. With the fixture's position of (10, 20) it
// covers x from 9 to 11 and y from 19 to 21, which the containment tests below build on.
const std::string kSquare
    = R"(<Shapes><Shape><Point pos="-1 -1"/><Point pos="1 -1"/><Point pos="1 1"/><Point pos="-1 1"/></Shape></Shapes>)";

std::string definition(const std::string& body)
{
    return "<InteractiveObject>" + body + "</InteractiveObject>";
}

std::string sprite(const std::string& attributes)
{
    // The attributes are passed through as written, so a test can leave one out to provoke a load
    // error.
    return "<Sprite " + attributes + "/>";
}

// GoogleTest builds a new fixture for each test, so files, world and log start out fresh. Objects
// returned by load are locals of the test body and are gone before the fixture members they were
// connected to.
class ObjectDefinition : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One animation with a single frame that names no image, so sprites can be loaded here
        // without any texture content.
        files.addFile(
            "/Test/Sprites/blank.xml",
            R"(<Sprite><Animation name="IDLE" playbackMode="loop" fps="10" textureBasePath=""><Frame/></Animation></Sprite>)");
    }

    // Loads a plain object from a definition text with the given level properties.
    std::unique_ptr<InteractiveObject> load(const std::string& text, const Orvel::PropertyList& level = {},
                                            const std::string& path = "/Test/Objects/thing.hs")
    {
        // Empty text registers nothing, which leaves the path unknown to the loader. That is how
        // the missing file case is made.
        if (!text.empty())
            files.addFile(path, text);
        // Position (10, 20), no rotation and unit scale: world coordinates in the tests are local
        // ones plus (10, 20).
        auto object = Dadez::createInteractiveObject("object", Vector2(10, 20), 0.0f, Vector2::One);
        object->setWorld(&world);
        object->init(path, level, Orvel::CreateMemberCallbackPtr(log, &ObjectTest::LoadLog::loaded));
        return object;
    }

    TestSupport::MemoryFileHandler files;
    ObjectTest::TestWorld world;
    ObjectTest::LoadLog log;
};

} // namespace

// Runs each broken or sparse definition through the loader and checks both the reported result and
// the state the object is left in.
TEST_F(ObjectDefinition, ResultsOfMissingWrongAndIncompleteFiles)
{
    struct Case
    {
        const char* name;
        std::string text;
        int result;
    };
    // Some of the failing texts also contain the good square. This makes the later check for empty
    // shapes meaningful: a valid part of a rejected file must not remain on the object.
    const Case cases[] = {
        {"missing file", "", Dadez::OLR_NotFound},
        {"wrong root", "<Thing>" + kSquare + "</Thing>", Dadez::OLR_BadFile},
        {"not XML", "<InteractiveObject><Shapes>", Dadez::OLR_BadFile},
        {"sprite without file",
         definition(kSquare + "<Sprites>" + sprite(R"(pos="0 0" angle="0" gridSize="1 1")") + "</Sprites>"),
         Dadez::OLR_BadFile},
        {"sprite without size",
         definition("<Sprites>" + sprite(R"(filename="/Test/Sprites/blank.xml" pos="0 0" angle="0")") + "</Sprites>"),
         Dadez::OLR_BadFile},
        {"sprite without angle",
         definition("<Sprites>" + sprite(R"(filename="/Test/Sprites/blank.xml" pos="0 0" gridSize="1 1")")
                    + "</Sprites>"),
         Dadez::OLR_BadFile},
        {"point without position", definition(R"(<Shapes><Shape><Point/></Shape></Shapes>)"), Dadez::OLR_BadFile},
        {"no sprites",
         definition(kSquare + R"(<DefaultProperties><Property name="GravityScale" value="1"/></DefaultProperties>)"),
         Dadez::OLR_Loaded},
    };
    for (const Case& c : cases)
    {
        // Without the reset the results of earlier cases would add up and the check for a single
        // report would fail from the second case on.
        log = ObjectTest::LoadLog();
        // Each case has a path of its own, so no case can pick up the definition registered by
        // another.
        const std::string path = std::string("/Test/Objects/") + c.name + ".hs";
        Orvel::PropertyList level;
        // Serves as a probe for the level properties: the flag must be set after a successful load
        // and stay unset after a failed one.
        level.setValueForKey("Draggable", 1);
        auto object = load(c.text, level, path);
        // A failure is reported once, just like a success. The assertion also guards the access to
        // the first result.
        ASSERT_EQ(log.results.size(), 1u) << c.name;
        EXPECT_EQ(log.results[0], c.result) << c.name;
        EXPECT_FALSE(object->isLoading()) << c.name;
        if (c.result != Dadez::OLR_Loaded)
        {
            // A failed load leaves the object bare: no shapes, sprites or properties.
            EXPECT_TRUE(object->getShapes().empty()) << c.name;
            EXPECT_EQ(object->getForegroundSpriteCount() + object->getBackgroundSpriteCount(), 0u) << c.name;
            EXPECT_FALSE(object->mDraggable) << c.name;
        }
        else
        {
            // With no sprites to wait for, the load still completes. GravityScale comes from the
            // file's defaults and Draggable from the level, so both sources are seen to arrive.
            EXPECT_EQ(object->getShapes().size(), 1u);
            EXPECT_EQ(object->mGravityScale, 1.0f);
            EXPECT_TRUE(object->mDraggable);
        }
    }
}

// A shape without points loads as an empty polygon: the object stays, the shape keeps its index
// and contains nothing, and the shapes after it keep theirs.
TEST_F(ObjectDefinition, ShapeWithoutPointsIsKeptEmpty)
{
    // The text has two Shapes blocks whose shapes end up in one list: the empty one at index 0,
    // the square at index 1.
    auto object = load(definition(R"(<Shapes><Shape/></Shapes>)" + kSquare));
    ASSERT_EQ(log.results.size(), 1u);
    EXPECT_EQ(log.results[0], Dadez::OLR_Loaded);
    ASSERT_EQ(object->getShapes().size(), 2u);
    EXPECT_TRUE(object->getShapes()[0].empty());
    EXPECT_EQ(object->getShapes()[1].size(), 4u);
    // The point is the centre of the square, so the answer is false because shape 0 is empty and
    // not because the point lies elsewhere.
    EXPECT_FALSE(object->shapeContains(Vector2(10, 20), 0));
    // Starts at an index that no shape has, so the 1 expected below must have been written by
    // contains.
    int shape = -1;
    EXPECT_TRUE(object->contains(Vector2(10, 20), shape));
    EXPECT_EQ(shape, 1);
}

// Loading is reported for the object as a whole, not per sprite, and a sprite file that is missing
// does not turn it into a failure.
TEST_F(ObjectDefinition, CompletesOnceAfterTheLastSprite)
{
    // The second sprite names a file that was never registered and is the only one marked as
    // background.
    const std::string sprites = "<Sprites>"
        + sprite(R"(filename="/Test/Sprites/blank.xml" pos="0 0" angle="0" gridSize="2 2")")
        + sprite(R"(filename="/Test/Sprites/missing.xml" pos="1 0" angle="90" gridSize="1 1" isBackground="yes")")
        + sprite(R"(filename="/Test/Sprites/blank.xml" pos="0 1" angle="0" gridSize="1 1")") + "</Sprites>";
    // A second Sprites block adds to the first. In total there are three foreground sprites and
    // one background sprite, the latter kept although its file is missing.
    auto object = load(definition(kSquare + sprites + "<Sprites>"
                                  + sprite(R"(filename="/Test/Sprites/blank.xml" pos="0 0" angle="0" gridSize="1 1")")
                                  + "</Sprites>"));
    ASSERT_EQ(log.results.size(), 1u);
    EXPECT_EQ(log.results[0], Dadez::OLR_Loaded);
    EXPECT_TRUE(log.spritesLoadedAtCompletion);
    EXPECT_EQ(object->getForegroundSpriteCount(), 3u);
    EXPECT_EQ(object->getBackgroundSpriteCount(), 1u);
    // Angles are written in degrees and held in radians: 90 becomes 1.5707963.
    EXPECT_NEAR(object->getBackgroundSprite(0)->getLocalAngleZ(), 1.5707963f, 1e-5f);
    // A sprite whose frames have no size keeps its grid size as its scale.
    EXPECT_EQ(object->getForegroundSprite(0)->getLocalScale2D(), Vector2(2, 2));
}

TEST_F(ObjectDefinition, DrawLayersFromTheSpriteAttribute)
{
    // The four sprites cover a layer name in mixed case, a plain one, an unknown one and none at
    // all. Case is ignored, and both the unknown and the absent name fall back to the default
    // layer.
    const std::string sprites = "<Sprites>"
        + sprite(R"(filename="/Test/Sprites/blank.xml" pos="0 0" angle="0" gridSize="1 1" drawLayer="FrOnT")")
        + sprite(R"(filename="/Test/Sprites/blank.xml" pos="0 0" angle="0" gridSize="1 1" drawLayer="mid")")
        + sprite(R"(filename="/Test/Sprites/blank.xml" pos="0 0" angle="0" gridSize="1 1" drawLayer="top")")
        + sprite(R"(filename="/Test/Sprites/blank.xml" pos="0 0" angle="0" gridSize="1 1" visible="no")")
        + "</Sprites>";
    auto object = load(definition(sprites));
    const auto& list = object->getForegroundSprites();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].layer, InteractiveObject::DL_Front);
    EXPECT_EQ(list[1].layer, InteractiveObject::DL_Mid);
    EXPECT_EQ(list[2].layer, InteractiveObject::DL_Default);
    EXPECT_EQ(list[3].layer, InteractiveObject::DL_Default);
    // A hidden sprite is still loaded and keeps its place in the list; only its visibility is off.
    EXPECT_FALSE(list[3].sprite->isVisible());
    // Without shapes, the bounds come from the sprites.
    EXPECT_FALSE(object->getBounds().isValid() && object->getBounds().contains(Vector2(100, 100)));
}

// The file's defaults are applied first and the level's properties after them, so a key present in
// both ends with the level's value.
TEST_F(ObjectDefinition, LevelPropertiesWinOverDefaults)
{
    Orvel::PropertyList level;
    // The definition below sets the same key to 0.25, so reading 0.5 afterwards shows which of the
    // two won.
    level.setValueForKey("VelDamping", 0.5f);
    // The first component is the state and the second the duration: (1, 2) becomes an entry that
    // is on for 2, and (0, 1) one that is off for 1.
    level.setValueForKey("Timer0", Vector2(1, 2));
    level.setValueForKey("Timer1", Vector2(0, 1));
    level.setValueForKey("PinOffset", Vector2(0, 3));
    auto object = load(definition(kSquare + R"(<DefaultProperties><Property name="MotorMoveSpeed" value="3"/>
        <Property name="VelDamping" value="0.25"/><Property name="Mute" value="1"/></DefaultProperties>)"),
                       level);
    EXPECT_EQ(object->mVelDamping, 0.5f);
    // Mute is named by the defaults alone and survives the level's properties, unlike the motor
    // speeds below.
    EXPECT_TRUE(object->mMute);
    // The second call resets the per-point motor lists.
    ASSERT_FALSE(object->mMotorMoveSpeeds.empty());
    // The default of 3 is lost: the level does not name MotorMoveSpeed, so every entry is back at
    // 1. The assertion before the loop keeps it from passing on an empty list.
    for (float speed : object->mMotorMoveSpeeds)
        EXPECT_EQ(speed, 1.0f);
    ASSERT_EQ(object->mTimeQueue.size(), 2u);
    EXPECT_TRUE(object->mTimeQueue[0].on);
    EXPECT_EQ(object->mTimeQueue[0].duration, 2.0f);
    EXPECT_FALSE(object->mTimeQueue[1].on);
    // The object's state agrees with the first timer entry, which is on.
    EXPECT_TRUE(object->isOn());
    // Nothing here names a constraint type or pin angles. These are the values expected once
    // PinOffset is given, with limits of 90 degrees to either side.
    EXPECT_EQ(object->mConstraintType, 2);
    EXPECT_NEAR(object->mPinMinAngle, -1.5707963f, 1e-6f);
    EXPECT_NEAR(object->mPinMaxAngle, 1.5707963f, 1e-6f);
    // The object's property list also holds keys that only the defaults supplied, and the text "1"
    // reads as an integer.
    EXPECT_EQ(object->getProperties().getValueForKey("Mute")->asInt(), 1);
}

// The vacuum area is an extra polygon placed after the shapes of the file, so the last shape is
// either that polygon or, when none was made, the square with its 4 points.
TEST_F(ObjectDefinition, VacuumPolygonFollowsTheArcAlgorithm)
{
    struct Case
    {
        const char* properties;
        size_t shapes;
        size_t vertices;
    };
    // The default arc from -45 to 45 degrees has 20 points (plus the centre).
    const Case cases[] = {
        {R"(<Property name="VacuumBlows" value="1"/>)", 1, 4},
        {R"(<Property name="VacuumBlows" value="1"/><Property name="VacuumOn" value="0"/>)", 2, 21},
        {R"(<Property name="VacuumMinAngle" value="-10"/><Property name="VacuumMaxAngle" value="10"/>)", 2, 13},
        {R"(<Property name="VacuumMaxD" value="5"/><Property name="IgnoreVacuum" value="1"/>)", 1, 4},
    };
    // The first two cases differ only in VacuumOn, which brings the polygon into being even with
    // the value 0. The angle keys do so as well, with a narrower arc giving fewer points: 13
    // vertices for -10 to 10 degrees against 21 for the default. Blowing, the distance or the
    // ignore flag add nothing by themselves.
    for (const Case& c : cases)
    {
        auto object = load(definition(kSquare + "<DefaultProperties>" + c.properties + "</DefaultProperties>"));
        ASSERT_EQ(object->getShapes().size(), c.shapes) << c.properties;
        EXPECT_EQ(object->getShapes().back().size(), c.vertices) << c.properties;
    }
    auto object
        = load(definition(kSquare + R"(<DefaultProperties><Property name="VacuumOn" value="1"/></DefaultProperties>)"));
    // A sector of radius 8 around the origin: the arc point at +45 degrees lies 8 units away.
    const auto& vacuum = object->getGlobalShapes().back();
    // Global shapes are in world coordinates, so the object's position is taken off before
    // measuring. No distance is set in this definition, which makes 8 the default radius.
    EXPECT_NEAR((vacuum[1] - Vector2(10, 20)).length(), 8.0f, 1e-4f);
    int shape = -1;
    // This point is 6 units to the right of the origin: outside the square, which ends at x = 11,
    // but within the sector's radius of 8 and in the middle of its arc. Hence the hit is on shape
    // 1.
    EXPECT_TRUE(object->contains(Vector2(16, 20), shape));
    EXPECT_EQ(shape, 1);
}

// The query reads the defaults of a definition by its path alone, without an object being created
// by the test.
TEST_F(ObjectDefinition, DefaultPropertiesQueryReadsOnlyTheDefaults)
{
    // Key A appears in both blocks with different values, which shows that the blocks are merged
    // in file order and the later value, 2, stays.
    files.addFile("/Test/Objects/defaults.hs",
                  definition(kSquare + R"(<DefaultProperties><Property name="A" value="1"/></DefaultProperties>
                                          <DefaultProperties><Property name="A" value="2"/><Property name="B" value="x"/></DefaultProperties>)"));
    // The callback receives an untyped pointer, so it has to cast to the parameter type of this
    // query. It copies the contents into its own members for the checks that follow.
    struct Receiver
    {
        void got(void* data)
        {
            auto* parameters = static_cast<Dadez::DefaultPropertiesParameters*>(data);
            file = parameters->fileName;
            properties = parameters->properties;
            ++calls;
        }
        std::string file;
        Orvel::PropertyList properties;
        int calls = 0;
    } receiver;
    InteractiveObject::getDefaultProperties("/Test/Objects/defaults.hs",
                                            Orvel::CreateMemberCallbackPtr(receiver, &Receiver::got));
    // The callback has already run when the query returns, so no waiting is needed.
    EXPECT_EQ(receiver.calls, 1);
    EXPECT_EQ(receiver.file, "/Test/Objects/defaults.hs");
    EXPECT_EQ(receiver.properties.getValueForKey("A")->asInt(), 2);
    EXPECT_EQ(receiver.properties.getValueForKey("B")->asString(), "x");
    InteractiveObject::getDefaultProperties("/Test/Objects/none.hs",
                                            Orvel::CreateMemberCallbackPtr(receiver, &Receiver::got));
    // For a missing file the callback is not called at all, so the count stays at 1. This differs
    // from init, which reports OLR_NotFound to its callback.
    EXPECT_EQ(receiver.calls, 1);
}

TEST(ObjectKinds, TypeNamesAndRegistry)
{
    // Numbers outside the known types, on either side, give a fixed fallback name instead of
    // reading past the table.
    EXPECT_STREQ(InteractiveObject::getInteractiveTypeName(13), "IT_unknown");
    EXPECT_STREQ(InteractiveObject::getInteractiveTypeName(-1), "IT_unknown");
    EXPECT_STREQ(InteractiveObject::getInteractiveTypeName(5), "IT_Spout");
    // An unknown kind gives a null pointer and not some default object, so callers have to check
    // the result.
    EXPECT_EQ(Dadez::createInteractiveObject("no such kind", Vector2::Zero, 0.0f, Vector2::One), nullptr);
    // Ties the registry to the type names: every registered kind must be creatable, and the type
    // its object reports must have a name other than the fallback.
    for (const std::string& name : Dadez::interactiveObjectTypeNames())
    {
        auto object = Dadez::createInteractiveObject(name, Vector2::Zero, 0.0f, Vector2::One);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_STRNE(InteractiveObject::getInteractiveTypeName(object->getInteractiveType()), "IT_unknown");
    }
}
