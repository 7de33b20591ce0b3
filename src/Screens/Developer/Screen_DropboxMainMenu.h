// The developer main menu (527): the way to the level editor's level browser and to the settings, and
// the developer's way to the screens no player reaches: the first-generation main menu and pack
// select, the animation test and the achievement test. The debug menu opens it. Only the developer
// build or a game started with --developer builds it.
#pragma once

#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class Screen_DropboxMainMenu : public QelmScreen, public Orvel::MessageReceiver
{
public:
    static constexpr const char* kLayout = "/Dadez/Data/SN_DropboxMainMenu.xml";
    static constexpr int W_Editor = 10;
    static constexpr int W_Settings = 11;
    static constexpr int W_FirstGenerationMenu = 12;
    static constexpr int W_FirstGenerationPacks = 13;
    static constexpr int W_AnimationTest = 14;
    static constexpr int W_AchievementTest = 15;

    Screen_DropboxMainMenu();

    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    // The back key is used up and does nothing here.
    void backKeyPressed() override { }
    bool messageRx(const Orvel::Message&) override { return false; }
};

} // namespace Dadez
