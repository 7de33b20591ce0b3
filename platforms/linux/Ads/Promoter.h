// The maker's promotion client at launch: the shell asks it for the launch interstitial, a page that
// covers the game while the start-up loading screen runs underneath. This machine has no promotion
// service, so the request fails at once, as the client reports a failed request: it is logged, no
// interstitial covers the game and the frame loop runs on. The interstitial's own life (shown over
// the view, its close button, dismissed, the next one asked for after a sponsor completes) is kept
// here so that a client which answers finds it in place.
#pragma once

#include <functional>
#include <string>

namespace Dadez
{

class Promoter
{
public:
    static constexpr float kCloseButtonSize = 38.0f;
    static constexpr int kLaunchPlacement = 1;

    // Starts the frame loop (does nothing while it runs); the shell's startAnimation.
    std::function<void()> mStartAnimation;

    // requestInterstitial: — this machine's request fails at once.
    void requestInterstitial(int placement);
    // The client's answers.
    void interstitialRequestSucceeded(float viewWidth, float viewHeight);
    void interstitialRequestDidFailWithError(const std::string& description);
    void sponsorComplete();
    void didDismissInterstitial();
    void webViewDidFailLoad() { cleanUpPromoStitialVC(); }
    // Removes the interstitial, when there is one.
    void cleanUpPromoStitialVC();

    bool hasInterstitial() const { return mHasInterstitial; }
    int requestCount() const { return mRequests; }
    float interstitialWidth() const { return mWidth; }
    float interstitialHeight() const { return mHeight; }

private:
    void _startAnimation() const;

    bool mHasInterstitial = false;
    int mRequests = 0;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
};

} // namespace Dadez
