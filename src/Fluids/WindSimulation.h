// The level's wind. Wind is carried by wind particles that fans emit: they travel, bend around
// objects and terrain, curl and fade, and write their velocity into a coarse grid of wind cells as
// they go; the grid decays over time. The level world reads the grid to push clouds and their water,
// vacuums write into it directly and drains push clouds away from themselves. The simulation also
// draws every live wind particle's trail as a textured ribbon.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Fluids/WindParticle.h"
#include "Math/AABB.h"
#include "Math/Vector2.h"
#include "Grid/Grid.h"

namespace Orvel
{
class SpriteBatch;
class Texture;
} // namespace Orvel

namespace Dadez
{

class InteractiveObject;
class RibbonSprite;
class WindWorld;

class WindSimulation
{
public:
    static constexpr const char* RIBBON_TEXTURE = "/Dadez/Textures/wind_ribbon_particle.png";
    static constexpr int PARTICLE_CAPACITY = 200;
    // Look-ahead range of the terrain test.
    static constexpr float WIND_SIGHT_MIN = 5.0f;
    static constexpr float WIND_SIGHT_MAX = 5.0f;

    // Built over the level rectangle grown by the game border. Without a world the simulation stays
    // empty: no grid, no particles, nothing drawn. No GL call is made here (the level may be built
    // on the loading thread); the texture and the ribbon are made at the first draw.
    WindSimulation(const Orvel::AABB& bounds, WindWorld* world);
    ~WindSimulation();

    WindSimulation(const WindSimulation&) = delete;
    WindSimulation& operator=(const WindSimulation&) = delete;

    // One fixed step: grid decay, particles against the world, integration, deposits.
    void update(float dt);
    // Draws every visible trail into the open batch.
    void draw(Orvel::SpriteBatch& batch);
    // Forgets what belongs to the current GL context; the next draw makes it again.
    void recreateGraphicsContext();

    // A new wind particle whose first step is position - previousPosition; null when the pool is full.
    WindParticle* addParticle(const Orvel::Vector2& position, const Orvel::Vector2& previousPosition,
                              float maxDistance);
    // Averages the velocity into the position's cell and marks who wrote it.
    void addWindVelocityAtPosition(const Orvel::Vector2& position, const Orvel::Vector2& velocity, bool fromVacuum);
    Orvel::Vector2 getWindVelocityAtPosition(const Orvel::Vector2& position) const;
    bool isWindAtPositionGeneratedByVacuum(const Orvel::Vector2& position) const;

    // A particle outside the rectangle (tolerantly) starts to die at once.
    void checkBounds(WindParticle& particle) const;
    // Objects in the way bend, reverse or (with killOnContact) end the particle; decay zones make it
    // curl out; plants feel it on their leaves.
    void resolveWindParticleVsObjects(WindParticle& particle, const std::vector<InteractiveObject*>& objects,
                                      bool killOnContact);
    // Bends the particle along a surface it is about to hit (normal n, pointing out of the surface).
    void applyWindCorrection(WindParticle& particle, Orvel::Vector2 normal, Orvel::Vector2 surfacePoint,
                             Orvel::Vector2 position, Orvel::Vector2 lookAhead) const;
    // A drain pushes clouds up and away from its mouth: five columns, its row and three above.
    void createCloudRepulsionField(const Orvel::Vector2& position);
    // A vacuum's attraction field from its field object's shapes: shape 3 pulls towards the vacuum,
    // shapes 2 and 4 push sideways into the channel, shapes 1 and 5 blow along the field's axis.
    void calculateCloudAttractionField(const InteractiveObject& fieldObject, const Orvel::Vector2& vacuumPosition,
                                       std::map<GridCell, Orvel::Vector2>& field) const;
    // Averages a prepared field into the grid (every fixed step of a running vacuum).
    void bakeCloudAttractionField(const std::map<GridCell, Orvel::Vector2>& field);

    // The world stand-in the simulation was built with (null when empty).
    WindWorld* getWindWorld() const { return mWorld; }
    bool isEmpty() const { return mGrid == nullptr; }
    // Particles at their maximum distance expire quietly in breeze mode.
    void setBreezeMode() { mBreezeMode = true; }
    bool isBreezeMode() const { return mBreezeMode; }
    bool isWindActive() const { return mWindActive; }
    const Grid* getGrid() const { return mGrid.get(); }

    std::unique_ptr<WindParticleSet> mParticleSet;
    std::unique_ptr<RibbonSprite> mRibbon;
    std::unique_ptr<Grid> mGrid;
    std::unique_ptr<IndexGrid<Orvel::Vector2>> mVelocities;
    std::unique_ptr<IndexGrid<uint8_t>> mVacuumFlags; // 1: last written by a vacuum
    Orvel::SharedPtr<Orvel::Texture> mTexture;
    WindWorld* mWorld = nullptr;
    Orvel::AABB mBounds;
    bool mBreezeMode = false;
    bool mWindActive = false;
    float mTurnRestraintMin = 2.8f;
    float mTurnRestraintMax = 15.0f;
    float mSightMin = 5.0f;
    float mSightMax = 5.0f;

private:
    void _createWindGridsWithBounds(const Orvel::AABB& bounds);
    void _decayGridOverTime(float dt);
    void _resolveWindAgainstWorld(float dt);
    void _depositWind();
    void _checkMaxDistance(WindParticle& particle) const;
    void _updateTurnRestraintForParticle(WindParticle& particle) const;
    void _makeRibbon();
    // Resamples the trail into evenly spaced points; returns how many were written.
    unsigned int _trailPoints(const WindParticle& particle, Orvel::Vector2* points) const;
};

} // namespace Dadez
