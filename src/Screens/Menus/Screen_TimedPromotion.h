// The time-limited promotion pop-up (screen 553), shown when the player follows a promotion link
// (`ScreenSettings::goTimedPromotion`). With "isAvailable" set it tells that the promotion is on
// (title and offer text); without it, that the promotion has ended. It fades in over the screen
// below, and the close button or the back key fades it out and pops it, once.
#pragma once

#include "Screens/Common/QelmScreen.h"

namespace Dadez
{

class Screen_TimedPromotion : public QelmScreen
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_TimedPromotion.xml";
    static constexpr float kFadeTime = 0.3f;

    enum WidgetIds
    {
        W_Veil = 1,
        W_Card = 10,
        W_Title = 20,
        W_OfferText = 21,
        W_EndedText = 22,
        W_Close = 40,
    };

    Screen_TimedPromotion();

    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;

    void _finishedLoadingWidgets(void* result);

    bool isAvailable() const { return mIsAvailable; }
    bool widgetsLoaded() const { return mWidgetsLoaded; }
    bool closing() const { return mClosing; }
    float opacity() const { return mOpacity; }

private:
    void _setOpacity(float opacity);

    bool mIsAvailable = false;
    bool mWidgetsLoaded = false;
    bool mClosing = false;
    bool mPopped = false;
    float mOpacity = 0.0f;
};

} // namespace Dadez
