// The reset page (537), over the settings backdrop: three star characters and a fourth tappable spot.
// Tapping them in the order RESET_ORDER opens the erase prompt; in debug builds the order
// VERSION_ORDER opens the developer debug menu. Once the prompt is confirmed the stars burst and
// fade and the reset always completes (taps and the back key wait for it): the player database, the
// achievements and the cloud records start over, while the sound, music, voice and subtitle switches
// and the language survive.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ActionTimeline.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/RingBuffer.h"

namespace Dadez
{

class StarSeed;

class Screen_SettingsReset : public QelmScreen, public Orvel::MessageReceiver
{
public:
    enum WidgetIds
    {
        W_Back = 100,
        W_FirstSpot = 110,
        W_LastSpot = 113,
        W_Text = 200,
        W_SubText = 201,
    };
    enum TapPath
    {
        TP_None = 0,
        TP_Reset = 1,
        TP_Version = 2,
    };
    static const std::vector<int> RESET_ORDER;
    static const std::vector<int> VERSION_ORDER;
    // The debug menu is a developer tool: only developer mode (a debug build, or --developer) opens it.
    static bool debugMenuAvailable();
    static constexpr int kPromptId = 0;
    static constexpr int kFinalDialogueId = 1;
    static constexpr const char* kLayout = "/Dadez/Data/SN_SettingsReset.xml";

    Screen_SettingsReset();
    ~Screen_SettingsReset() override;

    void enter() override;
    void exit() override
    {
    }
    void regainedTop() override
    {
    }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;
    void backKeyPressed() override;

    // Read back by tests.
    int tapPath() const
    {
        return mTapPath;
    }
    int tapCount() const
    {
        return mTapHistory.mCount;
    }
    bool isResetting() const
    {
        return mResetting;
    }
    bool resetDone() const
    {
        return mResetDone;
    }
    const std::vector<std::unique_ptr<StarSeed>>& stars() const
    {
        return mStars;
    }

private:
    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _starLoaded(void* result);
    void _tap(int index);
    void _animateTap(int index);
    void _clearRecogniser();
    void _startPath(int index);
    void _resetGame(void*);
    static void _runDownloadedScript(const std::string& path);
    static void _runDownloadedContentScripts();

    Orvel::RingBuffer<int> mTapHistory;
    int mTapPath = TP_None;
    std::vector<std::unique_ptr<StarSeed>> mStars;
    std::vector<Orvel::Vector2> mStarScales;
    Orvel::Vector2 mSpotScale{1.0f, 1.0f};
    Orvel::ActionTimeline mStarTimeline;
    float mFadeAlpha = 1.0f;
    bool mResetting = false;
    bool mResetDone = false;
    int mLeaveCountdown = -1;
};

} // namespace Dadez
