// The first-generation menu backdrop (528): a layout with a tiled label that lies under menu screens
// and, when asked, drifts by scrolling its tiles along a direction, easing in and out over a given
// time. Screens stacked over it start a drift through their properties ("AnimateDirection" with
// "AnimateDuration") or by calling `animate`; the play-start navigation calls `animate` while its
// widget-slide transition moves the menus away. It draws on layer 0, under the menus' layer, and
// answers no button, message or back key.
//
// Menus stacked on it and the navigation reach it through its interface, Flow/MenuBackdrop.h.
#pragma once

#include <map>

#include "Flow/MenuBackdrop.h"
#include "Math/Vector2.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class Screen_MenuBackground : public QelmScreen, public Orvel::MessageReceiver, public MenuBackdrop
{
public:
    // How one registered widget drifts. Type 0 scrolls the label's tiles; type 1 only runs its time.
    struct AnimationInfo
    {
        int type = 0;
        float timeLeft = 0.0f;
        float speedFactor = 1.0f;
    };

    static constexpr const char* kLayout = "/Dadez/Data/SN_MenuBackground.xml";
    static constexpr const char* kLayoutVillain = "/Dadez/Data/SN_MenuBackground_vexler.xml";
    static constexpr int W_Tiles = 10;
    static constexpr int W_Timed = 20;
    static constexpr float kMinimumDirectionLength = 1e-8f;

    Screen_MenuBackground();

    // The backdrop on the screen stack, or null.
    static Screen_MenuBackground* findOnStack();

    // Starts (or restarts at once) the drift of every registered widget along `direction` (made unit
    // length unless it is shorter than 1e-8) over `duration` seconds: speeding up over the first half
    // and slowing over the second, or only slowing over the whole time when `easeOutOnly`. Asked before
    // the layout exists, the drift waits for it.
    void animate(const Orvel::Vector2& direction, float duration, bool easeOutOnly) override;

    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void handleEvent(int, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*) override { }

    // Read back by tests and callers.
    const std::map<Orvel::Widget*, AnimationInfo>& animations() const { return mAnimations; }
    const Orvel::Vector2& direction() const { return mDirection; }
    float duration() const { return mDuration; }
    bool easeOutOnly() const { return mEaseOutOnly; }
    bool driftPending() const { return mDriftPending; }
    // The drift velocity (tile-offset units per second, before the speed factor) at `timeLeft`.
    Orvel::Vector2 velocityAt(float timeLeft) const;

private:
    void _buildUI();
    void _finishedLoadingWidgets(void* result);

    std::map<Orvel::Widget*, AnimationInfo> mAnimations;
    Orvel::Vector2 mDirection{0.0f, 0.0f};
    float mDuration = 0.0f;
    bool mEaseOutOnly = false;
    bool mDriftPending = false;
};

} // namespace Dadez
