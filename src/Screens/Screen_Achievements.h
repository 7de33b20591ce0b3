// The achievements screen (500): every achievement as a badge on a vertically scrolled trophy
// shelf, three to a board. An achievement not complete is a dark silhouette; tapping any badge
// jiggles it and opens the dialogue with its name, picture and how to earn it.
#pragma once

#include <map>
#include <string>

#include "Screens/ShelfScreen.h"

namespace Dadez
{

class Screen_Achievements : public ShelfScreen
{
public:
    struct ButtonInfo
    {
        bool unlocked = false;
        bool viewed = false;
        std::string texture;
        std::string identifier;
        std::string lockedBodyKey;
        std::string earnedBodyKey;
    };

    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_Achievements.xml";

    Screen_Achievements();

    void enter() override;
    void draw(int layer) override { drawWidgetsStandard(layer); }
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message&) override { return false; }

    void _finishedLoadingWidgets(void* result);

    const std::map<int, ButtonInfo>& buttonTable() const { return mButtonTable; }
    int boardCount() const { return mBoards; }

private:
    std::map<int, ButtonInfo> mButtonTable;
    int mBoards = 0;
};

} // namespace Dadez
