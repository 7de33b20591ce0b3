/*
 * Shows a waiting overlay with a spinner, which turns into an error card when the connection
 * report says offline or the wait lasts too long. Entering starts the layout load and asks for the
 * report. Either may come first, so the state is kept apart from the loaded flag, and a failure
 * that beat the layout is shown once the widgets exist. Each frame then fades the overlay in and
 * counts the wait. Closing works only after a failure.
 */
#include "Screens/Menus/Screen_Processing.h"

#include <algorithm>

#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Screens/Packs/WaitingOverlays.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"

namespace Dadez
{

Screen_Processing::Screen_Processing()
    : QelmScreen(SCREEN_PROCESSING)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

void Screen_Processing::enter()
{
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_Processing::_finishedLoadingWidgets));
    // The network check: the shell answers at once with 1028.
    sendPlatformMessage(MID_RequestConnectionStatus);
}

void Screen_Processing::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int32_t*>(result) != Orvel::WidgetHelper::LOAD_APPLIED)
    {
        Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_ERROR, "%s did not load\n", kLayoutPath);
        return;
    }
    mWidgetsLoaded = true;
    // Starts fully transparent, so the fade in update has no flash before it.
    _setOpacity(0.0f);
    // A report that came before the layout: show its look now.
    if (mState != State::Waiting)
        _fail(mState, mState == State::Offline ? "ERROR_NETWORK" : "ERROR_OCCURED");
}

void Screen_Processing::_setOpacity(float opacity)
{
    for (const int id : {W_Veil, W_Card, W_WaitText, W_FailText, W_Spinner, W_Close})
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            widget->mTransparency = opacity;
}

void Screen_Processing::update(float dt, bool)
{
    // Neither the fade nor the give-up clock runs until the layout is in place, so loading time
    // does not count towards the wait.
    if (!mWidgetsLoaded)
        return;
    mWidgetMgr->update(dt);
    mShownTime += dt;
    // Halfway through kFadeInTime the opacity is 0.5; the cap holds it at 1 from then on.
    _setOpacity(std::min(1.0f, mShownTime / kFadeInTime));
    if (mState != State::Waiting)
        return;
    turnSpinner(mWidgetMgr->getWidget(W_Spinner), dt);
    mWaitTime += dt;
    if (mWaitTime >= kGiveUpTime)
        _fail(State::GivenUp, "ERROR_OCCURED");
}

void Screen_Processing::_fail(State state, const char* textId)
{
    mState = state;
    // Before the layout is loaded only the state is recorded; _finishedLoadingWidgets calls again
    // with the same state to show it.
    if (!mWidgetsLoaded)
        return;
    for (const int id : {W_WaitText, W_Spinner})
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            widget->setVisible(false);
    if (auto* text = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_FailText))
    {
        text->setText(Orvel::TextManager::getString(textId));
        text->setVisible(true);
        ScreenSettings::wrapTextInLabel(text, 1.2f);
    }
    if (Orvel::Widget* close = mWidgetMgr->getWidget(W_Close))
        close->setVisible(true);
}

void Screen_Processing::_close()
{
    // The back key and the close button both end here, so neither can dismiss the overlay while it
    // is waiting. mClosing stops a second press from popping another screen.
    if (mState == State::Waiting || mClosing)
        return;
    mClosing = true;
    Orvel::ScreenManager::popScreen(false);
    Orvel::ScreenManager::commitScreenChanges();
}

void Screen_Processing::draw(int layer)
{
    if (!mWidgetsLoaded)
        return;
    // Layer 0 is drawn as layer 1; other values pass unchanged.
    drawWidgetsStandard(layer == 0 ? 1 : layer);
}

void Screen_Processing::backKeyPressed()
{
    _close();
}

void Screen_Processing::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    if (widgetId == W_Close)
        _close();
}

bool Screen_Processing::messageRx(const Orvel::Message& message)
{
    // Only an offline report changes the overlay; every message goes on to the receivers after it.
    if (message.getID() == MID_NotifyConnectionStatus && mState == State::Waiting
        && PackScreens::intOf(message, "IsConnected", 0) == 0)
        _fail(State::Offline, "ERROR_NETWORK");
    return false;
}

} // namespace Dadez
