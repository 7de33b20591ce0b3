// The settings page (534), over the settings backdrop: the sound, music, voice, subtitle and cloud
// toggles, the social publishing and log-out buttons, and the ways to the languages, reset and credits
// pages. Every switch is remembered in the player database's Settings rows.
#pragma once

#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Orvel
{
class Widget_Toggle;
class WidgetManager;
} // namespace Orvel

namespace Dadez
{

class Screen_Settings : public QelmScreen, public Orvel::MessageReceiver
{
public:
    enum WidgetIds
    {
        W_Back = 100,
        W_Sound = 110,
        W_Music = 111,
        W_Cloud = 112,
        W_Voice = 113,
        W_Subtitles = 114,
        W_Languages = 120,
        W_Reset = 121,
        W_Credits = 122,
        W_PublishingOn = 124,
        W_PublishingOff = 125,
        W_Logout = 126,
        W_ClearCloud = 127,
        W_SoundLabel = 310,
        W_MusicLabel = 311,
        W_CloudLabel = 312,
        W_VoiceLabel = 313,
        W_SubtitlesLabel = 314,
        // The names of the switches, left of them (sound, music, cloud, voice, subtitles).
        W_FirstName = 210,
        W_LastName = 214,
    };
    static constexpr const char* kLayout = "/Dadez/Data/SN_Settings.xml";

    Screen_Settings();

    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;

    // Shared with the pause menu: each toggle present shows its switch (sound and music by their
    // volumes, voice and subtitles by their stored flags) and its label says "ON" or "OFF".
    static void _updateAudioButtons(Orvel::WidgetManager* manager);
    static void _updateToggleLabel(Orvel::WidgetManager* manager, Orvel::Widget_Toggle* toggle, int labelId);
    // Flips the switch of 110, 111, 113 or 114, stores it and reports it; false for any other id.
    static bool _handleAudioToggles(int widgetId, Orvel::WidgetManager* manager, bool switchHubMusic);

private:
    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _showPublishing(bool loggedIn);
    void _fitSwitchNames();
};

} // namespace Dadez
