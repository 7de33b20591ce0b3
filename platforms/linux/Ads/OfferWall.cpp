/*
 * Works out where the offer wall and the menu banner lie over the game view, and records what is
 * created and shown without drawing anything. A wall is built in a fixed order: initialize()
 * empties it and sets the default mask, the wall's own mask replaces that one, then each tile is
 * created as it is added, and last the content size is set. Showing or hiding the wall passes on
 * to the tiles it holds at that moment, so a tile added later waits for the next showAds().
 */
#include "Ads/OfferWall.h"

#include <algorithm>

#include "Utilities/Logger.h"

namespace Dadez
{

namespace
{
const char* const kTag = "Ads";

struct TileSize
{
    float width;
    float height;
};

TileSize tileSize(bool tablet)
{
    return tablet ? TileSize {640.0f, 515.0f} : TileSize {160.0f, 135.0f};
}
} // namespace

void OfferWallAd::init(std::string publisherId, std::string zoneId, float width, float height, float x, float y)
{
    mPublisherID = std::move(publisherId);
    mZoneID = std::move(zoneId);
    mWidth = width;
    mHeight = height;
    mPositionX = x;
    mPositionY = y;
}

void OfferWallAd::createAd()
{
    mCreated = true;
    mShown = false;
    // Caching an ad: no mediation client answers on this machine, which the banner reports as a
    // failure to load. The tile stays, empty.
    mHasAd = false;
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "Failed to load banner: %s\n",
                          "no ad-mediation client on this machine");
}

void OfferWallAd::showAd()
{
    // A banner that was never created stays hidden, and createAd() hides a shown one again.
    if (mCreated)
        mShown = true;
}

void OfferWallAd::hideAd()
{
    mShown = false;
}

OfferWallComponent::OfferWallComponent(AdFrame frame)
    : mFrame(frame)
{
}

void OfferWallComponent::initialize()
{
    // A repeated call changes nothing, so tiles survive it. After awakeFromNib() clears the flag,
    // the next call drops the tiles and hides the wall, but keeps the mask.
    if (mIsInitialize)
        return;
    ++mInitializeCount;
    mScrollEnabled = true;
    mHidden = true;
    mAds.clear();
    setDefaultMask();
    mIsInitialize = true;
}

void OfferWallComponent::setDefaultMask()
{
    if (!mHasMask)
    {
        mMask = GradientMask {{0.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.2f, 0.7f, 1.0f}, {0.0f, 0.0f, mFrame.width, mFrame.height}};
        mHasMask = true;
    }
}

void OfferWallComponent::addBanner(std::unique_ptr<OfferWallAd> ad)
{
    if (ad == nullptr)
        return;
    ad->createAd();
    mAds.push_back(std::move(ad));
}

void OfferWallComponent::showAds()
{
    mHidden = false;
    for (const auto& ad : mAds)
        ad->showAd();
}

void OfferWallComponent::hideAds()
{
    mHidden = true;
    for (const auto& ad : mAds)
        ad->hideAd();
}

void OfferWallComponent::setContentSize(float width, float height)
{
    mContentWidth = width;
    mContentHeight = height;
}

std::unique_ptr<OfferWallComponent> OfferWallComponent::buildPauseMenuWall(
    float viewWidth, float viewHeight, bool tablet, const std::string& publisherId,
    const std::array<std::string, kTileCount>& zones)
{
    const TileSize tile = tileSize(tablet);
    // Seven phone tiles need 7 * 135 + 40 = 985 points, far more than a phone's view, hence the
    // scrolling.
    const float contentHeight = kTileCount * tile.height + kTileTop;
    const float width = std::min(0.9f * viewWidth, tile.width);
    const float height = std::min(0.78f * viewHeight, contentHeight);
    // The wall is centred across the view and at 52% of its height. A 320 x 480 phone view gives a
    // width of min(288, 160) = 160 and a height of min(374.4, 985) = 374.4, placed at x = 80, y =
    // 62.4.
    auto wall = std::make_unique<OfferWallComponent>(
        AdFrame {0.5f * viewWidth - 0.5f * width, 0.52f * viewHeight - 0.5f * height, width, height});
    wall->initialize();
    // This must follow initialize(): setMask() does not set mHasMask, so the default mask would
    // otherwise overwrite this one.
    wall->setMask(GradientMask {{0.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.05f, 0.95f, 1.0f}, {0.0f, 0.0f, width, height}});
    for (int i = 0; i < kTileCount; ++i)
    {
        auto ad = std::make_unique<OfferWallAd>();
        // Tiles stack without gaps below the top margin: on a phone the first starts at 40 and the
        // last at 850, ending at 985, the content height.
        ad->init(publisherId, zones[static_cast<std::size_t>(i)], tile.width, tile.height, 0.0f,
                 kTileTop + static_cast<float>(i) * tile.height);
        wall->addBanner(std::move(ad));
    }
    wall->setContentSize(tile.width, contentHeight);
    return wall;
}

std::unique_ptr<OfferWallAd> OfferWallComponent::buildMenuBanner(float viewWidth, float viewHeight,
                                                                 const std::string& publisherId, const std::string& zone)
{
    const float width = 0.253f * viewWidth;
    const float height = 0.194f * viewHeight;
    auto banner = std::make_unique<OfferWallAd>();
    banner->init(publisherId, zone, width, height, 0.84f * viewWidth - 0.5f * width, 0.125f * viewHeight - 0.5f * height);
    banner->createAd();
    return banner;
}

} // namespace Dadez
