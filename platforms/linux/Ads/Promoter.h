// The maker's promotion client in the shell: asks the service library's promoter for the launch
// interstitial (placement 1) when launching finishes, and again whenever a sponsor completes. An
// interstitial that arrives is shown over the game view in the promotion view (the shell's
// `showInterstitial`) and pauses the game's frame loop, unless the game is still booting; a failed
// request, no promotion, or the interstitial's dismissal lets the frame loop run on.
//
// Without a promoter endpoint in the services settings (the default) no client is made: a request
// sends nothing, reports nothing, and the frame loop runs on.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "analytics/ServiceSettings.h"

namespace Services
{
class QLAPromoter;
struct QLAPromoterProtocol;
} // namespace Services

namespace Dadez
{

class Promoter
{
public:
    static constexpr float kCloseButtonSize = 38.0f;
    static constexpr int kLaunchPlacement = 1;

    struct Shell
    {
        // Shows the interstitial's HTML over the game view.
        std::function<void(const std::string& html)> showInterstitial;
        // The view's size in points, for the interstitial's frame.
        std::function<float()> viewWidth;
        std::function<float()> viewHeight;
        // Whether the game is still booting (its frame loop then runs under an interstitial).
        std::function<bool()> booting;
    };

    Promoter();
    ~Promoter();
    Promoter(const Promoter&) = delete;
    Promoter& operator=(const Promoter&) = delete;

    // Makes the promoter client when the settings name a promoter endpoint (the service library's
    // folder and transfers must be set up already); otherwise requests stay silent.
    void connect(const Services::ServiceSettings& settings, Shell shell);
    // Lets go of the client (before the service library is torn down).
    void disconnect();
    bool connected() const { return mClient != nullptr; }
    Services::QLAPromoter* client() const { return mClient.get(); }

    // Starts the frame loop (does nothing while it runs); the shell's startAnimation.
    std::function<void()> mStartAnimation;

    void requestInterstitial(int placement);
    // The client's answers.
    void interstitialRequestSucceeded(const std::string& html);
    void interstitialRequestSucceeded(float viewWidth, float viewHeight);
    void interstitialRequestDidFailWithError(const std::string& description);
    void sponsorComplete();
    void didDismissInterstitial();
    void webViewDidFailLoad() { cleanUpPromoStitialVC(); }
    // Removes the interstitial, when there is one.
    void cleanUpPromoStitialVC();

    bool hasInterstitial() const { return mHasInterstitial; }
    // The game's frame loop waits while an interstitial that arrived after booting is shown.
    bool pausesFrameLoop() const { return mHasInterstitial && mPausedFrameLoop; }
    int requestCount() const { return mRequests; }
    float interstitialWidth() const { return mWidth; }
    float interstitialHeight() const { return mHeight; }

private:
    void _startAnimation();

    std::unique_ptr<Services::QLAPromoter> mClient;
    std::unique_ptr<Services::QLAPromoterProtocol> mDelegate;
    Shell mShell;
    bool mHasInterstitial = false;
    bool mPausedFrameLoop = false;
    int mRequests = 0;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
};

} // namespace Dadez
