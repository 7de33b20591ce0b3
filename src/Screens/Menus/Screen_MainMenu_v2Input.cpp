// The main menu's touches and buttons: touches into the menu's world, the drag limits, the settings
// page's strands, button sounds, and what each widget does when it fires.
#include <cstdlib>

#include "BasicActions.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDatabase.h"
#include "Flow/GameRoot.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/Camera.h"
#include "IO/DatabaseManager.h"
#include "Math/ScreenCoord.h"
#include "Objects/GameActions.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "Screens/Common/DeveloperMode.h"
#include "Screens/Menus/MainMenu/MainMenuRules.h"
#include "Screens/Menus/MainMenu/SeaweedStrand.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Animation.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_ScrollableCamera.h"

namespace Dadez
{

namespace
{
constexpr float kArrowSeconds = 0.15f;
constexpr unsigned kStarBurstSoundGroup = 207;
constexpr int kStarCount = 11;

// Both ends of each range count, so 152 and 200 are quiet while 201 is not. handleFocus uses this
// to keep push buttons with such ids away from the base class's focus handling.
bool inQuietRange(int id)
{
    return (id >= 152 && id <= 200) || (id >= 801 && id <= 875) || (id >= 1152 && id <= 1200);
}
} // namespace

// Gate shared by the three touch entry points. It also proves mCamera is not null, which _toWorld
// relies on, so a new caller of _toWorld must pass through here first. A missing scroller counts
// as one that is not turning.
bool Screen_MainMenu_v2::_touchesAccepted() const
{
    const bool stateTakesTouches
        = mState == MENU_STATE_PAGES || mState == MENU_STATE_SETTINGS_PAGE || mState == MENU_STATE_SETTINGS_OPENING;
    const bool turning = mScroller != nullptr && mScroller->mState == Orvel::Widget_ScrollableCamera::SCS_ANIMATING;
    return stateTakesTouches && !turning && mCamera != nullptr;
}

// Shifts a screen point by the camera's position less half the screen. On a 640 by 960 screen with
// the camera at (960, 480) the shift is (640, 0), so a touch at (10, 20) becomes (650, 20). It
// reads mCamera without a check.
Orvel::Vector2 Screen_MainMenu_v2::_toWorld(Orvel::Vector2 position) const
{
    const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
    return position + (mCamera->getPosition() - Orvel::Vector2(size.x / 2.0f, size.y / 2.0f));
}

void Screen_MainMenu_v2::touchDown(int fingerId, Orvel::Vector2 position)
{
    if (_touchesAccepted())
        mWidgetMgr->touchDown(fingerId, _toWorld(position));
}

void Screen_MainMenu_v2::touchUp(int fingerId, Orvel::Vector2 position)
{
    if (_touchesAccepted())
        mWidgetMgr->touchUp(fingerId, _toWorld(position));
}

void Screen_MainMenu_v2::touchMoved(int fingerId, Orvel::Vector2 position, Orvel::Vector2 previous)
{
    if (!_touchesAccepted())
        return;
    const float width = Orvel::ScreenCoord::sScreenSize.x;
    // The limits are tested on the camera, not on the finger, and depend on the number of page
    // subscreens. Past them the fingers are dropped and this move is not passed on, so the drag
    // cannot pull the camera further.
    if (MainMenuRules::cameraBeyondDragLimits(mCamera->getPosition().x, width,
                                              static_cast<int>(mPageSubscreens.size())))
    {
        mWidgetMgr->_clearFingers();
        return;
    }
    // On the open settings page a move goes to the seaweed strands alone and the widget manager
    // never sees it. While the page is still opening, moves take the ordinary path below.
    if (mState == MENU_STATE_SETTINGS_PAGE)
    {
        const Orvel::Vector2 at = _toWorld(position);
        const Orvel::Vector2 from = _toWorld(previous);
        for (auto& strand : mSeaweedStrands1)
            strand->handleTouchMoved(at, from);
        for (auto& strand : mSeaweedStrands2)
            strand->handleTouchMoved(at, from);
        return;
    }
    // Only the horizontal shift is added here, and y stays a screen value. That matches what
    // touchDown passes when the camera's y is half the screen height.
    const Orvel::Vector2 shift = _toWorld(Orvel::Vector2());
    mWidgetMgr->touchMoved(fingerId, Orvel::Vector2(position.x + shift.x, position.y),
                           Orvel::Vector2(previous.x + shift.x, previous.y));
}

void Screen_MainMenu_v2::handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event)
{
    if (widget == nullptr)
        return;
    // Widget names are read as decimal ids. A name that does not start with a number gives 0,
    // which lies outside the quiet ranges.
    const int id = std::atoi(widget->getName());
    if (widget->getWidgetType() == Orvel::WT_PUSH_BUTTON && !inQuietRange(id))
    {
        QelmScreen::handleFocus(widget, event);
        if (id == W_LevelOfTheWeekButton)
            _lotwButtonTouch(event);
        return;
    }
    // Reached by widgets that are not push buttons and by push buttons in the quiet ranges; the
    // other push buttons have returned above.
    if (event == Orvel::FE_ACCEPT_ENTERED)
        mSnappedPage = mCurrentPage;
}

// Moves the separate decoration along with the button, so the two look pressed as one piece. The
// shift is relative to the current position: a press must be matched by one release of the same
// size, or the decoration drifts.
void Screen_MainMenu_v2::_lotwButtonTouch(Orvel::FocusEvent event)
{
    auto* button = dynamic_cast<Orvel::Widget_PushButton*>(mWidgetMgr->getWidget(W_LevelOfTheWeekButton));
    Orvel::Widget* decoration = mWidgetMgr->getWidget(W_LevelOfTheWeekDecoration);
    if (button == nullptr || decoration == nullptr || button->mReactOnDown)
        return;
    const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
    // The shift scales with the screen: at 640 by 960 it is 1.92 across and 4.8 along y.
    const Orvel::Vector2 press(0.003f * size.x, 0.005f * size.y);
    if (event == Orvel::FE_ACCEPT_DOWN)
        decoration->setLocalPosition2D(decoration->getLocalPosition2D() + press);
    else if ((event == Orvel::FE_RELEASE_LEFT || event == Orvel::FE_RELEASE_UP) && button->isEnabled())
        decoration->setLocalPosition2D(decoration->getLocalPosition2D() - press);
}

void Screen_MainMenu_v2::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    const std::string location = _location();
    GameRoot* root = GameRoot::getInstance();
    // Story buttons map onto storyline ids by a fixed offset: 302 gives 1000 and 399 gives 1097.
    // This range and the two after it return before the switch, so a case for an id inside them
    // would never run.
    if (widgetId >= 302 && widgetId <= 399)
        return _playStory(widgetId + 698);
    if (widgetId >= 1152 && widgetId <= 1200)
        return _characterTapped(widgetId);
    if (widgetId >= W_FirstProp && widgetId <= W_LastProp)
        return _handlePropTapped(widgetId);
    switch (widgetId)
    {
    case W_Settings:
        _navigationEvent("settings", location, "screen_settings");
        if (root != nullptr)
            root->hideAds(SCREEN_MAIN_MENU_V2);
        ScreenSettings::goSettings(true, Orvel::PropertyList());
        PlayerDatabase::setPlayerDataValue("DateOfNextDRAVCheck", 0);
        sendPlatformMessage(MID_RequestCheckForContent);
        sendPlatformMessage(MID_RequestContentAvailability);
        break;
    case W_OtherApps:
        mWidgetMgr->_clearFingers();
        // The flag is set before the request goes out, so it is in place however soon the answer
        // comes. _onConnectionStatus then opens the store and clears it.
        mReferralStorePending = true;
        _navigationEvent("referral_store", location, "referral_store");
        sendPlatformMessage(MID_RequestConnectionStatus);
        break;
    case W_Social:
    case W_Tweet:
    case W_CrossPromotion:
        // Nothing opens yet. The id is remembered until the connection report arrives, and
        // _handleButtonAfterConnectionTestSuccess then picks the action by it. There is a single
        // slot, so a later tap on another of these buttons replaces the earlier one.
        mPendingButton = widgetId;
        sendPlatformMessage(MID_RequestConnectionStatus);
        break;
    // The developer entries act only in developer mode (a debug build, or --developer).
    case W_Developer:
        if (!DeveloperMode::isOn())
            break;
        if (root != nullptr)
            root->hideAds(SCREEN_MAIN_MENU_V2);
        ScreenSettings::goDebugMenu(false);
        break;
    case W_DeveloperScript:
        if (!DeveloperMode::isOn())
            break;
        Orvel::DatabaseManager::runSQL(PlayerDatabase::Key, "/Dadez/Data/debugLOTWUpdateScript.sql",
                                       Orvel::SharedPtr<Orvel::Callback>(), Orvel::SharedPtr<Orvel::Callback>());
        break;
    case W_DeveloperAnimationTest:
    {
        if (!DeveloperMode::isOn())
            break;
        Orvel::ScreenManager::popAllScreens();
        Orvel::PropertyList properties;
        properties.setValueForKey("CameraSize", Orvel::Property(Orvel::Vector2(64.0f, 96.0f)));
        properties.setValueForKey("CameraPos", Orvel::Property(Orvel::Vector2(0.0f, 0.0f)));
        Orvel::ScreenManager::pushScreen(SCREEN_ANIMATION_TEST, properties);
        Orvel::PropertyList transition;
        transition.setValueForKey(Orvel::Transition::tk_pauseLength,
                                  Orvel::Property(DadezConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH));
        Orvel::ScreenManager::commitScreenChanges(1, DadezConstants::DEFAULT_TRANSITION_FADE_LENGTH, transition);
        break;
    }
    case W_PreviousPage:
    case W_NextPage:
        if (mScroller != nullptr)
            mScroller->setIndex(mCurrentPage + (widgetId == W_NextPage ? 1 : -1), kArrowSeconds);
        mSnappedPage = mCurrentPage;
        break;
    case W_LevelOfTheWeekButton:
        _goLOTW(location);
        break;
    // In the USA these two ids go through onLOTWButtonHit, which may need a connection test first;
    // elsewhere they go straight to _goLOTW, as the main button does everywhere.
    case 4355:
    case 4361:
        if (GameSettings::localeIsUSA)
            onLOTWButtonHit();
        else
            _goLOTW(location);
        break;
    case W_HiddenLevel:
        GameSettings::mHiddenLevelPreviousScreen = SCREEN_MAIN_MENU_V2;
        GameSettings::goPlayLevel("/Dadez/Levels/no_service", false, -1, false, false);
        _navigationEvent("hidden_level", location, "screen_game");
        break;
    default:
        break;
    }
}

// Two ways lead on from here. A player without a star in the SUBSCREEN_DADEZ storyline is sent
// directly into the LP_LEMONS pack; everyone else gets the chapter select for the chosen
// storyline. currentStoryline is set before either.
void Screen_MainMenu_v2::_playStory(int storyline)
{
    const std::string location = _location();
    GameSettings::currentStoryline = storyline;
    if (storyline == SUBSCREEN_DADEZ && GameSettings::getStarCount(SUBSCREEN_DADEZ) == 0)
    {
        _navigationEvent("dadez_play", location, "screen_game");
        // The photo request depends on the pack having an album name in the database. Without one
        // it is skipped and play starts all the same.
        if (const auto album
            = PlayerDatabase::readText("FB_AlbumName", "LevelPackInfo", "PackName = ?", {std::string("LP_LEMONS")}))
        {
            GameSettings::currentLevelPackFacebookName = *album;
            Orvel::PropertyList photos;
            photos.setValueForKey("LevelPackID", Orvel::Property(*album));
            sendPlatformMessage(MID_RequestFacebookPackPhotos, photos);
        }
        Orvel::SoundManager::getInstancePtr()->clearHubMusicChannels();
        bool wentToLevelList = false;
        GameSettings::goPlayPack("LP_LEMONS", 0, wentToLevelList);
        return;
    }
    // Other storylines go to the chapter select too, but without a navigation event.
    if (storyline == SUBSCREEN_WOMPEL)
        _navigationEvent("wompel_play", location, "screen_episodeselect");
    else if (storyline == SUBSCREEN_DADEZ)
        _navigationEvent("dadez_play", location, "screen_episodeselect");
    Orvel::ScreenManager::popAllScreens();
    if (GameRoot* root = GameRoot::getInstance())
        root->hideAds(SCREEN_MAIN_MENU_V2);
    Orvel::PropertyList properties;
    properties.setValueForKey("StorylineToDisplay", Orvel::Property(storyline));
    ScreenSettings::goChapterSelect_v2(properties);
}

void Screen_MainMenu_v2::_characterTapped(int widgetId)
{
    if (mTapCooldown != 0.0f)
        return;
    // Any value other than exactly zero blocks taps, so this tiny one shuts the gate at once. It
    // stays shut until the field is zero again.
    mTapCooldown = 0.00001f;
    // Tap area 1152 stands for the main character and 1153 for the second. The rest of the range
    // gives -1, and when no animation widget is found the cast yields null and nothing plays,
    // though the cooldown has already begun.
    const int characterId = widgetId == 1152 ? W_MainCharacter : (widgetId == 1153 ? W_SecondCharacter : -1);
    if (auto* character = dynamic_cast<Orvel::Widget_Animation*>(mWidgetMgr->getWidget(characterId)))
        character->playTapAnimation();
}

void Screen_MainMenu_v2::_handlePropTapped(int propId)
{
    Orvel::Widget* prop = mWidgetMgr->getWidget(propId);
    if (prop == nullptr)
        return;
    // Of the props, only 4409 ignores taps while hidden.
    if (propId == 4409 && !prop->isVisible())
        return;
    // Prop 4400 bounces with half the values of the others: 0.0625 against 0.125, and 0.1 against
    // 0.2.
    const bool small = propId == 4400;
    mTimeline.addActionToTrack(
        kPropTrack,
        new Action_WidgetScaleByCurveWithAnchor(prop, small ? 0.0625f : 0.125f, small ? 0.1f : 0.2f, 1, mBounceCurve));
    // _checkLevelPackProps makes 4401 visible once LP_LEMONS is complete, and the burst is held
    // back until then.
    if (propId == 4401 && prop->isVisible())
        _starBurst();
}

void Screen_MainMenu_v2::_starBurst()
{
    auto* all = new Orvel::ActionConcurrent();
    // The stars must have consecutive ids, because the loop stops at the first one missing and
    // leaves out those after it.
    for (int k = W_FirstBurstStar; k < W_FirstBurstStar + kStarCount; ++k)
    {
        Orvel::Widget* star = mWidgetMgr->getWidget(k);
        if (star == nullptr)
            break;
        // n runs from 1 to 11 and staggers the start of each star.
        const float n = static_cast<float>(k - (W_FirstBurstStar - 1));
        star->setVisible(true);
        // Zero scale keeps the star unseen through its opening delay, although it is already set
        // visible.
        star->setLocalScale2D(Orvel::Vector2(0.0f, 0.0f));
        auto* sequence = new Orvel::ActionSequence();
        sequence->addAction(new Orvel::Action_Delay(0.04f * n));
        sequence->addAction(new Orvel::Action_NodeScaleTo(star, Orvel::Vector2(1.0f, 1.0f), 0.14f, false));
        sequence->addAction(new Orvel::Action_NodeScaleByCurve(star, 0.25f, 0.2f, mBounceCurve));
        // The two delays always add up to 2.6 seconds: 0.04 + 2.56 for the first star, 0.44 + 2.16
        // for the eleventh. The stars thus appear one after another but all begin to shrink
        // together. Changing 0.04 in one place only would break that.
        sequence->addAction(new Orvel::Action_Delay(2.6f - 0.04f * n));
        sequence->addAction(new Orvel::Action_NodeScaleTo(star, Orvel::Vector2(0.0f, 0.0f), 0.18f, false));
        all->addAction(sequence);
    }
    mTimeline.addActionToTrack(kStarTrack, all);
    Orvel::SoundManager::getInstancePtr()->playSoundFromGroup(kStarBurstSoundGroup, 1.0f, 1.0f);
}

void Screen_MainMenu_v2::onLOTWButtonHit()
{
    if (GameSettings::isInspiredByContentAvailable())
    {
        _goLOTW(_location());
        return;
    }
    // Picked up by _onConnectionStatus, which shows either the processing overlay or the offline
    // dialogue and then clears the flag.
    mLevelOfTheWeekPending = true;
    sendPlatformMessage(MID_RequestConnectionStatus);
}

// USA players stay in the game and get the level select; others are sent to the external link.
// Only the second path reports a navigation event.
void Screen_MainMenu_v2::_goLOTW(const std::string& location)
{
    if (GameSettings::localeIsUSA)
    {
        ScreenSettings::goInspiredByLevelSelect();
        return;
    }
    if (GameRoot* root = GameRoot::getInstance())
        root->openURL(mShortsLink, false);
    _navigationEvent("shorts", location, "external_dadez_shorts");
}

} // namespace Dadez
