// The level-of-the-week chooser (548): the downloaded levels inspired by short films, one block per
// short (up to three level buttons with their stars and a "new" badge, the short's title, a button
// that opens the short's page, a background panel) stacked in a vertically scrolled group, with a
// label of the stars earned over all these levels. A tap on a level starts it on the story play
// screen; a tap on a short asks for the connection and opens the page when the answer comes.
#pragma once

#include <map>
#include <set>
#include <string>

#include "Containers/PropertyList.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Orvel
{
class Widget_Group;
} // namespace Orvel

namespace Dadez
{

class Screen_LevelSelect_InspiredBy : public QelmScreen, public Orvel::MessageReceiver
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_LevelSelect_InspiredBy.xml";

    // Widgets of the layout and those the screen makes.
    enum WidgetIds : int
    {
        W_Spacer = 11,
        W_StarLabel = 100,
        W_Blocks = 101,
        W_ScrollView = 102,
        W_Back = 200,
        W_LevelTemplate1000 = 10100,
        W_LevelTemplate1000Second = 10101,
        W_LevelTemplate1001Second = 10102,
        W_LevelTemplate1001 = 10103,
        W_StarTemplate = 10104,
        W_StarTemplatePerfect = 10108,
        W_NewBadgeTemplate = 10109,
        W_ShortButtonTemplate = 10110,
        W_PanelTemplate = 10111,
        W_BlockArea = 10199,
        W_OneLevelButton = 10200,
        W_OneLevelStar = 10201,
        W_TwoLevelsButton = 10210,
        W_TwoLevelsStar = 10212,
        W_ThreeLevelsButton = 10220,
        W_ThreeLevelsStar = 10223,
        W_TitleTemplate = 10300,
        W_ShortAnchorOdd = 10301,
        W_ShortAnchorEven = 10302,
        W_PanelAnchor = 10303,
        W_FirstLevelButton = 1000,
        W_FirstStarIcon = 2000,
        W_FirstShortButton = 3000,
        W_FirstThumbnail = 4000,
        W_FirstTitle = 5000,
        W_FirstNewBadge = 6000,
        W_FirstPanel = 7000,
    };

    Screen_LevelSelect_InspiredBy();

    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Orvel::PropertyList&) override { }
    void backKeyPressed() override;
    void handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event) override;
    bool messageRx(const Orvel::Message& message) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;

    // Whether a short's page was opened since the last update; the platform reads it when the
    // application comes back to the foreground.
    bool getShortButtonHit() const { return mShortButtonHit; }

    void _finishedLoadingWidgets(void* result);

    // Read back by tests.
    bool widgetsLoaded() const { return mWidgetsLoaded; }
    int pendingShort() const { return mPendingShort; }
    int blockCount() const { return mBlockCount; }
    const std::map<int, Orvel::PropertyList>& buttonProperties() const { return mButtonProperties; }

private:
    struct Short
    {
        std::string name;
        std::string title;
        std::string url;
        std::string texture;
    };
    struct Level
    {
        int storyline = 0;
        std::string packName;
        std::string levelName;
        bool isNew = false;
        int stars = 0;
        std::string file;
    };

    void _showStarTotal();
    void _addShortToScrollGroup(const Short& entry, int block, float y);
    void _addLevelButtonToScrollGroup(const Level& level, const std::string& shortName, int block, int k, int count,
                                      float y);
    // A copy of a button template placed on the anchor moved by `move`, as large as the anchor, on
    // the template's layer; both its textures the template's plain one when asked.
    void _copyOnAnchor(int templateId, int id, const Orvel::Widget* anchor, const Orvel::Vector2& move, int priority,
                       bool plainTextureOnly);
    void _addTitle(const Short& entry, int block, float y);
    void _addShortButton(const Short& entry, int block, float y);
    void _addPanel(int block, float y);
    // Puts the widget on the layer, into the widget manager with the touch priority and into the group.
    void _addToGroup(Orvel::Widget* widget, int layer, int priority);
    void _moveThumbnail(int shortButtonId, bool pressed);
    void _startLevel(int buttonId);

    int mPendingShort = -1;
    std::map<int, Orvel::PropertyList> mButtonProperties;
    bool mShortButtonHit = false;
    bool mWidgetsLoaded = false;
    int mBlockCount = 0;
    Orvel::Widget_Group* mGroup = nullptr;
    // Short buttons whose thumbnail is pressed in, so that it moves back exactly once.
    std::set<int> mPressedShorts;
};

} // namespace Dadez
