// The fluid-name lookup and the invariants the fluid solver relies on in the tuning records.
#include <gtest/gtest.h>

#include "Data/DadezConstants.h"

using namespace DadezConstants;

// The whole string has to match apart from case. Nothing is trimmed and no prefix is accepted, so
// "steam " and "acid" both give water. A caller cannot tell an unknown name from a real "water" by
// the result.
TEST(DadezConstants, FluidNamesParseIgnoringCaseAndFallBackToWater)
{
    const struct
    {
        const char* text;
        FluidType expected;
    } cases[] = {
        {"water", FT_Water},
        {"steam", FT_Steam},
        {"cloud", FT_Cloud},
        {"Cloud", FT_Cloud},
        {"ACIDWATER", FT_AcidWater},
        {"acidWater", FT_AcidWater},
        {"cloudwater", FT_CloudWater},
        {"CloudWater", FT_CloudWater},
        {"", FT_Water},
        {"lava", FT_Water},
        {" water", FT_Water},
        {"steam ", FT_Water},
        {"cloud water", FT_Water},
        {"acid", FT_Water},
    };
    for (const auto& c : cases)
    {
        // The quotes in the message make an empty name or a stray space visible when a case fails.
        EXPECT_EQ(stringToFluidType(c.text), c.expected) << '"' << c.text << '"';
    }
}

// The records are looked up by fluid number, so their order has to follow the enum. A fluid
// inserted in only one of the two would shift the records after it.
TEST(DadezConstants, EachTuningRecordIsIndexedByItsOwnFluidAndKeepsOrphansAlive)
{
    for (int fluid = 0; fluid < NUM_FLUID_TYPES; ++fluid)
    {
        const FluidDescription& record = FluidDescriptions[fluid];
        SCOPED_TRACE(fluid);
        EXPECT_EQ(record.fluidType, fluid);
        EXPECT_GT(record.orphanDensity, ORPHAN_CHECK_MAX_DENSITY);
        // The square is stored beside the radius, so both change together: a radius of 2 needs 4
        // here.
        EXPECT_FLOAT_EQ(record.interactionRadius * record.interactionRadius, record.interactionRadiusSquared);
        EXPECT_LE(record.minParticleSize, record.maxParticleSize);
    }
}

TEST(DadezConstants, PaletteCodesMaterialsByTheirOwnNumber)
{
    EXPECT_EQ(LevelEditorPalette[MT_Empty], Orvel::Color(255, 255, 255, 255));
    EXPECT_EQ(LevelEditorPalette[MT_ObjectFill], Orvel::Color(255, 234, 0, 255));
    EXPECT_EQ(LevelEditorPalette[PALETTE_ACID_WATER_SPAWN], Orvel::Color(184, 222, 68, 255));
    for (int i = 0; i < NumColorsInLevelEditorPalette; ++i)
    {
        // Starting at i + 1 compares each pair once and never an entry with itself. Two equal
        // colours could not be told apart by colour alone.
        for (int j = i + 1; j < NumColorsInLevelEditorPalette; ++j)
        {
            EXPECT_NE(LevelEditorPalette[i], LevelEditorPalette[j]) << i << " and " << j;
        }
    }
}
