/*
 * Loads a layout, then rewrites three of its labels from GameRoot's figures whenever a timer
 * passes its period. The load callback sets the label pointers, which stay null until it reports
 * success, and the refresh skips null ones. The widget manager destroys the labels, so the
 * pointers are good only as long as their widgets are.
 */
#include "Screens/Developer/Screen_DebugInfoOverlay.h"

#include "Flow/GameRoot.h"
#include "Flow/ScreenTypes.h"
#include "Math/ScreenCoord.h"
#include "Screens/Common/FrontendHelpers.h"
#include "Text/StringHelper.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"

namespace Dadez
{

namespace
{
// Multiplier from bytes to units of 1048576, so 52428800 becomes 50.
constexpr float kBytesToMegabytes = 1.0f / (1024.0f * 1024.0f);

// The engine's placeholder formatting: "%" and the key's letter become the value's text.
std::string formatted(const char* text, const char* key, const Orvel::Property& value)
{
    Orvel::PropertyList values;
    values.setValueForKey(key, value);
    return Orvel::StringHelper::formatString(text, values);
}
} // namespace

Screen_DebugInfoOverlay::Screen_DebugInfoOverlay()
    : QelmScreen(SCREEN_DEBUG_INFO_OVERLAY)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

void Screen_DebugInfoOverlay::enter()
{
    _buildUI();
}

void Screen_DebugInfoOverlay::_buildUI()
{
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_DebugInfoOverlay::_finishedLoadingWidgets));
}

void Screen_DebugInfoOverlay::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int*>(result) != 1)
        return;
    mFreeMemoryLabel = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_FreeMemory);
    mUsedMemoryLabel = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_UsedMemory);
    mFPSLabel = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_FPS);
}

void Screen_DebugInfoOverlay::update(float dt, bool)
{
    mRefreshTimer += dt;
    // The timer restarts from zero and drops any overshoot: with updates of 0.25 the sum 1.0 is
    // not yet greater than the limit, so the texts change at 1.25.
    if (mRefreshTimer > kRefreshSeconds)
    {
        mRefreshTimer = 0.0f;
        _refreshTexts();
    }
    mWidgetMgr->update(dt);
}

void Screen_DebugInfoOverlay::_refreshTexts()
{
    GameRoot* root = GameRoot::getInstance();
    if (root == nullptr)
        return;
    if (mFreeMemoryLabel != nullptr)
        mFreeMemoryLabel->setText(formatted("Free: %m", "m", float(root->getFreeMemory()) * kBytesToMegabytes));
    if (mUsedMemoryLabel != nullptr)
        mUsedMemoryLabel->setText(formatted("Used: %m", "m", float(root->getMemoryUsedByGame()) * kBytesToMegabytes));
    if (mFPSLabel != nullptr)
        mFPSLabel->setText(formatted("FPS: %d", "d", static_cast<int>(root->getFPS())));
}

void Screen_DebugInfoOverlay::draw(int layer)
{
    drawWidgetsStandard(layer);
}

void Screen_DebugInfoOverlay::reloadWidgets()
{
    // Cleared first, because the widgets they point to are destroyed next; a failed reload then
    // leaves them null instead of dangling.
    mFreeMemoryLabel = mUsedMemoryLabel = mFPSLabel = nullptr;
    mWidgetMgr->clearAndDestroyAllWidgets();
    delete mWidgetMgr;
    // The manager is given the screen size at construction, so a new one is made to take up the
    // current size.
    mWidgetMgr = new Orvel::WidgetManager(this, Orvel::ScreenCoord::sScreenSize);
    _buildUI();
}

} // namespace Dadez
