// The 2-D camera: a centre position and a view size in world units, running animations (eased or
// linear moves, eased zooms, a vertical shake) and the matching orthographic projection.
#pragma once

#include <vector>

#include "Math/Vector2.h"

namespace Orvel
{

class Camera
{
public:
    enum CameraMovement
    {
        CM_DOLLY = 0,
        CM_LINEAR_DOLLY = 1,
        CM_ZOOM = 2,
        CM_SHAKE = 3,
    };

    Camera();
    Camera(const Vector2& position, const Vector2& size);

    // Direct placement; applies only while the camera is idle and returns whether it did.
    bool setPosition(const Vector2& position);
    bool setSize(const Vector2& size);
    bool changePosition(const Vector2& offset);

    const Vector2& getPosition() const { return mPosition; }
    const Vector2& getSize() const { return mSize; }
    bool isIdle() const { return mIdle; }
    float getTimeScale() const { return mTimeScale; }
    size_t getAnimationCount() const { return mKinds.size(); }
    float getAnimationElapsed(size_t i) const { return mElapsed[i]; }
    float getAnimationDuration(size_t i) const { return mDurations[i]; }
    const Vector2& getAnimationEnd(size_t i) const { return mEnds[i]; }

    void animate(CameraMovement kind, const Vector2& start, const Vector2& end, float duration);
    void animate(CameraMovement kind, const Vector2& start, const Vector2& end, float duration, float elapsed);
    void dollyToPosition(const Vector2& target, float duration);
    void linearDollyToPosition(const Vector2& target, float duration);
    void zoomToWidth(float width, float duration);
    void halfShake(float amplitude, float oscillations, float duration);
    void endAnimations(bool jumpToEnd);
    void clearAnimations();
    // True when a running animation other than a shake exists.
    bool isAnimating() const;

    Vector2 worldSizeToScreenSize(const Vector2& worldSize) const;
    void update(float dt);

    void updateViewport();
    void updateViewport(bool yDown);
    static void restoreViewport();

private:
    void _removeAnimation(size_t i);

    Vector2 mPosition;
    Vector2 mSize;
    std::vector<CameraMovement> mKinds;
    std::vector<Vector2> mStarts;
    std::vector<Vector2> mEnds;
    std::vector<float> mDurations;
    std::vector<float> mElapsed;
    bool mIdle = true;
    float mTimeScale = 1.0f;
    Vector2 mShakeOrigin;
};

// Plays a queue of scripted camera movements, each with a delay before and a hold after it.
class CameraController
{
public:
    CameraController() = default;

    void initCamera(Camera* camera);
    void queueMovement(const Vector2& position, const Vector2& size, float duration, float delay, float hold,
                       bool linear);
    bool setMovement(const Vector2& position, const Vector2& size);
    void clearQueue();
    void restoreOrig();
    bool isAnimating() const;
    bool isIdle() const { return mIdle; }
    size_t getQueueLength() const { return mPositions.size(); }
    void update(float dt);

private:
    void _removeHead();

    Camera* mCamera = nullptr;
    Vector2 mOrigPosition{0.0f, 0.0f};
    Vector2 mOrigSize{1.0f, 1.0f};
    std::vector<Vector2> mPositions;
    std::vector<Vector2> mSizes;
    std::vector<float> mDurations;
    std::vector<float> mDelays;
    std::vector<float> mHolds;
    std::vector<bool> mLinear;
    bool mIdle = true;
    float mTimer = 0.0f;
    int mCurrentIndex = 0;
};

} // namespace Orvel
