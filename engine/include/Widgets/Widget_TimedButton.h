// A circular countdown button: a touch starts or pauses a countdown; while it runs the button
// reports the time left every frame and draws the remaining and elapsed time as circle segments
// around and over its picture. It has an enabled flag of its own and disables itself at zero.
#pragma once

#include "Widgets/Widget.h"
#include "Math/Color.h"
#include "Math/Rect.h"

namespace Orvel
{

class Widget_TimedButton : public Widget
{
public:
    Widget_TimedButton(int id, Vector2 pos, Vector2 size);
    Widget_TimedButton(const Widget_TimedButton& other) = default;
    Widget_TimedButton& operator=(const Widget_TimedButton& other) = default;
    ~Widget_TimedButton() override = default;

    void init();
    void setActiveTexture(SharedPtr<Texture> texture);
    void setInactiveTexture(SharedPtr<Texture> texture);
    // Arms the countdown: the time left, clamped to 0 .. the maximum time when one is set.
    void setTimeLeft(float seconds);
    void setMaxTime(float seconds) { mMaxTime = seconds; }
    float getTimeLeft() const { return mTimeLeft; }
    bool isRunning() const { return mRunning; }
    bool isButtonEnabled() const { return mButtonEnabled; }
    // Time left as a fraction of the maximum time; 0 when there is no maximum time.
    float getFractionLeft() const;

    void setEnabled(bool enabled) override;
    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    void draw(SpriteBatch* batch) override;

    SharedPtr<Texture> mActiveTexture;
    SharedPtr<Texture> mInactiveTexture;
    Rect mActiveRect;
    Rect mInactiveRect;
    bool mButtonEnabled = false;
    bool mRunning = false;
    float mTimeLeft = 0.0f;
    float mMaxTime = 0.0f;
    Color mElapsedColor{0.0f, 0.0f, 0.0f, 0.6f};
    Color mRemainingColor{0.5f, 0.45f, 0.15f, 0.5f};
    int mBlinkCounter = 0;
    bool mPendingPress = false;
};

} // namespace Orvel
