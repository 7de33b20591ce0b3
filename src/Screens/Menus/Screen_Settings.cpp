/*
 * Runs the settings page: it loads the layout, shows the stored switches on their toggles, and
 * turns taps into stored settings, broadcasts or a move to another page. enter starts the load and
 * _finishedLoadingWidgets fills in the widgets, then asks the platform about the cloud and the
 * Facebook login; the answers come back through messageRx. Taps arrive in handleEvent, which
 * passes ids it does not know to _handleAudioToggles. That method and the two toggle refresh
 * methods are static and work on the manager they are given, so another screen can use them on its
 * own widgets.
 */
#include "Screens/Menus/Screen_Settings.h"

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/GameRoot.h"
#include "Flow/MessageID.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/VoiceController.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Screens/Menus/FontRefresh.h"
#include "Screens/Common/AudioToggles.h"
#include "Screens/Common/FrontendHelpers.h"
#include "Screens/Menus/FrontendSettings.h"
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
constexpr unsigned int kHubSettingsTrack = 7;
// U+2708, the aeroplane, and a space: the languages button's prefix (the fonts carry the glyph).
constexpr const char* kLanguagesPrefix = "\xE2\x9C\x88 ";
// Marks a tap that handleEvent does not report at its end; the cloud toggle sends it as its
// reported type all the same.
constexpr const char* kUnknownType = "unknown_widget_name";

// Ties a toggle to its label, its stored switch and the two analytics types sent when it goes on
// or off. The cloud toggle has no row: it is stored through GameSettings and handled apart.
struct SwitchRow
{
    int toggleId;
    int labelId;
    FrontendSettings::Switch which;
    const char* onType;
    const char* offType;
};
constexpr SwitchRow kSwitchRows[] = {
    {Screen_Settings::W_Sound, Screen_Settings::W_SoundLabel, FrontendSettings::Switch::Sound, "audio_on", "audio_off"},
    {Screen_Settings::W_Music, Screen_Settings::W_MusicLabel, FrontendSettings::Switch::Music, "music_on", "music_off"},
    {Screen_Settings::W_Voice, Screen_Settings::W_VoiceLabel, FrontendSettings::Switch::Voice, "voice_on", "voice_off"},
    {Screen_Settings::W_Subtitles, Screen_Settings::W_SubtitlesLabel, FrontendSettings::Switch::Subtitles,
     "subtitles_on", "subtitles_off"},
};

// Sound and music show their volumes (a volume set to 0 elsewhere shows as off); voice and subtitles
// their stored switches.
bool switchShowsOn(FrontendSettings::Switch which)
{
    const Orvel::SoundManager* sound = Orvel::SoundManager::getInstancePtr();
    switch (which)
    {
    case FrontendSettings::Switch::Sound:
        return sound->mSoundVolume > 0.0f;
    case FrontendSettings::Switch::Music:
        return sound->mMusicVolume > 0.0f;
    default:
        return FrontendSettings::switchIsOn(which);
    }
}

void settingsChange(const std::string& type)
{
    Frontend::sendAnalytics("game_action", {{"context", "settings"}, {"action", "change"}, {"type", type}});
}
} // namespace

Screen_Settings::Screen_Settings()
    : QelmScreen(SCREEN_SETTINGS)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

void Screen_Settings::loadPropertyList(const Orvel::PropertyList& properties)
{
    // The presence of the key is enough; its value is not read.
    if (properties.keyExists("ReloadFonts"))
        FontRefresh::reloadGameFontsEverywhere();
}

void Screen_Settings::enter()
{
    Frontend::sendAnalytics("page_view", {{"location", "screen_settings"}});
    _buildUI();
    Orvel::SoundManager::getInstancePtr()->switchThemeMusicTo(kHubSettingsTrack);
}

void Screen_Settings::exit()
{
    // With cloud sync on, leaving the page asks for a cloud fetch; with it off nothing is sent.
    if (GameSettings::getCloudSyncSetting())
        Frontend::broadcast(MID_RequestCloudFetch);
}

void Screen_Settings::_buildUI()
{
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_Settings::_finishedLoadingWidgets));
}

// Runs as the layout's load callback; a null result or a value other than 1 ends it before a
// widget is touched. Order matters: texts and button widths are set first, the shared text size is
// worked out from them, and the platform is asked once there are widgets for its answers to
// change.
void Screen_Settings::_finishedLoadingWidgets(void* result)
{
    // Whatever the layout's load result: the platform learns the settings are showing.
    Frontend::broadcast(MID_NotifySettingsShown);
    if (result == nullptr || *static_cast<int*>(result) != 1)
        return;
    _updateAudioButtons(mWidgetMgr);
    if (auto* languages = Frontend::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, W_Languages))
    {
        // An aeroplane picture before the word: the way abroad.
        languages->setText(std::string(kLanguagesPrefix) + Orvel::TextManager::getString("LANGUAGES"));
        languages->_resizeFont();
    }
    Frontend::broadcast(MID_RequestCloudAvailable);
    // For this language the two publishing buttons are widened by 1.35 before the shared size
    // below is computed, so the fit is made with the wider buttons.
    if (Orvel::TextManager::mCurrentLanguage == Orvel::FRENCH_NTSC)
    {
        for (int id : {W_PublishingOn, W_PublishingOff})
            if (Orvel::Widget* button = mWidgetMgr->getWidget(id))
                button->setLocalScale2D(Orvel::Vector2(1.35f, 1.0f));
    }
    // The range from 0 to the highest id takes in the page's push buttons, so they share one text
    // size; a button text changed after this line would miss the fit.
    ScreenSettings::setTextToSmallestScale(mWidgetMgr, 0, mWidgetMgr->getHighestWidgetId(), Orvel::WT_PUSH_BUTTON);
    _fitSwitchNames();
    Frontend::broadcast(MID_RequestFacebookLoggedIn);
    Frontend::setWidgetVisible(mWidgetMgr, W_ClearCloud, false);
}

// Covers ids 210 to 214, both ends included, and skips an id that has no label. Wrapping comes
// first because it can change a name's size, and the common size has to be taken from the wrapped
// names.
void Screen_Settings::_fitSwitchNames()
{
    // A long name (the French "Sauvegarde en ligne") goes onto two lines rather than shrinking on
    // one; the names then share the smallest of their sizes, so the column reads as one.
    for (int id = W_FirstName; id <= W_LastName; ++id)
        if (auto* name = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, id))
            ScreenSettings::wrapTextInLabel(name, 1.0f);
    ScreenSettings::setTextToSmallestScale(mWidgetMgr, W_FirstName, W_LastName, Orvel::WT_LABEL);
}

void Screen_Settings::update(float dt, bool)
{
    mWidgetMgr->update(dt);
}

void Screen_Settings::draw(int layer)
{
    drawWidgetsStandard(layer);
}

void Screen_Settings::backKeyPressed()
{
    // A second press while the page is already going would otherwise call goMainMenu again.
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    ScreenSettings::goMainMenu(false);
}

// Adds press and release sounds for enabled toggles on top of the base handling, which runs first
// whatever the widget. Other widget types, and a null widget, get nothing more here.
void Screen_Settings::handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event)
{
    QelmScreen::handleFocus(widget, event);
    if (widget == nullptr || widget->getWidgetType() != Orvel::WT_TOGGLE || !widget->isEnabled())
        return;
    if (event == Orvel::FE_ACCEPT_DOWN)
        Orvel::SoundManager::getInstancePtr()->playSoundFromGroup(kButtonPressSoundGroup, 1.0f, 1.0f);
    else if (event == Orvel::FE_RELEASE_LEFT || event == Orvel::FE_RELEASE_UP)
        Orvel::SoundManager::getInstancePtr()->playSoundFromGroup(kButtonReleaseSoundGroup, 1.0f, 1.0f);
}

// The stored publishing value has three cases: 1 shows the button for on, 0 the one for off, and
// another value, such as the -1 written at log-out, shows neither. Example: logged in with -1
// shows W_Logout alone of the three; logged out hides all three.
void Screen_Settings::_showPublishing(bool loggedIn)
{
    const int publishing = GameSettings::getAllowFacebookPublishing();
    Frontend::setWidgetVisible(mWidgetMgr, W_Logout, loggedIn);
    Frontend::setWidgetVisible(mWidgetMgr, W_PublishingOn, loggedIn && publishing == 1);
    Frontend::setWidgetVisible(mWidgetMgr, W_PublishingOff, loggedIn && publishing == 0);
}

// Takes the platform's answers to the questions sent in _finishedLoadingWidgets. A login message
// without the isLoggedIn property counts as logged out.
bool Screen_Settings::messageRx(const Orvel::Message& message)
{
    if (message.getID() == MID_NotifyFacebookLoggedIn)
    {
        const Orvel::Property* loggedIn = message.getValueForKey("isLoggedIn");
        _showPublishing(loggedIn != nullptr && loggedIn->asInt() == 1);
        return true;
    }
    if (message.getID() == MID_NotifyCloudAvailable)
    {
        const Orvel::Property* available = message.getValueForKey("iCloudAvailable");
        auto* toggle = Frontend::widgetAs<Orvel::Widget_Toggle>(mWidgetMgr, W_Cloud);
        // The stored setting is copied to the toggle only when the cloud is reported as 1;
        // otherwise the toggle keeps the look it has.
        if (available != nullptr && available->asInt() == 1 && toggle != nullptr)
        {
            toggle->mOn = GameSettings::getCloudSyncSetting();
            _updateToggleLabel(mWidgetMgr, toggle, W_CloudLabel);
        }
        return true;
    }
    return false;
}

// The local type holds what to report after the switch. Cases that leave it at kUnknownType are
// not reported there: the audio and cloud toggles have sent their own report by then, and the
// publishing, log-out and clear-cloud buttons send none.
void Screen_Settings::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget)
{
    std::string type = kUnknownType;
    switch (widgetId)
    {
    case W_Back:
        type = "back_button";
        backKeyPressed();
        break;
    case W_Cloud:
        // The toggle's new state comes in ret.valBool and is stored before cloudSync is called, so
        // the sync starts with the setting already on.
        GameSettings::setCloudSyncSetting(ret.valBool);
        if (ret.valBool)
            if (GameRoot* root = GameRoot::getInstance())
                root->cloudSync();
        settingsChange(kUnknownType);
        if (auto* toggle = dynamic_cast<Orvel::Widget_Toggle*>(widget))
            _updateToggleLabel(mWidgetMgr, toggle, W_CloudLabel);
        break;
    case W_Languages:
    {
        // The languages page replaces the whole screen stack, so running voices and the subtitle
        // are ended first rather than carried over into it.
        VoiceController::getInstancePtr()->stopVoices();
        NotificationSingleton::getInstancePtr()->hideSubtitle();
        type = "language";
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::pushScreen(SCREEN_LANGUAGES);
        Orvel::PropertyList fade;
        fade.setValueForKey(Orvel::Transition::tk_pauseLength, DadezConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH);
        Orvel::ScreenManager::commitScreenChanges(Orvel::TransitionLoader::TRANSITION_FADE,
                                                  DadezConstants::DEFAULT_TRANSITION_FADE_LENGTH, fade);
        break;
    }
    case W_Reset:
        type = "reset";
        ScreenSettings::goSettingsReset(true);
        break;
    case W_Credits:
        type = "credits";
        ScreenSettings::goCredits(true);
        break;
    case W_PublishingOn:
        // The button shows the present state, so tapping the on button stores 0 and swaps it for
        // the off button; the next case does the reverse.
        GameSettings::setAllowFacebookPublishing(0);
        Frontend::setWidgetVisible(mWidgetMgr, W_PublishingOn, false);
        Frontend::setWidgetVisible(mWidgetMgr, W_PublishingOff, true);
        break;
    case W_PublishingOff:
        GameSettings::setAllowFacebookPublishing(1);
        Frontend::setWidgetVisible(mWidgetMgr, W_PublishingOff, false);
        Frontend::setWidgetVisible(mWidgetMgr, W_PublishingOn, true);
        break;
    case W_Logout:
        Frontend::broadcast(MID_RequestFacebookLogout);
        // -1 matches neither 1 nor 0 in _showPublishing, so a later login shows neither publishing
        // button until another value is stored.
        GameSettings::setAllowFacebookPublishing(-1);
        for (int id : {W_Logout, W_PublishingOn, W_PublishingOff})
            Frontend::setWidgetVisible(mWidgetMgr, id, false);
        break;
    case W_ClearCloud:
        Frontend::broadcast(MID_RequestClearCloudData);
        break;
    default:
        // Also reached by ids that have no row in kSwitchRows; the false returned for them is
        // ignored.
        _handleAudioToggles(widgetId, mWidgetMgr, true);
        break;
    }
    if (type != "back_button" && type != kUnknownType)
        settingsChange(type);
}

// Looks the id up in kSwitchRows and flips the state given by switchShowsOn, not the toggle
// widget's own. Example: with the music volume at 0, switchShowsOn gives false, so a tap on 111
// turns music on and reports music_on.
bool Screen_Settings::_handleAudioToggles(int widgetId, Orvel::WidgetManager* manager, bool switchHubMusic)
{
    for (const SwitchRow& row : kSwitchRows)
    {
        if (row.toggleId != widgetId)
            continue;
        const bool on = !switchShowsOn(row.which);
        FrontendSettings::setSwitch(row.which, on);
        // Music just turned on also gets the settings track selected; a caller that passes false
        // for switchHubMusic keeps its own choice of track.
        if (on && switchHubMusic && row.which == FrontendSettings::Switch::Music)
            Orvel::SoundManager::getInstancePtr()->switchThemeMusicTo(kHubSettingsTrack);
        settingsChange(on ? row.onType : row.offType);
        // Has to follow setSwitch, since the toggles are refreshed from the volumes and switches
        // it changes.
        _updateAudioButtons(manager);
        return true;
    }
    return false;
}

void Screen_Settings::_updateAudioButtons(Orvel::WidgetManager* manager)
{
    // Sound and music show their volumes (the shared rule of every screen with these toggles);
    // voice and subtitles their stored switches.
    AudioToggles::showVolumes(manager);
    for (const SwitchRow& row : kSwitchRows)
    {
        // showVolumes above has already dealt with these two.
        if (row.which == FrontendSettings::Switch::Sound || row.which == FrontendSettings::Switch::Music)
            continue;
        // A layout without this toggle is passed over, so a screen may carry just some of them.
        if (auto* toggle = Frontend::widgetAs<Orvel::Widget_Toggle>(manager, row.toggleId))
        {
            toggle->mOn = switchShowsOn(row.which);
            _updateToggleLabel(manager, toggle, row.labelId);
        }
    }
}

void Screen_Settings::_updateToggleLabel(Orvel::WidgetManager* manager, Orvel::Widget_Toggle* toggle, int labelId)
{
    AudioToggles::updateToggleLabel(manager, toggle, labelId);
}

} // namespace Dadez
