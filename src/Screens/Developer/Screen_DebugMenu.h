// The debug menu (506): a panel of developer switches that slides up from the bottom of the screen.
// The switches take effect together on Apply: reset the player database, unlock, triseed or complete
// levels, packs, challenges and collectibles, complete achievements, show the finger dot and the
// frame-rate and memory overlay; then the screen stack is rebuilt so that every screen reads the new
// state. A second button steps to the next language. The version layout also shows the build
// information and the database version. Apply acts only while developer mode is on; so does the
// button that opens the developer main menu.
#pragma once

#include <string>

#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class Screen_DebugMenu : public QelmScreen, public Orvel::MessageReceiver
{
public:
    static constexpr const char* kLayout = "/Dadez/Data/SN_DebugMenu.xml";
    static constexpr const char* kLayoutVersion = "/Dadez/Data/SN_DebugMenu_Version.xml";
    static constexpr int W_Panel = 400;
    static constexpr int W_Lines = 410;
    static constexpr int W_FirstToggle = 420;
    static constexpr int W_LastToggle = 430;
    static constexpr int kLabelOffset = 20;
    static constexpr int W_Apply = 460;
    static constexpr int W_Close = 461;
    static constexpr int W_NextLanguage = 470;
    // Opens the developer main menu (527), the developer's way to the level editor.
    static constexpr int W_DeveloperMenu = 471;
    static constexpr int W_BuildInfo = 500;
    // The switches, by toggle id.
    static constexpr int T_ResetDatabase = 420;
    static constexpr int T_UnlockAll = 421;
    static constexpr int T_TriseedAll = 422;
    static constexpr int T_StorylineCompletion = 423;
    static constexpr int T_StorylineAchievements = 424;
    static constexpr int T_FingerDot = 425;
    static constexpr int T_CompleteBonus = 426;
    static constexpr int T_DebugOverlay = 427;
    static constexpr float kSlideSeconds = 0.25f;

    Screen_DebugMenu();

    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    void backKeyPressed() override;
    bool messageRx(const Orvel::Message& message) override;

    float slideTimer() const { return mSlideTimer; }
    bool showsVersion() const { return mShowVersion; }
    bool isToggleOn(int toggleId) const;
    // The eased share of a slide timer value: 0 at 0, 1 at a quarter second either way.
    static float easedShare(float timer);

private:
    void _finishedLoadingWidgets(void* result);
    void _placeToggles();
    void _apply();
    void _slide(float dt);
    Orvel::Vector2 _panelPlace(float share) const;
    static std::string _switchText(int toggleId, const std::string& layoutText);

    // Positive while sliding in, negative while sliding out, 0 at rest.
    float mSlideTimer = kSlideSeconds;
    bool mShowVersion = false;
};

} // namespace Dadez
