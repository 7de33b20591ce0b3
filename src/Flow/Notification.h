// One kind of pop-up notice: a widget layout with one text label that comes in along transition
// curves, holds for a given time and goes out, above every screen. The notification service owns the
// registered notifications, picks the one to show, and updates, draws and forwards touches to it.
#pragma once

#include <string>

#include "Animation/Curve.h"
#include "Containers/SharedPtr.h"
#include "Widgets/Widget.h"
#include "Widgets/WidgetManager.h"
#include "Math/Color.h"
#include "Math/Vector2.h"

namespace Orvel
{
class SpriteBatch;
class Widget_Label;
} // namespace Orvel

namespace Dadez
{

class Notification : public Orvel::WidgetManagerEventHandler
{
public:
    enum State : int
    {
        STATE_ENTERING = 0,
        STATE_LEAVING = 1,
        STATE_HOLDING = 2,
        STATE_FINISHED = 3,
    };

    struct NotificationTransitionBehavior
    {
        Orvel::SharedPtr<Orvel::Curve> positionX;
        Orvel::SharedPtr<Orvel::Curve> positionY;
        Orvel::SharedPtr<Orvel::Curve> rotation;
        Orvel::SharedPtr<Orvel::Curve> scaleX;
        Orvel::SharedPtr<Orvel::Curve> scaleY;
        Orvel::SharedPtr<Orvel::Curve> colour;
        Orvel::Vector2 startPosition;
        Orvel::Vector2 baseScale;
        Orvel::Color backgroundColour{0, 0, 0, 255};
        Orvel::Color textColour{0, 0, 0, 255};
        float length = 0.0f;

        // The largest position of the last key of the curves present; 0 without curves.
        void calcTransitionLength();
    };

    Notification();
    ~Notification() override;

    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void buildUI(const std::string& path);
    void _finishedLoadingWidgets(void* result);
    virtual void widgetsLoaded() { }

    // Returns the state after the step.
    virtual int update(float dt);
    virtual void draw(Orvel::SpriteBatch& batch);
    virtual void goNotify(const std::string& text, float hold);
    virtual void goNotify(const std::string& text, float hold, Orvel::Vector2 offset);
    virtual void goToNextState();
    // The start of a download banner, which also shows the download's size; a plain notice ignores it.
    virtual void goNotifyDownload(const std::string& text, float hold, const std::string& downloadSize)
    {
        (void)downloadSize;
        goNotify(text, hold);
    }
    virtual void reloadFonts();
    virtual void reloadWidgets();
    virtual void touchDown(int fingerId, Orvel::Vector2 position);
    virtual void touchMoved(int fingerId, Orvel::Vector2 position, Orvel::Vector2 previous);
    virtual void touchUp(int fingerId, Orvel::Vector2 position);

    // Sends the notice into its leaving state at once (the service's pre-emption).
    void beginLeaving();

    int getState() const { return mState; }
    float getTimer() const { return mTimer; }
    Orvel::Widget_Label* getLabel() const { return mLabel; }
    Orvel::WidgetManager& widgets() { return mWidgets; }

    NotificationTransitionBehavior mInTransition;
    NotificationTransitionBehavior mOutTransition;
    float mSpeed = 1.0f;

protected:
    void _applyTransition(const NotificationTransitionBehavior& transition, float direction);
    Orvel::Vector2 _layoutSize();

    Orvel::WidgetManager mWidgets;
    Orvel::Widget_Label* mLabel = nullptr;
    Orvel::Vector2 mBaseScale;
    Orvel::Vector2 mStartPosition;
    Orvel::Color mBackgroundColour{0, 0, 0, 255};
    Orvel::Color mTextColour{0, 0, 0, 255};
    // The label's colours as its layout gives them (white until it has loaded).
    Orvel::Color mLayoutBackground{255, 255, 255, 255};
    Orvel::Color mLayoutText{255, 255, 255, 255};
    float mTimer = 0.0f;
    float mHold = 0.0f;
    int mState = STATE_FINISHED;
    std::string mLayoutPath;
    Orvel::Widget* mScaleTarget = nullptr;

private:
    // The label's box as the layout gives it; a long notice grows it downwards for the next lines
    // (its top edge stays), rather than shrinking its text until it cannot be read.
    void _restoreLayoutBox();
    Orvel::Vector2 _growBoxFor(const std::string& text, float scale, Orvel::Vector2 box);
    bool mLayoutBoxKnown = false;
    Orvel::Vector2 mLayoutBoxSize;
    Orvel::Vector2 mLayoutBoxPosition;
};

} // namespace Dadez
