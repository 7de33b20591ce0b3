/*
 * Shows a short text in a loaded layout and moves it through entering, holding, leaving and
 * finished. buildUI starts the load, whose callback picks the label; after that goNotify fits the
 * text, stores the starting pose and colours and starts the entry. The owner calls update with the
 * elapsed time, which evaluates the transition curves at mTimer and changes state. The curves act
 * on the scene root, on the scale target and on the label's colours. Until a label has been found,
 * goNotify does nothing.
 */
#include "Flow/Notification.h"

#include <algorithm>

#include "Graphics/BitmapFont.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/Widget_Label.h"
#include "Math/ScreenCoord.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"

namespace Dadez
{

using Orvel::Logger;

namespace
{

constexpr const char* kTag = "KQV";

// A missing or empty curve counts as 0, so it does not lengthen the transition it belongs to.
float lastKeyPosition(const Orvel::SharedPtr<Orvel::Curve>& curve)
{
    if (!curve || curve->getKeyCount() == 0)
        return 0.0f;
    return curve->getMinMaxKeyPosition().second;
}

std::uint8_t scaledChannel(std::uint8_t channel, float factor)
{
    // The clamp comes before the cast because converting a float outside the byte range is
    // undefined: 200 times 1.5 gives 300 and is held at 255.
    return static_cast<std::uint8_t>(std::clamp(static_cast<float>(channel) * factor, 0.0f, 255.0f));
}

Orvel::Color scaledColour(const Orvel::Color& colour, float factor)
{
    return Orvel::Color(scaledChannel(colour.r, factor), scaledChannel(colour.g, factor),
                        scaledChannel(colour.b, factor), scaledChannel(colour.a, factor));
}

std::uint8_t product(std::uint8_t a, std::uint8_t b)
{
    // Adding 127 rounds to the nearest value instead of cutting off. A factor of 255 returns the
    // other value unchanged, and 128 with 128 gives 64.
    return static_cast<std::uint8_t>((static_cast<unsigned>(a) * b + 127u) / 255u);
}

Orvel::Color tinted(const Orvel::Color& colour, const Orvel::Color& tint)
{
    return Orvel::Color(product(colour.r, tint.r), product(colour.g, tint.g), product(colour.b, tint.b),
                        product(colour.a, tint.a));
}

} // namespace

// The longest of the six curves sets the length, so shorter ones have ended before the state
// changes. Run it again after changing a curve, since update compares the timer with this stored
// number. A length of 0 on the out transition has its own meaning: leaving then plays the in
// transition backwards.
void Notification::NotificationTransitionBehavior::calcTransitionLength()
{
    length = 0.0f;
    for (const auto* curve : {&positionX, &positionY, &rotation, &scaleX, &scaleY, &colour})
        length = std::max(length, lastKeyPosition(*curve));
}

Notification::Notification()
    : mWidgets(this, Orvel::ScreenCoord::sScreenSize)
{
}

Notification::~Notification()
{
    mWidgets.clearAndDestroyAllWidgets();
}

void Notification::buildUI(const std::string& path)
{
    mLayoutPath = path;
    Orvel::WidgetHelper::loadWidgetsXML(path, &mWidgets,
                                        Orvel::CreateMemberCallbackPtr(*this, &Notification::_finishedLoadingWidgets));
}

void Notification::_finishedLoadingWidgets(void* result)
{
    // The result is read as a 32-bit load status. A layout with one widget uses that widget as the
    // label; otherwise widget 1 is taken. In either case the cast leaves mLabel null if the widget
    // is not a label.
    const auto status = *static_cast<const std::int32_t*>(result);
    const std::vector<Orvel::Widget*> all = mWidgets.getWidgetsInWalkOrder();
    if (status == Orvel::WidgetHelper::LOAD_APPLIED && all.size() == 1)
        mLabel = dynamic_cast<Orvel::Widget_Label*>(all.front());
    else if (status == Orvel::WidgetHelper::LOAD_APPLIED && mWidgets.getWidget(1) != nullptr)
    {
        // A layout of several widgets (the download banners): widget 1 is the text label and
        // widget 10, when present, the one the scale curves act on.
        mLabel = dynamic_cast<Orvel::Widget_Label*>(mWidgets.getWidget(1));
        mScaleTarget = mWidgets.getWidget(10);
    }
    else
        Logger::printf(kTag, Logger::LS_ERROR, "notification layout %s: %s; it shows nothing\n", mLayoutPath.c_str(),
                       status == Orvel::WidgetHelper::LOAD_APPLIED ? "not exactly one widget" : "not loaded");
    if (mLabel != nullptr)
    {
        // The layout's own colours are saved before any show changes them, so every goNotify tints
        // from the same starting point.
        mLayoutBackground = mLabel->mBackgroundColor;
        mLayoutText = mLabel->mTextColor;
    }
    // Called after a failed load too, so an override cannot count on mLabel being set.
    widgetsLoaded();
}

void Notification::reloadWidgets()
{
    if (mLayoutPath.empty())
        return;
    // Until the load callback finds a label again, goNotify returns at once.
    mLabel = nullptr;
    mWidgets.clearAndDestroyAllWidgets();
    // The area is taken afresh, so the new layout is placed by the current screen size.
    mWidgets.mAreaSize = Orvel::ScreenCoord::sScreenSize;
    buildUI(mLayoutPath);
}

void Notification::reloadFonts()
{
    mWidgets.reloadFonts();
}

void Notification::draw(Orvel::SpriteBatch& batch)
{
    mWidgets.drawAll(batch);
}

void Notification::touchDown(int fingerId, Orvel::Vector2 position)
{
    mWidgets.touchDown(fingerId, position);
}

void Notification::touchMoved(int fingerId, Orvel::Vector2 position, Orvel::Vector2 previous)
{
    mWidgets.touchMoved(fingerId, position, previous);
}

void Notification::touchUp(int fingerId, Orvel::Vector2 position)
{
    mWidgets.touchUp(fingerId, position);
}

// The first call records the label's box as the layout gave it; later calls put it back. Without
// this, the growth made for one long text would carry over to the next. The label must not be
// null.
void Notification::_restoreLayoutBox()
{
    if (!mLayoutBoxKnown)
    {
        mLayoutBoxSize = mLabel->getBaseSize();
        mLayoutBoxPosition = mLabel->getLocalPosition2D();
        mLayoutBoxKnown = true;
    }
    mLabel->setBaseSize(mLayoutBoxSize);
    mLabel->setLocalPosition2D(mLayoutBoxPosition);
}

// Adds one line of height at a time until the text fits at three quarters of the wanted scale or
// more, or until another line would pass a third of the screen. With a line height of 40, a box
// 100 high and a screen 900 high, it tries 140, 180 and so on up to 300. The text may still be
// shrunk further if the limit is reached. The returned box is in world units.
Orvel::Vector2 Notification::_growBoxFor(const std::string& text, float scale, Orvel::Vector2 box)
{
    // At most a third of the screen high: the text keeps at least three quarters of its size.
    Orvel::BitmapFont* font = mLabel->getFont();
    const Orvel::Vector2 worldScale = mLabel->getWorldScale2D();
    const float tallest = Orvel::ScreenCoord::sScreenSize.y / 3.0f;
    const float lineHeight = font->mLineHeight * font->mDrawScale * scale;
    Orvel::Vector2 grown = box;
    float fitted = scale;
    font->wrapStringInSize(fitted, text, scale, grown);
    while (fitted < 0.75f * scale && grown.y + lineHeight <= tallest && lineHeight > 0.0f)
    {
        grown.y += lineHeight;
        fitted = scale;
        font->wrapStringInSize(fitted, text, scale, grown);
    }
    if (grown.y > box.y && worldScale.y > 0.0f)
    {
        // The growth is measured in world units, while the label's size is in its own, hence the
        // division: 80 more at a world scale of 2 is 40 units. The label moves by half of that,
        // which holds one edge in place for a box positioned by its centre.
        const float extra = (grown.y - box.y) / worldScale.y;
        mLabel->setBaseSize(Orvel::Vector2(mLayoutBoxSize.x, mLayoutBoxSize.y + extra));
        mLabel->setLocalPosition2D(mLayoutBoxPosition + Orvel::Vector2(0.0f, 0.5f * extra));
    }
    return grown;
}

void Notification::goNotify(const std::string& text, float hold)
{
    if (mLabel == nullptr)
        return;
    // The order matters: the box is reset and the base scale applied before the world scale and
    // size are read, since the fitting below relies on both.
    _restoreLayoutBox();
    mLabel->setLocalScale2D(mInTransition.baseScale);
    const Orvel::Vector2 scale = mLabel->getWorldScale2D();
    const Orvel::Vector2 base = mLabel->getBaseSize();
    // The label keeps its paddings in its own units (a layout's fractions times its size), not as
    // fractions: taken as fractions they left a negative box, and the text came out upside down.
    const Orvel::Vector2 box(std::max(1.0f, base.x * scale.x - mLabel->mPaddingLeft - mLabel->mPaddingRight),
                             std::max(1.0f, base.y * scale.y - mLabel->mPaddingTop - mLabel->mPaddingBottom));
    Orvel::BitmapFont* font = mLabel->getFont();
    const float lineHeight = font != nullptr ? font->mLineHeight * font->mDrawScale : 0.0f;
    if (lineHeight <= 0.0f)
    {
        // Without a measurable font the text goes in as it is, at the label's own scale.
        Logger::printf(kTag, Logger::LS_ERROR, "notification %s: its font is missing or has no line height\n",
                       mLayoutPath.c_str());
        mLabel->setText(text);
    }
    else
    {
        const float width = Orvel::ScreenCoord::sScreenSize.x;
        // Dividing by the line height makes text size independent of the font: a line is 21 units
        // high on screens narrower than 384 and 42 on others, before the factor. The factor grows
        // with width from 384 to 768 and then stays level. At width 768 and line height 60, d is
        // 0.7 and the factor about 1.0, or 0.8 for Japanese, giving scales near 0.7 and 0.56.
        const float d = (width < 384.0f ? 21.0f : 42.0f) / lineHeight;
        const float e = (width - 384.0f) / 384.0f;
        const bool japanese = Orvel::TextManager::mCurrentLanguage == Orvel::JAPANESE;
        const float factor = japanese ? (e > 0.0f ? 0.5f + 0.3f * std::min(1.0f, e) : 0.5f)
                                      : (e > 0.0f ? 0.8f + 0.19999999f * std::min(1.0f, e) : 0.8f);
        float fitted = d * factor;
        const Orvel::Vector2 grown = _growBoxFor(text, d * factor, box);
        // Wraps again in the final box, and fitted ends as the scale the text really got; both
        // scale fields of the label take that value.
        const std::string wrapped = font->wrapStringInSize(fitted, text, d * factor, grown);
        mLabel->setText(wrapped);
        mLabel->mTextScale = fitted;
        mLabel->mFittedTextScale = fitted;
        mLabel->_setTextTopLeft();
    }
    mHold = hold;
    mStartPosition = mInTransition.startPosition;
    mBaseScale = mInTransition.baseScale;
    // The show's colours tint the label's own (white leaves the layout's dark box and light text).
    mBackgroundColour = tinted(mLayoutBackground, mInTransition.backgroundColour);
    mTextColour = tinted(mLayoutText, mInTransition.textColour);
    mWidgets.getSceneGraph().getRoot()->setLocalPosition2D(mStartPosition);
    mState = STATE_ENTERING;
    mTimer = 0.0f;
    // Applies the pose at time 0 right away, so a draw before the next update already shows the
    // start of the entry.
    _applyTransition(mInTransition, 1.0f);
}

void Notification::goNotify(const std::string& text, float hold, Orvel::Vector2 offset)
{
    goNotify(text, hold);
    // Replaces the configured start position after the shared setup. The root stands at the bare
    // offset until the next update, which adds the position curves to it.
    mStartPosition = offset;
    mWidgets.getSceneGraph().getRoot()->setLocalPosition2D(mStartPosition);
}

Orvel::Vector2 Notification::_layoutSize()
{
    const Orvel::AABB area = mWidgets.getBoundingArea();
    return area.mMax - area.mMin;
}

// Poses the notification for the current mTimer. Position curves count in layout sizes, so a value
// of -1 on x shifts it one full width to the left. A direction of -1 mirrors movement and
// rotation, and turns a scale of 1.2 into 0.8; update and goNotify pass 1. A missing curve leaves
// its axis at the start position or at scale 1.
void Notification::_applyTransition(const NotificationTransitionBehavior& transition, float direction)
{
    Orvel::Node* root = mWidgets.getSceneGraph().getRoot();
    const Orvel::Vector2 size = _layoutSize();
    Orvel::Vector2 position = mStartPosition;
    if (transition.positionX)
        position.x += size.x * transition.positionX->evaluate(mTimer) * direction;
    if (transition.positionY)
        position.y += direction * size.y * transition.positionY->evaluate(mTimer);
    root->setLocalPosition2D(position);
    if (transition.rotation)
        root->setLocalAngleZ(direction * transition.rotation->evaluate(mTimer));

    Orvel::Vector2 factors(1.0f, 1.0f);
    Orvel::Widget* target = mScaleTarget != nullptr ? mScaleTarget : mLabel;
    for (int axis = 0; axis < 2; ++axis)
    {
        const Orvel::SharedPtr<Orvel::Curve>& curve = axis == 0 ? transition.scaleX : transition.scaleY;
        if (!curve)
            continue;
        float factor = curve->evaluate(mTimer);
        if (direction < 0.0f)
            factor = 2.0f - factor;
        (axis == 0 ? factors.x : factors.y) = factor;
        if (target != nullptr)
        {
            // A target hidden by its layout appears once a scale curve drives it.
            if (!target->isVisible())
                target->setVisible(true);
            target->setLocalScale2D(Orvel::Vector2(factors.x * mBaseScale.x, factors.y * mBaseScale.y));
        }
    }
    if (transition.colour && mLabel != nullptr)
    {
        // Scales the colours stored by goNotify, not the label's current ones, so the fade does
        // not build up from frame to frame. Alpha is scaled as well: a curve value of 0 makes both
        // colours fully transparent.
        const float c = transition.colour->evaluate(mTimer);
        mLabel->mBackgroundColor = scaledColour(mBackgroundColour, c);
        mLabel->mTextColor = scaledColour(mTextColour, c);
    }
    Logger::printf(kTag, Logger::LS_VERBOSE, "notification at (%f, %f), scale (%f, %f)\n", position.x, position.y,
                   factors.x, factors.y);
}

int Notification::update(float dt)
{
    mWidgets.update(dt);
    switch (mState)
    {
    case STATE_ENTERING:
        // The pose is applied before the time check, so the entry is also posed once with the
        // timer at or past its length before holding begins.
        _applyTransition(mInTransition, 1.0f);
        if (mTimer < mInTransition.length)
            mTimer += dt * mSpeed;
        else
            goToNextState();
        break;
    case STATE_HOLDING:
        mTimer += dt * mSpeed;
        // A negative hold never runs out by itself; the notification then stays until beginLeaving
        // or goToNextState is called.
        if (mHold >= 0.0f && mTimer > mHold)
            goToNextState();
        break;
    case STATE_LEAVING:
        // With an out transition, the timer counts up through it. Without one, the in transition
        // is replayed with the timer counting down from its length, so the notification leaves the
        // way it came.
        if (mOutTransition.length != 0.0f)
        {
            if (mTimer < mOutTransition.length)
            {
                _applyTransition(mOutTransition, 1.0f);
                mTimer += dt * mSpeed;
            }
            else
                goToNextState();
        }
        else if (mTimer > 0.0f)
        {
            _applyTransition(mInTransition, 1.0f);
            mTimer -= dt * mSpeed;
        }
        else
            goToNextState();
        break;
    default:
        break;
    }
    return mState;
}

// Each change also sets the timer the next state needs: 0 for holding, and for leaving either 0 or
// the full in length when the entry is to be played backwards. A finished notification stays
// finished.
void Notification::goToNextState()
{
    switch (mState)
    {
    case STATE_HOLDING:
        mState = STATE_LEAVING;
        mTimer = mOutTransition.length != 0.0f ? 0.0f : mInTransition.length;
        break;
    case STATE_LEAVING:
        mState = STATE_FINISHED;
        mTimer = 0.0f;
        break;
    case STATE_ENTERING:
        mState = STATE_HOLDING;
        mTimer = 0.0f;
        break;
    default:
        break;
    }
}

// Skips whatever remains of the entry or the hold, with the same timer rule as the normal change
// to leaving.
void Notification::beginLeaving()
{
    mState = STATE_LEAVING;
    mTimer = mOutTransition.length != 0.0f ? 0.0f : mInTransition.length;
}

} // namespace Dadez
