/*
 * Moves the game between screens by editing ScreenManager's stack and committing the change at
 * once, with a fade or with a slide. The public go functions mostly choose a screen and its
 * properties and leave the stack work to a few shared helpers. Flags and the current pack name in
 * GameSettings steer some routes, so they must be set before the call. Pack movies take a detour
 * through a file check, whose callback picks the next screen. The rest fits text into labels and
 * buttons, evens out their scales and clones widgets from a model.
 */
#include "Flow/ScreenSettings.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/MenuBackdrop.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/VoiceController.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/DatabaseManager.h"
#include "IO/FileManager.h"
#include "ScreenManagement/GameScreen.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"

namespace Dadez
{

using Orvel::Logger;
using Orvel::PropertyList;
using Orvel::ScreenManager;
using Orvel::Transition;

namespace
{

constexpr const char* kTag = "KQJ";

const Orvel::Color kChallengeBackground(0, 95, 99, 255);

// The font line height at its draw scale; 0 (logged) when the font is missing or has none.
float lineHeightOf(const char* fontName, const char* caller)
{
    const Orvel::BitmapFont* font = Orvel::FontManager::getInstancePtr()->getFont(fontName);
    const float height = font != nullptr ? font->mLineHeight * font->mDrawScale : 0.0f;
    if (height <= 0.0f)
        Logger::printf(kTag, Logger::LS_ERROR, "%s: font \"%s\" is missing or has no line height; text left as it is\n",
                       caller, fontName);
    return height;
}

} // namespace

float ScreenSettings::screenFactor()
{
    // Grows linearly from 1 at a width of 320 to 2 at 768 and is held at those ends: 544 gives
    // (544 - 320) / 448 = 0.5 and so a factor of 1.5.
    const float s = (Orvel::ScreenCoord::sScreenSize.x - 320.0f) / 448.0f;
    return s > 0.0f ? 1.0f + std::min(1.0f, s) : 1.0f;
}

bool ScreenSettings::_isStacked(unsigned int id)
{
    return ScreenManager::getScreenWithName(id) != nullptr;
}

void ScreenSettings::_pushAtOnce(ScreenTypes id, const PropertyList& properties)
{
    // Adds the screen above whatever is stacked and commits without a transition. Voices and
    // subtitles are left alone, unlike in _fadeCommitScreen.
    ScreenManager::pushScreen(id, properties);
    ScreenManager::commitScreenChanges();
}

void ScreenSettings::_setDefaultTransitionProperties(PropertyList& properties, bool withText)
{
    // Set with or without text; the font keys are added only for the "LOADING" caption, whose
    // scale runs from 0.5 on a 320-wide screen to 1.0 from 768 up.
    properties.setValueForKey(Transition::tk_pauseLength, 0);
    if (!withText)
        return;
    properties.setValueForKey(Transition::tk_fontName, "outlined");
    properties.setValueForKey(Transition::tk_fontColor, Orvel::Color(255, 255, 255, 255));
    properties.setValueForKey(Transition::tk_fontText, Orvel::TextManager::getString("LOADING"));
    properties.setValueForKey(Transition::tk_fontPos, Orvel::Vector2(0.5f, 0.8f));
    properties.setValueForKey(Transition::tk_fontScale, 0.5f * screenFactor());
}

void ScreenSettings::_fadeCommitScreen(bool withText)
{
    // Speech and its subtitle belong to the screen being left, so both are ended before the change
    // is committed. The caller must have finished its pops and pushes by then.
    VoiceController::getInstancePtr()->stopVoices();
    NotificationSingleton::getInstancePtr()->hideSubtitle();
    PropertyList properties;
    _setDefaultTransitionProperties(properties, withText);
    ScreenManager::commitScreenChanges(Orvel::TransitionLoader::TRANSITION_FADE,
                                       DadezConstants::DEFAULT_TRANSITION_FADE_LENGTH, properties);
}

void ScreenSettings::_slideCommitScreen(PropertyList properties, int transitionId)
{
    // Written into this method's own copy of the list, so the caller's stays untouched, but a
    // caller's value under one of the same keys is overwritten.
    _setDefaultTransitionProperties(properties, true);
    properties.setValueForKey(Transition::tk_numScreensInStack, 1);
    std::vector<unsigned int> transitions;
    // An id of -1 means the widget slide runs alone; any other transition is put in front of it in
    // the list.
    if (transitionId != -1)
        transitions.push_back(static_cast<unsigned int>(transitionId));
    transitions.push_back(Orvel::TransitionLoader::TRANSITION_WIDGET_SLIDE);
    if (transitionId == Orvel::TransitionLoader::TRANSITION_IRIS)
        properties.setValueForKey(Transition::tk_irisTextureName, "/Dadez/Textures/black.webp");
    ScreenManager::commitScreenChanges(transitions, 2.0f * DadezConstants::DEFAULT_TRANSITION_FADE_LENGTH, properties);
}

bool ScreenSettings::_popToRevealScreen(ScreenTypes id, PropertyList properties)
{
    // The size is taken before the loop because it is compared with the number of pops at the end.
    // With three screens and the wanted one at the bottom, two are popped, 2 < 3, and the screen
    // is revealed. If none matches, or the stack is empty, the counts are equal and a new screen
    // is pushed.
    const int stacked = static_cast<int>(ScreenManager::mScreenStack.size());
    int popped = 0;
    for (int index = stacked - 1; index >= 0; --index)
    {
        const Orvel::GameScreen* screen = ScreenManager::mScreenStack[static_cast<size_t>(index)];
        // With changeStoryline set no screen counts as a match, so the whole stack is popped and
        // the wanted screen is built anew.
        if (screen->mScreenName == id && !GameSettings::changeStoryline)
            break;
        ScreenManager::popScreen(false);
        ++popped;
    }
    // The flag serves one call; left set, it would also empty the stack on the next navigation
    // that comes through here.
    GameSettings::changeStoryline = false;
    // A revealed screen does not receive the properties; they reach only a newly pushed one.
    // Nothing is committed here, so each caller has to do that.
    if (popped < stacked)
        return true;
    ScreenManager::pushScreen(id, properties);
    return false;
}

void ScreenSettings::popToRevealScreen(ScreenTypes id, PropertyList properties)
{
    _popToRevealScreen(id, std::move(properties));
    ScreenManager::commitScreenChanges();
}

void ScreenSettings::_goMenuScreen(ScreenTypes id, bool, PropertyList properties, bool popAll)
{
    Logger::printf(kTag, Logger::LS_DEBUG, "[ScreenSettings] In _goMenuScreen.\n");
    // Without popAll the new screen is put on top and the present ones stay beneath it. The
    // unnamed bool has no effect.
    if (popAll)
        ScreenManager::popAllScreens();
    ScreenManager::pushScreen(id, properties);
    _fadeCommitScreen(true);
}

void ScreenSettings::_goSettingsScreen(ScreenTypes id, bool, PropertyList properties)
{
    // Leaves the settings backdrop on top before the page is pushed, so pages replace each other:
    // backdrop and settings become backdrop and credits. If the backdrop is not stacked,
    // everything is popped and a new one is pushed first.
    _popToRevealScreen(SCREEN_SETTINGS_BACKGROUND, PropertyList());
    ScreenManager::pushScreen(id, properties);
    _fadeCommitScreen(true);
}

void ScreenSettings::goLoadingScreen()
{
    ScreenManager::popAllScreens();
    _pushAtOnce(SCREEN_LOADING, PropertyList());
}

void ScreenSettings::goMainMenu(bool firstLoad)
{
    goMainMenu_v2(firstLoad);
}

void ScreenSettings::goMainMenu_v2(bool firstLoad)
{
    Logger::printf(kTag, Logger::LS_DEBUG, "[ScreenSettings] popAllScreens\n");
    ScreenManager::popAllScreens();
    PropertyList properties;
    // The first load commits without a fade and marks the screen with "FirstLoad"; later visits
    // omit the key altogether.
    if (firstLoad)
    {
        properties.setValueForKey("FirstLoad", 1);
        _pushAtOnce(SCREEN_MAIN_MENU_V2, properties);
        return;
    }
    ScreenManager::pushScreen(SCREEN_MAIN_MENU_V2, properties);
    _fadeCommitScreen(true);
}

void ScreenSettings::goHub(bool flag, PropertyList properties)
{
    _goMenuScreen(SCREEN_HUB, flag, std::move(properties), true);
}

void ScreenSettings::goChapterSelect(bool, PropertyList properties)
{
    goChapterSelect_v2(std::move(properties));
}

void ScreenSettings::goChapterSelect_v2(PropertyList properties)
{
    _goMenuScreen(SCREEN_WORLD_SELECT_V2, false, std::move(properties), true);
}

bool ScreenSettings::goLevelSelect(PropertyList properties)
{
    // Choosing a level happens inside the sandbox screen, which is given the pack's level list.
    // False means that the pack has none and the stack was left alone.
    return goGameSandbox(std::move(properties));
}

void ScreenSettings::goInspiredByLevelSelect()
{
    Logger::printf(kTag, Logger::LS_DEBUG, "[ScreenSettings] popAllScreens\n");
    _goMenuScreen(SCREEN_LEVEL_SELECT_INSPIRED_BY, false, PropertyList(), true);
}

void ScreenSettings::goCollectibles(int, bool popAll)
{
    _goMenuScreen(SCREEN_COLLECTION, false, PropertyList(), popAll);
}

void ScreenSettings::goChallenges(int widgetPressed)
{
    PropertyList properties;
    // The challenges screen is not pushed here; its id travels as "NextScreen" to the scroll group
    // screen, together with the background colour and the pressed widget.
    properties.setValueForKey("NextScreen", static_cast<int>(SCREEN_CHALLENGES));
    properties.setValueForKey("BackgroundColor", kChallengeBackground);
    properties.setValueForKey("IsChallengeScreen", 1);
    properties.setValueForKey("WidgetPressed", widgetPressed);
    // Has to be read before the push below, after which the top would be the scroll group itself.
    // An empty stack is reported as -1.
    const Orvel::GameScreen* top = ScreenManager::peekTop();
    properties.setValueForKey("CurrentScreen", top != nullptr ? static_cast<int>(top->mScreenName) : -1);
    _pushAtOnce(SCREEN_SCROLL_GROUP, properties);
}

void ScreenSettings::goAchievements(int)
{
    _goMenuScreen(SCREEN_ACHIEVEMENTS, false, PropertyList(), true);
}

void ScreenSettings::_goPlayScreen(ScreenTypes id, const PropertyList& properties)
{
    _popToRevealScreen(id, properties);
    const bool menuBackdrop = _isStacked(SCREEN_MENU_BACKGROUND);
    // Asked after the pops, so a backdrop above the revealed screen no longer decides the matter.
    // A challenge game, or a stack with neither backdrop, gets the plain fade; otherwise the
    // widgets slide.
    if (GameSettings::challenge2game || (!menuBackdrop && !_isStacked(SCREEN_SETTINGS_BACKGROUND)))
    {
        _fadeCommitScreen(true);
        return;
    }
    PropertyList slide;
    slide.setValueForKey(Transition::tk_slideDirection, Orvel::Vector2(0.0f, -1.0f));
    slide.setValueForKey(Transition::tk_widgetSlideOut, false);
    // The first-generation menu backdrop drifts the other way while the menus slide away.
    if (menuBackdrop)
        if (MenuBackdrop* backdrop = MenuBackdrop::findOnStack())
            backdrop->animate(Orvel::Vector2(0.0f, 1.0f), DadezConstants::DEFAULT_TRANSITION_WIDGET_SLIDE_LENGTH, false);
    _slideCommitScreen(slide, Orvel::TransitionLoader::TRANSITION_FADE);
}

void ScreenSettings::goGame(PropertyList properties)
{
    _goPlayScreen(SCREEN_GAME_STORY, properties);
}

bool ScreenSettings::goGameSandbox(PropertyList properties)
{
    // Set before the lookup, so it changes even when this call returns false.
    GameSettings::mPlaySandbox = GameSettings::currentLevelPackName == "LP_ARTIST";
    std::string level;
    {
        // The inner block ends the iterator's life before any screen changes. The pack name is
        // bound to the "?" and not pasted into the condition, so quotes in it cannot alter the
        // statement. If several rows match, the last one counts.
        const std::string packColumn = DadezConstants::LevelPackInfoColumns[DadezConstants::LPI_PackName];
        Orvel::DatabaseIterator rows = Orvel::DatabaseIterator::select(
            DadezConstants::PLAYER_DATABASE_KEY,
            DadezConstants::LevelPackInfoColumns[DadezConstants::LPI_Sandbox_Level], DadezConstants::LevelPackInfoTable,
            packColumn + "=?", std::string(), Orvel::SQLValues{Orvel::SQLValue(GameSettings::currentLevelPackName)});
        while (rows.next())
            level = rows.getStringAtIndex(0);
    }
    // Tested before the stack is touched, so on false the player is still on the same screen and
    // the caller has to react.
    if (level.empty())
    {
        Logger::printf(kTag, Logger::LS_WARN, "[ScreenSettings] the pack %s has no level list\n",
                       GameSettings::currentLevelPackName.c_str());
        return false;
    }
    properties.setValueForKey("Level", level + ".png");
    properties.setValueForKey("CameraSize", Orvel::Vector2(64.0f, 96.0f));
    properties.setValueForKey("CameraPos", Orvel::Vector2(0.0f, 0.0f));
    _goPlayScreen(SCREEN_GAME_SANDBOX, properties);
    return true;
}

void ScreenSettings::goGameMenu(PropertyList properties)
{
    // Pushed over the running game, which stays on the stack beneath the menu.
    _pushAtOnce(SCREEN_MENU_OVERLAY, properties);
}

void ScreenSettings::goLevelResults(PropertyList properties)
{
    _goMenuScreen(SCREEN_RESULTS_PORTAL, false, std::move(properties), true);
}

void ScreenSettings::goDialogue(PropertyList properties)
{
    _pushAtOnce(SCREEN_DIALOGUE, properties);
}

void ScreenSettings::goNoInternetDownloadRequiredDialogue()
{
    PropertyList properties;
    properties.setValueForKey("DialogueType", 1);
    // The network message is the heading here, with the download text below it;
    // goNoInternetDialogue uses the same message as its body.
    properties.setValueForKey("Header", Orvel::TextManager::getString("ERROR_NETWORK"));
    properties.setValueForKey("Layout", "/Dadez/Data/SN_Dialogue_Checkmark.xml");
    properties.setValueForKey("Body", Orvel::TextManager::getString("RE_DOWNLOAD_ALT"));
    _pushAtOnce(SCREEN_DIALOGUE, properties);
}

void ScreenSettings::goNoInternetDialogue()
{
    PropertyList properties;
    properties.setValueForKey("DialogueType", 1);
    properties.setValueForKey("Header", Orvel::TextManager::getString("WHOOPS"));
    properties.setValueForKey("Layout", "/Dadez/Data/SN_Dialogue_Checkmark.xml");
    properties.setValueForKey("Body", Orvel::TextManager::getString("ERROR_NETWORK"));
    _pushAtOnce(SCREEN_DIALOGUE, properties);
}

void ScreenSettings::goLOTWProcessing()
{
    _pushAtOnce(SCREEN_LOTW_PROCESSING, PropertyList());
}

void ScreenSettings::goIAPProcessing()
{
    _pushAtOnce(SCREEN_IAP_PROCESSING, PropertyList());
}

void ScreenSettings::goPayoff(int packIndex)
{
    _goPackMovie(packIndex, false, std::string());
}

void ScreenSettings::goPreoff(int packIndex, const std::string& nextLevelName)
{
    _goPackMovie(packIndex, true, nextLevelName);
}

void ScreenSettings::_goPackMovie(int packIndex, bool intro, const std::string& nextLevelName)
{
    // This list serves as the file check's user data, the means by which _payoffFileExists learns
    // which movie was asked for and what follows it. "NextLevelName" is present for an intro only.
    PropertyList properties;
    properties.setValueForKey("PackIndex", packIndex);
    if (intro)
        properties.setValueForKey("NextLevelName", nextLevelName);
    properties.setValueForKey("Intro", intro);
    // For the pack "LP_ARTIST" the intro is "/Dadez/Movies/LP_ARTIST_pack_intro.mp4". The stack
    // does not change until the check calls back.
    const std::string path
        = "/Dadez/Movies/" + GameSettings::currentLevelPackName + (intro ? "_pack_intro" : "_pack_outro") + ".mp4";
    Orvel::FileManager::getInstancePtr()->fileExists(path, Orvel::CreateCallbackPtr(&ScreenSettings::_payoffFileExists),
                                                     properties);
}

void ScreenSettings::_payoffFileExists(void* result)
{
    const auto* check = static_cast<Orvel::FileExistsCallbackParameters*>(result);
    // Dereferenced without a test, so the check must be started with a property list, as
    // _goPackMovie does. The two lookups below may give null.
    const PropertyList& caller = *check->userData;
    const Orvel::Property* intro = caller.getValueForKey("Intro");
    const Orvel::Property* next = caller.getValueForKey("NextLevelName");
    if (check->exists)
    {
        // The video screen gets a fresh list with the path the check reported, and each remaining
        // key is copied only if the caller supplied it.
        PropertyList properties;
        properties.setValueForKey("MovieURL", check->path);
        if (const Orvel::Property* pack = caller.getValueForKey("PackIndex"))
            properties.setValueForKey("PackIndex", *pack);
        if (intro != nullptr)
            properties.setValueForKey("Intro", *intro);
        if (next != nullptr)
            properties.setValueForKey("NextLevelName", *next);
        ScreenManager::popAllScreens();
        ScreenManager::pushScreen(SCREEN_VIDEO, properties);
        _fadeCommitScreen(true);
        return;
    }
    // Without a movie the player goes straight to what would have followed it: the next level
    // after an intro, the chapter selection after an outro.
    if (intro != nullptr && intro->asBool())
        GameSettings::goPlayLevel(next != nullptr ? next->asString() : std::string(), true, -1, false, false);
    else
        goChapterSelect_v2(PropertyList());
}

void ScreenSettings::goVexlerDownload(PropertyList properties)
{
    _pushAtOnce(SCREEN_VEXLER_DOWNLOAD, properties);
}

void ScreenSettings::goSettings(bool flag, PropertyList properties)
{
    _goSettingsScreen(SCREEN_SETTINGS, flag, std::move(properties));
}

void ScreenSettings::goSettingsReset(bool flag)
{
    _goSettingsScreen(SCREEN_SETTINGS_RESET, flag, PropertyList());
}

void ScreenSettings::goCredits(bool flag)
{
    _goSettingsScreen(SCREEN_CREDITS, flag, PropertyList());
}

void ScreenSettings::goEditorLevelSelect(PropertyList properties)
{
    // Must be asked before popAllScreens, which would make the answer no. Reopening the list from
    // on top of itself then skips the fade.
    const bool alreadyStacked = _isStacked(SCREEN_EDITOR_LEVEL_SELECT);
    ScreenManager::popAllScreens();
    ScreenManager::pushScreen(SCREEN_EDITOR_LEVEL_SELECT, properties);
    if (alreadyStacked)
        ScreenManager::commitScreenChanges();
    else
        _fadeCommitScreen(true);
}

void ScreenSettings::goDebugMenu(bool showVersion)
{
    PropertyList properties;
    properties.setValueForKey("ShowVersion", showVersion);
    _pushAtOnce(SCREEN_DEBUG_MENU, properties);
}

void ScreenSettings::goPerformanceTest()
{
    _pushAtOnce(SCREEN_PERFORMANCE_TEST, PropertyList());
}

void ScreenSettings::goTimedPromotion(bool isAvailable)
{
    PropertyList properties;
    properties.setValueForKey("isAvailable", isAvailable);
    _pushAtOnce(SCREEN_TIMED_PROMOTION, properties);
}

void ScreenSettings::refreshStack(PropertyList properties, int dropCount, bool withText)
{
    std::vector<unsigned int> ids;
    const int stacked = static_cast<int>(ScreenManager::mScreenStack.size());
    // Collects the ids from the bottom up without the top dropCount screens: with four stacked and
    // a dropCount of 1, indices 0 to 2 are kept. A negative count drops none, and one as large as
    // the stack keeps none. The ids are copied because the pops below give up the screens
    // themselves.
    for (int index = 0; index < stacked - std::max(0, dropCount); ++index)
        ids.push_back(ScreenManager::mScreenStack[static_cast<size_t>(index)]->mScreenName);
    ScreenManager::popAllScreens();
    _fadeCommitScreen(withText);
    // Same order as collected, so the former bottom screen is again the lowest. Each screen is
    // pushed anew with the same properties and keeps nothing else from before.
    for (unsigned int id : ids)
        ScreenManager::pushScreen(id, properties);
}

namespace
{

// Wraps the text into the box at the largest scale allowed for the size factor; false (logged) when
// the font "normal" cannot be measured, and then nothing changes.
bool wrapInBox(const std::string& text, const Orvel::Vector2& box, float sizeFactor, const char* caller,
               std::string& wrapped, float& scale)
{
    const float lineHeight = lineHeightOf("normal", caller);
    Orvel::BitmapFont* font = Orvel::FontManager::getInstancePtr()->getFont("normal");
    // Must precede the division below, which would otherwise divide by a zero line height.
    if (lineHeight <= 0.0f || font == nullptr)
        return false;
    // The scale at which one line reaches the wanted height: if the font's line is 40 high and 20
    // is wanted, that is 0.5, and a screen factor of 2 raises it to 1.0. It is an upper limit,
    // since long text may need less to fit the box.
    const float largest
        = DadezConstants::DESIRED_TEXT_LINE_HEIGHT * sizeFactor / lineHeight * ScreenSettings::screenFactor();
    scale = largest;
    wrapped = font->wrapStringInSize(scale, text, largest, box);
    return true;
}

} // namespace

void ScreenSettings::wrapTextInLabel(Orvel::Widget_Label* label, float sizeFactor)
{
    if (label == nullptr)
        return;
    // The base size is multiplied by the world scale to bring it into the same units as the
    // paddings: a base width of 200 at scale 1.5 with paddings of 10 on both sides leaves 300 - 20
    // = 280.
    const Orvel::Vector2 scale = label->getWorldScale2D();
    const Orvel::Vector2 base = label->getBaseSize();
    // The paddings are in screen units, not shares of the box.
    const Orvel::Vector2 box(base.x * scale.x - label->mPaddingLeft - label->mPaddingRight,
                             base.y * scale.y - label->mPaddingTop - label->mPaddingBottom);
    std::string wrapped;
    float fitted = 0.0f;
    if (!wrapInBox(label->getText(), box, sizeFactor, "wrapTextInLabel", wrapped, fitted))
        return;
    label->setText(wrapped);
    label->mTextScale = fitted;
    // setTextToSmallestScale compares labels by this field, so it has to follow mTextScale. The
    // text is positioned last, once the wrapped string and its scale are both in place.
    label->mFittedTextScale = fitted;
    label->_setTextTopLeft();
}

void ScreenSettings::wrapTextInButton(Orvel::Widget_PushButton* button, float sizeFactor)
{
    if (button == nullptr)
        return;
    const Orvel::Vector2 scale = button->getWorldScale2D();
    const Orvel::Vector2 base = button->getBaseSize();
    // mEdgePadding is subtracted once per axis, where the label subtracts a separate padding for
    // each side.
    const Orvel::Vector2 box(base.x * scale.x - button->mEdgePadding.x, base.y * scale.y - button->mEdgePadding.y);
    std::string wrapped;
    float fitted = 0.0f;
    if (!wrapInBox(button->mText, box, sizeFactor, "wrapTextInButton", wrapped, fitted))
        return;
    button->setText(wrapped);
    button->_resizeFont();
    // Assigned after _resizeFont so that the fitted scale is the one that remains.
    button->mTextScale = fitted;
}

void ScreenSettings::setTextToSmallestScale(Orvel::WidgetManager* manager, int firstId, int lastId, int widgetKind)
{
    if (manager == nullptr)
        return;
    // A kind of -1 admits both labels and buttons. Other widgets in the id range are passed over,
    // as are ids without a widget.
    const bool labels = widgetKind == Orvel::WT_LABEL || widgetKind == -1;
    const bool buttons = widgetKind == Orvel::WT_PUSH_BUTTON || widgetKind == -1;
    std::vector<Orvel::Widget*> admitted;
    float smallest = 0.0f;
    bool found = false;
    for (int id = firstId; id <= lastId; ++id)
    {
        Orvel::Widget* widget = manager->getWidget(id);
        if (widget == nullptr)
            continue;
        float scale = 0.0f;
        bool hasText = false;
        if (labels && widget->getWidgetType() == Orvel::WT_LABEL)
        {
            auto* label = static_cast<Orvel::Widget_Label*>(widget);
            scale = label->mFittedTextScale;
            hasText = !label->getText().empty();
        }
        else if (buttons && widget->getWidgetType() == Orvel::WT_PUSH_BUTTON)
        {
            auto* button = static_cast<Orvel::Widget_PushButton*>(widget);
            scale = button->mTextScale;
            hasText = !button->mText.empty();
        }
        else
            continue;
        // Widgets without text are admitted but do not take part in the minimum: scales of 0.8 and
        // 0.6 with text and 0.3 without give 0.6 for all three. An empty label thus cannot shrink
        // the others, yet matches them when it is filled later.
        admitted.push_back(widget);
        if (hasText && (!found || scale < smallest))
        {
            smallest = scale;
            found = true;
        }
    }
    // If no admitted widget has text there is no scale to share, and all of them keep their own.
    if (!found)
        return;
    for (Orvel::Widget* widget : admitted)
    {
        // Only labels and buttons were admitted, so whatever is not a label here can be cast to a
        // button. Labels also need their text placed again after the scale changes.
        if (widget->getWidgetType() == Orvel::WT_LABEL)
        {
            auto* label = static_cast<Orvel::Widget_Label*>(widget);
            label->mTextScale = smallest;
            label->mFittedTextScale = smallest;
            label->_setTextTopLeft();
        }
        else
            static_cast<Orvel::Widget_PushButton*>(widget)->mTextScale = smallest;
    }
}

Orvel::Widget_Label* ScreenSettings::copyAndFormatLabel(Orvel::Widget_Label* model, int id, int index,
                                                        const Orvel::Vector2& step, const std::string& text,
                                                        const std::string& texture, bool requireText,
                                                        bool requireTexture, bool localize)
{
    // Null tells the caller that no label was made, either for lack of a model or because a
    // required text or texture is empty.
    if (model == nullptr || (requireText && text.empty()) || (requireTexture && texture.empty()))
        return nullptr;
    // The offset is the step times the index: a step of (0, 40) at index 3 moves the copy by (0,
    // 120), and index 0 leaves it on the model. The text is held back as an empty string so that
    // it can be looked up below when localize is set, in which case it is a string key.
    Orvel::Widget_Label* copy = copyAndFormatLabel(model, id, step * static_cast<float>(index), std::string(), texture);
    if (!text.empty())
        copy->setText(localize ? Orvel::TextManager::getString(text) : text);
    return copy;
}

Orvel::Widget_Label* ScreenSettings::copyAndFormatLabel(Orvel::Widget_Label* model, int id,
                                                        const Orvel::Vector2& offset, const std::string& text,
                                                        const std::string& texture)
{
    if (model == nullptr)
        return nullptr;
    // Allocated with new and returned as a raw pointer, so the caller must hand it to an owner or
    // delete it. The model itself is not changed.
    auto* copy = new Orvel::Widget_Label(*model);
    char name[48];
    // The widget's name is its id in decimal, so id 12 is named "12".
    std::snprintf(name, sizeof name, "%d", id);
    copy->setName(name);
    copy->applyPositionOffset2D(offset);
    // An empty texture or text means "keep what the copy took from the model", not "clear it".
    if (!texture.empty())
        copy->setTexture(0,
                         Orvel::TextureManager::getManager()->getTexture("/Dadez/Textures/" + texture,
                                                                         Orvel::SharedPtr<Orvel::Callback>(),
                                                                         Orvel::PP_TRY_PLATFORM_VARIANTS, false));
    if (!text.empty())
        copy->setText(text);
    return copy;
}

Orvel::Widget_PushButton* ScreenSettings::copyAndFormatButton(Orvel::Widget_PushButton* model, int id, int index,
                                                              const Orvel::Vector2& step, const std::string& text,
                                                              const std::string& texture,
                                                              const std::string& highlightTexture, bool requireText,
                                                              bool localize)
{
    if (model == nullptr)
        return nullptr;
    // release() gives up the smart pointer's ownership, so as with the labels the caller becomes
    // responsible for the button.
    return GameSettings::copyAndFormatButton(*model, id, index, step, text, texture, highlightTexture, requireText,
                                             localize)
        .release();
}

Orvel::Widget_PushButton* ScreenSettings::copyAndFormatButton(Orvel::Widget_PushButton* model, int id,
                                                              const Orvel::Vector2& offset, const std::string& texture,
                                                              const std::string& highlightTexture)
{
    // The whole offset is passed as one step with index 1. The text is empty and not required, so
    // its absence does not prevent the copy.
    return copyAndFormatButton(model, id, 1, offset, std::string(), texture, highlightTexture, false, false);
}

} // namespace Dadez
