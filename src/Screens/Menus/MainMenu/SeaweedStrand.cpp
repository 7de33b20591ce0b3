/*
 * Simulates the strand by position and previous position alone, so a node's velocity is the gap
 * between the two. Each update adds forces, lets the particle set integrate them, then pulls
 * neighbouring nodes back towards the link length, and at the end resets the anchor. Touch input
 * joins in by shifting previous positions, which the next update turns into motion. Node 0 is the
 * anchor and node mLinkCount the free end.
 */
#include "Screens/Menus/MainMenu/SeaweedStrand.h"

#include <cmath>

#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Textures/Texture.h"

namespace Dadez
{

SeaweedStrand::SeaweedStrand(const Orvel::Vector2& anchor, int linkCount, float linkLength, float mass,
                             const Orvel::Vector2& direction)
    : mMass(mass)
    , mLinkCount(linkCount < 0 ? 0 : linkCount)
    , mLinkLength(linkLength)
    , mAnchor(anchor)
    , mNodes(std::make_unique<Orvel::ParticleSet>(static_cast<unsigned>(mLinkCount + 1)))
{
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // A zero direction has no unit vector, so every node then starts on the anchor.
    const Orvel::Vector2 step
        = length > 0.0f ? Orvel::Vector2(direction.x / length, direction.y / length) * linkLength : Orvel::Vector2();
    for (int i = 0; i <= mLinkCount; ++i)
    {
        const Orvel::Vector2 at = anchor + step * static_cast<float>(i);
        int32_t index = -1;
        // The same point is passed twice, as position and previous position, so the strand starts
        // at rest.
        mNodes->addParticle(mMass, at, at, 0.0f, Orvel::Vector2(1.0f, 1.0f), Orvel::Vector2(), Orvel::Vector2(), -1.0f,
                            0.0f, 0, index);
    }
    // The strand damps its velocities itself; the integrator adds no damping of its own.
    mNodes->mIntegrator.mDamping = 0.0f;
}

SeaweedStrand::~SeaweedStrand() = default;

Orvel::Vector2 SeaweedStrand::nodePosition(int index) const
{
    return mNodes->mParticles[static_cast<size_t>(index)].position;
}

Orvel::Vector2 SeaweedStrand::nodePreviousPosition(int index) const
{
    return mNodes->mParticles[static_cast<size_t>(index)].oldPosition;
}

void SeaweedStrand::setNodePosition(int index, const Orvel::Vector2& position, const Orvel::Vector2& previous)
{
    Orvel::Particle& node = mNodes->mParticles[static_cast<size_t>(index)];
    node.position = position;
    node.oldPosition = previous;
}

void SeaweedStrand::update(float dt)
{
    mSwayTime += dt;
    for (int step = 0; step < mSubsteps; ++step)
    {
        _applySpringForces();
        mNodes->updateParticles(dt);
        for (int pass = 0; pass < mConstraintPasses; ++pass)
            _applyPositionConstraints();
    }
    // The forces and the integrator move node 0 too, so it is put back, with equal positions to
    // leave it no velocity.
    setNodePosition(0, mAnchor, mAnchor);
}

void SeaweedStrand::_applySpringForces()
{
    const float t = mSwayTime;
    for (int i = 0; i <= mLinkCount; ++i)
        mNodes->mParticles[static_cast<size_t>(i)].force += Orvel::Vector2(mForce * mForceSlope, mForce);
    // The sway time advances once per update, so every substep pushes with the same strength.
    const float sway = mSwayStrength * std::sin(3.0f * (t + kSwayPhase)) * std::sin(t);
    for (int i = 1; i <= 2 && i <= mLinkCount; ++i)
        mNodes->mParticles[static_cast<size_t>(i)].force.x += sway;
    for (int i = 0; i <= mLinkCount; ++i)
    {
        Orvel::Particle& node = mNodes->mParticles[static_cast<size_t>(i)];
        // Shrinks the velocity by moving the previous position closer: mDamping 1 keeps all of it,
        // 0.5 half, and 0 none.
        node.oldPosition = node.position + (node.oldPosition - node.position) * mDamping;
    }
}

void SeaweedStrand::_applyPositionConstraints()
{
    if (mLinkCount == 0)
        return;
    Orvel::Vector2 a = nodePosition(0);
    for (int i = 0; i < mLinkCount; ++i)
    {
        Orvel::Particle& next = mNodes->mParticles[static_cast<size_t>(i + 1)];
        const Orvel::Vector2 c = next.position;
        const Orvel::Vector2 diff = c - a;
        const float d = std::sqrt(diff.x * diff.x + diff.y * diff.y);
        // The half shares the error between both ends. With stiffness 1, rest length 10 and
        // distance 14, each node moves 2 towards the other. On the first link the anchor stays and
        // the next node moves the full 4.
        const float error = mStiffness * (d - mLinkLength) * 0.5f;
        // Nodes that practically coincide would mean dividing by zero, so the tiny difference
        // itself is used.
        const Orvel::Vector2 dir = d > 1e-8f ? diff / d : diff;
        Orvel::Vector2 correction = dir * error;
        if (i > 0)
            mNodes->mParticles[static_cast<size_t>(i)].position = a + correction;
        else
            correction = correction * 2.0f;
        next.position = c - correction;
        // The next link starts from the corrected position, which carries each change down the
        // strand within one pass.
        a = next.position;
    }
}

void SeaweedStrand::handleTouchMoved(const Orvel::Vector2& position, const Orvel::Vector2& previous)
{
    if (mLinkCount < 1)
        return;
    const float reach = 2.0f * mLinkLength;
    const Orvel::Vector2 push = (position - previous) * kFingerPush;
    for (int i = 1; i <= mLinkCount; ++i)
    {
        Orvel::Particle& node = mNodes->mParticles[static_cast<size_t>(i)];
        const Orvel::Vector2 gap = node.position - position;
        const float d = std::sqrt(gap.x * gap.x + gap.y * gap.y);
        if (d > reach)
            continue;
        // With links of 10 the reach is 20: a node 10 away gets weight 0.5, and one right at the
        // edge gets the minimum of 0.3 instead of 0.
        float weight = reach > 0.0f ? 1.0f - d / reach : 1.0f;
        if (weight < kFingerLeastWeight)
            weight = kFingerLeastWeight;
        // Moving the previous position backwards adds velocity along the finger's path without
        // making the node jump.
        node.oldPosition -= push * weight;
    }
}

} // namespace Dadez
