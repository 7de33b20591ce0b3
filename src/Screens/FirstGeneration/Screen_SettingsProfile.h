// The first-generation profile settings (536): a column of entries that grows as the platform reports
// what is available: the way to the reset page, a sign-out for the social network, one for the
// short-message service, the cloud-sync row and the row that allows posts to the social network.
// Entries that do not apply stay collapsed; a sign-out fades its entries out and shrinks them over a
// second while the entries below move up.
#pragma once

#include <vector>

#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class Screen_SettingsProfile : public QelmScreen, public Orvel::MessageReceiver
{
public:
    static constexpr const char* kLayout = "/Dadez/Data/SN_SettingsProfile.xml";
    static constexpr int W_Back = 100;
    static constexpr int W_Reset = 110;
    static constexpr int W_SocialLogout = 120;
    static constexpr int W_ShortMessageLogout = 125;
    static constexpr int W_CloudRow = 129;
    static constexpr int W_CloudToggle = 130;
    static constexpr int W_CloudLabel = 132;
    static constexpr int W_CloudText = 133;
    static constexpr int W_PublishingRow = 139;
    static constexpr int W_PublishingToggle = 140;
    static constexpr int W_PublishingLabel = 142;
    static constexpr int W_PublishingText = 143;
    static constexpr int W_ClearCloud = 1000;
    static constexpr int W_AccountLogout = 1001;

    // An entry's timer: collapsed, shown, or counting down from 1 while it collapses.
    static constexpr float kCollapsed = -1.0f;
    static constexpr float kShown = 0.0f;
    static constexpr float kCollapseStart = 1.0f;

    struct Entry
    {
        Orvel::Widget* widget = nullptr;
        float timer = kCollapsed;
    };

    Screen_SettingsProfile();

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;

    const std::vector<Entry>& column() const { return mColumn; }
    // One pass over the column: scale, show or hide each entry, run its collapse and stack the entries
    // from the first one's place down, each its half height and a gap from the next.
    void _updateWidgetsUsingTimer(float dt);

private:
    void _finishedLoadingWidgets(void* result);
    void _collapse(int widgetId);
    void _reveal(int widgetId);
    void _updateCloudButton();
    void _updateFacebookPostsToggle();

    std::vector<Entry> mColumn;
};

} // namespace Dadez
