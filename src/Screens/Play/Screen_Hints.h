// Screen 552: the small overlay that offers to spend one hint on the level in play. It shows how
// many hints the player holds and the unlock message, and offers to unlock the level's visual hint,
// to close and, when opened from the pause menu's skip, to skip the level. The unlock itself is the
// play screen's, on message 1179; this screen only asks once and leaves.
#pragma once

#include <string>

#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class Screen_Hints : public QelmScreen, public Orvel::MessageReceiver
{
public:
    enum WidgetIds
    {
        W_HintCount = 100,
        W_Message = 110,
        W_Unlock = 132,
        W_Skip = 133,
        W_Close = 200,
    };
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_Hints_Unlock.xml";
    static constexpr const char* kSkipLayoutPath = "/Dadez/Data/SN_Hints_Unlock_Skip.xml";
    static constexpr int kHintCost = 1;

    Screen_Hints();
    ~Screen_Hints() override;

    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    bool messageRx(const Orvel::Message&) override { return false; }
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;

    // The unlock message: the localised template with its one number put in. The template is text
    // to fill, never a format: only the first "%d", "%i" or "%s" is replaced.
    static std::string formatUnlockMessage(const std::string& localised, int cost);

    bool widgetsLoaded() const { return mWidgetsLoaded; }
    bool hasSkipButton() const { return mSkipButton; }

private:
    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _leave();

    bool mWidgetsLoaded = false;
    bool mSkipButton = false;
    bool mBackPressed = false;
    bool mLeaving = false;
};

} // namespace Dadez
