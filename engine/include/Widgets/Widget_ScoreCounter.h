// An integer shown as a row of digits that roll like an odometer towards a target value, one digit
// at a time; a tap on the counter raises an event.
#pragma once

#include <string>
#include <vector>

#include "Widgets/Widget.h"
#include "Math/Color.h"

namespace Orvel
{

class Widget_ScoreCounter : public Widget
{
public:
    // A digit's text with its measured size.
    struct TextLineInfo
    {
        std::string text;
        Vector2 size;
    };

    enum RollState : int32_t
    {
        RS_ROLLING = 0,
        RS_BRAKING = 1,
        RS_SETTLING = 2
    };

    Widget_ScoreCounter(int id, const Vector2& position, const Vector2& size);
    Widget_ScoreCounter(const Widget_ScoreCounter& other) = default;
    Widget_ScoreCounter& operator=(const Widget_ScoreCounter& other) = default;
    ~Widget_ScoreCounter() override = default;

    // Builds the digit texts and the shown digits from the configuration; call again after changing
    // the value, the font, the scale or the count order.
    void init();
    void setValue(int value) { mValue = value; }
    void setPadding(float left, float right, float top, float bottom);
    void setTextScale(float scale) { mTextScale = scale; }
    void setCountOrder(int order) { mCountOrder = order; }
    void setRollSpeed(float speed) { mRollSpeed = speed; }
    void setSettleTime(float seconds) { mSettleTime = seconds; }
    // The digit that position i is rolling towards.
    int targetDigit(int position) const;
    // One step of the odometer.
    void advanceToNextString();
    void setTextStartingPos();

    void setLocalPosition2D(const Vector2& position) override;
    void setBaseSize(Vector2 size) override;
    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;
    void draw(SpriteBatch* batch) override;

    void _updateBorders();

    SharedPtr<Texture> mBackgroundTexture;
    Color mBackgroundColor = Color::Black;
    Vector2 mClipTopLeft;
    Vector2 mClipSize;
    Vector2 mRollOffset;
    std::vector<TextLineInfo> mDigitStrings;
    std::vector<int> mDisplayedDigits;
    int mCurrentDigit = 0;
    int mValue = 0;
    int mLastDigitIndex = 0;
    Color mTextColor = Color::Black;
    float mPaddingLeft = 0.0f;
    float mPaddingRight = 0.0f;
    float mPaddingTop = 0.0f;
    float mPaddingBottom = 0.0f;
    float mTextScale = 1.0f;
    int mCountOrder = 0;
    int mRollDirection = 0;
    int mRollState = RS_ROLLING;
    float mRollSpeed = 0.0f;
    float mStateTime = 0.0f;
    float mBraking = 0.0f;
    float mSettleTime = 0.0f;
    int mFingerId = -1;
    bool mTouched = false;

private:
    bool _currentDigitInRange() const;
    void _advanceRoll(float dt);
};

} // namespace Orvel
