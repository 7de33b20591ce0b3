// The pause menu's offer wall and the main menu's promotion banner: their places over the game view
// (in points), their fading mask, their seven tiles and which are shown. Each tile and banner stands
// for a banner of an ad-mediation client; this machine has none, so asking a tile to cache its ad
// fails the way a banner reports it (logged once), and the tile stays, empty. The screens show and
// hide them as they would on a phone, and the shell keeps what is shown.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Dadez
{

struct AdFrame
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// A vertical gradient of white used as a mask: alpha per stop at its location, top to bottom, over
// the bounds, anchored at the top left.
struct GradientMask
{
    std::vector<float> alphas;
    std::vector<float> locations;
    AdFrame bounds;
};

// One banner of the wall (or the main menu's banner).
class OfferWallAd
{
public:
    // init:with:with:with: — publisher id, zone id, size and position within its parent.
    void init(std::string publisherId, std::string zoneId, float width, float height, float x, float y);
    // createAd:with: — makes the banner in its parent, hidden, and asks it to cache an ad.
    void createAd();
    // showAd: / hideAd.
    void showAd();
    void hideAd();
    // The mediation client's pause and resume around a full-screen ad.
    void setPaused(bool paused) { mPaused = paused; }

    const std::string& zoneId() const { return mZoneID; }
    AdFrame frame() const { return {mPositionX, mPositionY, mWidth, mHeight}; }
    bool isCreated() const { return mCreated; }
    bool isShown() const { return mShown; }
    bool isPaused() const { return mPaused; }
    bool hasAd() const { return mHasAd; }

private:
    std::string mPublisherID;
    std::string mZoneID;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
    float mPositionX = 0.0f;
    float mPositionY = 0.0f;
    bool mCreated = false;
    bool mShown = false;
    bool mPaused = false;
    bool mHasAd = false;
};

class OfferWallComponent
{
public:
    static constexpr int kTileCount = 7;
    static constexpr float kTileTop = 40.0f;

    // initWithFrame: — the wall, with a scroll view of its size at its origin.
    explicit OfferWallComponent(AdFrame frame);
    // awakeFromNib — not initialised yet.
    void awakeFromNib() { mIsInitialize = false; }
    // initialize — once only: scrolling on, hidden, an empty tile list and the default mask.
    void initialize();
    void setDefaultMask();
    void setMask(GradientMask mask) { mMask = std::move(mask); }
    // addBanner:with: — keeps the tile and creates its banner in the scroll view.
    void addBanner(std::unique_ptr<OfferWallAd> ad);
    // showAds: / hideAds.
    void showAds();
    void hideAds();
    void setContentSize(float width, float height);

    AdFrame frame() const { return mFrame; }
    AdFrame scrollViewFrame() const { return {0.0f, 0.0f, mFrame.width, mFrame.height}; }
    float contentWidth() const { return mContentWidth; }
    float contentHeight() const { return mContentHeight; }
    const GradientMask& mask() const { return mMask; }
    const std::vector<std::unique_ptr<OfferWallAd>>& ads() const { return mAds; }
    bool isInitialized() const { return mIsInitialize; }
    bool isHidden() const { return mHidden; }
    bool isScrollEnabled() const { return mScrollEnabled; }
    int initializeCount() const { return mInitializeCount; }

    // The pause menu's wall for a view of the size (points): its place, its own mask and its seven
    // tiles with the settings' identities.
    static std::unique_ptr<OfferWallComponent> buildPauseMenuWall(float viewWidth, float viewHeight, bool tablet,
                                                                  const std::string& publisherId,
                                                                  const std::array<std::string, kTileCount>& zones);
    // The main menu's promotion banner for a view of the size.
    static std::unique_ptr<OfferWallAd> buildMenuBanner(float viewWidth, float viewHeight, const std::string& publisherId,
                                                        const std::string& zone);

private:
    AdFrame mFrame;
    std::vector<std::unique_ptr<OfferWallAd>> mAds;
    GradientMask mMask;
    bool mIsInitialize = false;
    bool mHidden = false;
    bool mScrollEnabled = false;
    bool mHasMask = false;
    int mInitializeCount = 0;
    float mContentWidth = 0.0f;
    float mContentHeight = 0.0f;
};

} // namespace Dadez
