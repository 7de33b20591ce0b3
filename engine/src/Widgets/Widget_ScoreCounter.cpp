/*
 * Shows mValue as a row of digits that roll one after another from 0 to their targets, and reports
 * touches. init sizes the row and fills it with zeros; _advanceRoll, run by update, then moves
 * mRollOffset through rolling, braking once the target digit is up, and settling. Rolling and
 * settling both end in advanceToNextString, which changes the digit or moves mCurrentDigit on.
 * Position 0 is the leftmost digit, and mCountOrder chooses the end at which rolling begins.
 */
#include "Widgets/Widget_ScoreCounter.h"

#include <cmath>

#include "Graphics/BitmapFont.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "Text/TextManager.h"

namespace Orvel
{

namespace
{
constexpr float kPi = 3.1415927f;
}

Widget_ScoreCounter::Widget_ScoreCounter(int id, const Vector2& position, const Vector2& size)
    : Widget(id, WT_SCORE_COUNTER, position, size, WO_PORTRAIT_UP, 1)
{
    init();
    _updateBorders();
}

void Widget_ScoreCounter::init()
{
    mDigitStrings.clear();
    for (int digit = 0; digit <= 9; ++digit)
    {
        const std::string key = std::to_string(digit);
        std::string text = TextManager::getString(key);
        // A table without numerals answers with a marked key; plain digits serve then.
        if (text.empty() || text.find('*') != std::string::npos)
            text = key;
        const Vector2 size = mFont ? mFont->measureString(text, mTextScale) : Vector2::Zero;
        mDigitStrings.push_back(TextLineInfo{text, size});
    }
    // Ends up as the number of digits less one: 345 takes two divisions, so the index is 2.
    mLastDigitIndex = 0;
    for (int value = mValue; value > 9 || value < -9; value /= 10)
        ++mLastDigitIndex;
    mCurrentDigit = mCountOrder == 1 ? 0 : mLastDigitIndex;
    mDisplayedDigits.assign(static_cast<size_t>(mLastDigitIndex + 1), 0);
    mRollDirection = 0;
}

void Widget_ScoreCounter::setPadding(float left, float right, float top, float bottom)
{
    mPaddingLeft = left;
    mPaddingRight = right;
    mPaddingTop = top;
    mPaddingBottom = bottom;
    _updateBorders();
}

// Brings the wanted digit to the units place. For 345, position 0 divides by 100 and gives 3,
// while position 2 divides by 1 and gives 5.
int Widget_ScoreCounter::targetDigit(int position) const
{
    int divisor = 1;
    for (int i = 0; i < mLastDigitIndex - position; ++i)
        divisor *= 10;
    return (mValue / divisor) % 10;
}

bool Widget_ScoreCounter::_currentDigitInRange() const
{
    return mCurrentDigit >= 0 && mCurrentDigit <= mLastDigitIndex
        && mCurrentDigit < static_cast<int>(mDisplayedDigits.size());
}

// Steps the current digit by one towards its target, so 0 to 3 takes three calls. If it is already
// there, the next position becomes current. Once that has run off the end of the row, no digit
// changes any more.
void Widget_ScoreCounter::advanceToNextString()
{
    if (_currentDigitInRange())
    {
        int& shown = mDisplayedDigits[static_cast<size_t>(mCurrentDigit)];
        const int target = targetDigit(mCurrentDigit);
        if (shown > target)
        {
            --shown;
            mRollDirection = 1;
        }
        else if (shown < target)
        {
            ++shown;
            mRollDirection = 0;
        }
        else
            mCurrentDigit += mCountOrder == 1 ? 1 : -1;
    }
    // Tested after the step, because the digit may just have arrived, or the position just entered
    // may need no change, such as the 0 in 305.
    if (_currentDigitInRange() && mDisplayedDigits[static_cast<size_t>(mCurrentDigit)] == targetDigit(mCurrentDigit))
    {
        mRollState = RS_BRAKING;
        mStateTime = 0.0f;
        // The deceleration that stops the roll after one window height: speed 100 and height 50
        // give 10000 / 100 = 100, so it stops after 1 second, having covered 100 - 50 = 50.
        mBraking = mClipSize.y > 0.0f ? mRollSpeed * mRollSpeed / (2.0f * mClipSize.y) : 0.0f;
    }
    if (!mDigitStrings.empty())
        setTextStartingPos();
}

void Widget_ScoreCounter::setTextStartingPos()
{
    const float height = getSize().y;
    // Direction 1 belongs to a digit counting down, which enters from above; direction 0 to one
    // counting up, which enters from below.
    mRollOffset = Vector2(0.0f, mRollDirection == 1 ? -height / 2.0f : height / 2.0f);
}

void Widget_ScoreCounter::setLocalPosition2D(const Vector2& position)
{
    Widget::setLocalPosition2D(position);
    _updateBorders();
}

void Widget_ScoreCounter::setBaseSize(Vector2 size)
{
    Widget::setBaseSize(size);
    _updateBorders();
}

void Widget_ScoreCounter::_updateBorders()
{
    const Vector2 size = getSize();
    // Kept in world coordinates, which is why the setters for position, size and padding call this
    // after storing the change.
    mClipTopLeft = getWorldPosition2D() - size / 2.0f + Vector2(mPaddingLeft, mPaddingTop);
    mClipSize = size - Vector2(mPaddingLeft + mPaddingRight, mPaddingTop + mPaddingBottom);
}

void Widget_ScoreCounter::reset()
{
    mFingerId = -1;
}

void Widget_ScoreCounter::_advanceRoll(float dt)
{
    const float windowHeight = mClipSize.y;
    const float sign = mRollDirection == 1 ? 1.0f : -1.0f;
    const float digitHeight = mDigitStrings.empty() ? 0.0f : mDigitStrings[0].size.y;
    const float worldY = getWorldPosition2D().y;
    switch (mRollState)
    {
    case RS_ROLLING:
        if (mRollDirection == 0)
        {
            mRollOffset.y -= dt * mRollSpeed;
            if (worldY + mRollOffset.y + digitHeight / 2.0f < mClipTopLeft.y)
                advanceToNextString();
        }
        else
        {
            mRollOffset.y += dt * mRollSpeed;
            if (worldY + mRollOffset.y - digitHeight / 2.0f > mClipTopLeft.y + windowHeight)
                advanceToNextString();
        }
        break;
    case RS_BRAKING:
        mStateTime += dt;
        // While speed remains, the offset travels along the roll from half a window before the
        // centre to half a window beyond it.
        if (mRollSpeed - mStateTime * mBraking >= 0.0f)
            mRollOffset.y
                = sign * (mStateTime * mRollSpeed - mBraking * mStateTime * mStateTime / 2.0f - windowHeight / 2.0f);
        else
        {
            mStateTime = 0.0f;
            mRollState = RS_SETTLING;
        }
        break;
    case RS_SETTLING:
        // The sine below runs from 1 to -1, so the offset eases from half a window, where braking
        // left it, to 0.
        mStateTime += dt;
        // A settle time of zero or less moves on at once, which also keeps it out of the division.
        if (mStateTime > mSettleTime || mSettleTime <= 0.0f)
        {
            mStateTime = 0.0f;
            mRollState = RS_ROLLING;
            advanceToNextString();
        }
        else
            mRollOffset.y
                = sign * (windowHeight / 4.0f) * (1.0f + std::sin(kPi / 2.0f - kPi * mStateTime / mSettleTime));
        break;
    default:
        break;
    }
}

bool Widget_ScoreCounter::update(float dt, WidgetActionRet& ret)
{
    _advanceRoll(dt);
    if (!mTouched)
        return false;
    mTouched = false;
    ret.valBool = true;
    return true;
}

bool Widget_ScoreCounter::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    (void)info;
    if (mFingerId != -1)
        return false;
    mFingerId = fingerId;
    return true;
}

bool Widget_ScoreCounter::releaseFingerMoved(int fingerId, FingerInfo* info)
{
    (void)info;
    return fingerId != mFingerId;
}

bool Widget_ScoreCounter::releaseFingerStayed(int fingerId, FingerInfo* info)
{
    (void)info;
    return fingerId != mFingerId;
}

void Widget_ScoreCounter::releaseFingerUp(int fingerId, FingerInfo* info)
{
    (void)info;
    if (fingerId != mFingerId)
        return;
    mTouched = true;
    mFingerId = -1;
}

bool Widget_ScoreCounter::releaseFingerLeft(int fingerId, FingerInfo* info)
{
    (void)info;
    if (fingerId != mFingerId)
        return false;
    mFingerId = -1;
    return true;
}

void Widget_ScoreCounter::notifyFingerLost(int fingerId, FingerInfo* info)
{
    (void)info;
    if (fingerId == mFingerId)
        mFingerId = -1;
}

void Widget_ScoreCounter::draw(SpriteBatch* batch)
{
    const float angle = _getAngle();
    const Vector2 world = getWorldPosition2D();
    int layer = mLayer;
    if (mBackgroundTexture)
    {
        batch->drawQuad(layer, mBackgroundTexture, world + mDrawOffset, angle, getSize(),
                        mFingerId != -1 ? Color(128, 128, 128, 255) : mBackgroundColor, VCBM_MODULATE);
        ++layer;
    }
    if (mFont && !mDigitStrings.empty())
    {
        const Color colour = mEnabled ? mTextColor : Color(0, 0, 0, 96);
        const float width = getSize().x;
        const float digitHeight = mDigitStrings[0].size.y;
        const Rect clip(mClipTopLeft, mClipSize);
        for (size_t i = 0; i < mDisplayedDigits.size(); ++i)
        {
            const int digit = mDisplayedDigits[i];
            if (digit < 0 || digit > 9)
                continue;
            const TextLineInfo& line = mDigitStrings[static_cast<size_t>(digit)];
            const float index = static_cast<float>(i);
            // Sets the column centres one digit width plus both paddings apart: digits 20 wide,
            // paddings of 2 and a box of 72 give -24, 0 and 24.
            const float x = index * (mPaddingRight + line.size.x / 2.0f)
                + (index + 1.0f) * (mPaddingLeft + line.size.x / 2.0f) - width / 2.0f;
            // Only the digit being rolled follows mRollOffset; the others stay at rest.
            const Vector2 position = static_cast<int>(i) == mCurrentDigit ? world + mRollOffset + Vector2(x, 0.0f)
                                                                          : world + Vector2(x, -digitHeight / 2.0f);
            batch->drawStringClipped(layer, mFont, line.text, position, clip, angle, mTextScale, colour,
                                     SpriteBatch::JUSTIFICATION_CENTER);
        }
    }
    Widget::draw(batch);
}

} // namespace Orvel
