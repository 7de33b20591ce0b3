/*
 * Supplies the starting tuning values for the fluids and turns a fluid's written name into its
 * enumerator. The table is ordinary writable data with program lifetime, while the name lookup
 * keeps no state between calls and does not touch the table. The two meet through FluidType: a
 * name such as "Steam" becomes FT_Steam, which is 0, and FluidDescriptions[0] is the steam record.
 * That path holds only while the records stand in the numeric order of the enumeration, because
 * nothing here searches by the fluidType field.
 */
#include "Data/DadezConstants.h"

#include <algorithm>
#include <cctype>

namespace DadezConstants
{

namespace
{
// Orphan removal is off for every fluid: this is far above ORPHAN_CHECK_MAX_DENSITY.
constexpr float NoOrphans = 9999999.0f;
} // namespace

// Position is the key, so a new fluid must be inserted at the index its enumerator has, with
// fluidType set to match. C++ requires the designators to follow the declaration order of the
// struct. particleColor3 is named in no record and so keeps its default, opaque black.
// interactionRadiusSquared is typed in by hand and must follow the radius: 2.5 gives 6.25, and
// 3.162278 gives 10. Only water has collisionBubbles on; cloud water and acid water carry a speed
// of 36 and a chance of 0.1 beside a false flag. Texture pointers start empty.
FluidDescription FluidDescriptions[NUM_FLUID_TYPES] = {
    {
        .fluidType = FT_Steam,
        .particleTexture = {}, .particleTexture2 = {}, .particleTexture3 = {},
        .particleColor = Orvel::Color(200, 214, 221, 255),
        .particleColor2 = Orvel::Color(170, 187, 197, 255),
        .drawThreshold = 0.5f, .drawFactorA = 0.2f, .drawFactorB = 0.8f,
        .minParticleSize = 3.0f, .maxParticleSize = 4.5f,
        .interactionRadius = 2.5f, .interactionRadiusSquared = 6.25f,
        .gravityScale = -0.65f, .particleMass = 0.25f,
        .stiffness = 1.0f, .nearStiffness = 100.0f, .restDensity = 1.0f, .viscosity = 0.4f,
        .orphanDensity = NoOrphans, .orphanSpeedSquared = NoOrphans, .orphanTime = NoOrphans,
        .collisionBubbles = false, .collisionBubbleSpeedSquared = 0.0f, .collisionBubbleChance = 0.0f,
        .collisionBubbleTextureFirst = 0, .collisionBubbleTextureLast = 0,
        .ambientSizeMin = 0.0f, .ambientSizeMax = 0.0f, .ambientChance = 0.0f, .ambientRises = true,
        .ambientRise = 0.0f, .ambientWobble = 0.0f, .ambientTextureFirst = 0, .ambientTextureLast = 0,
        .companionEvery = 4, .companionTextureFirst = 0, .companionTextureLast = 0,
        .companionSizeMin = 0.0f, .companionSizeMax = 0.0f,
    },
    {
        .fluidType = FT_CloudWater,
        .particleTexture = {}, .particleTexture2 = {}, .particleTexture3 = {},
        .particleColor = Orvel::Color(1, 122, 144, 255),
        .particleColor2 = Orvel::Color(0, 0, 0, 255),
        .drawThreshold = 0.7f, .drawFactorA = 0.5f, .drawFactorB = 999999.0f,
        .minParticleSize = 0.1f, .maxParticleSize = 7.0f,
        .interactionRadius = 3.162278f, .interactionRadiusSquared = 10.0f,
        .gravityScale = 0.5f, .particleMass = 1.0f,
        .stiffness = 30.0f, .nearStiffness = 1000.0f, .restDensity = 4.2f, .viscosity = 0.2f,
        .orphanDensity = NoOrphans, .orphanSpeedSquared = NoOrphans, .orphanTime = NoOrphans,
        .collisionBubbles = false, .collisionBubbleSpeedSquared = 36.0f, .collisionBubbleChance = 0.1f,
        .collisionBubbleTextureFirst = 0, .collisionBubbleTextureLast = 2,
        .ambientSizeMin = 0.6f, .ambientSizeMax = 2.0f, .ambientChance = 0.04f, .ambientRises = false,
        .ambientRise = 8.0f, .ambientWobble = 6.0f, .ambientTextureFirst = 1, .ambientTextureLast = 2,
        .companionEvery = 15, .companionTextureFirst = 3, .companionTextureLast = 4,
        .companionSizeMin = 2.0f, .companionSizeMax = 3.0f,
    },
    {
        .fluidType = FT_Water,
        .particleTexture = {}, .particleTexture2 = {}, .particleTexture3 = {},
        .particleColor = Orvel::Color(0, 225, 217, 255),
        .particleColor2 = Orvel::Color(178, 255, 249, 255),
        .drawThreshold = 0.5f, .drawFactorA = 0.5f, .drawFactorB = 3.0f,
        .minParticleSize = 0.2f, .maxParticleSize = 6.0f,
        .interactionRadius = 2.5f, .interactionRadiusSquared = 6.25f,
        .gravityScale = 1.0f, .particleMass = 1.0f,
        .stiffness = 3.0f, .nearStiffness = 1000.0f, .restDensity = 16.0f, .viscosity = 0.2f,
        .orphanDensity = NoOrphans, .orphanSpeedSquared = NoOrphans, .orphanTime = NoOrphans,
        .collisionBubbles = true, .collisionBubbleSpeedSquared = 36.0f, .collisionBubbleChance = 0.1f,
        .collisionBubbleTextureFirst = 0, .collisionBubbleTextureLast = 2,
        .ambientSizeMin = 0.6f, .ambientSizeMax = 2.0f, .ambientChance = 0.04f, .ambientRises = true,
        .ambientRise = 8.0f, .ambientWobble = 6.0f, .ambientTextureFirst = 1, .ambientTextureLast = 2,
        .companionEvery = 4, .companionTextureFirst = 0, .companionTextureLast = 0,
        .companionSizeMin = 0.0f, .companionSizeMax = 0.0f,
    },
    {
        .fluidType = FT_AcidWater,
        .particleTexture = {}, .particleTexture2 = {}, .particleTexture3 = {},
        .particleColor = Orvel::Color(241, 47, 47, 255),
        .particleColor2 = Orvel::Color(247, 182, 211, 255),
        .drawThreshold = 0.5f, .drawFactorA = 0.5f, .drawFactorB = 3.0f,
        .minParticleSize = 0.2f, .maxParticleSize = 6.0f,
        .interactionRadius = 2.5f, .interactionRadiusSquared = 6.25f,
        .gravityScale = 1.0f, .particleMass = 1.0f,
        .stiffness = 3.0f, .nearStiffness = 1000.0f, .restDensity = 16.0f, .viscosity = 0.2f,
        .orphanDensity = NoOrphans, .orphanSpeedSquared = NoOrphans, .orphanTime = NoOrphans,
        .collisionBubbles = false, .collisionBubbleSpeedSquared = 36.0f, .collisionBubbleChance = 0.1f,
        .collisionBubbleTextureFirst = 0, .collisionBubbleTextureLast = 1,
        .ambientSizeMin = 1.0f, .ambientSizeMax = 1.5f, .ambientChance = 0.1f, .ambientRises = true,
        .ambientRise = 8.0f, .ambientWobble = 6.5f, .ambientTextureFirst = 0, .ambientTextureLast = 1,
        .companionEvery = 4, .companionTextureFirst = 2, .companionTextureLast = 3,
        .companionSizeMin = 1.0f, .companionSizeMax = 2.0f,
    },
    {
        .fluidType = FT_Cloud,
        .particleTexture = {}, .particleTexture2 = {}, .particleTexture3 = {},
        .particleColor = Orvel::Color(255, 255, 255, 255),
        .particleColor2 = Orvel::Color(0, 0, 0, 255),
        .drawThreshold = 0.7f, .drawFactorA = 0.9f, .drawFactorB = 3.0f,
        .minParticleSize = 3.0f, .maxParticleSize = 4.5f,
        .interactionRadius = 2.5f, .interactionRadiusSquared = 6.25f,
        .gravityScale = 0.0f, .particleMass = 1.0f,
        .stiffness = 325.0f, .nearStiffness = 550.0f, .restDensity = 2.5f, .viscosity = 0.7f,
        .orphanDensity = NoOrphans, .orphanSpeedSquared = NoOrphans, .orphanTime = NoOrphans,
        .collisionBubbles = false, .collisionBubbleSpeedSquared = 0.0f, .collisionBubbleChance = 0.0f,
        .collisionBubbleTextureFirst = 0, .collisionBubbleTextureLast = 0,
        .ambientSizeMin = 0.0f, .ambientSizeMax = 0.0f, .ambientChance = 0.0f, .ambientRises = true,
        .ambientRise = 0.0f, .ambientWobble = 0.0f, .ambientTextureFirst = 0, .ambientTextureLast = 0,
        .companionEvery = 30, .companionTextureFirst = 3, .companionTextureLast = 4,
        .companionSizeMin = 3.0f, .companionSizeMax = 4.0f,
    },
};

// Compares whole strings after lower-casing, so "AcidWater" becomes "acidwater" and yields
// FT_AcidWater, while "acid water" with a space matches no entry and yields FT_Water. Callers
// cannot tell an unknown or empty name from a real "water", since both give the same result.
FluidType stringToFluidType(const std::string& text)
{
    // Works on a copy because the argument is const and the transform below writes in place.
    std::string lower = text;
    // The lambda takes unsigned char because std::tolower has undefined behaviour for negative
    // values other than EOF, which a plain char can hold for bytes above 127. The result is
    // narrowed back to char explicitly.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Local to the function, as the pairing of spelling and enumerator is needed nowhere else in
    // this code.
    struct Entry
    {
        // Must be written in lower case, since it is compared with text that has already been
        // lower-cased; an entry with a capital letter could never match.
        const char* name;
        FluidType type;
    };
    // Static and constexpr, so the table is fixed at compile time and not rebuilt for each call.
    // The order of the entries is free and differs from FluidType, because the type is stored
    // beside the name and not derived from the position.
    static constexpr Entry names[] = {
        {"water", FT_Water}, {"steam", FT_Steam}, {"cloud", FT_Cloud},
        {"acidwater", FT_AcidWater}, {"cloudwater", FT_CloudWater},
    };
    // Runs over at most five entries, so a linear search is enough.
    for (const Entry& entry : names)
    {
        // Compares the characters, not the pointers, because the left side is a std::string. The
        // full length must agree, so "cloudwater" is not caught by the earlier "cloud" or "water"
        // entries.
        if (lower == entry.name)
        {
            // The names are distinct, so the first match is the only one.
            return entry.type;
        }
    }
    // Reached by empty text, misspellings and names with stray spaces.
    return FT_Water;
}

} // namespace DadezConstants
