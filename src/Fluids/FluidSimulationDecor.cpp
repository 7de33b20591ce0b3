// The decorative sprites of the fluids: collision and ambient bubbles, companions riding on acid
// particles and puffs riding on cloud particles. They never act on the simulation.
#include <algorithm>
#include <cmath>

#include "Fluids/FluidMath.h"
#include "Fluids/FluidSimulation.h"
#include "Graphics/Textures/TextureManager.h"

namespace Dadez
{

namespace
{

// Set as the integrator damping of all three decorative sets in _initDecor.
constexpr float kDecorDamping = 0.05f;
// Seconds of dt a puff needs to go from alpha 0 to 1 or back.
constexpr float kPuffFadeTime = 20.0f;
// Companions and puffs copy their particle's position while more life than this is left, or while
// lifeLeft is exactly -1, the value _addCompanion gives them. With less left they stay where they
// are.
constexpr float kCompanionFollowLife = 0.1f;
// The life a bubble is cut down to once its own fluid is gone from its cell; the same value
// becomes its fade-out time.
constexpr float kBubbleFadeLife = 0.2f;
constexpr int kAmbientPeriod = 21; // the pass runs when the counter is 0; it counts up to 21

const char* const kWaterBubbles[3]
    = {"/Dadez/Textures/part_water_bubble_1.png", "/Dadez/Textures/part_water_bubble_2.png",
       "/Dadez/Textures/part_water_bubble_3.png"};

// The 21 decorative textures in order, with the fluid each belongs to.
struct DecorTexture
{
    const char* path;
    int fluid;
};
// The order is a contract. A sprite's textureIndex is an index into this table, while the texture
// ranges in the fluid descriptions are positions among one fluid's own entries: position 3 of
// FT_Cloud is index 10. An image shared by several fluids has an entry for each, so that the index
// alone tells which fluid a bubble belongs to.
const DecorTexture kDecorTextures[FluidSimulation::kDecorTextureCount] = {
    {kWaterBubbles[0], DadezConstants::FT_Water},
    {kWaterBubbles[1], DadezConstants::FT_Water},
    {kWaterBubbles[2], DadezConstants::FT_Water},
    {"/Dadez/Textures/part_steam_1.png", DadezConstants::FT_Steam},
    {"/Dadez/Textures/part_steam_2.png", DadezConstants::FT_Steam},
    {"/Dadez/Textures/part_steam_3.png", DadezConstants::FT_Steam},
    {"/Dadez/Textures/part_steam_4.png", DadezConstants::FT_Steam},
    {kWaterBubbles[0], DadezConstants::FT_Cloud},
    {kWaterBubbles[1], DadezConstants::FT_Cloud},
    {kWaterBubbles[2], DadezConstants::FT_Cloud},
    {"/Dadez/Textures/loop01.webp", DadezConstants::FT_Cloud},
    {"/Dadez/Textures/loop02.webp", DadezConstants::FT_Cloud},
    {"/Dadez/Textures/part_acid_bubble_1.png", DadezConstants::FT_AcidWater},
    {"/Dadez/Textures/part_acid_bubble_2.png", DadezConstants::FT_AcidWater},
    {"/Dadez/Textures/part_acid_dark_soft.png", DadezConstants::FT_AcidWater},
    {"/Dadez/Textures/part_acid_light_hard.png", DadezConstants::FT_AcidWater},
    {kWaterBubbles[0], DadezConstants::FT_CloudWater},
    {kWaterBubbles[1], DadezConstants::FT_CloudWater},
    {kWaterBubbles[2], DadezConstants::FT_CloudWater},
    {"/Dadez/Textures/part_acid_dark_soft.png", DadezConstants::FT_CloudWater},
    {"/Dadez/Textures/part_acid_light_hard.png", DadezConstants::FT_CloudWater},
};

// (rand() mod 10001) x 0.0001: a fraction in 0..1.
float randomFraction()
{
    // Both ends can come up, as there are 10001 steps. rand() has one sequence for the whole
    // program, so adding, dropping or reordering a draw changes every later one.
    return static_cast<float>(std::rand() % 10001) * 0.0001f;
}

} // namespace

// Fills the texture list and the two lookups between texture and fluid. The per-fluid lists are
// appended to, so they must be empty beforehand for positions to count from a fluid's first
// texture.
void FluidSimulation::_initDecor()
{
    for (Orvel::ParticleSet* set : {&mBubbleSet, &mAcidCompanionSet, &mCloudPuffSet})
        set->mIntegrator.mDamping = kDecorDamping;
    mDecorTextures.clear();
    for (int index = 0; index < kDecorTextureCount; ++index)
    {
        const DecorTexture& texture = kDecorTextures[index];
        // Deferred: no GL call here (the level may be built on the loading thread); the first draw
        // asks again and the texture manager loads them then.
        mDecorTextures.push_back(Orvel::TextureManager::getManager()->getTexture(
            texture.path, Orvel::SharedPtr<Orvel::Callback>(), Orvel::PP_TRY_PLATFORM_VARIANTS, true));
        mFluidTextureIndices[static_cast<size_t>(texture.fluid)].push_back(index);
        // The way back from a sprite's texture to its fluid, which _steerBubbles uses.
        mTextureFluid[index] = texture.fluid;
    }
    // A puff index enters at most one of the shown and hidden lists, so room for the set's
    // capacity keeps the per-frame pass from allocating.
    mPuffsVisited.reserve(kDecorSetCapacity);
    mPuffsShown.reserve(kDecorSetCapacity);
    mPuffsHidden.reserve(kDecorSetCapacity);
}

// Paths shared by several fluids are repeated, so the result has one entry per table index rather
// than one per image.
std::vector<std::string> FluidSimulation::decorTexturePaths()
{
    std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(kDecorTextureCount));
    for (const DecorTexture& texture : kDecorTextures)
        paths.emplace_back(texture.path);
    return paths;
}

// Asks for the same textures with the deferral flag off and replaces the entries in place, so
// _initDecor must already have given the list its full length.
void FluidSimulation::_loadDecorTextures()
{
    for (int index = 0; index < kDecorTextureCount; ++index)
        mDecorTextures[static_cast<size_t>(index)] = Orvel::TextureManager::getManager()->getTexture(
            kDecorTextures[index].path, Orvel::SharedPtr<Orvel::Callback>(), Orvel::PP_TRY_PLATFORM_VARIANTS, false);
}

// Turns a range of positions in the fluid's own list into a table index. For FT_Cloud, 3 to 4
// gives position 3 or 4, so index 10 or 11. A reversed range counts as `first` alone, positions
// outside the list are clamped to its ends, and a fluid with no textures gives index 0.
int FluidSimulation::_randomTexture(int fluid, int first, int last) const
{
    const std::vector<int>& list = mFluidTextureIndices[static_cast<size_t>(fluid)];
    if (list.empty())
        return 0;
    const int span = std::max(1, last - first + 1);
    const int position = std::clamp(first + std::rand() % span, 0, static_cast<int>(list.size()) - 1);
    return list[static_cast<size_t>(position)];
}

// Gives some acid and cloud particles a sprite that rides on them, and notes the link in both
// directions. The maps hold the particle's address, so _releaseCompanion has to run before that
// record stands for another particle.
void FluidSimulation::_addCompanion(FluidParticle& particle)
{
    const int type = particle.mFluidType;
    if (type != DadezConstants::FT_AcidWater && type != DadezConstants::FT_Cloud)
        return;
    const DadezConstants::FluidDescription& description = mFluids[static_cast<size_t>(type)].mDescription;
    // The slot decides, not chance: with companionEvery 4, slots 0, 4 and 8 get a sprite. Zero
    // means none, and must be tested first because it would be a division by zero in the
    // remainder.
    if (description.companionEvery == 0 || particle.mSlotIndex % description.companionEvery != 0)
        return;
    const int texture = _randomTexture(type, description.companionTextureFirst, description.companionTextureLast);
    const float size = description.companionSizeMin
        + (description.companionSizeMax - description.companionSizeMin) * randomFraction();
    Orvel::Vector2 sizeVector(size, -size);
    const bool isCloud = type == DadezConstants::FT_Cloud;
    // Half of the puffs get a negative width for variety; the spacing test in
    // updateCloudSuspendedParticles squares the width, so the sign does not matter there.
    if (isCloud && std::rand() % 2 == 0)
        sizeVector.x = -size;
    Orvel::ParticleSet& set = isCloud ? mCloudPuffSet : mAcidCompanionSet;
    int32_t index = -1;
    // The life of -1 marks a sprite that follows its particle until released. When the set takes
    // no more sprites the particle goes without one, and the maps stay untouched.
    if (!set.addParticle(1.0f, particle.mPos, particle.mOldPos, 0.0f, sizeVector, Orvel::Vector2::Zero,
                         Orvel::Vector2::Zero, -1.0f, 0.0f, texture, index))
        return;
    if (isCloud)
    {
        // Starts invisible; updateCloudSuspendedParticles raises the alpha only if the puff is
        // among those shown.
        set.mParticles[static_cast<size_t>(index)].alpha = 0.0f;
        mCloudPuffOf[index] = &particle;
        mCloudPuffIndex[&particle] = index;
    }
    else
    {
        mAcidCompanionOf[index] = &particle;
        mAcidCompanionIndex[&particle] = index;
    }
}

// Looks the particle up in both maps instead of going by its fluid type, so the result does not
// depend on the type it has now. A particle without a sprite is left alone.
void FluidSimulation::_releaseCompanion(FluidParticle& particle)
{
    if (const auto it = mAcidCompanionIndex.find(&particle); it != mAcidCompanionIndex.end())
    {
        mAcidCompanionSet.removeParticle(it->second);
        // The sprite's index is read through the iterator, so this map's entry has to go before
        // the iterator's own.
        mAcidCompanionOf.erase(it->second);
        mAcidCompanionIndex.erase(it);
    }
    if (const auto it = mCloudPuffIndex.find(&particle); it != mCloudPuffIndex.end())
    {
        mCloudPuffSet.removeParticle(it->second);
        mCloudPuffOf.erase(it->second);
        mCloudPuffIndex.erase(it);
    }
}

// May throw one bubble where two particles meet. Thresholds, chance and textures come from p's
// fluid; s lends its record only when the bubble starts from it.
void FluidSimulation::_tryCollisionBubble(FluidParticle& p, FluidParticle& s, const Orvel::Vector2& sVelocity)
{
    const DadezConstants::FluidDescription& description = mFluids[static_cast<size_t>(p.mFluidType)].mDescription;
    const float speedP = p.mVelocity.lengthSquared();
    const float speedS = sVelocity.lengthSquared();
    // This test and the next must agree with BubbleTest::mayFollow, which makes them beforehand on
    // the sorted entries. Both come before the first random draw, so rejected pairs leave the
    // random sequence unchanged.
    if (!(speedP > description.collisionBubbleSpeedSquared || speedS > description.collisionBubbleSpeedSquared))
        return;
    // Only pairs moving partly the same way are dropped; a dot product of 0, as with a resting
    // particle or a right angle, goes on.
    if (p.mVelocity.dot(sVelocity) > 0.0f)
        return;
    if (randomFraction() > description.collisionBubbleChance)
        return;
    const int texture
        = _randomTexture(p.mFluidType, description.collisionBubbleTextureFirst, description.collisionBubbleTextureLast);
    const float f = 1.0f + randomFraction();
    // 0.4 to 1.5 seconds.
    const float life = 0.4f + static_cast<float>(std::rand() % 10001) * 0.00011f;
    // The bubble takes position and motion from the faster particle; at equal speeds it is s.
    const FluidParticle& source = speedS < speedP ? p : s;
    int32_t index = -1;
    if (mBubbleSet.addParticle(1.0f, source.mPos, source.mOldPos, 0.0f, Orvel::Vector2(f, -f), Orvel::Vector2::Zero,
                               Orvel::Vector2::Zero, life, 0.0f, texture, index))
        mBubbleSet.mParticles[static_cast<size_t>(index)].startSize = Orvel::Vector2::Zero;
}

void FluidSimulation::_followAcidCompanions()
{
    for (int32_t i = 0; i <= mAcidCompanionSet.mHighestIndex; ++i)
    {
        Orvel::Particle& sprite = mAcidCompanionSet.mParticles[static_cast<size_t>(i)];
        // The -1 needs its own test, as it would fail the comparison with the follow limit.
        if (!sprite.alive || !(sprite.lifeLeft > kCompanionFollowLife || sprite.lifeLeft == -1.0f))
            continue;
        const auto it = mAcidCompanionOf.find(i);
        if (it != mAcidCompanionOf.end() && it->second)
            sprite.position = it->second->mPos;
    }
}

// Thins out overlapping puffs. Walking up the indices, each live puff not yet claimed is shown and
// claims the unclaimed ones near it, which are hidden; a lower index therefore wins. Alphas then
// move towards 1 or 0, or jump there when `instant` is set, and no puff is removed.
void FluidSimulation::updateCloudSuspendedParticles(float dt, bool instant)
{
    std::vector<Orvel::Particle>& puffs = mCloudPuffSet.mParticles;
    const int32_t highest = mCloudPuffSet.mHighestIndex;
    // The working lists hold flags per puff index, sized once.
    mPuffsVisited.assign(static_cast<size_t>(kDecorSetCapacity), 0);
    mPuffsShown.clear();
    mPuffsHidden.clear();
    for (int32_t i = 0; i <= highest; ++i)
    {
        Orvel::Particle& puff = puffs[static_cast<size_t>(i)];
        if (!puff.alive)
            continue;
        if (puff.lifeLeft > kCompanionFollowLife || puff.lifeLeft == -1.0f)
        {
            const auto it = mCloudPuffOf.find(i);
            if (it != mCloudPuffOf.end() && it->second)
                puff.position = it->second->mPos;
        }
        // Tested only after the position was updated, so that hidden puffs keep following their
        // particles too.
        if (mPuffsVisited[static_cast<size_t>(i)])
            continue;
        mPuffsVisited[static_cast<size_t>(i)] = 1;
        mPuffsShown.push_back(i);
        // A squared distance, which spares a square root: a width of 3 gives 18, so puffs closer
        // than about 4.24 are hidden.
        const float reach = 2.0f * puff.size.x * puff.size.x;
        for (int32_t j = 0; j <= highest; ++j)
        {
            const Orvel::Particle& other = puffs[static_cast<size_t>(j)];
            if (j == i || !other.alive || mPuffsVisited[static_cast<size_t>(j)])
                continue;
            if (FluidMath::isBelowByUlps((other.position - puff.position).lengthSquared(), reach))
            {
                mPuffsVisited[static_cast<size_t>(j)] = 1;
                mPuffsHidden.push_back(j);
            }
        }
    }
    // With dt = 1/60 the alpha changes by 1/1200 a call.
    const float fade = dt / kPuffFadeTime;
    for (int index : mPuffsShown)
    {
        float& alpha = puffs[static_cast<size_t>(index)].alpha;
        alpha = instant ? 1.0f : std::min(1.0f, alpha + fade);
    }
    for (int index : mPuffsHidden)
    {
        float& alpha = puffs[static_cast<size_t>(index)].alpha;
        alpha = instant ? 0.0f : std::max(0.0f, alpha - fade);
    }
    mPuffsShown.clear();
    mPuffsHidden.clear();
}

// Pushes each live bubble along with the particles of the grid cell it is in, and ends it early
// once its fluid is no longer there. It reads the cell lists, so it sees the particles as they
// were last binned.
void FluidSimulation::_steerBubbles()
{
    for (int32_t i = 0; i <= mBubbleSet.mHighestIndex; ++i)
    {
        Orvel::Particle& bubble = mBubbleSet.mParticles[static_cast<size_t>(i)];
        if (!bubble.alive)
            continue;
        const FluidCellLists::List list = mCellLists.list(mGrid.getCellIndexForPos(bubble.position));
        Orvel::Vector2 velocitySum;
        bool present[kFluidCount] = {};
        for (const FluidParticle* particle : list)
        {
            velocitySum += particle->mVelocity;
            present[particle->mFluidType] = true;
        }
        // The fluid of the cell's first particle, not the most frequent one; it only chooses the
        // description for wobble and rise below.
        const int anchor = list.empty() ? DadezConstants::FT_Water : list.front()->mFluidType;
        const auto own = mTextureFluid.find(bubble.textureIndex);
        const bool ownPresent = own != mTextureFluid.end() && present[own->second];
        // Life is only ever shortened. Without the limit, a bubble outside its fluid would be set
        // back to 0.2 s on each call and never end. One that returns to its fluid does not get its
        // life back.
        if ((list.empty() || !ownPresent) && bubble.lifeLeft > kBubbleFadeLife)
        {
            bubble.lifeLeft = kBubbleFadeLife;
            bubble.fadeOutTime = kBubbleFadeLife;
        }
        // Half the sum, not the mean, so crowded cells push harder: four particles moving at (1,
        // 0) give (2, 0).
        Orvel::Vector2 push = velocitySum * 0.5f;
        if (bubble.extraFlag)
        {
            const DadezConstants::FluidDescription& description = mFluids[static_cast<size_t>(anchor)].mDescription;
            // The remaining life serves as the clock, so bubbles of different age sway out of
            // step; one swing takes about 1.57 s.
            push.x += description.ambientWobble * std::sin(4.0f * bubble.lifeLeft);
            push.y += description.ambientRise;
        }
        bubble.force += push;
    }
}

// Now and then scans the whole grid and lets well-filled cells give off a bubble of their dominant
// fluid. Cells go row by row, which fixes the order of the random draws and which cells come first
// when the bubble set runs full.
void FluidSimulation::_ambientPass(float dt)
{
    if (mAmbientCounter == 0)
    {
        const int columns = mGrid.columns();
        const float halfCell = mGrid.cellSize() * 0.5f;
        for (int row = 0; row < mGrid.rows(); ++row)
        {
            for (int column = 0; column < columns; ++column)
            {
                const FluidCellLists::List list = mCellLists.list(column, row);
                if (list.empty())
                    continue;
                int counts[kFluidCount] = {};
                Orvel::Vector2 velocitySum;
                for (const FluidParticle* particle : list)
                {
                    ++counts[particle->mFluidType];
                    velocitySum += particle->mVelocity;
                }
                int dominant = 0;
                // With `>=` a tie goes to the higher fluid type: two particles each of types 0 and
                // 3 make type 3 dominant.
                for (int type = 1; type < kFluidCount; ++type)
                    if (counts[type] >= counts[dominant])
                        dominant = type;
                const DadezConstants::FluidDescription& description
                    = mFluids[static_cast<size_t>(dominant)].mDescription;
                // At least three particles of the dominant fluid are needed. Sparser cells stop
                // before the random draw, and since the comparison is strict, a chance of 0 never
                // makes a bubble.
                if (counts[dominant] < 3 || !(randomFraction() < description.ambientChance))
                    continue;
                // One draw of -1, 0 or 1 serves both axes, so the bubble sits at the cell's
                // position or half a cell away along one diagonal.
                const float g = static_cast<float>(std::rand() % 3 - 1);
                const Orvel::Vector2 position = mGrid.getCellPos({column, row}) + Orvel::Vector2(g, g) * halfCell;
                const int texture
                    = _randomTexture(dominant, description.ambientTextureFirst, description.ambientTextureLast);
                // The old position carries the starting motion: the cell's mean velocity over two
                // steps. A mean of (3, 0) with dt = 1/60 puts it 0.1 to the left.
                const Orvel::Vector2 previous = position - velocitySum / static_cast<float>(list.size()) * (2.0f * dt);
                const float k = description.ambientSizeMin
                    + (description.ambientSizeMax - description.ambientSizeMin) * randomFraction();
                // 2 to 5 seconds, which leaves at least one second between the two half-second
                // fades set below.
                const float life = 2.0f + static_cast<float>(std::rand() % 10001) * 0.0003f;
                int32_t index = -1;
                if (mBubbleSet.addParticle(1.0f, position, previous, 0.0f, Orvel::Vector2(k, -k), Orvel::Vector2::Zero,
                                           Orvel::Vector2::Zero, life, 0.0f, texture, index))
                {
                    Orvel::Particle& bubble = mBubbleSet.mParticles[static_cast<size_t>(index)];
                    bubble.fadeOutTime = 0.5f;
                    bubble.fadeInTime = 0.5f;
                    // Makes _steerBubbles add the wobble and the rise to this bubble.
                    bubble.extraFlag = description.ambientRises;
                }
            }
        }
    }
    // The counter takes the values 0 to 21, so the grid is scanned on one call in 22.
    mAmbientCounter = mAmbientCounter > kAmbientPeriod - 1 ? 0 : mAmbientCounter + 1;
}

} // namespace Dadez
