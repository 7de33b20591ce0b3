// The clouds of a level in fixed slots: detected by flood fill when the level loads, forgotten
// before every fixed step and rebuilt from that step's cloud-cloud records.
#pragma once

#include <functional>
#include <vector>

#include "Fluids/Cloud.h"
#include "Fluids/FluidSimulation.h"
#include "Math/AABB.h"
#include "Math/Vector2.h"

namespace Orvel
{
class SpriteBatch;
}

namespace Dadez
{

class CloudTracker
{
public:
    // One slot for every cloud particle of the shipped pool size.
    static int MAXIMUM_CLOUD_POOLS;

    // Whether two cloud particles within the squared reach belong together (the level world
    // answers with its terrain: not separated by solid material). Without it only the distance
    // counts.
    using NeighborTest = std::function<bool(const FluidParticle&, const FluidParticle&, float radiusSquared)>;

    explicit CloudTracker(int slots = MAXIMUM_CLOUD_POOLS);

    // Archives the boxes of this step's clouds and forgets every membership; the clouds are reset
    // only when the cloud-cloud reaction opens their slots again. Needs the simulation.
    void reset();
    // Flood fill of the cloud particles into clouds (when a level has loaded).
    void detectCloudPools();
    // Advances the bounce of this step's clouds (the slots opened since reset()).
    void update(float dt);

    // The cloud-cloud reaction: joins the particles of each record into clouds, opening slots
    // from 0 upward and merging the smaller cloud into the larger one where two meet.
    void joinCloudRecords(const std::vector<FluidSimulation::FluidCollisionRecord>& records);

    bool cloudOnScreen(int index, const Orvel::AABB& box) const;
    Orvel::Vector2 getCloudPos(int index) const;
    void draw(Orvel::SpriteBatch*) { }

    int slotCount() const { return static_cast<int>(mClouds.size()); }
    // The cloud a particle belongs to, when it is one of this tracker's slots.
    Cloud* cloudOf(const FluidParticle& particle);

    std::vector<Cloud> mClouds;
    std::vector<Orvel::AABB> mPreviousBounds;
    FluidSimulation* mSimulation = nullptr;
    NeighborTest mNeighborTest;
    int mCloudCount = 0;
    int mLastCloudIndex = -1;
    // Clouds dropped because every slot was taken (since the tracker was made).
    int mDroppedClouds = 0;
    bool mFullLogged = false;

private:
    Cloud* _openCloud();
    void _fillCloud(Cloud& cloud, FluidParticle& seed);
};

} // namespace Dadez
