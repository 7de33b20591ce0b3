/*
 * Builds a grid of language buttons by copying two template widgets, then tracks which one is
 * selected without changing the game until the confirm button is used. Confirming a new language
 * sets mApplying, and update() then walks through mApplyStep, one step per call, to show a widget,
 * switch language and fonts, and leave. The button id ties the parts together: W_FirstButton + i
 * stands for entry i of GameSettings::mLanguageList.
 */
#include "Screens/Menus/Screen_Languages.h"

#include <map>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Screens/Menus/FontRefresh.h"
#include "Screens/Common/FrontendHelpers.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"

namespace Dadez
{

namespace
{
constexpr const char* kDefaultPicture = "KQJ_UI_lg_english.png";
}

Screen_Languages::Screen_Languages()
    : QelmScreen(SCREEN_LANGUAGES)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

// The table is built on the first call and kept; a language without an entry gets the English
// picture.
std::string Screen_Languages::_getTextureNameForLanguage(Orvel::Language language)
{
    static const std::map<Orvel::Language, const char*> pictures = {
        {Orvel::ENGLISH_NTSC, "KQJ_UI_lg_english.png"},
        {Orvel::FRENCH_NTSC, "KQJ_UI_lg_french.png"},
        {Orvel::ITALIAN, "KQJ_UI_lg_italian.png"},
        {Orvel::GERMAN, "KQJ_UI_lg_german.png"},
        {Orvel::SPANISH_NTSC, "KQJ_UI_lg_spanish.png"},
        {Orvel::JAPANESE, "KQJ_UI_lg_japanese.png"},
        {Orvel::CHINESE_SIMPLIFIED, "KQJ_UI_lg_chinese_simp.png"},
        {Orvel::CHINESE_TRADITIONAL, "KQJ_UI_lg_chinese_trad.png"},
        {Orvel::RUSSIAN, "KQJ_UI_lg_russian.png"},
        {Orvel::KOREAN, "KQJ_UI_lg_korean.png"},
        {Orvel::PORTUGUESE_BRAZILIAN, "KQJ_UI_lg_portuguese.png"},
    };
    const auto picture = pictures.find(language);
    return picture != pictures.end() ? picture->second : kDefaultPicture;
}

void Screen_Languages::enter()
{
    Frontend::sendAnalytics("page_view", {{"player_id", "NULL"}});
    _buildUI();
}

void Screen_Languages::_buildUI()
{
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_Languages::_finishedLoadingWidgets));
}

void Screen_Languages::_finishedLoadingWidgets(void* result)
{
    if (result != nullptr && *static_cast<int*>(result) == 1)
        _setUpLanguages();
}

void Screen_Languages::_setUpLanguages()
{
    auto* buttonTemplate = Frontend::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, W_ButtonTemplate);
    auto* pictureTemplate = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_PictureTemplate);
    if (buttonTemplate == nullptr || pictureTemplate == nullptr)
        return;
    const int count = GameSettings::mLanguageCount;
    const int half = count / 2;
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    const Orvel::Vector2 start = buttonTemplate->getLocalPosition2D();
    Orvel::Vector2 at = start;
    for (int i = 0; i < count; ++i)
    {
        const Orvel::Language language = GameSettings::mLanguageList[size_t(i)];
        Orvel::Widget_PushButton* button
            = ScreenSettings::copyAndFormatButton(buttonTemplate, W_FirstButton + i, 0, Orvel::Vector2(), std::string(),
                                                  std::string(), std::string(), false, false);
        Orvel::Widget_Label* picture = ScreenSettings::copyAndFormatLabel(
            pictureTemplate, W_FirstPicture + i, 0, Orvel::Vector2(), std::string(),
            _getTextureNameForLanguage(language), false, true, false);
        // y moves down before a button is placed, so the first one sits a row below the template.
        // With 11 languages half is 5: buttons 0 to 4 fill the first column, 5 starts the second
        // at the same top row, 6 to 9 follow below it, and 10 goes one row further down in the
        // middle of the screen.
        if (i < half)
            at.y += kRowStep * screen.y;
        else if (i == half)
        {
            at.x += kColumnStep * screen.x;
            at.y = start.y + kRowStep * screen.y;
        }
        else
        {
            at.y += kRowStep * screen.y;
            if (i == count - 1)
                at.x = screen.x / 2.0f;
        }
        button->setLocalPosition2D(at);
        picture->setLocalPosition2D(at);
        mWidgetMgr->addWidget(button, 0);
        mWidgetMgr->addWidget(picture, 0);
        ++mButtonCount;
        if (language == Orvel::TextManager::mCurrentLanguage)
        {
            // Selected and starting language begin equal, which is how handleEvent() later sees
            // that nothing was changed. The button's id is kept so that a tap on another one can
            // enable it again.
            mSelectedLanguage = language;
            mStartingLanguage = language;
            mSelectedButton = W_FirstButton + i;
            button->setEnabled(false);
        }
        // The language's name is in the picture placed at the same point, so the copied button
        // carries no text.
        button->setText(std::string());
        button->_resizeFont();
    }
    buttonTemplate->setVisible(false);
    pictureTemplate->setVisible(false);
}

void Screen_Languages::_handleLanguageButtonTap(int widgetId)
{
    // The id must lie in the range that handleEvent() checks, as it becomes the list index: 103
    // gives entry 2.
    const Orvel::Language language = GameSettings::mLanguageList[size_t(widgetId - W_FirstButton)];
    if (language == mSelectedLanguage)
        return;
    if (Orvel::Widget* tapped = mWidgetMgr->getWidget(widgetId))
        tapped->setEnabled(false);
    // Button ids start at 101, so 0 means that no button was marked yet, as when the current
    // language is not in the list.
    if (mSelectedButton != 0)
        if (Orvel::Widget* previous = mWidgetMgr->getWidget(mSelectedButton))
            previous->setEnabled(true);
    mSelectedLanguage = language;
    mSelectedButton = widgetId;
    Orvel::Logger::printf("KQJ", Orvel::Logger::LS_DEBUG, "[Screen_Languages] Language Selected:(%s)\n",
                          Orvel::TextManager::languageToString(language).c_str());
}

void Screen_Languages::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    if (mApplying)
        return;
    if (widgetId == W_Confirm)
    {
        if (mSelectedLanguage == mStartingLanguage)
        {
            backKeyPressed();
            return;
        }
        // From here on handleEvent() ignores further taps. The switch itself is left to update(),
        // so that the page can show what is happening first.
        mApplying = true;
        mApplyStep = 1;
        mWidgetMgr->mActive = false;
        mWidgetMgr->_clearFingers();
        return;
    }
    if (widgetId >= W_FirstButton && widgetId < W_FirstButton + GameSettings::mLanguageCount)
        _handleLanguageButtonTap(widgetId);
}

void Screen_Languages::update(float dt, bool)
{
    mWidgetMgr->update(dt);
    if (!mApplying)
        return;
    // Doing one step per call leaves room for a draw between showing the widget and reloading the
    // fonts.
    switch (mApplyStep)
    {
    case 1:
        Frontend::setWidgetVisible(mWidgetMgr, W_Applying, true);
        break;
    case 2:
        // The language is set before the reload so that the fonts are loaded with the new one
        // current.
        GameSettings::setCurrentLanguage(mSelectedLanguage);
        FontRefresh::reloadGameFontsEverywhere();
        break;
    case 3:
        backKeyPressed();
        break;
    default:
        break;
    }
    // After step 3 the counter goes on and no case matches, so nothing is repeated if the page is
    // updated while it leaves.
    ++mApplyStep;
}

void Screen_Languages::draw(int layer)
{
    if (layer == 0)
        return;
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    applyScreenProjection();
    mWidgetMgr->drawLayerRange(mSpriteBatch, 0, -1);
    mSpriteBatch.flush();
}

void Screen_Languages::backKeyPressed()
{
    // Step 3, an unchanged confirm and the back key all end here, and a second call must not
    // rebuild the screen stack again.
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    Orvel::ScreenManager::popAllScreens();
    // The background is pushed first so that the settings page lies on top of it; the commit then
    // applies the pops and pushes together under one fade.
    Orvel::ScreenManager::pushScreen(SCREEN_SETTINGS_BACKGROUND);
    Orvel::ScreenManager::pushScreen(SCREEN_SETTINGS);
    Orvel::ScreenManager::commitScreenChanges(Orvel::TransitionLoader::TRANSITION_FADE,
                                              DadezConstants::DEFAULT_TRANSITION_FADE_LENGTH, Orvel::PropertyList());
}

} // namespace Dadez
