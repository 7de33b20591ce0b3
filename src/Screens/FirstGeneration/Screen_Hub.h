// The older hub (screen 521): a vertically scrolling list with one entry per row of the player
// database's HubInfo table: a picture, a title picture, two lines of text, star and item counters
// from the row's own read-only queries, a button that starts the entry's storyline and an optional
// what's-new button. Entries of other storylines stay locked until the main storyline has a star.
// Two entries start no storyline: ID 80 starts the demo level, the "GIFT" entry offers a gift app.
// The hub asks once for the network state and then, when the player qualifies, for a rating.
#pragma once

#include <map>
#include <string>

#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class Screen_Hub : public QelmScreen, public Orvel::MessageReceiver
{
public:
    struct ButtonInfo
    {
        int storyline = 1000;
        std::string alertText;
    };

    enum HubAction : int
    {
        HA_START_PICTURE = 1000,
        HA_START_TEXT = 2000,
        HA_WHATS_NEW = 2300,
    };
    enum WidgetNameHub : int
    {
        WNH_PICTURE = 1000,
        WNH_TEXT_BUTTON = 2000,
        WNH_WHATS_NEW = 2300,
    };
    // Each action and the first widget id of its family, tried in this (ascending) order.
    static const std::map<HubAction, WidgetNameHub> HUB_ACTION_TO_WIDGET_REF_MAP;
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_Hub.xml";

    Screen_Hub();
    ~Screen_Hub() override;

    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _nextScreen();

    // Read-back for tests.
    const std::map<int, ButtonInfo>& buttonInfo() const { return mButtonInfo; }
    int giftItemId() const { return mGiftItemID; }
    bool scrollingEnabled() const;

private:
    struct Row;

    void _buildEntry(const Row& row, int n, const Orvel::Vector2& step, int stars);
    void _start(int entryId);
    void _showWhatsNew(int entryId);
    void _ratePrompt();
    bool _locked(int storyline) const;

    std::map<int, ButtonInfo> mButtonInfo;
    int mGiftItemID = -1;
    bool mConnectionRequested = false;
    int mMainStars = 0;
};

} // namespace Dadez
