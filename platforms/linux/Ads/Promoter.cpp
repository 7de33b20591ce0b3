/*
 * Connects the promotion client's answers to the game's frame loop. connect() installs a delegate
 * whose callbacks lead back into this object; an interstitial that arrives replaces the previous
 * one's state, may pause the loop and is handed to the shell, while failure, no data or dismissal
 * goes through _startAnimation() to let the loop run. Without a client, a request goes straight to
 * that last step.
 */
#include "Ads/Promoter.h"

#include "Utilities/Logger.h"
#include "promoter/QLAPromoter.h"

namespace Dadez
{

namespace
{
const char* const kTag = "Promoter";
}

Promoter::Promoter() = default;

Promoter::~Promoter()
{
    disconnect();
}

void Promoter::connect(const Services::ServiceSettings& settings, Shell shell)
{
    // An earlier client is released first, so connect() may be called again with new settings.
    disconnect();
    mShell = std::move(shell);
    if (!settings.promoterConfigured())
        return;
    mDelegate = std::make_unique<Services::QLAPromoterProtocol>();
    mDelegate->interstitialRequestSucceeded = [this](const std::string& html) { interstitialRequestSucceeded(html); };
    mDelegate->interstitialRequestSuceededNoData = [this] { _startAnimation(); };
    mDelegate->interstitialRequestDidFailWithError = [this](const Services::PromoterError& error) {
        interstitialRequestDidFailWithError(error.description);
    };
    mDelegate->sponsorComplete = [this](bool) { sponsorComplete(); };
    mClient = std::make_unique<Services::QLAPromoter>(settings.promoterKey, settings.promoterSecret,
                                                      settings.promoterEndpoint);
    mClient->setDelegate(mDelegate.get());
}

void Promoter::disconnect()
{
    // The client holds a raw pointer to the delegate, so it is detached and destroyed before the
    // delegate is.
    if (mClient)
        mClient->setDelegate(nullptr);
    mClient.reset();
    mDelegate.reset();
}

void Promoter::requestInterstitial(int placement)
{
    // Requests made without a client are counted too.
    ++mRequests;
    if (!mClient)
    {
        // No promotion service configured: nothing is asked, nothing is reported.
        _startAnimation();
        return;
    }
    mClient->requestInterstitial(static_cast<unsigned>(placement));
}

void Promoter::interstitialRequestSucceeded(const std::string& html)
{
    const float width = mShell.viewWidth ? mShell.viewWidth() : 0.0f;
    const float height = mShell.viewHeight ? mShell.viewHeight() : 0.0f;
    interstitialRequestSucceeded(width, height);
    // Set after the call above, whose clean-up resets the flag. A shell without a booting callback
    // counts as not booting, so the loop pauses.
    mPausedFrameLoop = !(mShell.booting && mShell.booting());
    if (mShell.showInterstitial)
        mShell.showInterstitial(html);
}

void Promoter::interstitialRequestSucceeded(float viewWidth, float viewHeight)
{
    cleanUpPromoStitialVC();
    // Over the whole view.
    mHasInterstitial = true;
    mWidth = viewWidth;
    mHeight = viewHeight;
}

void Promoter::interstitialRequestDidFailWithError(const std::string& description)
{
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "interstitialRequestDidFailWithError:%s\n",
                          description.c_str());
    _startAnimation();
}

void Promoter::sponsorComplete()
{
    requestInterstitial(kLaunchPlacement);
    _startAnimation();
}

void Promoter::didDismissInterstitial()
{
    cleanUpPromoStitialVC();
    _startAnimation();
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "didDismissInterstitial\n");
}

void Promoter::cleanUpPromoStitialVC()
{
    mHasInterstitial = false;
    mPausedFrameLoop = false;
    mWidth = 0.0f;
    mHeight = 0.0f;
}

void Promoter::_startAnimation()
{
    mPausedFrameLoop = false;
    if (mStartAnimation)
        mStartAnimation();
}

} // namespace Dadez
