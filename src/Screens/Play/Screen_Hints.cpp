/*
 * Runs a one-shot prompt over the paused game. Properties are read before entering because they
 * pick the layout that enter() loads; the load callback then fills in the hint count and the
 * message. Unlock, skip, close and the back key each go through _leave(), which raises mLeaving
 * before it pops, and nothing here lowers that flag again. exit() lifts the pause that enter()
 * set.
 */
#include "Screens/Play/Screen_Hints.h"

#include "Data/GameSettings.h"
#include "Flow/GameRoot.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenTypes.h"
#include "Screens/Play/HintPause.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Play/Screen_MenuOverlay.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"

namespace Dadez
{

Screen_Hints::Screen_Hints()
    : QelmScreen(SCREEN_HINTS)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

Screen_Hints::~Screen_Hints() = default;

void Screen_Hints::loadPropertyList(const Orvel::PropertyList& properties)
{
    Orvel::PropertyList analytics;
    analytics.setValueForKey("location", Orvel::Property(std::string("Screen_Hints")));
    if (GameRoot* root = GameRoot::getInstance())
        root->sendAnalyticsEvent("page_view", analytics);
    mSkipButton = properties.keyExists("SkipButton") && properties["SkipButton"].asInt() != 0;
}

void Screen_Hints::enter()
{
    _buildUI();
    pauseGameUnderHints(true, true);
}

void Screen_Hints::_buildUI()
{
    Orvel::WidgetHelper::loadWidgetsXML(mSkipButton ? kSkipLayoutPath : kLayoutPath, mWidgetMgr,
                                        Orvel::CreateMemberCallbackPtr(*this, &Screen_Hints::_finishedLoadingWidgets));
}

// Walks from one percent sign to the next, stepping two characters on, so "%%" is passed over as a
// pair. With cost 1, "100%% sure: %d" skips the pair at position 3 and becomes "100%% sure: 1",
// the pair staying doubled. Text without a marker comes back unchanged.
std::string Screen_Hints::formatUnlockMessage(const std::string& localised, int cost)
{
    for (size_t at = localised.find('%'); at != std::string::npos; at = localised.find('%', at + 2))
    {
        // A percent sign at the very end has no letter after it, so the search stops and the text
        // is returned as it is.
        if (at + 1 >= localised.size())
            break;
        const char kind = localised[at + 1];
        if (kind == 'd' || kind == 'i' || kind == 's')
            return localised.substr(0, at) + std::to_string(cost) + localised.substr(at + 2);
    }
    return localised;
}

void Screen_Hints::_finishedLoadingWidgets(void* result)
{
    // A null result counts as status 0 and takes the failure path: mWidgetsLoaded stays false and
    // update() leaves the widgets alone.
    const int status = result ? *static_cast<int*>(result) : 0;
    if (status != 1)
    {
        Orvel::Logger::printf("KQJ", Orvel::Logger::LS_ERROR, "hints screen layout not loaded (%d)\n", status);
        return;
    }
    mWidgetsLoaded = true;
    if (auto* count = dynamic_cast<Orvel::Widget_Label*>(mWidgetMgr->getWidget(W_HintCount)))
        count->setText(std::to_string(GameSettings::currency.getCount(CurrencySystem::CT_Hint)));
    if (auto* message = dynamic_cast<Orvel::Widget_Label*>(mWidgetMgr->getWidget(W_Message)))
        message->setText(formatUnlockMessage(Orvel::TextManager::getString("HINT_UNLOCK_MSG"), kHintCost));
}

void Screen_Hints::exit()
{
    pauseGameUnderHints(false, true);
}

void Screen_Hints::update(float dt, bool)
{
    if (mWidgetsLoaded)
        mWidgetMgr->update(dt);
}

void Screen_Hints::draw(int layer)
{
    drawWidgetsStandard(layer);
}

void Screen_Hints::_leave()
{
    mLeaving = true;
    Orvel::ScreenManager::popScreen(false);
    Orvel::ScreenManager::commitScreenChanges();
}

void Screen_Hints::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    // A second press before the pop has been applied must neither pop another screen nor spend
    // another hint.
    if (mLeaving)
        return;
    switch (widgetId)
    {
    case W_Unlock:
        _leave();
        sendPlatformMessage(MID_RequestUnlockHint);
        break;
    // skipLevel() can end with a pop of its own, so this screen must go first or that pop would
    // meet it instead of the menu. If no pause menu is found, the press does nothing and the
    // prompt stays open.
    case W_Skip:
        if (auto* menu
            = dynamic_cast<Screen_MenuOverlay*>(Orvel::ScreenManager::getScreenWithName(SCREEN_MENU_OVERLAY)))
        {
            _leave();
            menu->skipLevel();
        }
        break;
    case W_Close:
        _leave();
        break;
    default:
        break;
    }
}

void Screen_Hints::backKeyPressed()
{
    if (mBackPressed || mLeaving)
        return;
    mBackPressed = true;
    _leave();
}

} // namespace Dadez
