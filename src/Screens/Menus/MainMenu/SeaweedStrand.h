// A hanging strand of seaweed: a chain of Verlet point masses joined by springy links and pinned at
// one end. A constant force (with a sideways slope) pulls every node, a slow sway pushes the two
// nodes next to the anchor, velocities are damped, and the link lengths are restored from the anchor
// outward. A finger drawn through the strand pushes the nodes near it along the finger's path.
#pragma once

#include <memory>

#include "Containers/SharedPtr.h"
#include "Math/Vector2.h"

namespace Orvel
{
class ParticleSet;
class Texture;
} // namespace Orvel

namespace Dadez
{

class SeaweedStrand
{
public:
    // Phase of the sway's faster sine: 33 degrees in radians.
    static constexpr float kSwayPhase = 0.57595867f;
    static constexpr float kFingerPush = 0.06f;
    static constexpr float kFingerLeastWeight = 0.3f;

    // linkCount links (at least 2, so that the sway has its two nodes), hanging from anchor along
    // `direction` with every link at its rest length. mass must not be 0.
    SeaweedStrand(const Orvel::Vector2& anchor, int linkCount, float linkLength, float mass,
                  const Orvel::Vector2& direction);
    ~SeaweedStrand();
    SeaweedStrand(const SeaweedStrand&) = delete;
    SeaweedStrand& operator=(const SeaweedStrand&) = delete;

    // One step: forces, integration and constraint passes, mSubsteps times, each over the whole dt;
    // then node 0 is put back on the anchor.
    void update(float dt);
    // A finger moved from previous to position (world units).
    void handleTouchMoved(const Orvel::Vector2& position, const Orvel::Vector2& previous);

    int nodeCount() const { return mLinkCount + 1; }
    Orvel::Vector2 nodePosition(int index) const;
    Orvel::Vector2 nodePreviousPosition(int index) const;
    void setNodePosition(int index, const Orvel::Vector2& position, const Orvel::Vector2& previous);

    float mMass = 1.0f;
    int mLinkCount = 0;
    float mLinkLength = 10.0f;
    float mSwayStrength = 0.0f;
    float mSwayTime = 0.0f;
    Orvel::Vector2 mAnchor;
    std::unique_ptr<Orvel::ParticleSet> mNodes;
    float mForce = 0.0f;
    float mForceSlope = 0.0f;
    float mDamping = 1.0f;
    Orvel::SharedPtr<Orvel::Texture> mTexture;
    int mConstraintPasses = 1;
    int mSubsteps = 1;
    float mStiffness = 1.0f;

    // One constraint pass from the anchor to the free end.
    void _applyPositionConstraints();

private:
    void _applySpringForces();
};

} // namespace Dadez
