/*
 * An on/off switch that flips when a finger goes down and may flip back by itself. With a reset
 * delay it flips back after that time; with only a sound it does so behind the sound or a
 * one-second wait; with neither it stays. The flip back is queued on track 0 of mTimeline, which
 * update runs before it reports a change, and further presses are refused while that track holds
 * anything.
 */
#include "Widgets/Widget_Toggle.h"

#include "Action_PlayGroupSound.h"
#include "BasicActions.h"
#include "Graphics/BitmapFont.h"
#include "Widgets/Widget_Label.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Utilities/SoundManager.h"

namespace Orvel
{

SharedPtr<ActionTimeline> Widget_Toggle::_newTimeline()
{
    SharedPtr<ActionTimeline> timeline(new ActionTimeline());
    // Track 0 has to exist from the start: isPending and the queued actions use it without a
    // check.
    timeline->addTrack();
    return timeline;
}

Widget_Toggle::Widget_Toggle(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_TOGGLE, pos, size, WO_PORTRAIT_UP, 1)
    , mTimeline(_newTimeline())
{
}

// Queued callbacks are bound to the toggle that queued them, so the copy starts with an empty
// timeline of its own rather than sharing one.
Widget_Toggle::Widget_Toggle(const Widget_Toggle& other)
    : Widget(other)
    , mTimeline(_newTimeline())
{
    _copyState(other);
}

Widget_Toggle& Widget_Toggle::operator=(const Widget_Toggle& other)
{
    if (this != &other)
    {
        Widget::operator=(other);
        _copyState(other);
    }
    return *this;
}

// Copying and assigning both go through here, so a new field that is not added is lost in both.
// mTimeline stays out, as each toggle keeps its own.
void Widget_Toggle::_copyState(const Widget_Toggle& other)
{
    mTextureOn = other.mTextureOn;
    mTextureOff = other.mTextureOff;
    mTextureOnRect = other.mTextureOnRect;
    mTextureOffRect = other.mTextureOffRect;
    mTextOn = other.mTextOn;
    mTextOff = other.mTextOff;
    mTextScale = other.mTextScale;
    mTextColor = other.mTextColor;
    mAlign = other.mAlign;
    mOn = other.mOn;
    mChanged = other.mChanged;
    mResetDelay = other.mResetDelay;
    mSound = other.mSound;
}

Widget_Toggle::~Widget_Toggle()
{
    // The timeline is this toggle's own: pending spring-backs go with it.
    mTimeline = SharedPtr<ActionTimeline>();
}

void Widget_Toggle::setResetDelay(float delay)
{
    // Zero, negative and NaN delays all become -1, which acceptNewFingerDown takes as no timed
    // flip back.
    mResetDelay = delay > 0.0f ? delay : -1.0f;
}

void Widget_Toggle::setTextureOn(SharedPtr<Texture> texture)
{
    mTextureOn = texture;
    if (texture)
        mTextureOnRect = usedTextureRect(*texture);
}

void Widget_Toggle::setTextureOff(SharedPtr<Texture> texture)
{
    mTextureOff = texture;
    if (texture)
        mTextureOffRect = usedTextureRect(*texture);
}

void Widget_Toggle::_delayCallback(void* data)
{
    (void)data;
    // Inverts rather than switching off, so a toggle that was on before the press returns to on.
    mOn = !mOn;
    mChanged = true;
}

bool Widget_Toggle::isPending() const
{
    return mTimeline->getActionUnitsForTrack(0) > 0;
}

bool Widget_Toggle::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    // The pending test keeps at most one flip back in the queue, so it is done before the next
    // press counts.
    if (!mEnabled || isPending())
        return false;
    mOn = !mOn;
    mChanged = true;
    const SharedPtr<Callback> springBack = CreateMemberCallbackPtr(this, &Widget_Toggle::_delayCallback);
    if (mResetDelay > 0.0f)
    {
        mTimeline->addActionToTrack(0, new Action_TimedCallback(mResetDelay, springBack, nullptr));
        if (mSound != -1)
            SoundManager::getInstancePtr()->playSoundFromGroup(static_cast<unsigned>(mSound), 1.0f, 1.0f);
        return true;
    }
    if (mSound == -1)
        return true;
    // While system music plays the sound is left out; a one-second wait takes its place ahead of
    // the flip back.
    if (SoundManager::getInstancePtr()->systemMusicIsPlaying())
        mTimeline->addActionToTrack(0, new Action_Delay(1.0f));
    else
        mTimeline->addActionToTrack(0, new Action_PlayGroupSound(mSound, true));
    mTimeline->addActionToTrack(0, new Action_Callback(springBack, nullptr));
    return true;
}

bool Widget_Toggle::acceptNewFingerEntered(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    return false;
}

bool Widget_Toggle::releaseFingerMoved(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    return false;
}

bool Widget_Toggle::releaseFingerStayed(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    return false;
}

void Widget_Toggle::releaseFingerUp(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
}

bool Widget_Toggle::releaseFingerLeft(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    return true;
}

void Widget_Toggle::notifyFingerLost(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
}

bool Widget_Toggle::update(float dt, WidgetActionRet& ret)
{
    // Runs before the test of mChanged, so a flip back that comes due in this pass is reported by
    // this same call.
    mTimeline->execute(dt);
    if (!mChanged)
        return false;
    mChanged = false;
    ret.valBool = mOn;
    return true;
}

void Widget_Toggle::draw(SpriteBatch* batch)
{
    const float angle = _getAngle();
    const Vector2 world = getWorldPosition2D();
    const Vector2 size = getSize();
    if (mTextureOn && mTextureOff)
    {
        batch->drawQuad(mLayer, mOn ? mTextureOn : mTextureOff, world + mDrawOffset, angle, size,
                        mOn ? mTextureOnRect : mTextureOffRect, Color::White, VCBM_MODULATE);
    }
    if (mFont && (mAlign == ALIGN_LEFT_RIGHT || mAlign == ALIGN_RIGHT))
    {
        const Vector2 on = mFont->measureString(mTextOn, 1.0f) * mTextScale;
        const Vector2 off = mFont->measureString(mTextOff, 1.0f) * mTextScale;
        Vector2 onPosition;
        Vector2 offPosition;
        if (mAlign == ALIGN_RIGHT)
        {
            onPosition = world + Vector2(0.51f * size.x, -0.5f * size.y);
            offPosition = world + Vector2(0.51f * size.x, 0.5f * size.y - off.y);
        }
        else
        {
            // The labels stand 16 units clear of the sides. With a width of 100 and an off text 30
            // wide, on starts at +66 and off at -96, so that it ends at -66.
            onPosition = world + Vector2(0.5f * size.x + 16.0f, 0.5f * on.y);
            offPosition = world + Vector2(-0.5f * size.x - off.x - 16.0f, 0.5f * off.y);
        }
        batch->drawString(mLayer, mFont, mTextOn, onPosition, angle, mTextScale, mTextColor,
                          SpriteBatch::JUSTIFICATION_LEFT);
        batch->drawString(mLayer, mFont, mTextOff, offPosition, angle, mTextScale, mTextColor,
                          SpriteBatch::JUSTIFICATION_LEFT);
    }
    Widget::draw(batch);
}

} // namespace Orvel
