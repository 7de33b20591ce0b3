// The pause menu (529), pushed over a level in play by the pause button, the back key or the shell
// when the game loses focus. While it is up the play and results screens are paused and the fluid's
// refraction is frozen. It resumes, restarts the level, leaves to the level list, the main menu,
// the challenges or the collectibles, skips the level, and switches sound and music.
#pragma once

#include <string>

#include "Screens/Common/QelmScreen.h"

namespace Orvel
{
class Widget_Toggle;
}

namespace Dadez
{

class Screen_MenuOverlay : public QelmScreen
{
public:
    enum WidgetIds
    {
        W_Title = 100,
        W_Sound = 110,
        W_Music = 111,
        W_SoundLabel = 310,
        W_MusicLabel = 311,
        W_Resume = 500,
        W_LevelList = 501,
        W_MainMenu = 502,
        W_Skip = 503,
        W_Collectibles = 504,
        W_ChallengeText = 505,
        W_Restart = 506,
    };

    Screen_MenuOverlay();

    void loadPropertyList(const Orvel::PropertyList& parameters) override;
    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void regainedTop() override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    void handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event) override;

    void skipLevel();
    // The layout this menu loads for the current level.
    std::string layoutPath() const;

    bool mIsBonus = false;
    bool mIsSecret = false;

private:
    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _restartLevel();
    void _updateAudioButtons(Orvel::WidgetManager* manager);
    void _updateToggleLabel(Orvel::WidgetManager* manager, Orvel::Widget_Toggle* toggle, int labelId);
    bool _handleAudioToggles(int widgetId, Orvel::WidgetManager* manager, bool resumeMusic);
    void _navigation(const std::string& button, const std::string& to, bool withContext);
    void _pausePlay(bool paused);
    void _hideAds();
};

} // namespace Dadez
