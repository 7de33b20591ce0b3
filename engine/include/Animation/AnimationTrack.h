/*
 * Applies an animation's state at a given time to outside targets: a number, a node or a sprite
 * instance. Each track type keeps a plain back pointer to its animation. The numeric and node
 * tracks also hold shared curves, which may arrive after the load call has returned; the track
 * then uses the back pointer to raise the animation's length. The sprite track instead works from
 * a list of timed events and remembers between calls which one fired last.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Animation/AnimationTypes.h"
#include "Animation/Curve.h"
#include "Containers/SharedPtr.h"

namespace Orvel
{

// Declared only, because Animation.h includes this header and including it back would form a
// cycle.
class Animation;
class Node;
class SpriteInstance;

// Drives one float or int variable from one curve.
class NumericAnimationTrack
{
public:
    enum TargetKind : int32_t
    {
        TK_FLOAT = 0,
        TK_INT = 1
    };

    NumericAnimationTrack() = default;
    NumericAnimationTrack(const NumericAnimationTrack& other);
    NumericAnimationTrack& operator=(const NumericAnimationTrack&) = delete;

    void setAnimation(Animation* animation) { mAnimation = animation; }
    void loadCurve(const std::string& path);
    // Stores the pointer and tells mAnimation nothing, so a curve set this way does not raise the
    // animation's length by itself.
    void setCurve(const SharedPtr<Curve>& curve) { mCurve = curve; }
    const SharedPtr<Curve>& getCurve() const { return mCurve; }
    float getTrackLength() const;
    void apply(AnimationBlendMode blendMode, float time, float weight, float scale, bool screenSpace);

    // Set directly by the creator.
    int32_t mTargetKind = TK_FLOAT;
    // Carries no type, so mTargetKind must match the variable it points to, and that variable must
    // outlive its use by the track.
    void* mTarget = nullptr;

private:
    void _curveFinishedLoading(void* parameters);

    SharedPtr<Curve> mCurve;
    Animation* mAnimation = nullptr;
};

// Drives a node's position, scale, angles, skew and pivot from up to thirteen curves.
class NodeAnimationTrack
{
public:
    // Single bits that combine in mChannelFlags: position with angles gives 1 | 4 = 5.
    enum Channel : uint32_t
    {
        NC_POSITION = 1,
        NC_SCALE = 2,
        NC_ANGLES = 4,
        NC_SKEW = 8,
        NC_PIVOT = 16
    };
    enum CurveIndex
    {
        CI_POSITION_X,
        CI_POSITION_Y,
        CI_POSITION_Z,
        CI_SCALE_X,
        CI_SCALE_Y,
        CI_SCALE_Z,
        CI_ANGLE_X,
        CI_ANGLE_Y,
        CI_ANGLE_Z,
        CI_SKEW,
        CI_PIVOT_X,
        CI_PIVOT_Y,
        CI_PIVOT_Z,
        // Comes out as 13 (four groups of three plus the skew) and sizes mCurves, so a new curve
        // index must go before it.
        CI_COUNT
    };

    explicit NodeAnimationTrack(Node* node);
    // Copies the pointers as they are: the copy drives the same node and refers to the source's
    // animation until setAnimation is called.
    NodeAnimationTrack(const NodeAnimationTrack& other) = default;
    NodeAnimationTrack& operator=(const NodeAnimationTrack&) = delete;

    void setAnimation(Animation* animation) { mAnimation = animation; }
    void loadCurvesPosition(const std::string& x, const std::string& y, const std::string& z);
    void loadCurvesScale(const std::string& x, const std::string& y, const std::string& z);
    void loadCurvesAngle(const std::string& x, const std::string& y, const std::string& z);
    void loadCurveSkewGradient(const std::string& path);
    void loadCurvesPivot(const std::string& x, const std::string& y, const std::string& z);
    void setCurvePosition(const SharedPtr<Curve>& x, const SharedPtr<Curve>& y, const SharedPtr<Curve>& z);

    float getTrackLength() const { return mLength; }
    uint32_t getChannelFlags() const { return mChannelFlags; }
    Node* getNode() const { return mNode; }
    void apply(AnimationBlendMode blendMode, float time, float weight, float scale, bool screenSpace);

    // An angle brought into (-pi, pi].
    static float wrapAngle(float angle);

private:
    void _loadCurve(CurveIndex index, const std::string& path, bool scaleChannel);
    void _computeLength();
    float _evaluate(CurveIndex index, float time, bool scaleChannel) const;
    void _curveFinishedLoading(void* parameters);

    uint32_t mChannelFlags = 0;
    float mLength = 0.0f;
    SharedPtr<Curve> mCurves[CI_COUNT];
    Animation* mAnimation = nullptr;
    Node* mNode;
};

// Plays sequences on a sprite instance at given times.
class SpriteAnimationTrack
{
public:
    struct SpriteAnimationEvent
    {
        float time = 0.0f;
        float playOffset = 0.0f;
        std::string animationName;
        bool loops = false;
        bool singleFrame = false;
    };

    explicit SpriteAnimationTrack(const SharedPtr<SpriteInstance>& sprite);
    // Copies mLastFired too, so a copy continues from the source's event position unless it is
    // rewound.
    SpriteAnimationTrack(const SpriteAnimationTrack& other) = default;
    SpriteAnimationTrack& operator=(const SpriteAnimationTrack&) = delete;

    void setAnimation(Animation* animation) { mAnimation = animation; }
    void addSpriteAnimationEvent(float time, const std::string& animationName, bool loops, float playOffset,
                                 bool singleFrame);
    void apply(float time);
    // -1 stands for no event fired yet, since 0 is already the index of the first event.
    void rewind() { mLastFired = -1; }
    // The time of the last event; 0 without events.
    float getTrackLength() const;
    int getLastFired() const { return mLastFired; }
    void setLastFired(int index) { mLastFired = index; }

private:
    // Weak, so the track does not keep the sprite alive and has to allow for it being gone.
    WeakPtr<SpriteInstance> mSprite;
    Animation* mAnimation = nullptr;
    std::vector<SpriteAnimationEvent> mEvents;
    int32_t mSavedPlaybackMode = APM_LOOP;
    int mLastFired = -1;
    int mEventCount = 0;
};

} // namespace Orvel
