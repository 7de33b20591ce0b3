/*
 * Moves and sizes a 2D view over time and loads it into the GL projection matrix. Camera keeps its
 * running animations in five parallel lists: animate appends an entry, update advances the entries
 * and drops finished ones, and the direct setters refuse to act while an animation is running.
 * CameraController sits on top and feeds a camera one queued movement at a time, through delay,
 * movement and hold. Both need update called with the elapsed time; updateViewport then has to be
 * called for a new position or size to reach GL.
 */
#include "Graphics/Camera.h"

#include "Math/ScreenCoord.h"

#include <GLES/gl.h>

#include <cmath>

namespace Orvel
{

Camera::Camera() = default;

Camera::Camera(const Vector2& position, const Vector2& size)
    : mPosition(position)
    , mSize(size)
{
}

bool Camera::setPosition(const Vector2& position)
{
    if (!mIdle)
        return false;
    mPosition = position;
    return true;
}

bool Camera::setSize(const Vector2& size)
{
    if (!mIdle)
        return false;
    mSize = size;
    return true;
}

bool Camera::changePosition(const Vector2& offset)
{
    if (!mIdle)
        return false;
    mPosition += offset;
    return true;
}

void Camera::animate(CameraMovement kind, const Vector2& start, const Vector2& end, float duration)
{
    animate(kind, start, end, duration, 0.0f);
}

// The five lists share one index per animation, so they must grow and shrink together. Entries run
// side by side, not one after another: a dolly and a zoom started together both advance in the
// same update.
void Camera::animate(CameraMovement kind, const Vector2& start, const Vector2& end, float duration, float elapsed)
{
    mKinds.push_back(kind);
    mStarts.push_back(start);
    mEnds.push_back(end);
    mDurations.push_back(duration);
    mElapsed.push_back(elapsed);
    mIdle = false;
}

void Camera::dollyToPosition(const Vector2& target, float duration)
{
    animate(CM_DOLLY, mPosition, target, duration);
}

void Camera::linearDollyToPosition(const Vector2& target, float duration)
{
    animate(CM_LINEAR_DOLLY, mPosition, target, duration);
}

// The height follows the screen's aspect ratio: on a 480 by 320 screen a width of 240 gives a
// height of 160.
void Camera::zoomToWidth(float width, float duration)
{
    const Vector2& screen = ScreenCoord::sScreenSize;
    animate(CM_ZOOM, mSize, Vector2(width, width * screen.y / screen.x), duration);
}

// A shake has no target, so its start vector carries the amplitude in x and the oscillation count
// in y; update unpacks them in that order.
void Camera::halfShake(float amplitude, float oscillations, float duration)
{
    mShakeOrigin = mPosition;
    animate(CM_SHAKE, Vector2(amplitude, oscillations), Vector2(0.0f, 0.0f), duration * 2, 0.5f);
}

void Camera::endAnimations(bool jumpToEnd)
{
    if (!jumpToEnd)
    {
        mTimeScale = 4.0f;
        return;
    }
    for (size_t i = 0; i < mKinds.size(); ++i)
    {
        switch (mKinds[i])
        {
        case CM_DOLLY:
        case CM_LINEAR_DOLLY:
            mPosition = mEnds[i];
            break;
        case CM_ZOOM:
            mSize = mEnds[i];
            break;
        case CM_SHAKE:
            mPosition = mShakeOrigin;
            break;
        }
    }
    clearAnimations();
}

void Camera::clearAnimations()
{
    mKinds.clear();
    mStarts.clear();
    mEnds.clear();
    mDurations.clear();
    mElapsed.clear();
    mIdle = true;
    mTimeScale = 1.0f;
}

// A shake by itself does not count, so CameraController can start its next movement during one,
// while setPosition and setSize still refuse because mIdle is false.
bool Camera::isAnimating() const
{
    if (mIdle)
        return false;
    for (CameraMovement kind : mKinds)
    {
        if (kind != CM_SHAKE)
            return true;
    }
    return false;
}

Vector2 Camera::worldSizeToScreenSize(const Vector2& worldSize) const
{
    return worldSize / mSize * ScreenCoord::sScreenSize;
}

void Camera::_removeAnimation(size_t i)
{
    mKinds.erase(mKinds.begin() + long(i));
    mStarts.erase(mStarts.begin() + long(i));
    mEnds.erase(mEnds.begin() + long(i));
    mDurations.erase(mDurations.begin() + long(i));
    mElapsed.erase(mElapsed.begin() + long(i));
}

void Camera::update(float dt)
{
    if (mIdle)
        return;
    Vector2 shake(0.0f, 0.0f);
    for (size_t i = 0; i < mKinds.size();)
    {
        const float step = dt * mTimeScale;
        mElapsed[i] += step;
        // A move of no length lands at once; a shake of no length does nothing (no division by 0).
        const bool instant = !(mDurations[i] > 0.0f);
        const float t = instant ? 1.0f : mElapsed[i] / mDurations[i];
        const Vector2& start = mStarts[i];
        const Vector2& end = mEnds[i];
        switch (mKinds[i])
        {
        case CM_DOLLY:
        {
            // Eases in and out: t = 0.25 gives f of about 0.15, t = 0.5 gives 0.5 and t = 0.75
            // gives about 0.85.
            const float f = 0.5f - 0.5f * std::cos(float(M_PI) * t);
            mPosition = start + (end - start) * f;
            break;
        }
        case CM_LINEAR_DOLLY:
            mPosition = start + (end - start) * t;
            break;
        case CM_ZOOM:
        {
            const float f = 0.5f - 0.5f * std::cos(float(M_PI) * t);
            mSize = start + (end - start) * f;
            break;
        }
        case CM_SHAKE:
        {
            if (instant)
                break;
            const double amplitude = start.x;
            const int n = int(start.y);
            const double duration = mDurations[i];
            auto g = [&](double e)
            {
                const double u = 2.0 * e / duration + 0.5;
                return amplitude * (std::sin(n * M_PI * u) + std::cos((n + 1) * M_PI * u));
            };
            // This is the change in the wave since the previous step, not its value, because it is
            // added to mPosition, which keeps what earlier steps added unless a dolly overwrites
            // it.
            shake = Vector2(0.0f, float(g(mElapsed[i]) - g(double(mElapsed[i]) - double(step))));
            break;
        }
        }
        if (mDurations[i] < mElapsed[i])
            _removeAnimation(i);
        else
            ++i;
    }
    if (mKinds.empty())
    {
        mTimeScale = 1.0f;
        mIdle = true;
    }
    // Added after the loop because a dolly in the same pass assigns mPosition outright and would
    // wipe out the shake.
    mPosition += shake;
}

void Camera::updateViewport()
{
    updateViewport(false);
}

// The sprite batch draws at depth 0 in eye space: near and far are placed on both sides of 0 so
// that GL clipping keeps those vertices.
void Camera::updateViewport(bool yDown)
{
    // mPosition is the centre of the view: position (100, 50) with size (200, 100) shows x 0 to
    // 200 and y 0 to 100. With yDown the larger y is passed as the bottom edge, which makes y grow
    // downwards.
    const float x = mPosition.x, y = mPosition.y, w = mSize.x, h = mSize.y;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (yDown)
        glOrthof(x - w / 2, x + w / 2, y + h / 2, y - h / 2, -10.0f, 10.0f);
    else
        glOrthof(x - w / 2, x + w / 2, y - h / 2, y + h / 2, -5.0f, 5.0f);
}

void Camera::restoreViewport()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0.0f, ScreenCoord::sScreenSize.x, ScreenCoord::sScreenSize.y, 0.0f, -1.0f, 1.0f);
}

void CameraController::initCamera(Camera* camera)
{
    mCamera = camera;
    mOrigPosition = camera->getPosition();
    mOrigSize = camera->getSize();
}

// A delay of -1 is reserved: update writes it to mark a movement as started, so an entry queued
// with it would be held and dropped without moving the camera.
void CameraController::queueMovement(const Vector2& position, const Vector2& size, float duration, float delay,
                                     float hold, bool linear)
{
    mPositions.push_back(position);
    mSizes.push_back(size);
    mDurations.push_back(duration);
    mDelays.push_back(delay);
    mHolds.push_back(hold);
    mLinear.push_back(linear);
    mIdle = false;
}

bool CameraController::setMovement(const Vector2& position, const Vector2& size)
{
    mCamera->setPosition(position);
    return mCamera->setSize(size);
}

void CameraController::clearQueue()
{
    mPositions.clear();
    mSizes.clear();
    mDurations.clear();
    mDelays.clear();
    mHolds.clear();
    mLinear.clear();
    if (mCamera)
        mCamera->clearAnimations();
    mIdle = true;
}

void CameraController::restoreOrig()
{
    clearQueue();
    mCamera->setPosition(mOrigPosition);
    mCamera->setSize(mOrigSize);
}

bool CameraController::isAnimating() const
{
    return (mCamera && mCamera->isAnimating()) || !mIdle;
}

void CameraController::_removeHead()
{
    mPositions.erase(mPositions.begin());
    mSizes.erase(mSizes.begin());
    mDurations.erase(mDurations.begin());
    mDelays.erase(mDelays.begin());
    mHolds.erase(mHolds.begin());
    mLinear.erase(mLinear.begin());
}

// With delay 1, hold 0.5 and dt 0.5, two calls raise the timer from 0 to 1, the third starts the
// movement, calls return early while the camera moves, one call then raises the timer to 0.5 and
// the next drops the entry.
void CameraController::update(float dt)
{
    if (mIdle || mCamera == nullptr || mCamera->isAnimating() || mPositions.empty())
        return;
    const size_t head = size_t(mCurrentIndex);
    if (mTimer >= mDelays[head] && mDelays[head] != -1.0f)
    {
        if (mLinear[head])
            mCamera->linearDollyToPosition(mPositions[head], mDurations[head]);
        else
            mCamera->dollyToPosition(mPositions[head], mDurations[head]);
        mCamera->zoomToWidth(mSizes[head].x, mDurations[head]);
        mTimer = 0.0f;
        mDelays[head] = -1.0f;
    }
    else if (mDelays[head] == -1.0f && mTimer >= mHolds[head])
    {
        _removeHead();
        mTimer = 0.0f;
        if (mPositions.empty())
            mIdle = true;
    }
    else
    {
        mTimer += dt;
    }
}

} // namespace Orvel
