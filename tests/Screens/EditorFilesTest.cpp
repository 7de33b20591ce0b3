// What the level editor writes: the property filter, link and path texts, the level file and the
// editor metafile, and reading the metafile back (any order, unknown names, empty groups, damage).
#include <gtest/gtest.h>

#include <string>

#include "Screens/Editor/EditorFiles.h"
#include "World/LevelFile.h"

namespace
{

using namespace Dadez::EditorFiles;

// Builds a property list whose values are stored as text, the form in which the cases below give
// numbers and angles too.
Orvel::PropertyList list(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    Orvel::PropertyList out;
    for (const auto& [key, value] : entries)
        out.setValueForKey(key, std::string(value));
    return out;
}

// Returns the names in the list's own iteration order. The expected names below are alphabetical
// although the inputs are not, so the comparison depends on that order.
std::vector<std::string> keys(const Orvel::PropertyList& properties)
{
    std::vector<std::string> out;
    for (const auto& entry : properties)
        out.push_back(entry.first);
    return out;
}

} // namespace

TEST(EditorFiles, OnlyPropertiesThatDifferFromTheDefaultsAreWritten)
{
    const Orvel::PropertyList defaults = list({{"Type", "spout"}, {"FluidType", "water"}, {"NumberParticles", "60"},
                                               {"StarType", "a"}, {"ParticleSpeed", "6"}, {"Filename", "x"}});
    // A key with no default counts as different: "Angle" is written in the second case, and both
    // keys in the fourth. In the third, "ParticleSpeed" equals its default of 6 and is dropped,
    // while "Filename" differs and stays. Keys missing from the object are not filled in from the
    // defaults, so "Type" is absent from those cases.
    const struct
    {
        Orvel::PropertyList properties;
        std::vector<std::string> written;
    } cases[] = {
        // Equal to the defaults: "Type", the fluid keys and "StarType" only.
        {defaults, {"FluidType", "NumberParticles", "StarType", "Type"}},
        {list({{"ParticleSpeed", "7"}, {"Angle", "90"}}), {"Angle", "ParticleSpeed"}},
        {list({{"ParticleSpeed", "6"}, {"Filename", "/Dadez/Objects/spout.hs"}}), {"Filename"}},
        {list({{"SecondFluidType", "acid"}, {"MaxNumberParticlesOut", "3"}}),
         {"MaxNumberParticlesOut", "SecondFluidType"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keys(changedProperties(c.properties, defaults)), c.written);
}

TEST(EditorFiles, PathTextsUseEightDecimalsAndReadBack)
{
    EXPECT_EQ(pathPointsText({{1.0f, 2.5f}, {-3.0f, 0.0f}}), "1.00000000 2.50000000,-3.00000000 0.00000000");
    EXPECT_EQ(pathPointsText({}), "");
    // Reading is lenient. In "x y,5" the first point has no readable number and the second lacks
    // its y, and each gap becomes 0, while empty text gives no points rather than one at the
    // origin.
    const struct
    {
        const char* text;
        std::vector<Orvel::Vector2> points;
    } cases[] = {
        {"1 2,3 4", {{1, 2}, {3, 4}}},
        {"1.5 -2", {{1.5f, -2}}},
        {"x y,5", {{0, 0}, {5, 0}}}, // what cannot be read is 0
        {"", {}},
    };
    for (const auto& c : cases)
    {
        const std::vector<Orvel::Vector2> points = readPathPoints(c.text);
        // Must stop the test on a mismatch, because the loop below indexes both vectors by the
        // same i.
        ASSERT_EQ(points.size(), c.points.size()) << c.text;
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_FLOAT_EQ(points[i].x, c.points[i].x) << c.text;
            EXPECT_FLOAT_EQ(points[i].y, c.points[i].y) << c.text;
        }
    }
}

TEST(EditorFiles, NumbersAreFormattedWithinTheirBuffers)
{
    EXPECT_EQ(positionText({1.5f, -2.25f}), "1.500000 -2.250000");
    // Far beyond any level: written whole, not cut at the buffer's end.
    const std::string huge = positionText({3.0e38f, -3.0e38f});
    // The space shows that the second number was reached. Each number has 39 digits before the
    // point and six after it, so the whole text is about 94 characters, well over the 60 checked
    // next.
    EXPECT_NE(huge.find(' '), std::string::npos);
    EXPECT_GT(huge.size(), 60u);
    // The smallest int is written as -2147483647 - 1 because 2147483648 on its own does not fit an
    // int.
    EXPECT_EQ(cellText(Dadez::GridCell(-2147483647 - 1, 2147483647)), "-2147483648,2147483647");
}

TEST(EditorFiles, TheLevelFileIsWhatTheLevelReaderReads)
{
    // The name "b&c" appears both as an object's name and as a link's target, so the ampersand has
    // to be escaped in the XML and restored in both places when read back.
    const std::vector<LevelObjectOut> objects = {
        {"pourer", {1.5f, -2.0f}, list({{"Type", "spout"}, {"Angle", "90"}, {"ConnectedSpout0", "b&c"}})},
        {"b&c", {0.0f, 0.0f}, list({{"Type", "spout"}, {"Filename", "/Dadez/Objects/spout.hs"}})},
    };
    const std::string text
        = writeLevelFile(objects, list({{"RandomSeed", "4"}}), {{{1, 2}, {3, 4}, list({{"Wind", "1"}})}});
    // rfind with position 0 matches only at the start, so the declaration must open the text.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>", 0), 0u) << text;
    const Dadez::LevelFileContents contents = Dadez::LevelFile::parse(text.data(), text.size());
    ASSERT_TRUE(contents.valid) << text;
    ASSERT_EQ(contents.objects.size(), 2u);
    EXPECT_EQ(contents.objects[0].name, "pourer");
    EXPECT_FLOAT_EQ(contents.objects[0].position.x, 1.5f);
    // The file holds the angle in degrees and the reader gives radians: 90 becomes about
    // 1.5707964.
    EXPECT_NEAR(contents.objects[0].angleRadians, 1.5707964f, 1e-6);
    ASSERT_EQ(contents.objects[0].spoutLinks.size(), 1u);
    EXPECT_EQ(contents.objects[0].spoutLinks[0].to, "b&c");
    EXPECT_EQ(contents.objects[1].name, "b&c");
    ASSERT_EQ(contents.regions.size(), 1u);
    // The region was written with {3, 4} as its second cell, and 4 comes back as the row, so a
    // cell's second number is its row.
    EXPECT_EQ(contents.regions[0].bottomRight.row, 4);
    ASSERT_EQ(contents.propertyLists.size(), 1u);
    EXPECT_EQ(contents.propertyLists[0]["RandomSeed"].asInt(), 4);
    // Without level properties there is no root "Properties".
    const std::string bare = writeLevelFile(objects, Orvel::PropertyList(), {});
    EXPECT_EQ(Dadez::LevelFile::parse(bare.data(), bare.size()).propertyLists.size(), 0u);
}

TEST(EditorFiles, TheMetafileReaderTakesAnyOrderUnknownNamesAndEmptyGroups)
{
    // "Door10" stands before "Door2" and an empty group sits in the middle, so the round trip must
    // keep order and empty groups as well as escape quotes and angle brackets.
    const Groups groups = {{"Door10", "Door2"}, {}, {"a \"quoted\" <name>"}};
    const std::string text = writeMetafile(groups);
    const std::optional<Groups> read = readMetafile(text.data(), text.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, groups);
    // An empty Groups means a valid metafile without groups, while nullopt means the text is not a
    // complete metafile, and callers can tell the two apart. Within a group, an Object without a
    // name and elements of other names are skipped without failing the read.
    const struct
    {
        const char* text;
        std::optional<Groups> groups;
    } cases[] = {
        {"<LevelData/>", Groups{}},
        {"<LevelData><Groups><Group><Object name=\"x\"/><Object/><Other name=\"y\"/></Group></Groups></LevelData>",
         Groups{{"x"}}},
        {"<Objects/>", std::nullopt},                         // another document
        {"<LevelData><Groups><Group>", std::nullopt},          // cut short
        {"", std::nullopt},                                    // empty
        {"\x00\x01 not xml", std::nullopt},                    // not a document
    };
    for (const auto& c : cases)
        EXPECT_EQ(readMetafile(c.text, std::char_traits<char>::length(c.text)), c.groups) << c.text;
}
