// The two download banners of the notification service, built once and living for the whole run:
// the content-pack banner ("iap_assets") starts the download of the downloadable packs when it is
// shown, follows its progress and tells the pack chooser to open the pack once it is installed;
// the level-of-the-week banner ("lotw_assets") offers a large download, then follows it. Both hear
// the platform's download messages whether shown or not.
#pragma once

#include <cstdint>
#include <string>

#include "Flow/Notification.h"
#include "Math/Color.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class NotificationSingleton;

class IAPAssetsNotification : public Notification, public Orvel::MessageReceiver
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/Notifications/IAP_Assets_notification.xml";

    IAPAssetsNotification();

    void widgetsLoaded() override;
    void goNotifyDownload(const std::string& text, float hold, const std::string& downloadSize) override;
    int update(float dt) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;
    void pushErrorDialogue();

    int subState() const { return mSubState; }

private:
    Orvel::Color mButtonTextColour = Orvel::Color::White;
    Orvel::Color mLabelTextColour = Orvel::Color::Black;
    int mSubState = 0;
    float mTimer = 0.0f;
};

class LOTWAssetsNotification : public Notification, public Orvel::MessageReceiver
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/Notifications/LOTW_Assets_notification.xml";

    LOTWAssetsNotification();

    void widgetsLoaded() override;
    void goNotifyDownload(const std::string& text, float hold, const std::string& downloadSize) override;
    int update(float dt) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;

    int subState() const { return mSubState; }
    int64_t expectedBytes() const { return mExpectedBytes; }
    int64_t receivedBytes() const { return mReceivedBytes; }
    bool complete() const { return mComplete; }

private:
    Orvel::Color mButtonTextColour = Orvel::Color::White;
    Orvel::Color mLabelTextColour = Orvel::Color::Black;
    int mSubState = 0;
    float mTimer = 0.0f;
    int64_t mExpectedBytes = 0;
    int64_t mReceivedBytes = 0;
    bool mComplete = false;
};

// Builds both banners, loads their layouts and registers them with the service under their names.
// The start-up loading screen calls this once; the service owns them afterwards.
void registerDownloadBanners(NotificationSingleton& service);

} // namespace Dadez
