/*
 * Fades a pop-up in, waits for a close request and fades it out again, with one opacity value
 * driving its widgets. enter() starts the layout load, and the callback picks the offer or the
 * ended text and sets mWidgetsLoaded, which update() and draw() wait for. From then on update()
 * moves the opacity up or down depending on mClosing, and pops the screen once a closing fade
 * reaches zero.
 */
#include "Screens/Menus/Screen_TimedPromotion.h"

#include <algorithm>

#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/FrontendHelpers.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"

namespace Dadez
{

Screen_TimedPromotion::Screen_TimedPromotion()
    : QelmScreen(SCREEN_TIMED_PROMOTION)
{
}

void Screen_TimedPromotion::loadPropertyList(const Orvel::PropertyList& properties)
{
    // A missing key keeps the default, false, so the ended text shows. The value has to be set
    // before enter(), which reports it, and before the layout callback, which picks the texts by
    // it.
    if (const Orvel::Property* available = properties.getValueForKey("isAvailable"))
        mIsAvailable = available->asBool();
}

void Screen_TimedPromotion::enter()
{
    Frontend::sendAnalytics("page_view", {{"location", "screen_timed_promotion"},
                                          {"context", mIsAvailable ? "available" : "ended"}});
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetMgr,
        Orvel::CreateMemberCallbackPtr(*this, &Screen_TimedPromotion::_finishedLoadingWidgets));
}

void Screen_TimedPromotion::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int32_t*>(result) != Orvel::WidgetHelper::LOAD_APPLIED)
    {
        Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_ERROR, "%s did not load\n", kLayoutPath);
        return;
    }
    Frontend::setWidgetVisible(mWidgetMgr, W_Title, mIsAvailable);
    Frontend::setWidgetVisible(mWidgetMgr, W_OfferText, mIsAvailable);
    Frontend::setWidgetVisible(mWidgetMgr, W_EndedText, !mIsAvailable);
    for (const int id : {W_OfferText, W_EndedText})
        if (auto* text = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, id))
            ScreenSettings::wrapTextInLabel(text, 1.2f);
    mWidgetsLoaded = true;
    _setOpacity(0.0f);
}

void Screen_TimedPromotion::_setOpacity(float opacity)
{
    mOpacity = opacity;
    for (const int id : {W_Veil, W_Card, W_Title, W_OfferText, W_EndedText, W_Close})
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            widget->mTransparency = opacity;
}

void Screen_TimedPromotion::update(float dt, bool)
{
    if (!mWidgetsLoaded)
        return;
    mWidgetMgr->update(dt);
    // A full fade takes kFadeTime: a dt of 0.03 gives steps of 0.1, ten of them. A close request
    // during the fade-in turns round from the current opacity, so no jump shows.
    const float step = dt / kFadeTime;
    _setOpacity(std::clamp(mOpacity + (mClosing ? -step : step), 0.0f, 1.0f));
    if (mClosing && mOpacity <= 0.0f && !mPopped)
    {
        mPopped = true;
        Orvel::ScreenManager::popScreen(false);
        Orvel::ScreenManager::commitScreenChanges();
    }
}

void Screen_TimedPromotion::draw(int layer)
{
    if (!mWidgetsLoaded)
        return;
    drawWidgetsStandard(layer == 0 ? 1 : layer);
}

void Screen_TimedPromotion::backKeyPressed()
{
    if (mClosing)
        return;
    mClosing = true;
    // Without its layout there is nothing to fade: leave at once.
    if (!mWidgetsLoaded && !mPopped)
    {
        // mPopped also covers a layout that finishes loading after this pop: update() then runs
        // with mClosing set and opacity 0, and only this flag stops a second pop.
        mPopped = true;
        Orvel::ScreenManager::popScreen(false);
        Orvel::ScreenManager::commitScreenChanges();
    }
}

void Screen_TimedPromotion::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    if (widgetId == W_Close)
        backKeyPressed();
}

} // namespace Dadez
