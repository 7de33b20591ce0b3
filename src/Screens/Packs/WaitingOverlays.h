// The two waiting overlays of downloads: the content-pack overlay (511) asks for the pack
// catalogue and gives up after 15 s; the level-of-the-week overlay (510) waits 3.5 s for the
// week's content and opens its chooser, or shows its failure look, at once when a connection
// report says the device is offline. Both turn a spinner once every three seconds.
#pragma once

#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class Screen_IAPProcessing : public QelmScreen
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_IAPProcessing.xml";
    static constexpr float kGiveUpTime = 15.0f;

    Screen_IAPProcessing();

    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Orvel::PropertyList&) override { }
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;

    void _finishedLoadingWidgets(void* result);

    bool givenUp() const { return mGivenUp; }
    float waitingTime() const { return mWaitingTime; }

private:
    void _setWidgetTransparencies(float opacity);
    void _onFail();

    bool mWidgetsLoaded = false;
    bool mGivenUp = false;
    float mWaitingTime = 0.0f;
    float mShownTime = 0.0f;
};

class Screen_LOTWProcessing : public QelmScreen, public Orvel::MessageReceiver
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_LOTWProcessing.xml";
    static constexpr float kWaitTime = 3.5f;

    Screen_LOTWProcessing();

    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Orvel::PropertyList&) override { }
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;

    void _finishedLoadingWidgets(void* result);

    int state() const { return mState; }

private:
    void _updateWaiting(float dt);
    void _onFail();

    bool mWidgetsLoaded = false;
    int mState = 0;
    float mWaitTime = 0.0f;
};

// Turns a spinner by dt at one turn in three seconds, keeping its angle within (-pi, pi].
void turnSpinner(Orvel::Widget* spinner, float dt);

} // namespace Dadez
