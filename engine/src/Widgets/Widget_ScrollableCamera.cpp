/*
 * Scrolls a row of pages by moving a camera instead of the pages: mOffset is the position of the
 * strip, page i rests at offset -_pageX(i), and the camera stands at x = -mOffset. Finger
 * callbacks and setIndex() change mOffset and mState, and letting go of a drag picks the page to
 * settle on. Each update() then advances the state, works out which page is nearest, moves the
 * camera, and shifts the widget, dots and movable groups along so that they hold their place on
 * screen.
 */
#include "Widgets/Widget_ScrollableCamera.h"

#include <cmath>
#include <cstdio>

#include "Graphics/Camera.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_Label.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "WidgetFrameMath.h"

namespace Orvel
{

using namespace WidgetFrame;

namespace
{

void logFinger(const char* line, int fingerId)
{
    Logger::printf("Orvel", Logger::LS_DEBUG, line, fingerId);
}

} // namespace

Widget_ScrollableCamera::Widget_ScrollableCamera(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_SCROLLABLE_CAMERA, pos, size, WO_PORTRAIT_UP, 1)
    , mDragThreshold(ScreenCoord::sScreenSize.x * 0.0390625f)
{
}

Widget_ScrollableCamera::~Widget_ScrollableCamera() = default;

float Widget_ScrollableCamera::_pageX(int index) const
{
    return mPages[static_cast<size_t>(index)]->getLocalPosition2D().x;
}

// Stores the widget's distance from the camera, which update() maintains from then on, so both
// must be at their starting places when this is called.
void Widget_ScrollableCamera::initCamera(Camera* camera)
{
    mCamera = camera;
    if (mCamera != nullptr)
        mBoxOffsetFromCamera = getLocalPosition2D().x - mCamera->getPosition().x;
}

// Without taking the camera's x away, the scrolling caused by a drag would be read back as further
// finger movement.
float Widget_ScrollableCamera::_onScreenX(const Vector2& position) const
{
    return mCamera != nullptr ? position.x - mCamera->getPosition().x : position.x;
}

int Widget_ScrollableCamera::_limitedPage(int index) const
{
    const int last = mPageCount > 0 ? mPageCount - 1 : 0;
    return index < 0 ? 0 : (index > last ? last : index);
}

void Widget_ScrollableCamera::setPaginationTextures(SharedPtr<Texture> on, SharedPtr<Texture> off)
{
    mDotOnTexture = on;
    mDotOffTexture = off;
}

// Pages must be added from left to right, because _updatePagePosition searches them in that order.
// If the dot cannot be made, the page is still added.
void Widget_ScrollableCamera::addGroup(Widget_Group* page, bool withDot)
{
    mPages.push_back(page);
    if (withDot)
        createFakeSliderIndex(mPageCount);
    ++mPageCount;
}

void Widget_ScrollableCamera::createFakeSliderIndex(int index)
{
    if (!mWidgetManager)
    {
        Logger::printf("Orvel", Logger::LS_ERROR,
                       "Widget_ScrollableCamera: dot %d needs the widget in a manager first\n", index);
        return;
    }
    const Vector2 screen = ScreenCoord::sScreenSize;
    const float w = 0.025f * screen.x;
    // On a screen 1000 wide, w is 25 and dots stand 32.5 apart, so index 2 lands at -54 + 65 = 11.
    const Vector2 position(-0.054f * screen.x + static_cast<float>(index) * w * 1.3f, 0.96f * screen.y);
    auto* dot = new Widget_Label(kDotIdBase + index, position, Vector2(w, w), mDotOffTexture);
    dot->setPadding(0.0f, 0.0f, 0.0f, 0.0f);
    dot->mAllowCustomize = true;
    dot->setLayer(10);
    dot->mTextColor = Color(255, 255, 255, 255);
    mWidgetManager->addWidget(dot, 0);
    mDots.push_back(dot);
    mDotX.push_back(truncOr(dot->getWorldPosition2D().x, 0));
    _updateSlider();
}

void Widget_ScrollableCamera::addMovableGroup(Widget_Group* group)
{
    mMovableGroups.push_back(group);
    mMovableX.push_back(truncOr(group->getWorldPosition2D().x, 0));
}

// A time of exactly 0 asks for a jump, which only an idle strip accepts and the next update()
// carries out. Other times start a move at constant speed that replaces the current state, a drag
// included.
void Widget_ScrollableCamera::setIndex(int index, float time)
{
    if (mPageCount == 0)
        return;
    if (time == 0.0f)
    {
        if (mState != SCS_IDLE)
            return;
        mTargetIndex = _limitedPage(index);
        mState = SCS_JUMPING;
        return;
    }
    const int target = _limitedPage(index);
    mAnimTarget = target;
    mVelocity = safeDivide(-_pageX(target) - mOffset, time, 0.0f);
    mAnimTime = 0.0f;
    mAnimDuration = time;
    mState = SCS_ANIMATING;
}

void Widget_ScrollableCamera::offsetSlider(Vector2 offset)
{
    for (size_t j = 0; j < mDots.size(); ++j)
    {
        mDots[j]->applyPositionOffset2D(offset);
        mDotX[j] = truncOr(mDots[j]->getWorldPosition2D().x, 0);
    }
}

void Widget_ScrollableCamera::_updateSlider()
{
    for (size_t j = 0; j < mDots.size(); ++j)
        mDots[j]->_setTexture(0, static_cast<int>(j) == mCurrentIndex ? mDotOnTexture : mDotOffTexture);
}

void Widget_ScrollableCamera::draw(SpriteBatch* batch)
{
    for (Widget_Label* dot : mDots)
        dot->draw(batch);
}

// Advances the current state by one update and returns whether the dots need new textures. A drag
// returns false, so dragging alone does not change which dot is lit.
bool Widget_ScrollableCamera::_stateStep(float dt)
{
    switch (mState)
    {
    case SCS_DRAGGING:
        if (dt > 0.0f)
            mVelocity = mLastDelta / dt;
        return false;
    case SCS_SETTLING:
    {
        mVelocity *= mDamping;
        mOffset += mVelocity * dt;
        // What is left is measured after the damped speed has been applied. With 40 to go, an
        // inner page takes a quarter, 10, while the first or last page takes half, 20. Once the
        // truncated distance is small enough, the whole rest is taken in one step.
        const float r = -_pageX(mTargetIndex) - mOffset;
        float step = r;
        if (mTargetIndex == 0 || mTargetIndex == mPageCount - 1)
        {
            if (std::fabs(std::trunc(r)) > 3.0f)
                step = r * 0.5f;
        }
        else if (std::fabs(std::trunc(r)) > 1.0f)
        {
            step = r * 0.25f;
            if (mSlowSettle)
                step *= mDamping;
        }
        // The update that covers the last stretch still returns false; the state ends on a later
        // one that finds exactly nothing left.
        if (step != 0.0f)
        {
            mOffset += step;
            return false;
        }
        mState = SCS_IDLE;
        mCurrentIndex = mTargetIndex;
        return true;
    }
    case SCS_ANIMATING:
        mAnimTime += dt;
        if (mAnimTime > mAnimDuration)
        {
            mOffset = -_pageX(mAnimTarget);
            mState = SCS_IDLE;
        }
        else
            mOffset += mVelocity * dt;
        return true;
    case SCS_JUMPING:
        mOffset = -_pageX(mTargetIndex);
        mState = SCS_IDLE;
        mCurrentIndex = mTargetIndex;
        return true;
    default:
        return false;
    }
}

// Turns mOffset into a fractional page index, used on release, and the nearest whole page. i is
// the first page whose rest offset lies below mOffset. With pages at 0, 800 and 1600 and an offset
// of -1000, i is 2 and the fraction is 2 + 600 / -800 = 1.25, so page 1 is current.
void Widget_ScrollableCamera::_updatePagePosition()
{
    int i = 0;
    while (i < mPageCount && !(-_pageX(i) < mOffset))
        ++i;
    // Beyond either end there is no neighbouring page to measure against, so half a screen width
    // counts as one page.
    const float h = 0.5f * ScreenCoord::sScreenSize.x;
    float f = 0.0f;
    if (i == 0)
        f = safeDivide(-(mOffset + _pageX(0)), h, 0.0f);
    else if (i == mPageCount)
        f = static_cast<float>(mPageCount - 1) - safeDivide(mOffset + _pageX(mPageCount - 1), h, 0.0f);
    else
        f = static_cast<float>(i) + safeDivide(mOffset + _pageX(i), _pageX(i - 1) - _pageX(i), 0.0f);
    mIndexFraction = f;
    const double nearest = std::trunc(static_cast<double>(f) + 0.5);
    // Converting a value outside the range of int is undefined, so such values become 0 first.
    const int index = std::isfinite(nearest) && std::fabs(nearest) < 2.0e9 ? static_cast<int>(nearest) : 0;
    mCurrentIndex = index < mPageCount - 1 ? index : mPageCount - 1;
}

// Subtracting mOffset cancels the camera's travel: at offset -800 a dot with base x 11 moves to
// 811, still 11 from a camera at 800.
void Widget_ScrollableCamera::_keepFixedOnScreen()
{
    for (size_t j = 0; j < mDots.size(); ++j)
        mDots[j]->setLocalPosition2D(Vector2(static_cast<float>(mDotX[j]) - mOffset, mDots[j]->getWorldPosition2D().y));
    for (size_t j = 0; j < mMovableGroups.size(); ++j)
        mMovableGroups[j]->setLocalPosition2D(
            Vector2(static_cast<float>(mMovableX[j]) - mOffset, mMovableGroups[j]->getWorldPosition2D().y));
}

bool Widget_ScrollableCamera::update(float dt, WidgetActionRet& ret)
{
    (void)ret;
    // Without pages there is no slot to settle on or to measure against.
    if (mPageCount > 0)
    {
        const bool refreshDots = _stateStep(dt);
        _updatePagePosition();
        if (refreshDots)
            _updateSlider();
    }
    if (mCamera && !mCameraFrozen)
        mCamera->setPosition(Vector2(-mOffset, mCamera->getPosition().y));
    if (mCamera)
        setLocalPosition2D(Vector2(mCamera->getPosition().x + mBoxOffsetFromCamera, getLocalPosition2D().y));
    _keepFixedOnScreen();
    return false;
}

void Widget_ScrollableCamera::_updateFinger(bool first)
{
    float d = 0.0f;
    if (first)
    {
        mLastDelta = 0.0f;
        mVelocity = 0.0f;
    }
    else if (mFinger)
    {
        const float onScreen = _onScreenX(mFinger->curPos);
        d = onScreen - mLastFingerX;
        mLastDelta = d;
        Logger::printf("Orvel", Logger::LS_VERBOSE, "curPos: %f, lastPos: %f\n", static_cast<double>(onScreen),
                       static_cast<double>(mLastFingerX));
        mLastFingerX = onScreen;
    }
    if (mPageCount == 0)
        return;
    const float n = mOffset + d;
    // Past the first or last page the strip follows at half rate, so a move of 20 shifts it by 10,
    // while mLastDelta keeps the full 20 for the speed.
    if (n > -_pageX(0) || n < -_pageX(mPageCount - 1))
        mOffset += d * 0.5f;
    else
        mOffset = n;
}

// Uses the speed and fraction left by the last update(). At fraction 1.25, a negative speed goes
// on to page 2, while a positive or zero speed goes to page 1. Outside a drag nothing is chosen,
// so lifting the finger does not cut an animation short.
void Widget_ScrollableCamera::_choosePageOnRelease()
{
    if (mState != SCS_DRAGGING)
        return;
    const float f = mIndexFraction;
    float target = 0.0f;
    if (mVelocity < 0.0f)
        target = std::trunc(f) + 1.0f;
    else if (mVelocity > 0.0f)
        target = std::trunc(f);
    else
        target = std::trunc(f + 0.5f);
    mTargetIndex = _limitedPage(truncOr(target, 0));
    mState = SCS_SETTLING;
}

void Widget_ScrollableCamera::_letGo()
{
    mFingerId = -1;
    _choosePageOnRelease();
    mFinger = nullptr;
}

// Halts a settling strip and notes where the finger went down, but leaves mFinger unset; the
// entered, moved and stayed callbacks store it.
bool Widget_ScrollableCamera::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    if (!mEnabled)
        return false;
    logFinger("Widget_ScrollableCamera::acceptNewFingerDown(%d)\n", fingerId);
    if (mFingerId == -1 && mState != SCS_ANIMATING)
    {
        mFingerId = fingerId;
        mLastFingerX = _onScreenX(info->curPos);
        mDownPosition = Vector2(mLastFingerX, info->curPos.y);
        _updateFinger(true);
        mState = SCS_DRAGGING;
    }
    return false;
}

bool Widget_ScrollableCamera::acceptNewFingerEntered(int fingerId, FingerInfo* info)
{
    if (!mEnabled)
        return false;
    logFinger("Widget_ScrollableCamera::acceptNewFingerEntered(%d)\n", fingerId);
    // Until the finger has moved mDragThreshold sideways from where it went down, it is refused;
    // vertical movement does not count towards that distance.
    if (std::fabs(_onScreenX(info->curPos) - mDownPosition.x) < mDragThreshold || mFinger
        || mState == SCS_ANIMATING)
        return false;
    mFinger = info;
    mFingerId = fingerId;
    // Taken over from a card or button the finger went down on: the strip catches up with the
    // finger from where it went down, and that move counts for the speed of a quick flick.
    _updateFinger(true);
    mState = SCS_DRAGGING;
    mLastFingerX = mDownPosition.x;
    _updateFinger(false);
    return true;
}

bool Widget_ScrollableCamera::releaseFingerStayed(int fingerId, FingerInfo* info)
{
    logFinger("Widget_ScrollableCamera::releaseFingerStayed(%d)\n", fingerId);
    mFinger = info;
    return false;
}

bool Widget_ScrollableCamera::releaseFingerMoved(int fingerId, FingerInfo* info)
{
    logFinger("Widget_ScrollableCamera::releaseFingerMoved(%d)\n", fingerId);
    mFinger = info;
    if (mState != SCS_ANIMATING)
    {
        _updateFinger(false);
        mState = SCS_DRAGGING;
    }
    return false;
}

void Widget_ScrollableCamera::releaseFingerUp(int fingerId, FingerInfo* info)
{
    (void)info;
    logFinger("Widget_ScrollableCamera::releaseFingerUp(%d)\n", fingerId);
    _letGo();
}

bool Widget_ScrollableCamera::releaseFingerLeft(int fingerId, FingerInfo* info)
{
    (void)info;
    logFinger("Widget_ScrollableCamera::releaseFingerLeft(%d)\n", fingerId);
    _letGo();
    return true;
}

void Widget_ScrollableCamera::notifyFingerLost(int fingerId, FingerInfo* info)
{
    (void)info;
    logFinger("Widget_ScrollableCamera::notifyFingerLost(%d)\n", fingerId);
    _letGo();
}

} // namespace Orvel
