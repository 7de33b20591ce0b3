// The achievements screen (500): every achievement as a badge on a vertically scrolled trophy
// shelf, three to a board, under the screen's title and the count of those earned. An achievement
// not complete is a dark silhouette; tapping any badge jiggles it and opens the dialogue with its
// name, picture and how to earn it.
#pragma once

#include <map>
#include <string>

#include "Screens/Packs/ShelfScreen.h"

namespace Orvel
{
class Widget_Group;
class Widget_ScrollableGroup;
} // namespace Orvel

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
    // The board labels' ids, one a board: clear of the layout's own pieces (10 to 13 are the shadow
    // and the floor shadow).
    static constexpr int kFirstBoardLabel = 1000;
    // The title and the counter of trophies earned, over the shelf.
    static constexpr int W_Title = 20;
    static constexpr int W_Counter = 21;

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
    // The shelf's stretched pieces: the shadow (10, 11, 12), the background (7) between the upper
    // reference and the foot, and the sides of both frame columns (99, 199) between their top and
    // bottom pieces; each joins the shelf group.
    void _positionAndSizeShelfShadows(Orvel::Widget_Group& shelf);
    // Trophy shelf backdrop: reaches below the view wherever the shelf is scrolled or dragged.
    void _coverViewWithBackdrop(const Orvel::Widget_Group& shelf, const Orvel::Widget_ScrollableGroup& view);
    void _positionAndSizeShelfBackground(Orvel::Widget_Group& shelf);
    void _positionAndSizeShelfSides(Orvel::Widget_Group& shelf);
    void _placeColumnBottom(int topId, int bottomId, float boards);
    void _addToShelf(Orvel::Widget_Group& shelf, int id);

    std::map<int, ButtonInfo> mButtonTable;
    int mBoards = 0;
};

} // namespace Dadez
