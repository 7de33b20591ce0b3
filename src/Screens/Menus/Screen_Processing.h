// The modal waiting overlay (screen 550): a veil over the screens below, a card with a waiting text
// and a turning spinner. On entering it asks the platform for the connection status; a report that
// the device is offline, or no end to the wait within kGiveUpTime, turns the card into its failure
// look (the reason and a close button). Whoever pushed it pops it when the awaited work is done;
// the player may leave only from the failure look (close button or back key).
#pragma once

#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class Screen_Processing : public QelmScreen, public Orvel::MessageReceiver
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_Processing.xml";
    static constexpr float kGiveUpTime = 20.0f;
    static constexpr float kFadeInTime = 0.3f;

    enum WidgetIds
    {
        W_Veil = 1,
        W_Card = 10,
        W_WaitText = 20,
        W_FailText = 21,
        W_Spinner = 30,
        W_Close = 40,
    };

    enum class State
    {
        Waiting,
        Offline,
        GivenUp,
    };

    Screen_Processing();

    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Orvel::PropertyList&) override { }
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;

    void _finishedLoadingWidgets(void* result);

    State state() const { return mState; }
    bool widgetsLoaded() const { return mWidgetsLoaded; }

private:
    void _fail(State state, const char* textId);
    void _close();
    void _setOpacity(float opacity);

    bool mWidgetsLoaded = false;
    bool mClosing = false;
    State mState = State::Waiting;
    float mWaitTime = 0.0f;
    float mShownTime = 0.0f;
};

} // namespace Dadez
