/*
 * Scrolls a row of pages by shifting the pages themselves, with mOffSet running from 0 at the
 * first page down to lastPageOffset() at the last. Each update() places the pages, then lets one
 * source drive the offset: a dolly comes first, then a held finger, then settling onto the slot of
 * mIndex. A linked slider works both ways, since the set writes its value as it scrolls and the
 * slider calls sliderMoved() when dragged. While the slider is held, the set does not write to it.
 */
#include "Widgets/Widget_ScrollableSet.h"

#include <cmath>

#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_Slider.h"
#include "WidgetFrameMath.h"

namespace Orvel
{

using namespace WidgetFrame;

namespace
{

// The step toward a target: the whole distance once its truncated size is at most `threshold`,
// else the given share of it.
float shareOfDistance(float distance, float threshold, float share)
{
    return std::fabs(std::trunc(distance)) > threshold ? distance * share : distance;
}

} // namespace

Widget_ScrollableSet::Widget_ScrollableSet(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_SCROLLABLE_SET, pos, size, WO_PORTRAIT_UP, 1)
    , mPageSpacing(0.7f * getSize().x)
{
}

Widget_ScrollableSet::~Widget_ScrollableSet() = default;

// Three pages spaced 700 apart give -1400, and a single page gives 0.
float Widget_ScrollableSet::lastPageOffset() const
{
    return mPageSpacing * (1.0f - static_cast<float>(mPageCount));
}

int Widget_ScrollableSet::_limitedPage(int index) const
{
    if (index <= 0)
        return 0;
    return index < mPageCount - 1 ? index : (mPageCount > 0 ? mPageCount - 1 : 0);
}

void Widget_ScrollableSet::addGroup(Widget_Group* page)
{
    // The page goes to its column of the set; its height is where its maker put it, already a place
    // on the screen, so the set's own height is not added to it a second time.
    const Vector2 world = getWorldPosition2D();
    page->setLocalPosition2D(
        Vector2(world.x + mPageSpacing * static_cast<float>(mPageCount), page->getWorldPosition2D().y));
    mPages.push_back(page);
    // Later placement starts from this stored x, so mPageX and mPages must stay in the same order
    // and length.
    mPageX.push_back(truncOr(page->getWorldPosition2D().x, 0));
    ++mPageCount;
}

void Widget_ScrollableSet::setIndex(int index)
{
    mIndex = _limitedPage(index);
    mOffSet = -static_cast<float>(mIndex) * mPageSpacing;
    _updateSlider();
}

// The negative start gives a pause before the movement. With a duration of 1, progress runs from
// -0.25 to 1.25, and since _updateDolly limits it to 0..1, the strip stands still during the first
// and last quarter.
void Widget_ScrollableSet::dollyTo(int index, float duration)
{
    mDollyDuration = duration;
    mDollyTarget = _limitedPage(index);
    mDollyProgress = duration * -0.25f;
}

// The page count is read only here, so link the slider after adding the pages. Five pages give 4
// steps and a resolution of 0.0025. The slider must not be null.
void Widget_ScrollableSet::linkSlider(Widget_Slider* slider)
{
    mSlider = slider;
    if (mPageCount >= 2)
    {
        slider->mResolution = 0.01f / static_cast<float>(mPageCount - 1);
        slider->mStepCount = mPageCount - 1;
    }
    else
    {
        // A single page (or none) has no interval to divide: the slider keeps one step of 0.01.
        slider->mResolution = 0.01f;
        slider->mStepCount = 0;
    }
    slider->linkScrollSet(this);
}

void Widget_ScrollableSet::sliderMoved(Widget_Slider* slider)
{
    if (slider != mSlider)
        return;
    const float v = slider->getValue();
    // With three pages spaced 700 apart, a value of 0.5 gives offset -700 and index trunc(1 + 0.5)
    // = 1. Clearing the velocity stops an earlier glide from carrying the strip off again.
    mOffSet = v * lastPageOffset();
    mIndex = _limitedPage(truncOr(v * static_cast<float>(mPageCount - 1) + 0.5f, 0));
    mVelocity = 0.0f;
}

void Widget_ScrollableSet::draw(SpriteBatch* batch)
{
    (void)batch;
}

void Widget_ScrollableSet::_updateSlider()
{
    if (!mSlider || mSlider->mFinger)
        return;
    float v = 0.0f;
    // An offset past the first page shows as 0, and one past the last page is limited to 1.
    if (mOffSet <= 0.0f)
        v = limited(safeDivide(mOffSet, lastPageOffset(), 0.0f), 0.0f, 1.0f);
    mSlider->setValue(v);
}

void Widget_ScrollableSet::_placePages()
{
    for (size_t i = 0; i < mPages.size(); ++i)
        mPages[i]->setLocalPosition2D(
            Vector2(static_cast<float>(mPageX[i]) + mOffSet, mPages[i]->getWorldPosition2D().y));
}

void Widget_ScrollableSet::_updateDolly(float dt)
{
    const float start = -static_cast<float>(mIndex) * mPageSpacing;
    const float end = -static_cast<float>(mDollyTarget) * mPageSpacing;
    const float t = limited(mDollyProgress, 0.0f, 1.0f);
    // The sine eases both ends: t = 0.25 covers about 15% of the way and t = 0.5 covers half. The
    // start is the slot of mIndex, not the current offset.
    mOffSet = start + (end - start) * (std::sin(t * kPi - kPi / 2.0f) * 0.5f + 0.5f);

    // A move without a positive duration ends on its first update; settling then finishes the way.
    const bool timed = mDollyDuration > 0.0f;
    if (timed)
        mDollyProgress += dt / mDollyDuration;
    const bool holdingEnd = !timed || mDollyProgress >= mDollyDuration;
    // Copied because mDollyTarget may be cleared below, before the slider needs the page number.
    const int target = mDollyTarget;
    if (!timed || mDollyProgress >= 1.25f * mDollyDuration)
    {
        mIndex = mDollyTarget;
        mDollyTarget = -1;
        mDollyProgress = -1.0f;
    }
    if (mSlider && !mSlider->mFinger)
    {
        const float pages = static_cast<float>(mPageCount - 1);
        float v = safeDivide(std::fabs(safeDivide(mOffSet, mPageSpacing, 0.0f)), pages, 0.0f);
        if (holdingEnd)
            v = safeDivide(static_cast<float>(target), pages, 0.0f);
        mSlider->setValue(limited(v, 0.0f, 1.0f));
    }
}

// Glides, applies a pending flick, then pulls the strip towards its slot or back inside the ends.
// Returns whether the slider has to be refreshed.
bool Widget_ScrollableSet::_settle(float dt)
{
    mVelocity *= mDamping;
    mOffSet += mVelocity * dt;
    bool turned = false;
    if (mReleasePending)
    {
        mReleasePending = false;
        // The flick counts only if the drag itself did not change the page; otherwise a long,
        // quick drag would turn two. A turn past either end is corrected by the limits below.
        if (mIndex == mStartIndex && mVelocity != 0.0f)
        {
            // A flick turns one page; the index stays within the pages there are.
            const int next = mVelocity < 0.0f ? mIndex + 1 : mIndex - 1;
            turned = next != mIndex;
            mIndex = next;
        }
    }
    mTimeSinceRelease += dt;
    const float last = lastPageOffset();
    if (mOffSet > 0.0f)
    {
        mOffSet += shareOfDistance(-mOffSet, 3.0f, 0.5f);
        mIndex = 0;
    }
    else if (mOffSet < last)
    {
        mOffSet += shareOfDistance(last - mOffSet, 3.0f, 0.5f);
        mIndex = mPageCount > 0 ? mPageCount - 1 : 0;
    }
    else
    {
        mIndex = _limitedPage(mIndex);
        const float slot = -static_cast<float>(mIndex) * mPageSpacing;
        if (mOffSet == slot)
            return turned;
        // With the slot at -700 and the offset at -500, the step is a quarter of -200, giving
        // -550.
        mOffSet += shareOfDistance(slot - mOffSet, 1.0f, 0.25f);
    }
    return true;
}

bool Widget_ScrollableSet::update(float dt, WidgetActionRet& ret)
{
    (void)ret;
    // Pages are placed first, so they show the offset left by the previous update and by finger
    // callbacks since then.
    _placePages();
    if (mDollyTarget != -1)
        _updateDolly(dt);
    else if (mFinger)
    {
        if (dt > 0.0f)
            mVelocity = mLastDelta / dt;
        _updateSlider();
    }
    else if (_settle(dt))
        _updateSlider();
    return false;
}

void Widget_ScrollableSet::_updateFinger(bool first)
{
    // A running dolly owns the offset and the index, so finger movement is ignored until it ends.
    if (mDollyProgress != -1.0f)
        return;
    float d = 0.0f;
    if (first)
        mVelocity = 0.0f;
    else if (mFinger)
        d = mFinger->curPos.x - mFinger->lastPos.x;
    mLastDelta = d;
    const float n = mOffSet + d;
    if (n > 0.0f || n < lastPageOffset())
        mOffSet += d * 0.5f;
    else
        mOffSet = n;
    // Adding half a spacing rounds to the nearest page: with a spacing of 700, offset -400 gives
    // 750 / 700 and page 1, while -300 gives page 0.
    const float slots = safeDivide(mPageSpacing * 0.5f + std::fabs(std::trunc(mOffSet)), mPageSpacing, 0.0f);
    const int index = truncOr(slots, 0);
    mIndex = index < mPageCount - 1 ? index : (mPageCount > 0 ? mPageCount - 1 : 0);
}

bool Widget_ScrollableSet::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    (void)info;
    if (mEnabled && mFingerId == -1 && mDollyProgress == -1.0f)
    {
        mFingerId = fingerId;
        mStartIndex = mIndex;
        _updateFinger(true);
    }
    return false;
}

bool Widget_ScrollableSet::acceptNewFingerEntered(int fingerId, FingerInfo* info)
{
    if (!mEnabled || mFinger)
        return false;
    mFingerId = fingerId;
    mStartIndex = mIndex;
    mFinger = info;
    _updateFinger(true);
    return true;
}

bool Widget_ScrollableSet::releaseFingerMoved(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    mFinger = info;
    _updateFinger(false);
    return false;
}

bool Widget_ScrollableSet::releaseFingerStayed(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    mFinger = info;
    _updateFinger(false);
    return false;
}

// Only marks the release. The next _settle() call decides on a page turn, using the velocity
// measured while the finger was held.
void Widget_ScrollableSet::_release()
{
    mTimeSinceRelease = 0.0f;
    mReleasePending = true;
    mFinger = nullptr;
    mFingerId = -1;
}

void Widget_ScrollableSet::releaseFingerUp(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    _release();
}

bool Widget_ScrollableSet::releaseFingerLeft(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    _release();
    return true;
}

void Widget_ScrollableSet::notifyFingerLost(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    _release();
}

} // namespace Orvel
