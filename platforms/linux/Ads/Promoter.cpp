#include "Ads/Promoter.h"

#include "Utilities/Logger.h"

namespace Dadez
{

namespace
{
const char* const kTag = "Promoter";
}

void Promoter::requestInterstitial(int placement)
{
    (void)placement;
    ++mRequests;
    interstitialRequestDidFailWithError("no promotion service on this machine");
}

void Promoter::interstitialRequestSucceeded(float viewWidth, float viewHeight)
{
    cleanUpPromoStitialVC();
    // Over the whole view; the game keeps running underneath.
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
    mWidth = 0.0f;
    mHeight = 0.0f;
}

void Promoter::_startAnimation() const
{
    if (mStartAnimation)
        mStartAnimation();
}

} // namespace Dadez
