/*
 * Steps through the achievement manager's map by a numeric index and shows the entry at that index
 * in the layout's widgets. The layout's completion callback finds the widgets and fills them for
 * the first time; after that, each next or previous event moves the index and refreshes them. The
 * screen also changes state on the shared achievement manager, namely the notice duration and the
 * progress, and exit resets both.
 */
#include "Screens/Developer/Screen_AchievementsTest.h"

#include <GLES/gl.h>

#include <iterator>

#include "Flow/ScreenTypes.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/FrontendHelpers.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"

namespace Dadez
{

namespace
{
// Dereferences the singleton unchecked, so the manager must exist before this screen is entered.
Orvel::AchievementManager& achievements()
{
    return *Orvel::AchievementManager::getInstancePtr();
}
} // namespace

Screen_AchievementsTest::Screen_AchievementsTest()
    : QelmScreen(SCREEN_ACHIEVEMENTS_TEST)
{
}

void Screen_AchievementsTest::enter()
{
    // The widget pointers stay null until the callback has run successfully, which is why the code
    // that fills them checks each one.
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_AchievementsTest::_finishedLoadingWidgets));
    // Notices stay up for 10 seconds while this screen is open; exit sets the duration to 3.
    achievements().mNotificationDuration = kNoticeSecondsHere;
}

void Screen_AchievementsTest::exit()
{
    achievements().resetAchievementProgress();
    achievements().mNotificationDuration = kNoticeSecondsElsewhere;
}

void Screen_AchievementsTest::_finishedLoadingWidgets(void* result)
{
    // Only a result pointing to the int 1 counts as a loaded layout; otherwise the widgets stay
    // unset and nothing is shown.
    if (result == nullptr || *static_cast<int*>(result) != 1)
        return;
    mNameLabel = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_Name);
    mImage = mWidgetMgr->getWidget(W_Image);
    mPreEarnedLabel = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_PreEarned);
    mEarnedLabel = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_Earned);
    _updateUIForCurrentAchievement();
}

// Turns the index into a map entry by walking from the beginning, so the cost grows with the
// index. The range check also covers an empty map, where index 0 is already out of range, and
// gives null.
const Orvel::Achievement* Screen_AchievementsTest::_current() const
{
    const auto& byIdentifier = achievements().mAchievementsByIdentifier;
    if (mCurrent >= byIdentifier.size())
        return nullptr;
    return std::next(byIdentifier.begin(), static_cast<long>(mCurrent))->second;
}

std::string Screen_AchievementsTest::currentIdentifier() const
{
    const Orvel::Achievement* achievement = _current();
    return achievement != nullptr ? achievement->identifier : std::string();
}

// Wraps the text to the label's width on screen, which is the base width times the world scale: a
// base of 400 at scale 0.5 wraps at 200. The wrap uses the same text scale the label is then
// given, since lines broken for another scale would not fit the width.
void Screen_AchievementsTest::_showDescription(Orvel::Widget_Label* label, const std::string& key)
{
    if (label == nullptr)
        return;
    const std::string text = Orvel::TextManager::getString(key);
    Orvel::BitmapFont* font = label->getFont();
    const float width = label->getBaseSize().x * label->getWorldScale2D().x;
    // A label without a font gets the text unwrapped.
    label->setText(font != nullptr ? font->wrapString(text, kDescriptionScale, width) : text);
    label->mTextScale = kDescriptionScale;
    // Both scales are set after setText and to the same value, so the text is shown at the scale
    // it was wrapped for.
    label->mFittedTextScale = kDescriptionScale;
    label->_setTextTopLeft();
}

void Screen_AchievementsTest::_updateUIForCurrentAchievement()
{
    const Orvel::Achievement* achievement = _current();
    // With no achievement loaded there is nothing to show.
    if (achievement == nullptr)
        return;
    // The identifier doubles as the text key of the achievement's name.
    if (mNameLabel != nullptr)
        mNameLabel->setText(Orvel::TextManager::getString(achievement->identifier));
    if (mImage != nullptr)
        mImage->setTexture(0, Orvel::TextureManager::getManager()->getTexture(
                                  achievement->imagePath, Orvel::SharedPtr<Orvel::Callback>(),
                                  Orvel::PP_TRY_PLATFORM_VARIANTS, false));
    _showDescription(mPreEarnedLabel, achievement->preEarnedDescription);
    _showDescription(mEarnedLabel, achievement->earnedDescription);
}

void Screen_AchievementsTest::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    const size_t count = achievements().mAchievementsByIdentifier.size();
    switch (widgetId)
    {
    case W_Next:
        // An empty map must stop here: in the previous case count - 1 is unsigned and would wrap
        // to a huge index.
        if (count == 0)
            return;
        // Wraps past the end: with 3 achievements, index 2 goes to 0.
        mCurrent = mCurrent + 1 < count ? mCurrent + 1 : 0;
        mAtFirst = mCurrent == 0;
        _updateUIForCurrentAchievement();
        break;
    case W_Previous:
        if (count == 0)
            return;
        // Wraps the other way: with 3 achievements, index 0 goes to 2.
        mCurrent = mCurrent == 0 ? count - 1 : mCurrent - 1;
        mAtFirst = mCurrent == 0;
        _updateUIForCurrentAchievement();
        break;
    case W_Back:
        backKeyPressed();
        break;
    case W_Fire:
        if (const Orvel::Achievement* achievement = _current())
        {
            // Reported as complete and reset straight afterwards, so the notice can be tried
            // without the progress being kept. The reset is not limited to this one achievement.
            achievements().reportAchievement(achievement->identifier, kReportContext, 100.0f, true);
            achievements().resetAchievementProgress();
        }
        break;
    default:
        break;
    }
}

void Screen_AchievementsTest::update(float dt, bool)
{
    mWidgetMgr->update(dt);
}

void Screen_AchievementsTest::draw(int layer)
{
    if (layer == 0)
        return;
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    applyScreenProjection();
    // Must follow applyScreenProjection, which sets its own blending. A source factor of GL_ONE
    // suits colours already multiplied by their alpha.
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void Screen_AchievementsTest::backKeyPressed()
{
    // A second back press while the screen is leaving would otherwise pop another screen.
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    Orvel::ScreenManager::popScreen(false);
    Orvel::ScreenManager::commitScreenChanges();
}

} // namespace Dadez
