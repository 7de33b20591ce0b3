// The challenge-pack download screen (544), pushed over the play screen: the villain company's
// logo (localised where a logo exists), a text, a download button and a close button. The download
// button asks for the connection; the reply to that question starts the download, whose progress,
// failure and installation the shell reports. Every widget slides, fades or grows in over half a
// second and out again when the screen closes.
#pragma once

#include <map>
#include <vector>

#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class Screen_VexlerDownload : public QelmScreen, public Orvel::MessageReceiver
{
public:
    enum TransitionType : int
    {
        TT_COLOUR_FADE = 0,
        TT_SLIDE = 1,
        TT_SCALE = 2,
    };
    struct TransitionInfo
    {
        float timer = 0.5f;
        float duration = 0.5f;
        bool intro = true;
        Orvel::Vector2 start;
        Orvel::Vector2 end;
        Orvel::Color colour1{0, 0, 0, 255};
        Orvel::Color colour2{0, 0, 0, 255};
        std::vector<TransitionType> types;
    };

    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_VexlerDownload.xml";

    Screen_VexlerDownload();

    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Orvel::PropertyList&) override { }
    void backKeyPressed() override { _closeButtonPressed(); }
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;

    void _finishedLoadingWidgets(void* result);
    void _fileExistsCallback(void* result);

    bool downloading() const { return mDownloading; }
    bool downloadPressed() const { return mDownloadPressed; }
    bool closing() const { return mClosing; }
    bool awaitingConnection() const { return mAwaitingConnection; }
    const std::map<Orvel::Widget*, TransitionInfo>& transitions() const { return mWidgetTransitions; }

private:
    void _checkNetworkConnection();
    void _downloadButtonPressed();
    void _closeButtonPressed();
    void _finishedDownload();
    void _downloadFailed();
    void _restartAsOutro();
    void _showDownloadWidgets(bool downloading);

    bool mEntered = false;
    bool mDownloadPressed = false;
    bool mDownloading = false;
    bool mClosing = false;
    // Set while this screen waits for the answer to its own connection question.
    bool mAwaitingConnection = false;
    std::map<Orvel::Widget*, TransitionInfo> mWidgetTransitions;
};

} // namespace Dadez
