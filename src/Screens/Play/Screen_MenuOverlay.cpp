/*
 * Holds a level paused while its menu is up and turns each button into a move elsewhere. The
 * level's state is read from the shared GameSettings fields, which choose the layout, the button
 * captions and where the buttons lead, so captions and handleEvent() must be kept in step. enter()
 * builds the widgets, pauses the play and results screens and then sets the audio toggles; exit()
 * undoes the pause. Resume, restart and skip share mIsLeaving, so only the first of them pops the
 * menu.
 */
#include "Screens/Play/Screen_MenuOverlay.h"

#include <algorithm>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDatabase.h"
#include "Flow/GameRoot.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/VoiceController.h"
#include "Fluids/FluidSimulation.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/AudioToggles.h"
#include "Screens/Common/ResultsPortalLink.h"
#include "Screens/Play/Screen_Game.h"
#include "Text/TextManager.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_Toggle.h"

namespace Dadez
{

namespace
{
constexpr int kStorylineDadez = 1000;
constexpr const char* kVexlerBonusPack = "LP_BONUS_VEXLER";

// Null when the screen is not on hand or is of another type, so callers test the result before
// using it.
Screen_Game* playScreen()
{
    return dynamic_cast<Screen_Game*>(Orvel::ScreenManager::getScreenWithName(SCREEN_GAME_STORY));
}

Orvel::GameScreen* resultsScreen()
{
    return Orvel::ScreenManager::getScreenWithName(SCREEN_RESULTS_PORTAL);
}

Orvel::SoundManager* sound()
{
    return Orvel::SoundManager::getInstancePtr();
}

// Describes the level GameSettings holds at this moment, so it has to be called before a move to
// another level changes those fields.
std::string packContext()
{
    return GameSettings::levelPackNameForAnalytics(GameSettings::currentIAPPackIndex,
                                                   GameSettings::currentLevelPackIndex, GameSettings::currentStoryline,
                                                   GameSettings::currentLevelIsBonus);
}

// The same widget id may be a plain label in one layout and a push button in another, so both are
// tried. A null widget fails both casts and is ignored, which lets callers pass a lookup straight
// in.
void setLabel(Orvel::Widget* widget, const std::string& text)
{
    if (auto* label = dynamic_cast<Orvel::Widget_Label*>(widget))
        label->setText(text);
    else if (auto* button = dynamic_cast<Orvel::Widget_PushButton*>(widget))
        button->setText(text);
}
} // namespace

Screen_MenuOverlay::Screen_MenuOverlay()
    : QelmScreen(SCREEN_MENU_OVERLAY)
{
}

// Must run before enter(), since layoutPath() reads both flags. Only the value 1 turns a flag on;
// a key that is absent leaves the flag as it was.
void Screen_MenuOverlay::loadPropertyList(const Orvel::PropertyList& parameters)
{
    if (const Orvel::Property* bonus = parameters.getValueForKey("IsBonus"))
        mIsBonus = bonus->asInt() == 1;
    if (const Orvel::Property* secret = parameters.getValueForKey("IsSecret"))
        mIsSecret = secret->asInt() == 1;
}

// The tests run in order of precedence and the first match wins. A bonus level outside the
// storyline named here falls through, so it can still get the secret, LOTW or challenge layout, or
// the plain one.
std::string Screen_MenuOverlay::layoutPath() const
{
    if (mIsBonus && GameSettings::currentStoryline == kStorylineDadez)
        return "/Dadez/Data/SN_MenuOverlay_Bonus.xml";
    if (mIsSecret)
        return "/Dadez/Data/SN_MenuOverlay_Secret.xml";
    if (GameSettings::currentLevelIsLOTW)
        return "/Dadez/Data/SN_MenuOverlay_LOTW.xml";
    if (GameSettings::currentLevelIsChallenge)
        return "/Dadez/Data/SN_MenuOverlay_Challenges.xml";
    return "/Dadez/Data/SN_MenuOverlay.xml";
}

void Screen_MenuOverlay::enter()
{
    Orvel::PropertyList analytics;
    analytics.setValueForKey("location", Orvel::Property(std::string("screen_pause")));
    if (GameRoot* root = GameRoot::getInstance())
    {
        root->sendAnalyticsEvent("page_view", analytics);
    }
    _buildUI();
    if (GameRoot* root = GameRoot::getInstance())
        root->showAds(SCREEN_MENU_OVERLAY);
    _pausePlay(true);
    _updateAudioButtons(mWidgetMgr);
}

// The fluid has a pause flag of its own, set here together with the play screen's so that the two
// agree. Screens or a simulation that do not exist are passed over.
void Screen_MenuOverlay::_pausePlay(bool paused)
{
    Screen_Game* play = playScreen();
    if (play != nullptr)
    {
        play->pause(paused);
        if (FluidSimulation* fluids = play->getFluidSimulation())
            fluids->mPaused = paused;
    }
    if (Orvel::GameScreen* results = resultsScreen())
        results->pause(paused);
}

void Screen_MenuOverlay::_buildUI()
{
    Orvel::WidgetHelper::loadWidgetsXML(
        layoutPath(), mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_MenuOverlay::_finishedLoadingWidgets));
}

// Fills in what depends on the level once the layout is there. A null result or a status other
// than 1 leaves before a widget is touched.
void Screen_MenuOverlay::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int*>(result) != 1)
        return;
    std::string title = Orvel::TextManager::getString(GameSettings::currentLevelName);
    // A level named "NULL" has no title of its own, so its file name is shown:
    // "levels/pack/cave.xml" gives "cave". A negative index is read as 0, and an index past the
    // list gives an empty title instead of reading outside it.
    if (GameSettings::currentLevelName == "NULL")
    {
        const size_t index = static_cast<size_t>(std::max(0, GameSettings::currentLevelIndex));
        std::string file = index < GameSettings::mLevelList.size() ? GameSettings::mLevelList[index] : std::string();
        const size_t slash = file.find_last_of('/');
        file = slash == std::string::npos ? file : file.substr(slash + 1);
        title = file.substr(0, file.find_last_of('.'));
    }
    std::string prefix
        = GameSettings::levelShorthand(GameSettings::currentLevelPackIndex, GameSettings::currentLevelIndex,
                                       GameSettings::currentStoryline, GameSettings::currentLevelIsBonus, false);
    // French puts a space before the colon. With a shorthand of "1-2" and a title of "Cave", the
    // label reads "1-2 : Cave" in French and "1-2: Cave" otherwise.
    if (!prefix.empty())
        prefix += Orvel::TextManager::mCurrentLanguage == Orvel::FRENCH_PAL ? " : " : ": ";
    else if (mIsSecret && !GameSettings::currentLevelName.empty())
        title = Orvel::TextManager::getString(GameSettings::currentLevelName);
    setLabel(mWidgetMgr->getWidget(W_Title), prefix + title);

    const bool challenge = GameSettings::currentLevelIsChallenge;
    const bool vexlerBonus
        = GameSettings::currentLevelIsBonus && GameSettings::currentLevelPackName == kVexlerBonusPack;
    // The captions follow the swapped destinations in handleEvent(): for a challenge the level
    // list button opens the challenges, and the main menu button opens the level list.
    if (challenge && !GameSettings::currentLevelIsBonus)
    {
        setLabel(mWidgetMgr->getWidget(W_LevelList), Orvel::TextManager::getString("CHALLENGES"));
        setLabel(mWidgetMgr->getWidget(W_MainMenu), Orvel::TextManager::getString("LEVELS"));
        bool available = false;
        if (Orvel::Widget* text = mWidgetMgr->getWidget(W_ChallengeText))
        {
            setLabel(text,
                     Orvel::TextManager::getString("VEXLER_CHALLENGE") + "\n"
                         + GameSettings::getChallengeDescription(GameSettings::currentLevelChallengeID, available));
            text->setVisible(true);
        }
    }
    else if (vexlerBonus)
    {
        setLabel(mWidgetMgr->getWidget(W_LevelList), Orvel::TextManager::getString("CHALLENGES"));
    }
    if (challenge || vexlerBonus)
    {
        if (Orvel::Widget* skip = mWidgetMgr->getWidget(W_Skip))
            skip->setVisible(false);
        // Listed in the order in which they take over one another's places. The skip button is
        // hidden but still looked up, because its position marks the end of the column.
        Orvel::Widget* buttons[4] = {mWidgetMgr->getWidget(W_Resume), mWidgetMgr->getWidget(W_LevelList),
                                     mWidgetMgr->getWidget(W_MainMenu), mWidgetMgr->getWidget(W_Skip)};
        // Without a challenge text, the three visible buttons spread over the space of four, each
        // moving halfway to the next. Heights of 100, 200, 300 and 400 become 150, 250 and 350.
        // Going upwards through the array matters: each step reads its neighbour before that
        // neighbour has moved.
        if (GameSettings::currentLevelChallengeID < 0)
        {
            for (int i = 0; i < 3; ++i)
                if (buttons[i] != nullptr && buttons[i + 1] != nullptr)
                    buttons[i]->setLocalPosition2D(
                        (buttons[i]->getLocalPosition2D() + buttons[i + 1]->getLocalPosition2D()) * 0.5f);
        }
        else if (Orvel::Widget* text = mWidgetMgr->getWidget(W_ChallengeText))
        {
            // With a challenge text, the buttons shift together by its scaled height to make room
            // for it. A base height of 80 at a scale of 0.5 adds 40 to each y.
            const float down = text->getBaseSize().y * text->getWorldScale2D().y;
            for (int i = 0; i < 3; ++i)
                if (buttons[i] != nullptr)
                    buttons[i]->setLocalPosition2D(buttons[i]->getLocalPosition2D() + Orvel::Vector2(0.0f, down));
        }
    }
    // Comes after the captions are set, because the scale has to be worked out from the final
    // texts.
    ScreenSettings::setTextToSmallestScale(mWidgetMgr, 0, mWidgetMgr->getHighestWidgetId(), -1);
    // The loaded toggles first take the settings page's rule (both follow their volumes); entering
    // then applies the pause menu's own, where the music toggle follows the music switch.
    AudioToggles::showVolumes(mWidgetMgr);
}

void Screen_MenuOverlay::update(float dt, bool)
{
    mWidgetMgr->update(dt);
}

void Screen_MenuOverlay::draw(int layer)
{
    drawWidgetsStandard(layer);
}

// The starting place is fixed to the pause screen, so callers give only the button and the
// destination. The pack context is added on request.
void Screen_MenuOverlay::_navigation(const std::string& button, const std::string& to, bool withContext)
{
    Orvel::PropertyList properties;
    properties.setValueForKey("button_pressed", Orvel::Property(button));
    properties.setValueForKey("from_location", Orvel::Property(std::string("screen_pause")));
    properties.setValueForKey("to_location", Orvel::Property(to));
    if (withContext)
        properties.setValueForKey("context", Orvel::Property(packContext()));
    if (GameRoot* root = GameRoot::getInstance())
        root->sendAnalyticsEvent("navigation_action", properties);
}

void Screen_MenuOverlay::_hideAds()
{
    if (GameRoot* root = GameRoot::getInstance())
        root->hideAds(SCREEN_MENU_OVERLAY);
}

// Sounds are released before the event is sorted out, whichever widget sent it. The challenge and
// bonus tests are taken up front, so a case that clears the challenge flag does not alter its own
// branch.
void Screen_MenuOverlay::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    if (Orvel::SoundManager* sounds = sound())
        sounds->setAllPaused(false);
    const bool challenge = GameSettings::currentLevelIsChallenge;
    const bool vexlerBonus
        = GameSettings::currentLevelIsBonus && GameSettings::currentLevelPackName == kVexlerBonusPack;
    switch (widgetId)
    {
    case W_Resume:
        backKeyPressed();
        break;
    case W_Restart:
        _restartLevel();
        break;
    case W_LevelList:
        // Music that was paused is started again before moving to the challenges or the LOTW list;
        // the ordinary level list branch leaves it alone.
        if (challenge || vexlerBonus)
        {
            if (Orvel::SoundManager* sounds = sound(); sounds && sounds->isMusicPaused())
                sounds->resumeMusic();
            ScreenSettings::goChallenges(W_LevelList);
        }
        else if (GameSettings::currentLevelIsLOTW)
        {
            if (Orvel::SoundManager* sounds = sound(); sounds && sounds->isMusicPaused())
                sounds->resumeMusic();
            ScreenSettings::goInspiredByLevelSelect();
        }
        else
        {
            _navigation("levels", "screen_levelselect_sandbox", true);
            ScreenSettings::goLevelSelect(Orvel::PropertyList());
        }
        _hideAds();
        break;
    case W_MainMenu:
        // The challenge flag is cleared only after goLevelSelect() has been called, so that call
        // still runs with the flag set.
        if (challenge)
        {
            ScreenSettings::goLevelSelect(Orvel::PropertyList());
            _hideAds();
            GameSettings::currentLevelIsChallenge = false;
        }
        else
        {
            _navigation("mainmenu", "screen_mainmenu", false);
            if (GameSettings::currentLevelIsSecret)
                if (Orvel::SoundManager* sounds = sound())
                    sounds->stopMusic();
            ScreenSettings::goMainMenu(false);
            _hideAds();
        }
        break;
    case W_Skip:
        skipLevel();
        break;
    case W_Collectibles:
        _navigation("collectibles", "screen_collection", false);
        // A missing setting counts as music off. Group 0 is started only if another group is
        // current, so music already playing from it is not restarted.
        if (PlayerDatabase::settingValue("MusicOn").value_or(0) != 0)
        {
            if (Orvel::SoundManager* sounds = sound(); sounds && sounds->getCurrentMusicGroup() != 0)
            {
                sounds->setMusicVolume(DadezConstants::MUSIC_VOL);
                sounds->playMusicFromGroup(0, false);
            }
        }
        ScreenSettings::goCollectibles(W_Collectibles, true);
        _hideAds();
        break;
    default:
        // Passing false means that switching music on from this menu raises the volume without
        // calling resumeMusic().
        _handleAudioToggles(widgetId, mWidgetMgr, false);
        break;
    }
}

void Screen_MenuOverlay::_restartLevel()
{
    // Restart is the play screen's retry, taken once, after the menu has gone.
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    _navigation("restart", "screen_game", true);
    Orvel::ScreenManager::popScreen(false);
    Orvel::ScreenManager::commitScreenChanges();
    _hideAds();
    // The play screen is unpaused before it gets the retry, and the message is handed to it
    // directly instead of being broadcast.
    if (Screen_Game* play = playScreen())
    {
        play->pause(false);
        Orvel::Message retry(Orvel::kMessageCategoryGame, 1152);
        play->messageRx(retry);
    }
}

// Handles the two audio toggles and returns false, with nothing stored or reported, for other ids.
// The new state goes to three places that must agree: the sound manager, the GameSettings flag and
// the saved settings row.
bool Screen_MenuOverlay::_handleAudioToggles(int widgetId, Orvel::WidgetManager* manager, bool resumeMusic)
{
    Orvel::SoundManager* sounds = sound();
    int value = 0;
    std::string type;
    const char* row = nullptr;
    if (widgetId == W_Music)
    {
        // The music state is taken from the switch and not from the volume, so the toggle still
        // works without a sound manager.
        if (!GameSettings::musicOn)
        {
            if (sounds)
            {
                sounds->setMusicVolume(DadezConstants::MUSIC_VOL);
                if (resumeMusic)
                    sounds->resumeMusic();
            }
            GameSettings::musicOn = true;
            value = 1;
            type = "music_on";
        }
        else
        {
            if (sounds)
            {
                sounds->setMusicVolume(0.0f);
                if (sounds->isMusicPlaying())
                    sounds->pauseMusic();
            }
            GameSettings::musicOn = false;
            type = "music_off";
        }
        row = "MusicOn";
    }
    else if (widgetId == W_Sound)
    {
        // Sound is judged by its actual volume: at 0 the press restores SFX_VOL and stores 1,
        // above 0 it mutes and stores 0. Without a sound manager the press stores off.
        if (sounds && sounds->mSoundVolume <= 0.0f)
        {
            sounds->setSoundVolume(DadezConstants::SFX_VOL);
            GameSettings::soundOn = true;
            value = 1;
            type = "audio_on";
        }
        else
        {
            if (sounds)
                sounds->setSoundVolume(0.0f);
            GameSettings::soundOn = false;
            type = "audio_off";
        }
        row = "AudioOn";
    }
    else
    {
        return false;
    }
    Orvel::PropertyList analytics;
    analytics.setValueForKey("context", Orvel::Property(std::string("settings")));
    analytics.setValueForKey("action", Orvel::Property(std::string("change")));
    analytics.setValueForKey("type", Orvel::Property(type));
    if (GameRoot* root = GameRoot::getInstance())
        root->sendAnalyticsEvent("game_action", analytics);
    PlayerDatabase::setSettingValue(row, value);
    _updateAudioButtons(manager);
    return true;
}

// Uses the same sources as the toggle handling, volume for sound and the switch for music, so what
// is shown matches what the next press will reverse. A toggle absent from the layout is skipped.
void Screen_MenuOverlay::_updateAudioButtons(Orvel::WidgetManager* manager)
{
    Orvel::SoundManager* sounds = sound();
    auto* soundToggle = dynamic_cast<Orvel::Widget_Toggle*>(manager->getWidget(W_Sound));
    auto* musicToggle = dynamic_cast<Orvel::Widget_Toggle*>(manager->getWidget(W_Music));
    if (soundToggle != nullptr)
    {
        soundToggle->mOn = sounds != nullptr && sounds->mSoundVolume > 0.0f;
        _updateToggleLabel(manager, soundToggle, W_SoundLabel);
    }
    if (musicToggle != nullptr)
    {
        musicToggle->mOn = GameSettings::musicOn;
        _updateToggleLabel(manager, musicToggle, W_MusicLabel);
    }
}

void Screen_MenuOverlay::_updateToggleLabel(Orvel::WidgetManager* manager, Orvel::Widget_Toggle* toggle, int labelId)
{
    // "ON" sits against the toggle's right end and "OFF" against its left, as on the settings page.
    AudioToggles::updateToggleLabel(manager, toggle, labelId);
}

// Also serves the resume button. It does not unpause the play screen itself; that is left to
// exit().
void Screen_MenuOverlay::backKeyPressed()
{
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    _navigation("back", "screen_game", false);
    Orvel::ScreenManager::popScreen(false);
    Orvel::ScreenManager::commitScreenChanges();
    _hideAds();
}

void Screen_MenuOverlay::exit()
{
    _pausePlay(false);
    _hideAds();
}

// Asks for the ads again on return to the top, since opening the collectibles hides them and
// enter() shows them only once.
void Screen_MenuOverlay::regainedTop()
{
    if (GameRoot* root = GameRoot::getInstance())
        root->showAds(SCREEN_MENU_OVERLAY);
}

// The base class handles the event first. The press and release sounds added here are for enabled
// toggles only.
void Screen_MenuOverlay::handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event)
{
    QelmScreen::handleFocus(widget, event);
    if (widget == nullptr || widget->getWidgetType() != Orvel::WT_TOGGLE || !widget->isEnabled())
        return;
    if (Orvel::SoundManager* sounds = sound())
    {
        if (event == Orvel::FE_ACCEPT_DOWN)
            sounds->playSoundFromGroup(kButtonPressSoundGroup, 1.0f, 1.0f);
        else if (event == Orvel::FE_RELEASE_LEFT || event == Orvel::FE_RELEASE_UP)
            sounds->playSoundFromGroup(kButtonReleaseSoundGroup, 1.0f, 1.0f);
    }
}

// Reached from this menu's skip button and from the hints screen. It ends in one of three ways:
// the level list if the next level cannot be unlocked, the payoff after the pack's last level, or
// straight into the next level.
void Screen_MenuOverlay::skipLevel()
{
    // These resets come before the mIsLeaving test, so they happen even when the menu is already
    // on its way out and the rest is passed over.
    GameSettings::currentLevelIsChallenge = false;
    GameSettings::currentLevelChallengeID = -1;
    Screen_Game* play = playScreen();
    if (play != nullptr)
        play->forgetCollectible();
    auto* results = dynamic_cast<ResultsPortalLink*>(resultsScreen());
    if (results != nullptr)
        results->resetAfterLevelSkip();
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    if (!GameSettings::nextLevelUnlockable())
    {
        _navigation("skiplevel", "screen_levelselect_sandbox", true);
        _hideAds();
        ScreenSettings::goLevelSelect(Orvel::PropertyList());
        return;
    }
    if (GameSettings::onLastLevelInPack())
    {
        _navigation("skiplevel", "screen_video", false);
        ScreenSettings::goPayoff(GameSettings::currentLevelPackIndex);
        _hideAds();
        return;
    }
    _navigation("skiplevel", "screen_game", false);
    Orvel::PropertyList action;
    action.setValueForKey("context", Orvel::Property(packContext()));
    action.setValueForKey("action", Orvel::Property(std::string("skip")));
    // The index counts from 0 and the report from 1, so index 4 is sent as level 5. This is built
    // before nextLevel(), while GameSettings still describes the level being skipped.
    action.setValueForKey("level", Orvel::Property(GameSettings::currentLevelIndex + 1));
    if (GameRoot* root = GameRoot::getInstance())
        root->sendAnalyticsEvent("game_action", action);
    if (Orvel::SoundManager* sounds = sound())
        sounds->stopMusic();
    if (VoiceController* voices = VoiceController::getInstancePtr())
    {
        // Has to be asked before stopVoices(), which would end the very state being tested. stopVO
        // is raised only if a voice was playing or paused.
        if (voices->voiceIsPlaying() || voices->voicesArePaused())
            GameSettings::stopVO = true;
        voices->stopVoices();
    }
    if (results != nullptr)
        results->setPortalToWorld(true);
    // The next level is started while the menu is still up, and the menu is popped afterwards. The
    // order also needs the results screen's portal to be set first.
    if (play != nullptr)
        play->nextLevel(true, true);
    Orvel::ScreenManager::popScreen(false);
    Orvel::ScreenManager::commitScreenChanges();
    _hideAds();
}

} // namespace Dadez
