/*
 * Checks how semicolon-separated text becomes typed tweakable values, and how variables bound to
 * them follow each reload. The tweakables are static state shared by the tests, so the fixture
 * clears them before and after each one. A test loads text, then either reads values back by name
 * or binds local variables under an owner's address and loads again to see which of them change.
 */
#include <gtest/gtest.h>

#include <string>

#include "IO/FilesTestSupport.h"
#include "Utilities/ValueTweaker.h"

using namespace Orvel;

namespace
{

class ValueTweakerTest : public ::testing::Test
{
protected:
    void SetUp() override { ValueTweaker::clear(); }
    void TearDown() override { ValueTweaker::clear(); }

    void load(const std::string& lines) { ValueTweaker::loadFromText("name;type;value\n" + lines); }
};

TEST_F(ValueTweakerTest, FileFormat)
{
    // Capturing has to start before the load, since the complaints are printed while the text is
    // parsed.
    testing::internal::CaptureStderr();
    load("GRAVITY;vector2;0 -9.8\n"
         "SPEED;Float;2.5\n"
         "AREA;RECT;1 2 3 4\n"
         "TINT;color;300 -5 20\n"
         "COUNT;int;12\n"
         "LABEL;text;hello\r\n"
         "EXTRA;int;1;comment\n"
         "SHORT;int\n"
         "TRAILING;int;7;\n");
    // A garbled line is named in the log, not taken silently.
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("line 8 is not \"name;type;value\""), std::string::npos) << log;
    EXPECT_NE(log.find("line 9 is not"), std::string::npos) << log;
    ASSERT_NE(ValueTweaker::getTweakable("GRAVITY"), nullptr);
    EXPECT_EQ(ValueTweaker::getTweakable("GRAVITY")->asVector2(), Vector2(0.0f, -9.8f));
    EXPECT_FLOAT_EQ(ValueTweaker::getTweakable("SPEED")->asFloat(), 2.5f);
    const Rect area = ValueTweaker::getTweakable("AREA")->asRect();
    EXPECT_EQ(area.position, Vector2(1, 2));
    EXPECT_EQ(area.size, Vector2(3, 4));
    // Channels clamp; a missing alpha stays opaque.
    EXPECT_EQ(ValueTweaker::getTweakable("TINT")->asColor(), Color(255, 0, 20, 255));
    EXPECT_EQ(ValueTweaker::getTweakable("COUNT")->asInt(), 12);
    // "text" is no known type name, so the value is kept as a string.
    EXPECT_EQ(ValueTweaker::getTweakable("LABEL")->mType, VDT_STRING);
    EXPECT_EQ(ValueTweaker::getTweakable("LABEL")->mValue, "hello\r"); // nothing is trimmed
    EXPECT_EQ(ValueTweaker::getTweakable("EXTRA"), nullptr);
    EXPECT_EQ(ValueTweaker::getTweakable("SHORT"), nullptr);
    // An empty fourth field after a closing semicolon is accepted, unlike the filled one of EXTRA.
    EXPECT_EQ(ValueTweaker::getTweakable("TRAILING")->asInt(), 7);

    // Readers of another type give their defaults.
    const TweakableValue* speed = ValueTweaker::getTweakable("SPEED");
    // There is no conversion between number types: the float 2.5 read as an int gives 0, not 2.
    EXPECT_EQ(speed->asInt(), 0);
    EXPECT_EQ(speed->asVector2(), Vector2::Zero);
    EXPECT_EQ(speed->asRect().size, Vector2::One);
    EXPECT_EQ(speed->asColor(), Color::White);
}

TEST_F(ValueTweakerTest, HeaderOnlyOrMissingFileDefinesNothing)
{
    // The only row stands where the header belongs, so it is skipped and nothing is defined.
    ValueTweaker::loadFromText("GRAVITY;vector2;0 -9.8\n");
    EXPECT_TRUE(ValueTweaker::mTweakables.empty());
    ValueTweaker::loadFromFile("/nonexistent/tweakables.csv");
    EXPECT_TRUE(ValueTweaker::mTweakables.empty());
    FilesTest::TempDir dir;
    // The wording of the header does not matter; any first line is passed over.
    FilesTest::writeFile(dir / "tweakables.csv", "h\nCOLLISION_DISTANCE;float;0.25\n");
    ValueTweaker::loadFromFile(dir / "tweakables.csv");
    EXPECT_FLOAT_EQ(ValueTweaker::getTweakable("COLLISION_DISTANCE")->asFloat(), 0.25f);
}

TEST_F(ValueTweakerTest, BindingAndReloading)
{
    load("GRAVITY;vector2;0 -9.8\nPARTICLE_SIZE_DENSITY_MIN;float;0.5\n");
    Vector2 gravity;
    float density = 0.0f;
    float wrongType = 42.0f;
    int owner = 0;
    int otherOwner = 0;
    ValueTweaker::mapTweakableValue("GRAVITY", gravity, &owner);
    ValueTweaker::mapTweakableValue("PARTICLE_SIZE_DENSITY_MIN", density, &owner);
    ValueTweaker::mapTweakableValue("GRAVITY", wrongType, &owner); // mismatch: prints, binds nothing
    // A name that was not loaded leaves density alone: it keeps its 0.5 and its earlier binding,
    // which the next reload still reaches.
    ValueTweaker::mapTweakableValue("NOT_LOADED", density, &owner);
    EXPECT_EQ(gravity, Vector2(0.0f, -9.8f)); // written at once
    EXPECT_FLOAT_EQ(density, 0.5f);
    EXPECT_FLOAT_EQ(wrongType, 42.0f);

    float second = 0.0f;
    // A second owner may bind the same name; both variables then follow the reload to 0.75.
    ValueTweaker::mapTweakableValue("PARTICLE_SIZE_DENSITY_MIN", second, &otherOwner);
    load("GRAVITY;float;1.0\nPARTICLE_SIZE_DENSITY_MIN;float;0.75\n");
    EXPECT_EQ(gravity, Vector2(0.0f, -9.8f)); // a reload with another type changes nothing
    EXPECT_FLOAT_EQ(density, 0.75f);
    EXPECT_FLOAT_EQ(second, 0.75f);

    ValueTweaker::removeMappingsForOwner(&owner);
    load("PARTICLE_SIZE_DENSITY_MIN;float;1.0\n");
    // The removed owner's variable stays at its last value, while the other owner's still receives
    // 1.0.
    EXPECT_FLOAT_EQ(density, 0.75f);
    EXPECT_FLOAT_EQ(second, 1.0f);

    // One binding per owner: binding again replaces the earlier variable.
    float first = 0.0f;
    float replacement = 0.0f;
    // Binding writes the current 1.0 into first, and then into replacement. The reload to 2.0
    // reaches only replacement, so first stays at 1.0.
    ValueTweaker::mapTweakableValue("PARTICLE_SIZE_DENSITY_MIN", first, &owner);
    ValueTweaker::mapTweakableValue("PARTICLE_SIZE_DENSITY_MIN", replacement, &owner);
    load("PARTICLE_SIZE_DENSITY_MIN;float;2.0\n");
    EXPECT_FLOAT_EQ(first, 1.0f);
    EXPECT_FLOAT_EQ(replacement, 2.0f);
    // The bindings point at locals of this test, so they have to go before those variables do; a
    // later load would otherwise write through them.
    ValueTweaker::removeMappingsForOwner(&owner);
    ValueTweaker::removeMappingsForOwner(&otherOwner);
}

TEST_F(ValueTweakerTest, TypeNames)
{
    EXPECT_EQ(ValueTweaker::typeFromName("Float"), VDT_FLOAT);
    EXPECT_EQ(ValueTweaker::typeFromName("VECTOR2"), VDT_VECTOR2);
    EXPECT_EQ(ValueTweaker::typeFromName("Int"), VDT_INT);
    EXPECT_EQ(ValueTweaker::typeFromName("rect"), VDT_RECT);
    EXPECT_EQ(ValueTweaker::typeFromName("Color"), VDT_COLOR);
    // Letter case is ignored but spelling is not: a name that matches no type falls back to string
    // instead of failing.
    EXPECT_EQ(ValueTweaker::typeFromName("colour"), VDT_STRING);
    EXPECT_EQ(ValueTweaker::typeFromName(""), VDT_STRING);
}

} // namespace
