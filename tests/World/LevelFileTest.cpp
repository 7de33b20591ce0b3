// The level file: object kinds, locations, names, links, regions and level properties; unsafe
// definition paths and parent cycles refused; missing definitions and files tolerated.
#include <gtest/gtest.h>

#include <cmath>

#include "Objects/Generator.h"
#include "Objects/Spout.h"
#include "Objects/Switch.h"
#include "World/ContentPath.h"
#include "World/WorldHarness.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

LevelFileContents parseText(const std::string& text)
{
    // The length travels with the pointer, so an empty text arrives as zero bytes.
    return LevelFile::parse(text.data(), text.size());
}

TEST(LevelFile, ObjectKindLocationNameAndLinks)
{
    // Longer than a name may be: of these 60 characters the parser keeps 47, as checked below.
    const std::string longName(60, 'n');
    // One document covers the parser's choices: a type in capitals, both location elements in
    // either order, a gap in numbered links, an object without a name, an overlong name and an
    // element of unknown kind.
    const LevelFileContents contents = parseText(
        "<Objects>"
        "<Object name=\"a\"><AbsoluteLocation value=\"1.5 -2\"/><GridLocation value=\"3,4\"/>"
        "<Properties><Property name=\"Type\" value=\"SPOUT\"/><Property name=\"Filename\" "
        "value=\"/Dadez/Objects/spout.hs\"/>"
        "<Property name=\"Angle\" value=\"90\"/>"
        "<Property name=\"ConnectedSpout0\" value=\"b\"/><Property name=\"ConnectedSpoutProbability0\" value=\"0.25\"/>"
        "<Property name=\"ConnectedSpout2\" value=\"c\"/></Properties></Object>"
        "<Object><GridLocation value=\"1,1\"/><AbsoluteLocation value=\"4 5\"/></Object>"
        "<Object name=\""
        + longName
        + "\"><Properties><Property name=\"Type\" value=\"windgenerator\"/>"
          "<Property name=\"ConnectedFan\" value=\"a\"/></Properties></Object>"
          "<Unknown/>"
          "<Region tlCell=\"1,2\" brCell=\"3,4\"><Properties><Property name=\"FluidType\" "
          "value=\"steam\"/></Properties></Region>"
          "<Properties><Property name=\"RandomSeed\" value=\"5\"/></Properties>"
          "</Objects>");
    ASSERT_TRUE(contents.valid);
    ASSERT_EQ(contents.objects.size(), 3u);
    const LevelObjectRecord& a = contents.objects[0];
    EXPECT_EQ(a.kind, OK_Spout);
    // When an object has both locations, the later element wins. Here that is the grid cell; the
    // second object lists them the other way round and keeps its absolute position.
    EXPECT_TRUE(a.atCell);
    EXPECT_EQ(a.cell, GridCell(3, 4));
    // The file gives degrees and the record holds radians: 90 becomes pi / 2.
    EXPECT_NEAR(a.angleRadians, 1.5707963f, 1e-5f);
    ASSERT_EQ(a.spoutLinks.size(), 1u); // numbers 0 and 2 without 1: only the first
    EXPECT_EQ(a.spoutLinks[0].to, "b");
    EXPECT_FLOAT_EQ(a.spoutLinks[0].probability, 0.25f);
    const LevelObjectRecord& second = contents.objects[1];
    // An object without a name is called after its index in the file, counted from 0.
    EXPECT_EQ(second.name, "1");
    EXPECT_FALSE(second.atCell);
    EXPECT_EQ(second.position, Orvel::Vector2(4.0f, 5.0f));
    // Without a Type property the object falls back to the base kind.
    EXPECT_EQ(second.kind, OK_Base);
    EXPECT_EQ(contents.objects[2].name.size(), 47u);
    EXPECT_EQ(contents.objects[2].fanLinks.size(), 1u);
    ASSERT_EQ(contents.regions.size(), 1u);
    EXPECT_EQ(contents.regions[0].bottomRight, GridCell(3, 4));
    // Three objects, one region and one set of level properties, in file order. The unknown
    // element leaves no entry, and neither do the properties nested in objects or in the region.
    ASSERT_EQ(contents.elements.size(), 5u);
    EXPECT_EQ(contents.elements[4].kind, LevelElement::LE_Properties);
}

TEST(LevelFile, MalformedDocumentsAreNotValid)
{
    // Covers no text at all, a root left open, well-formed XML with the wrong root, plain words,
    // and a document cut off inside an attribute.
    for (const char* text : {"", "<Objects>", "<Levels/>", "not xml at all", "<Objects><Object name="})
    {
        EXPECT_FALSE(parseText(text).valid) << text;
    }
}

TEST(LevelFile, DefinitionPathsStayInsideTheContentTree)
{
    struct Case
    {
        const char* path;
        bool accepted;
    };
    // Dots are refused only as a whole path component, so a..b.hs passes while /Dadez/.. does not.
    // A backslash, a relative path and a bare directory are refused as well.
    const Case cases[] = {
        {"/Dadez/Objects/spout.hs", true},
        {"/Dadez/Objects/../../etc/passwd", false},
        {"/etc/passwd", false},
        {"Objects/spout.hs", false},
        {"/Dadez/..", false},
        {"/Dadez/Objects\\spout.hs", false},
        {"", false},
        {"/Dadez/", false},
        {"/Dadez/Objects/a..b.hs", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContentPath::isInsideContentTree(c.path), c.accepted) << c.path;

    // The refused object stands first, to show that it is dropped alone and the parser goes on to
    // the next one.
    const LevelFileContents contents = parseText(
        "<Objects><Object name=\"evil\"><Properties><Property name=\"Filename\" value=\"/Dadez/../secret.hs\"/>"
        "</Properties></Object><Object name=\"good\"><Properties><Property name=\"Filename\" "
        "value=\"/Dadez/Objects/ok.hs\"/>"
        "</Properties></Object></Objects>");
    ASSERT_EQ(contents.objects.size(), 1u);
    EXPECT_EQ(contents.objects[0].name, "good");
}

// A missing or malformed definition leaves that object out (WorldPartialLoadTest).
TEST(LevelFileInWorld, ObjectsLoadWithTheirDefinitions)
{
    WorldHarness h;
    h.map(std::vector<std::string>(10, std::string(10, '.')))
        .object("spout", {3, 4}, {{"Type", "Spout"}, {"Filename", "/Dadez/Objects/spout.hs"}})
        .property("LevelTag", "tutorial")
        .property("RandomSeed", "5");
    ASSERT_TRUE(h.load());
    EXPECT_EQ(h.loadedCalls(), 1);
    EXPECT_FALSE(h.failureReported());
    ASSERT_EQ(h.world().mObjects.size(), 1u);
    WorldObject* spout = h.findObject("spout");
    // Stops the test here if the spout is absent, before the lines below use the pointer.
    ASSERT_NE(spout, nullptr);
    EXPECT_EQ(spout->mKind, OK_Spout);
    EXPECT_EQ(spout->mPosition, h.centreOf({3, 4}));
    EXPECT_EQ(h.world().mSpouts.size(), 1u);
    EXPECT_EQ(h.world().getWorldlocationTag(), "tutorial");
    EXPECT_EQ(h.world().mRandomSeed, 5);
    // A level without a portal answers with (-1, -1) as its portal position.
    EXPECT_EQ(h.world().getPortalPosition(), Orvel::Vector2(-1.0f, -1.0f));
}

TEST(LevelFileInWorld, ParentLinksKeepPlacesAndRefuseCycles)
{
    WorldHarness h;
    const std::string def = "/Dadez/Objects/thing.hs";
    // Covers a proper link, an object that is its own parent, two objects naming each other, and a
    // parent that does not exist. All of them must still load.
    h.map(std::vector<std::string>(10, std::string(10, '.')))
        .object("base", {1, 1}, {{"Filename", def}})
        .object("arm", {2, 1}, {{"Filename", def}, {"Parent", "base"}})
        .object("self", {3, 3}, {{"Filename", def}, {"Parent", "self"}})
        .object("x", {4, 4}, {{"Filename", def}, {"Parent", "y"}})
        .object("y", {5, 5}, {{"Filename", def}, {"Parent", "x"}})
        .object("orphan", {6, 6}, {{"Filename", def}, {"Parent", "nobody"}});
    ASSERT_TRUE(h.load());
    EXPECT_EQ(h.findObject("arm")->mParent, h.findObject("base"));
    // The link is kept on both sides, so code that changes a parent has to update the child's
    // mParent and the parent's mChildren together.
    EXPECT_EQ(h.findObject("base")->mChildren, std::vector<WorldObject*>{h.findObject("arm")});
    EXPECT_EQ(h.findObject("self")->mParent, nullptr);
    // x takes y as parent; y's link back to x would close the loop and is refused.
    EXPECT_EQ(h.findObject("x")->mParent, h.findObject("y"));
    EXPECT_EQ(h.findObject("y")->mParent, nullptr);
    EXPECT_EQ(h.findObject("orphan")->mParent, nullptr);
}

TEST(LevelFileInWorld, RegionsGiveTheirFluidAStartingVelocity)
{
    WorldHarness h;
    std::vector<std::string> rows(12, std::string(12, '.'));
    // Rows 3 to 5 hold the block that the region covers exactly; the water in row 8 lies outside
    // it and must start at rest.
    rows[3] = "...www......";
    rows[4] = "...www......";
    rows[5] = "...www......";
    rows[8] = "...www......";
    h.map(rows).region({3, 3}, {5, 5}, {{"FluidType", "water"}, {"InitialVelocity", "6 -3"}});
    ASSERT_TRUE(h.load());
    int moving = 0;
    for (FluidParticle* p : h.particles(WorldDefs::FT_Water))
    {
        // A particle stores no velocity here; it follows from the last two positions divided by
        // the step's length. No step has run since loading, so this is the starting velocity
        // itself.
        const Orvel::Vector2 v = (p->mPos - p->mOldPos) / WorldDefs::PhysicsUpdateRate;
        // World y grows upwards while rows count downwards, so a y above the centre of row 6 picks
        // out the block in rows 3 to 5.
        if (p->mPos.y > h.centreOf({0, 6}).y)
        {
            EXPECT_NEAR(v.x, 6.0f, 1e-3f);
            EXPECT_NEAR(v.y, -3.0f, 1e-3f);
            ++moving;
        }
        else
        {
            EXPECT_EQ(v, Orvel::Vector2());
        }
    }
    // The nine water cells of the block give three particles, not one each. The count also proves
    // that the branch above was reached.
    EXPECT_EQ(moving, 3);
}

TEST(LevelFileInWorld, CellPlacementFollowsTheImageOfACroppedLevel)
{
    // Cells in a level file count image columns; a screen narrower than the image drops
    // (width - max) / 2 columns on the left, and cell-placed objects and regions move with them.
    struct Case
    {
        int imageWidth;
        int maxWidth;
        bool tablet;
    };
    // Dropped on the left: 5 columns for 100 over 90, 15 for 120, none for 91 because 1 / 2 rounds
    // down, and 43 for 171 over 85. An image of 60 is narrower than the limit and is not cropped.
    const Case cases[] = {{100, 90, false}, {120, 90, false}, {91, 90, false}, {60, 90, false}, {171, 85, true}};
    for (const Case& c : cases)
    {
        // The middle column survives every crop. For a width of 100 it is image column 50, which
        // becomes grid column 45.
        const int mid = c.imageWidth / 2;
        // A block of rock around the marker's cell, and a block of water that the region covers.
        std::vector<std::string> rows(12, std::string(size_t(c.imageWidth), '.'));
        // Five by five cells of rock centred on the marker. With 5 columns dropped the rock spans
        // grid columns 43 to 47, so a marker left at column 50 would miss it.
        for (int row = 1; row <= 5; ++row)
            rows[size_t(row)].replace(size_t(mid - 2), 5, "rrrrr");
        for (int row = 8; row <= 10; ++row)
            rows[size_t(row)].replace(size_t(mid - 1), 3, "www");
        WorldHarness h;
        h.map(rows)
            .object("marker", {mid, 3}, {{"Filename", "/Dadez/Objects/thing.hs"}})
            .region({mid - 1, 8}, {mid + 1, 10}, {{"FluidType", "water"}, {"InitialVelocity", "6 0"}});
        ASSERT_TRUE(h.load(c.maxWidth, c.tablet));
        WorldObject* marker = h.findObject("marker");
        ASSERT_NE(marker, nullptr);
        const GridCell at = h.world().mGrid->getCellForPos(marker->mPosition);
        EXPECT_EQ(h.material(at.column, at.row), WorldDefs::MT_Rock) << c.imageWidth;
        EXPECT_EQ(marker->mPosition, h.centreOf(at)) << c.imageWidth;
        const std::vector<FluidParticle*> water = h.particles(WorldDefs::FT_Water);
        // Without any water the loop below would pass without checking anything.
        ASSERT_FALSE(water.empty());
        for (FluidParticle* p : water)
        {
            // The region matches the water block cell for cell, so a region that did not move with
            // the image would leave some particles at rest.
            EXPECT_NEAR((p->mPos.x - p->mOldPos.x) / WorldDefs::PhysicsUpdateRate, 6.0f, 1e-3f) << c.imageWidth;
        }
    }
}

TEST(LevelFileInWorld, StarDefinitionsSwapWithTheRequirements)
{
    struct Case
    {
        const char* requirements;
        const char* from;
        const char* to;
    };
    // With both words the steam swap comes first and the flip second: star.hs turns into
    // star_steam.hs and back, while star_steam.hs is only flipped. Both end as star.hs.
    const Case cases[] = {
        {"steamgnomes", "/Dadez/Objects/star.hs", "/Dadez/Objects/star_steam.hs"},
        {"flippedgnomes", "/Dadez/Objects/star_steam.hs", "/Dadez/Objects/star.hs"},
        {"steamgnomes flippedgnomes", "/Dadez/Objects/star.hs", "/Dadez/Objects/star.hs"},
        {"steamgnomes flippedgnomes", "/Dadez/Objects/star_steam.hs", "/Dadez/Objects/star.hs"},
    };
    for (const Case& c : cases)
    {
        WorldHarness h;
        // Both definitions are served whatever the case starts from, because the swap can make the
        // object load the other one.
        ASSERT_TRUE(h.serveContentDefinition("/Dadez/Objects/star.hs"));
        ASSERT_TRUE(h.serveContentDefinition("/Dadez/Objects/star_steam.hs"));
        h.map(std::vector<std::string>(8, std::string(8, '.')))
            .object("star", {4, 4}, {{"Type", "star"}, {"Filename", c.from}})
            .requirements(c.requirements);
        ASSERT_TRUE(h.load());
        ASSERT_NE(h.findObject("star"), nullptr);
        EXPECT_EQ(h.findObject("star")->mDefinitionPath, c.to) << c.requirements << " " << c.from;
    }
}

} // namespace

TEST(LevelFileInWorld, TwoObjectsOfOneNameLinkToTheLaterOne)
{
    WorldHarness h;
    h.map(std::vector<std::string>(12, std::string(20, '.')))
        .object("gate", {4, 4}, {{"Type", "spout"}, {"Filename", "/Dadez/Objects/spout.hs"}})
        .object("gate", {14, 4}, {{"Type", "spout"}, {"Filename", "/Dadez/Objects/spout.hs"}})
        .object("button", {9, 8},
                {{"Type", "switch"}, {"Filename", "/Dadez/Objects/switch.hs"}, {"ConnectedObject0", "gate"}});
    ASSERT_TRUE(h.load());
    // Both spouts are loaded in file order; sharing a name affects only which of them a link
    // finds.
    ASSERT_EQ(h.world().mSpouts.size(), 2u);
    const InteractiveObject* earlier = h.world().mSpouts[0]->mObject.get();
    const InteractiveObject* later = h.world().mSpouts[1]->mObject.get();
    const auto* button = dynamic_cast<const Switch*>(h.findObject("button")->mObject.get());
    ASSERT_NE(button, nullptr);
    // The set holds non-const pointers, so the cast is needed just to look one up; nothing is
    // changed through it.
    EXPECT_EQ(button->mConnectedObjects.count(const_cast<InteractiveObject*>(later)), 1u);
    EXPECT_EQ(button->mConnectedObjects.count(const_cast<InteractiveObject*>(earlier)), 0u);
}

TEST(LevelFileInWorld, ALinkedSpoutHandsItsFluidsToAConverterOnlyWhenTheLevelAllowsNone)
{
    // Builds a level with a spout linked to a converter and returns the converter's fluids by
    // value, since the harness and its world are gone when the lambda ends.
    auto converterFluids = [](const std::string& requirements)
    {
        WorldHarness h;
        if (!requirements.empty())
            h.requirements(requirements);
        h.map(std::vector<std::string>(12, std::string(20, '.')))
            .object("spout", {4, 4},
                    {{"Type", "spout"},
                     {"Filename", "/Dadez/Objects/spout.hs"},
                     {"AllowedFluids", "acidwater"},
                     {"ConnectedGenerator0", "converter"}})
            .object("converter", {14, 4}, {{"Type", "generator"}, {"Filename", "/Dadez/Objects/generator.hs"}});
        // ASSERT_TRUE would not compile here, because it returns without a value and this lambda
        // returns a set.
        EXPECT_TRUE(h.load());
        const auto* converter = dynamic_cast<const Generator*>(h.findObject("converter")->mObject.get());
        EXPECT_NE(converter, nullptr);
        // A failed cast gives an empty set, so the comparison below fails instead of a null
        // pointer being read.
        return converter ? converter->mAllowedFluids : std::set<int>();
    };
    EXPECT_EQ(converterFluids(""), std::set<int>{WorldDefs::FT_AcidWater}) << "the spout's fluids";
    // The spout still carries acidwater in this run, but the converter already has steam from the
    // level and keeps it.
    EXPECT_EQ(converterFluids("allowedFluids:steam"), std::set<int>{WorldDefs::FT_Steam})
        << "the level's allowed fluids stay";
}
