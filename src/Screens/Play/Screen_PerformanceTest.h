// Screen 530: the first-run frame-rate calibration, pushed over a running level. It measures the frame
// rate (PerformanceProbe), lowers the graphics class while the device is too slow, stores the chosen
// "Graphics" level and "TargetFramerate" in the player's settings and starts the first pack. The
// frame times are the screen manager's dt, so a test drives the clock by the steps it gives. The back
// key does nothing: the test cannot be left.
#pragma once

#include "Screens/Play/PerformanceProbe.h"
#include "Screens/Common/QelmScreen.h"

namespace Dadez
{

class Screen_PerformanceTest : public QelmScreen
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_PerformanceTest.xml";
    static constexpr const char* kFirstPack = "LP_LEMONS";

    Screen_PerformanceTest();
    ~Screen_PerformanceTest() override;

    void loadPropertyList(const Orvel::PropertyList&) override { }
    void enter() override;
    void exit() override;
    void recreateGraphicsContext() override { }
    void beingStacked() override { }
    void regainedTop() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override { mBackPressed = true; }
    void handleEvent(int, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*) override { }

    void _finishedLoadingWidgets(void* result);
    static void reconfigureAppForRevisedGraphicSettings(bool notify, float percent);

    const PerformanceProbe& getProbe() const { return mProbe; }
    bool hasHandedOver() const { return mHandedOver; }
    bool wasBackPressed() const { return mBackPressed; }

private:
    void _applyTier(int tier);
    void _store();
    void _headToMainGame();

    PerformanceProbe mProbe;
    bool mWidgetsLoaded = false;
    bool mHandedOver = false;
    bool mBackPressed = false;
};

} // namespace Dadez
