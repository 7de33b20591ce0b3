// Screen 542: offers the downloadable water-demo package. Its widgets slide, fade and grow in; the
// download button checks the network and starts the download through the shell; a progress bar and a
// spinner follow it, and a completed download hands over to the game transition screen. Close (or
// the back key) stops the download and returns to the first-generation hub.
#pragma once

#include <map>
#include <vector>

#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

// A water-demo download runs.
extern bool downloading;

class Screen_ZuzozEver : public QelmScreen, public Orvel::MessageReceiver
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_ZuzozEver.xml";
    static constexpr const char* kAssetName = "Rivez-Demo-Content";
    static constexpr float kTransitionTime = 0.5f;

    enum TransitionType
    {
        TT_FADE = 0,
        TT_SLIDE = 1,
        TT_GROW = 2,
    };
    struct TransitionInfo
    {
        float timeLeft = 0.0f;
        float duration = kTransitionTime;
        bool intro = true;
        Orvel::Vector2 target;
        Orvel::Vector2 start;
        Orvel::Color colorA = Orvel::Color(0, 0, 0, 255);
        Orvel::Color colorB = Orvel::Color(0, 0, 0, 255);
        std::vector<TransitionType> kinds;
    };

    Screen_ZuzozEver();
    ~Screen_ZuzozEver() override;

    void loadPropertyList(const Orvel::PropertyList&) override { }
    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override { _closeButtonPressed(); }
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;

    void _finishedLoadingWidgets(void* result);
    void _checkNetworkConnection();
    void _downloadButtonPressed();
    void _closeButtonPressed();

    bool isClosing() const { return mClosing; }
    bool isDownloadStarted() const { return mDownloadStarted; }
    const std::map<Orvel::Widget*, TransitionInfo>& getTransitions() const { return mTransitions; }

    // Where a sliding widget at `position` starts: off the nearest screen edge.
    static Orvel::Vector2 slideStart(const Orvel::Vector2& position, const Orvel::Vector2& size,
                                     const Orvel::Vector2& screen);

private:
    void _animate(Orvel::Widget* widget, const TransitionInfo& info, float p);
    Orvel::Widget* _widget(int id) const;

    bool mDownloadStarted = false;
    bool mClosing = false;
    std::map<Orvel::Widget*, TransitionInfo> mTransitions;
    bool mEntered = false;
};

} // namespace Dadez
