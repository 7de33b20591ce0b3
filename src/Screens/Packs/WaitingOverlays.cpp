/*
 * Runs two overlays that load a widget layout, send a request to the platform and count time in
 * update until the wait ends. Neither clock moves before its layout has loaded, because update
 * returns early until mWidgetsLoaded is set. The first fades its widgets in and asks for the
 * downloads to stop when it gives up. The second is driven by mState: 0 waits, 1 has found
 * content, 2 has failed and 3 is finished.
 */
#include "Screens/Packs/WaitingOverlays.h"

#include <cmath>

#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"

namespace Dadez
{

namespace
{

using PackScreens::kPi;

// The callback's pointer is read as a 32-bit load status, and null counts as a failed load.
bool loaded(void* result)
{
    return result != nullptr && *static_cast<int32_t*>(result) == Orvel::WidgetHelper::LOAD_APPLIED;
}

void popOverlay()
{
    Orvel::ScreenManager::popScreen(false);
    Orvel::ScreenManager::commitScreenChanges();
}

} // namespace

void turnSpinner(Orvel::Widget* spinner, float dt)
{
    if (spinner == nullptr || !spinner->isVisible())
        return;
    // One turn takes three seconds, so dt = 0.5 adds pi / 3, a sixth of a turn.
    float angle = spinner->getLocalAngleZ() + dt * 2.0f * kPi / 3.0f;
    // std::remainder can return either end of [-pi, pi]; moving -pi to pi leaves a single value
    // for the half turn.
    angle = std::remainder(angle, 2.0f * kPi);
    if (angle <= -kPi)
        angle += 2.0f * kPi;
    spinner->setLocalAngleZ(angle);
}

// ---- Content-pack overlay ------------------------------------------------------------------------

Screen_IAPProcessing::Screen_IAPProcessing()
    : QelmScreen(SCREEN_IAP_PROCESSING)
{
}

void Screen_IAPProcessing::enter()
{
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_IAPProcessing::_finishedLoadingWidgets));
    sendPlatformMessage(MID_RequestPackContentCatalog);
}

void Screen_IAPProcessing::_finishedLoadingWidgets(void* result)
{
    if (!loaded(result))
    {
        Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_ERROR, "%s did not load\n", kLayoutPath);
        return;
    }
    // The widgets are set to zero before the flag lets draw run, so they cannot show at full
    // strength ahead of the fade.
    _setWidgetTransparencies(0.0f);
    mWidgetsLoaded = true;
}

void Screen_IAPProcessing::_setWidgetTransparencies(float opacity)
{
    for (const int id : {30, 20, 40, 1, 10})
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            widget->mTransparency = opacity;
}

void Screen_IAPProcessing::update(float dt, bool)
{
    if (!mWidgetsLoaded)
        return;
    mWidgetMgr->update(dt);
    // Nothing changes for the first 0.2 s, then the value climbs for half a second: at 0.45 s it
    // is 2 * 0.25 = 0.5.
    if (mShownTime > 0.2f && mShownTime < 0.7f)
        _setWidgetTransparencies(2.0f * (mShownTime - 0.2f));
    else if (mShownTime >= 0.7f)
        _setWidgetTransparencies(1.0f);
    mShownTime += dt;
    // Once given up, the spinner and the waiting clock stand still and the stop request is not
    // sent again.
    if (mGivenUp)
        return;
    turnSpinner(mWidgetMgr->getWidget(30), dt);
    // The clock is tested before this frame's dt is added, so giving up happens on the first
    // update after it has reached the limit.
    if (mWaitingTime >= kGiveUpTime)
    {
        sendPlatformMessage(MID_RequestStopPackContentDownloads);
        _onFail();
    }
    mWaitingTime += dt;
}

// Widget 50 takes the place of 40. handleEvent closes the overlay for either one, so it can be
// dismissed both during the wait and after a failure.
void Screen_IAPProcessing::_onFail()
{
    for (const int id : {40, 30})
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            widget->setVisible(false);
    if (Orvel::Widget* close = mWidgetMgr->getWidget(50))
        close->setVisible(true);
    if (auto* message = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, 20))
        message->setText(Orvel::TextManager::getString("ERROR_OCCURED"));
    mGivenUp = true;
}

void Screen_IAPProcessing::draw(int layer)
{
    if (!mWidgetsLoaded)
        return;
    drawWidgetsStandard(layer == 0 ? 1 : layer);
}

void Screen_IAPProcessing::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    if (widgetId == 40 || widgetId == 50)
        popOverlay();
}

// ---- Level-of-the-week overlay ------------------------------------------------------------------

Screen_LOTWProcessing::Screen_LOTWProcessing()
    : QelmScreen(SCREEN_LOTW_PROCESSING)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

void Screen_LOTWProcessing::enter()
{
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetMgr,
        Orvel::CreateMemberCallbackPtr(*this, &Screen_LOTWProcessing::_finishedLoadingWidgets));
    sendPlatformMessage(MID_RequestConnectionStatus);
}

void Screen_LOTWProcessing::_finishedLoadingWidgets(void* result)
{
    mWidgetsLoaded = loaded(result);
    if (!mWidgetsLoaded)
        Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_ERROR, "%s did not load\n", kLayoutPath);
}

void Screen_LOTWProcessing::update(float dt, bool)
{
    if (!mWidgetsLoaded)
        return;
    mWidgetMgr->update(dt);
    // State 1 is handled on the update after the wait ended. Moving on to 3 keeps the chooser from
    // being opened again on each later frame.
    if (mState == 1)
    {
        if (GameSettings::localeIsUSA)
            ScreenSettings::goInspiredByLevelSelect();
        mState = 3;
    }
    else if (mState == 0)
    {
        _updateWaiting(dt);
    }
}

// Availability is checked once, on the first update that takes the clock past the limit. Both
// outcomes leave state 0, so update does not call this again.
void Screen_LOTWProcessing::_updateWaiting(float dt)
{
    Orvel::Widget* spinner = mWidgetMgr->getWidget(30);
    turnSpinner(spinner, dt);
    mWaitTime += dt;
    if (mWaitTime <= kWaitTime)
        return;
    if (GameSettings::isInspiredByContentAvailable())
    {
        if (spinner != nullptr)
            spinner->setVisible(false);
        mState = 1;
    }
    else
    {
        _onFail();
    }
}

// Called when the wait runs out without content, or by messageRx on an offline report, which can
// come before the limit. In state 2 update only advances the widgets.
void Screen_LOTWProcessing::_onFail()
{
    for (const int id : {20, 30})
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            widget->setVisible(false);
    if (auto* text = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, 21))
    {
        text->setVisible(true);
        ScreenSettings::wrapTextInLabel(text, 1.2f);
    }
    if (Orvel::Widget* close = mWidgetMgr->getWidget(40))
        close->setVisible(true);
    mState = 2;
}

void Screen_LOTWProcessing::draw(int layer)
{
    if (!mWidgetsLoaded)
        return;
    drawWidgetsStandard(layer == 0 ? 1 : layer);
}

void Screen_LOTWProcessing::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    if (widgetId == 40)
        popOverlay();
}

bool Screen_LOTWProcessing::messageRx(const Orvel::Message& message)
{
    // Only the connection report is this overlay's; every other message goes on to the receivers
    // after it (they used to be swallowed while the overlay existed).
    if (message.getID() == MID_NotifyConnectionStatus && PackScreens::intOf(message, "IsConnected", 0) == 0)
        _onFail();
    return false;
}

} // namespace Dadez
