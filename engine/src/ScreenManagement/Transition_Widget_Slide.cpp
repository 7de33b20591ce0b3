/*
 * Slides the widgets of the top screen away, then brings in those of the screen that is on top
 * after the middle. A sweep box crosses the content, and a widget's own move starts when its
 * position falls inside the box. The value kept per widget in mWidgets is -1 before its move, the
 * time left during it and 0 after it. Widgets are moved by offsets alone, so no home positions are
 * stored. mFirstHalf selects the leg of the path the offsets come from, so it may change only
 * after the last move of the first half.
 */
#include "ScreenManagement/Transition_Widget_Slide.h"

#include <algorithm>
#include <cmath>

#include <GLES/gl.h>

#include "Widgets/Widget.h"
#include "Widgets/WidgetManager.h"
#include "Graphics/GraphicsGL.h"
#include "ScreenManagement/GameScreen.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"

namespace Orvel
{
namespace
{
constexpr float kPi = 3.1415927f;

// part / whole; a zero length counts as already complete once its start is reached, so a transition
// of length 0 never divides by zero.
float fractionOf(float part, float whole)
{
    if (whole > 0.0f)
        return part / whole;
    return part >= 0.0f ? 1.0f : 0.0f;
}

// Eased 0..1: slow at both ends, clamped outside 0..1.
float ease(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
    if (x >= 1.0f)
        return 1.0f;
    return (1.0f - std::cos(kPi * x)) * 0.5f;
}
} // namespace

void Transition_Widget_Slide::setup(float length)
{
    mElapsed = 0.0f;
    mSecondHalf = false;
    mReachedMiddle = false;
    mPauseLength = 0.0f;
    mLength = length;
    mHighestWidgetIndex = -1;
    mNumScreensInStack = -1;
    mOutPrepared = false;
    mDirectionIn = Vector2(0.0f, 1.0f);
    mDirectionOut = Vector2(0.0f, -1.0f);
    mFirstHalf = true;
    mStagger = true;
    // A reused transition forgets the widgets of its last run without reading them.
    mWidgets.clear();
    mSweepBox.clear();
}

void Transition_Widget_Slide::setup(float length, const PropertyList& properties)
{
    Transition::setup(length, properties);
    if (const Property* highest = properties.getValueForKey(tk_highestWidgetIndex))
        mHighestWidgetIndex = highest->asInt();
    if (const Property* screens = properties.getValueForKey(tk_numScreensInStack))
        mNumScreensInStack = screens->asInt();
    // The order matters: this key sets the two directions as opposites, and the two keys below may
    // then replace either one.
    if (const Property* direction = properties.getValueForKey(tk_slideDirection))
    {
        mDirectionIn = direction->asVector2();
        mDirectionOut = -mDirectionIn;
    }
    // "startPos" sets both halves to the same direction.
    if (const Property* direction = properties.getValueForKey(tk_slideDirectionIn))
        mDirectionIn = direction->asVector2();
    if (const Property* direction = properties.getValueForKey(tk_slideDirectionOut))
        mDirectionOut = direction->asVector2();
    if (const Property* stagger = properties.getValueForKey(tk_slideStagger))
        mStagger = stagger->asInt() == 1;
    if (const Property* slideIn = properties.getValueForKey(tk_widgetSlideIn))
        mPlayIn = slideIn->asInt() == 1;
    if (const Property* slideOut = properties.getValueForKey(tk_widgetSlideOut))
        mPlayOut = slideOut->asInt() == 1;
    if (mPlayIn)
        _populateWidgetManagerMap();
    _moveSweepTo(mStartPos);
}

// Fills mWidgets from the top screen and measures the box around those widgets. Without a top
// screen or a manager the map stays empty and the bounds fall back to the screen.
void Transition_Widget_Slide::_populateWidgetManagerMap()
{
    mWidgets.clear();
    AABB bounds;
    GameScreen* top = ScreenManager::peekTop();
    WidgetManager* manager = top != nullptr ? top->mWidgetMgr : nullptr;
    if (manager != nullptr)
    {
        const int lastId = std::max(mHighestWidgetIndex, manager->getHighestWidgetId());
        // Walks the manager's widgets rather than every id up to lastId, so a huge "highestWidgetIndex"
        // costs nothing; a widget counts when the lookup by its id finds that very widget.
        for (Widget* widget : manager->getWidgetsInWalkOrder())
        {
            const int id = widget->getWidgetNameAsInt();
            if (id < 0 || id > lastId || manager->getWidget(id) != widget)
                continue;
            if (widget->getWidgetType() == WT_GROUP)
                continue;
            mWidgets[widget] = -1.0f;
            widget->_updateAABB();
            if (bounds.isValid())
                bounds.expandToInclude(widget->getAABB());
            else
                bounds = AABB(widget->getAABB().mMin, widget->getAABB().mMax);
        }
    }
    _setPositionsByDirection(bounds);
}

// The bounds are widened to hold at least the screen. For bounds of 320 by 480 and direction (0,
// 1), the centre is (160, 240) and mStartPos is (160, 720), so the sweep box starts out at y 480
// to 960, touching the screen edge from outside.
void Transition_Widget_Slide::_setPositionsByDirection(AABB bounds)
{
    const AABB screen(Vector2(0.0f, 0.0f),
                      ScreenCoord::toScreen(ScreenCoord(Vector2(1.0f, 1.0f), Vector2(0.0f, 0.0f))));
    if (bounds.isValid())
        bounds.expandToInclude(screen);
    else
        bounds = screen;
    const Vector2 size = bounds.getSize();
    const Vector2 centre = bounds.getCenter();
    mStartPos = centre + size * mDirectionIn;
    mEndPos = centre + size * mDirectionOut;
    mMiddlePos = centre;
    mSweepPos = mFirstHalf ? mStartPos : centre;
    mSweepBox = AABB(mSweepPos - size * 0.5f, mSweepPos + size * 0.5f);
    mSweepBox.mValid = bounds.mValid;
}

// With stagger the sweep takes a quarter of the length and a widget's move another quarter, so
// together they fill one half.
float Transition_Widget_Slide::_moveTime() const
{
    return mLength * (mStagger ? 0.25f : 0.5f);
}

// Takes the fraction of time left, so a move runs from 1 down to 0. In the first half that leads
// from mMiddlePos to mStartPos, which carries widgets away; in the second it leads from mEndPos to
// mMiddlePos, which undoes the shift made by _offsetWidgetManagers.
Vector2 Transition_Widget_Slide::_pathAt(float remainingFraction) const
{
    const float e = ease(remainingFraction);
    if (mFirstHalf)
        return mStartPos + (mMiddlePos - mStartPos) * e;
    return mMiddlePos + (mEndPos - mMiddlePos) * e;
}

void Transition_Widget_Slide::_findWidgetsInAABB()
{
    const float moveTime = _moveTime();
    for (auto& [widget, remaining] : mWidgets)
    {
        // An exact comparison works because -1 is stored, never computed. A widget that is moving
        // or has finished must not start again.
        if (remaining != -1.0f || !mSweepBox.contains(widget->getWorldPosition2D()))
            continue;
        if (moveTime > 0.0f)
        {
            remaining = moveTime;
        }
        else
        {
            // Without time to move in, the widget takes its whole way at once.
            widget->applyPositionOffset2D(_pathAt(0.0f) - _pathAt(1.0f));
            remaining = 0.0f;
        }
    }
}

void Transition_Widget_Slide::_updateWidgetManagers(float dt)
{
    const float moveTime = _moveTime();
    if (!(moveTime > 0.0f))
        return;
    for (auto& [widget, remaining] : mWidgets)
    {
        if (!(remaining > 0.0f))
            continue;
        // The offsets are differences between path points, so they add up to the whole way however
        // the time is cut into frames. With a move time of 1 and a way of 480, a first step of 0.5
        // moves the widget by 240.
        const Vector2 before = _pathAt(remaining / moveTime);
        remaining = std::max(0.0f, remaining - dt);
        const Vector2 after = _pathAt(remaining / moveTime);
        widget->applyPositionOffset2D(after - before);
    }
}

void Transition_Widget_Slide::_offsetWidgetManagers(const Vector2& offset)
{
    for (auto& entry : mWidgets)
        entry.first->applyPositionOffset2D(offset);
}

void Transition_Widget_Slide::_finishMovingWidgets()
{
    const float moveTime = _moveTime();
    for (auto& [widget, remaining] : mWidgets)
    {
        if (remaining == 0.0f)
            continue;
        // A widget the sweep never reached still has the whole way left, hence fraction 1. Setting
        // the time to 0 afterwards makes a second call do nothing.
        const float fraction = remaining > 0.0f && moveTime > 0.0f ? remaining / moveTime : 1.0f;
        widget->applyPositionOffset2D(_pathAt(0.0f) - _pathAt(fraction));
        remaining = 0.0f;
    }
}

void Transition_Widget_Slide::_moveSweepTo(const Vector2& position)
{
    const Vector2 delta = position - mSweepPos;
    mSweepPos = position;
    mSweepBox.mMin += delta;
    mSweepBox.mMax += delta;
}

unsigned int Transition_Widget_Slide::update(float dt)
{
    mElapsed += dt;
    const float t = mElapsed;
    const float half = mLength * 0.5f;
    const float quarter = mLength * 0.25f;

    if (t < half)
    {
        if (!mPlayIn)
            return PHASE_COVERING;
        // The sweep crosses the content in the first quarter.
        _moveSweepTo(mStartPos + (mMiddlePos - mStartPos) * ease(fractionOf(t, quarter)));
        mFontDrawColor = _lerpColor(mFontStartColor, mFontColor, fractionOf(t - quarter, quarter));
        // Searching first lets a widget caught in this frame move by dt at once.
        _findWidgetsInAABB();
        _updateWidgetManagers(dt);
        return PHASE_COVERING;
    }
    if (!mSecondHalf)
    {
        _moveSweepTo(mMiddlePos);
        _findWidgetsInAABB();
        _updateWidgetManagers(dt);
        const unsigned int phase = _middle(mSecondHalf);
        // The moves above still need the first leg of the path, so the flag changes after them,
        // and only when _middle has started the second half.
        if (mSecondHalf)
            mFirstHalf = false;
        return phase;
    }
    if (t >= mLength + mPauseLength)
    {
        // Without mOutPrepared the map has not been refilled for the second half, and no widget
        // has been shifted that would need to be brought home.
        if (mPlayOut && mOutPrepared)
        {
            _moveSweepTo(mEndPos);
            _findWidgetsInAABB();
            _updateWidgetManagers(dt);
            // The new screen's widgets end at home even when the last frame comes before their moves end.
            _finishMovingWidgets();
        }
        return PHASE_FINISHED;
    }
    if (!mPlayOut)
        return PHASE_UNCOVERING;

    if (!mOutPrepared)
    {
        // The stack has changed: collect the new top screen's widgets, the sweep starting at the centre.
        _populateWidgetManagerMap();
        if (!mStagger)
            mSweepBox = AABB(mEndPos, mEndPos + ScreenCoord::sScreenSize);
        // The new widgets are displaced by the whole way only after the bounds were measured at
        // their home positions. Each widget's move then takes exactly this offset back.
        _offsetWidgetManagers(mEndPos - mMiddlePos);
        mOutPrepared = true;
    }
    // Negative during the pause, where ease gives 0 and the sweep waits at the centre. With length
    // 4 and pause 1, t = 3.5 gives 0.5.
    const float f = fractionOf(t - half - mPauseLength, quarter);
    _moveSweepTo(mMiddlePos + (mEndPos - mMiddlePos) * ease(f));
    mFontDrawColor = _lerpColor(mFontColor, mFontStartColor, f);
    _findWidgetsInAABB();
    _updateWidgetManagers(dt);
    return PHASE_UNCOVERING;
}

void Transition_Widget_Slide::draw()
{
    // Only the text overlay: the widgets draw themselves with their screens.
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    mSpriteBatch.setDefaultProjectionMatrix();
    _endCommonDraw();
}
} // namespace Orvel
