/*
 * Lets object tests run without a level: an object calls TestWorld and its TestFluids through the
 * ObjectWorld and ObjectFluids interfaces, and the test then reads the public counters, logs and
 * particle records. Particles are stored as plain records, and view() wraps one in the
 * pointer-based form that objects read and write. step() runs an object's update and looks for no
 * contacts, so a test that wants fluid to hit something also calls resolveContacts() or hands over
 * a particle itself. Consumed particles are marked as not alive but stay in the store.
 */
#pragma once

// A stand-alone world for object tests: a fluid store of plain particle records, a material grid
// of empty cells (with cells that tests fill), and logs of what objects told the world.

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Graphics/Textures/Texture.h"
#include "Objects/InteractiveObject.h"
#include "Objects/ObjectWorld.h"

namespace ObjectTest
{

// No velocity is stored: position minus previous is the motion of one step, so changing either one
// alone also changes the particle's speed.
struct TestParticle
{
    Orvel::Vector2 position;
    Orvel::Vector2 previous;
    bool alive = true;
    int fluidType = Dadez::OFT_Water;
    float temperature = 0.0f;
};

class TestFluids : public Dadez::ObjectFluids
{
public:
    Dadez::ObjectParticle addParticle(int fluidType, const Orvel::Vector2& position, const Orvel::Vector2& previous,
                                      float temperature) override
    {
        // The limit counts records and not live particles, because dead ones are never removed.
        // With a capacity of 2, one dead and one live record already refuse a third. The refusal
        // is a default ObjectParticle that refers to no record.
        if (static_cast<int>(particles.size()) >= capacity)
            return Dadez::ObjectParticle();
        particles.push_back(TestParticle{position, previous, true, fluidType, temperature});
        return view(particles.back());
    }
    float interactionRadiusSquared(int /*fluidType*/) const override { return radiusSquared; }
    bool changeParticleFluid(const Dadez::ObjectParticle& particle, int from, int to) override
    {
        for (TestParticle& record : particles)
        {
            // A record is recognised by the address of its position, not by its value, so two
            // particles in the same place stay distinct. A dead particle, or one whose type is no
            // longer `from`, is refused. The caller's view keeps its old copy of the type after a
            // change.
            if (&record.position == particle.position && record.alive && record.fluidType == from)
            {
                record.fluidType = to;
                return true;
            }
        }
        return false;
    }
    bool touchingCloudHasWater() override { return cloudWater > 0; }
    void magnetTouchingCloudWater(const Orvel::Vector2& point, float /*radius*/) override
    {
        magnetPoints.push_back(point);
    }
    // The cloud is just a count that a test sets, so the water taken has no position, and the
    // count stops at 0.
    bool consumeTouchingCloudLowestWater() override
    {
        if (cloudWater <= 0)
            return false;
        --cloudWater;
        return true;
    }

    // Position, previous position and the alive flag are shared by pointer, so writes reach the
    // record, while fluid type and temperature are copies taken now. The record must outlive the
    // view and must not move in memory.
    static Dadez::ObjectParticle view(TestParticle& p)
    {
        Dadez::ObjectParticle out;
        out.position = &p.position;
        out.previousPosition = &p.previous;
        out.alive = &p.alive;
        out.fluidType = p.fluidType;
        out.temperature = p.temperature;
        return out;
    }

    std::deque<TestParticle> particles; // a deque keeps records in place as it grows
    int capacity = 100000;
    float radiusSquared = 6.25f;
    int cloudWater = 0;
    std::vector<Orvel::Vector2> magnetPoints;
};

class TestWorld : public Dadez::ObjectWorld
{
public:
    Dadez::ObjectFluids* getObjectFluids() override { return &fluids; }
    int getMaterialForPosition(const Orvel::Vector2& position) const override
    {
        // Rounding down matters for negative positions: with a cell size of 1, -0.5 belongs to
        // cell -1, while a plain cast would give 0 and merge the two cells beside the origin.
        const std::pair<int, int> cell(static_cast<int>(std::floor(position.x / cellSize.x)),
                                       static_cast<int>(std::floor(position.y / cellSize.y)));
        auto it = solidCells.find(cell);
        // A cell that no test filled reads as material 0, and looking it up adds nothing to the
        // map.
        return it == solidCells.end() ? 0 : it->second;
    }
    Orvel::Vector2 getCellSize() const override { return cellSize; }
    void playSound(int group) override { sounds.push_back(group); }
    void addGoalDrop() override { ++goalDrops; }
    void reportGoalReached() override { ++goalReports; }
    void converterAccepted() override { ++acceptedReports; }
    void converterBroken() override { ++brokenReports; }
    void spoutMouthChanged() override { ++mouthChanges; }
    void explode(const Orvel::Vector2& position, float radius, float strength) override
    {
        explosions.push_back({position, radius, strength});
    }
    bool isCollectibleFound(const std::string& id) const override { return foundCollectibles.count(id) > 0; }
    // Each call counts once and the threshold is ignored, so tests see how often an object
    // reported progress, not whether an achievement was earned.
    void countAchievementProgress(const std::string& id, int /*threshold*/) override { ++achievementCounts[id]; }
    const std::vector<Orvel::SharedPtr<Orvel::Texture>>* getEffectTextures() const override { return &effectTextures; }

    // Fills the cell that holds a position with a material.
    void fillCellAt(const Orvel::Vector2& position, int material)
    {
        // The key is computed as in getMaterialForPosition(), and the two must stay alike. Set
        // cellSize before filling, since a later change makes the same position map to another
        // cell.
        solidCells[{static_cast<int>(std::floor(position.x / cellSize.x)),
                    static_cast<int>(std::floor(position.y / cellSize.y))}]
            = material;
    }

    int soundCount(int group) const
    {
        int count = 0;
        for (int played : sounds)
            count += played == group ? 1 : 0;
        return count;
    }

    struct Explosion
    {
        Orvel::Vector2 position;
        float radius;
        float strength;
    };

    TestFluids fluids;
    Orvel::Vector2 cellSize{1.0f, 1.0f};
    std::map<std::pair<int, int>, int> solidCells;
    std::vector<int> sounds;
    int goalDrops = 0;
    int goalReports = 0;
    int acceptedReports = 0;
    int brokenReports = 0;
    int mouthChanges = 0;
    std::vector<Explosion> explosions;
    std::set<std::string> foundCollectibles;
    std::map<std::string, int> achievementCounts;
    std::vector<Orvel::SharedPtr<Orvel::Texture>> effectTextures;
};

// Records the results an object's load reported.
struct LoadLog
{
    // The untyped argument must point to ObjectLoadedParameters. The result is logged even when
    // there is no object, and in that case the sprite flag keeps its earlier value.
    void loaded(void* data)
    {
        auto* parameters = static_cast<Dadez::ObjectLoadedParameters*>(data);
        results.push_back(parameters->result);
        if (parameters->object)
        {
            // Starts true and is cleared by any sprite not yet loaded in either list, so an object
            // without sprites counts as loaded. Each load with an object overwrites the last
            // answer.
            spritesLoadedAtCompletion = true;
            for (const auto* list :
                 {&parameters->object->getForegroundSprites(), &parameters->object->getBackgroundSprites()})
                for (const auto& info : *list)
                    spritesLoadedAtCompletion = spritesLoadedAtCompletion && info.loaded;
        }
    }
    std::vector<int> results;
    bool spritesLoadedAtCompletion = false;
};

// A property list written inline: list({{"Key", value}, ...}).
inline Orvel::PropertyList list(std::initializer_list<std::pair<const char*, Orvel::Property>> entries)
{
    Orvel::PropertyList out;
    for (const auto& [key, value] : entries)
        out.setValueForKey(key, value);
    return out;
}

constexpr float kStep = 1.0f / 60.0f;

// Hands every live particle inside an object's shapes to the object, as the world's collision pass
// does, and marks the particles it takes as gone.
inline void resolveContacts(TestWorld& world, Dadez::InteractiveObject& object)
{
    for (TestParticle& record : world.fluids.particles)
    {
        // contains() fills in the shape index that the object needs to tell which of its parts was
        // hit.
        int shape = -1;
        if (!record.alive || !object.contains(record.position, shape))
            continue;
        Dadez::ObjectParticle particle = TestFluids::view(record);
        bool consumed = false;
        object.particleHasCollided(world.fluids, particle, shape, consumed);
        if (consumed)
            record.alive = false;
    }
}

// Steps an object n fixed steps of 1/60 s.
inline void step(Dadez::InteractiveObject& object, int steps, float dt = 1.0f / 60.0f)
{
    for (int i = 0; i < steps; ++i)
        object.update(dt);
}

} // namespace ObjectTest
