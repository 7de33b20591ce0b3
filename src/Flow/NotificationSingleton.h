// What draws above every screen: timed pop-up notices taken from a priority queue (achievements,
// level results, download banners), subtitles of the characters' voice lines in a colour per speaker,
// and the voice-over download bar. It runs as the screen manager's post-update, post-draw and
// first-touch callbacks, hears category-16 messages, and advances the voice lines once per frame.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "Flow/Notification.h"
#include "Widgets/WidgetManager.h"
#include "Graphics/SpriteBatch.h"
#include "Math/Color.h"
#include "Utilities/BroadcastManager.h"

namespace Orvel
{
class Widget_Label;
class Widget_ProgressBar;
} // namespace Orvel

namespace Dadez
{

class NotificationSingleton : public Orvel::WidgetManagerEventHandler, public Orvel::MessageReceiver
{
public:
    static constexpr int kNoPriority = 100000000;
    static constexpr float kSubtitleTextScale = 0.4f;
    static constexpr float kMinimumSubtitleTime = 1.5f;
    static constexpr float kSubtitleDurationFactor = 0.95f;

    struct NotificationData
    {
        std::string text;
        float duration = 0.0f;
        int priority = 0;
        std::string name;
        Orvel::Vector2 offset;

        // The greatest priority value comes out first.
        struct NotificationCompare
        {
            bool operator()(const NotificationData& a, const NotificationData& b) const
            {
                return a.priority < b.priority;
            }
        };
    };

    static NotificationSingleton* getInstancePtr();

    NotificationSingleton();
    ~NotificationSingleton() override;

    // Queues a notice; `offset` is a fraction of the screen size. A notice of smaller priority than the
    // one on show sends that one into its leaving state.
    void notify(const std::string& text, const std::string& name, float duration, int priority, Orvel::Vector2 offset);
    void notifyAchievement(void* info);
    // Takes ownership; false (nothing changes) when the name is taken.
    bool addNotification(const std::string& name, Notification* notification);
    void clearNotifications();

    void registerForSubtitles();
    void subtitleCallback(void* info);
    void showSubtitle(std::string text, float duration, const Orvel::Color& colour);
    void hideSubtitle();
    // Holds the subtitle on show where it is: while set its time does not run and it neither fades
    // nor goes. The play screen sets it while it is paused, with the voice line paused under it.
    void setSubtitleHold(bool hold) { mSubtitleHold = hold; }
    bool subtitleHold() const { return mSubtitleHold; }

    void showVODownloadProgress();
    void notifyVODownloadProgress(float fraction);
    void notifyVODownloadSucceeded();
    void notifyVODownloadFailed();
    void adjustVONotificationTextSize();

    // The screen manager's callbacks: dt points to a float; touch to its first-responder record.
    void update(void* dt);
    void draw(void*);
    void touchFirstResponder(void* touch);
    // Installs update, draw and touchFirstResponder with the screen manager and notifyAchievement
    // with the achievement manager.
    void installCallbacks();

    void reloadFont();
    void reloadWidgets();
    void setBusyTexture(const std::string& path) { mBusyTexturePath = path; }
    // The busy indicator: the busy texture in the top-right corner, turning once a second. Switched on
    // it slides in (a fifth of the remaining distance each frame) with its elapsed time 0; switched
    // off, or after 60 seconds on, it slides out again.
    void showBusyIndicator();
    void hideBusyIndicator();
    bool busyIndicatorShown() const { return mBusyShown; }
    float busyIndicatorElapsed() const { return mBusyElapsed; }
    // 0 entirely off the screen, 1 entirely in place.
    float busyIndicatorSlide() const { return mBusySlide; }
    static constexpr float kBusyIndicatorLifetime = 60.0f;

    bool messageRx(const Orvel::Message& message) override;

    // State, for screens and tests.
    Notification* noticeOnShow() const { return mOnShow; }
    const std::string& noticeOnShowName() const { return mOnShowName; }
    size_t queuedNotices() const { return mQueue.size(); }
    bool subtitleHidden() const { return mSubtitleHidden; }
    float subtitleTimeLeft() const { return mSubtitleTimeLeft; }
    const Orvel::Color& subtitleColour() const { return mSubtitleColour; }
    int notificationInset() const { return mInset; }
    bool voiceOverBarShown() const { return mVOShown; }
    Orvel::Widget_Label* subtitleLabel() const { return mSubtitleLabel; }
    Orvel::Widget_Label* voiceOverLabel() const { return mVOLabel; }
    const std::string& levelOfTheWeekDownloadSize() const { return mLOTWDownloadSize; }
    const std::string& packContentDownloadSize() const { return mIAPDownloadSize; }

    // The colour a speaker's subtitles are drawn in (white for anyone else).
    static Orvel::Color speakerColour(const std::string& speaker);

private:
    void _startNextNotice();
    void _forgetNoticeOnShow();
    void _updateSubtitle(float dt);
    void _resetCheckDate();
    void _updateBusyIndicator(float dt);
    void _drawBusyIndicator();
    std::string _voiceOverDownloadText() const;

    std::priority_queue<NotificationData, std::deque<NotificationData>, NotificationData::NotificationCompare> mQueue;
    std::map<std::string, std::unique_ptr<Notification>> mNotifications;
    Notification* mOnShow = nullptr;
    std::string mOnShowName;
    int mOnShowPriority = kNoPriority;
    Orvel::Vector2 mOnShowOffset;
    std::string mLOTWDownloadSize;
    std::string mIAPDownloadSize;
    Orvel::SpriteBatch mBatch;

    Orvel::WidgetManager mSubtitleWidgets;
    Orvel::Widget_Label* mSubtitleLabel = nullptr;
    float mSubtitleTimeLeft = 0.0f;
    float mSubtitleTotalTime = 0.0f;
    Orvel::Color mSubtitleColour = Orvel::Color::White;
    float mBackgroundAlpha = 0.0f;
    float mTextAlpha = 0.0f;
    bool mSubtitleHidden = true;
    bool mSubtitleHold = false;
    std::string mLastSubtitle;

    Orvel::WidgetManager mVOWidgets;
    Orvel::Widget_Label* mVOLabel = nullptr;
    Orvel::Widget_ProgressBar* mVOBar = nullptr;
    bool mVOShown = false;
    float mVOCounter = 1.0f;
    float mVOProgress = 0.0f;

    int mInset = 0;
    std::string mBusyTexturePath = "/Dadez/Textures/BUSY_INDICATOR.webp";
    bool mBusyShown = false;
    float mBusyElapsed = 0.0f;
    float mBusySlide = 0.0f;
};

} // namespace Dadez
