// The promotion view and the store of other apps on the desktop: the service clients' controllers
// with the desktop web view, drawn by the game over its screens and taking every touch while one is
// shown. The page area is drawn as a panel (no page is rendered here); a tap on it opens the page in
// the user's browser (DesktopWebView::tapPage), a tap on the drawn close button closes it. The
// sponsor image (from the sponsor image store) is drawn here too, over the whole view, for its time.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "DesktopWebView.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "ServicesSettings.h"
#include "promoter/QLASponsor.h"
#include "promoter/QLAPromoViewController.h"
#include "referral/source/QLNReferralStoreViewController.h"

namespace Dadez
{

class WebPanels
{
public:
    struct Config
    {
        // The game view's size in points; 0: the engine's screen size when a panel opens.
        float viewWidth = 0.0f;
        float viewHeight = 0.0f;
        Services::OpenOutside openOutside;
        // The addresses and credentials of the store (services.json).
        Services::ServicesSettings settings;
        std::function<bool()> hasConnectivity;
        std::function<std::string()> offlinePageHtml;
        Services::QLNReferralStoreViewController::AnalyticsSink analytics;
        // Told when a panel has closed (the shell restarts what it paused).
        std::function<void()> closed;
    };

    explicit WebPanels(Config config);
    ~WebPanels();

    // The store of other apps (platform message 1010).
    void openReferralStore();
    // An interstitial's HTML in the promotion view, with the shell's 38-point close button.
    void showInterstitial(const std::string& html);

    bool shown() const { return mReferralStore != nullptr || mPromotion != nullptr; }
    Services::QLNReferralStoreViewController* referralStore() const { return mReferralStore.get(); }
    Services::QLAPromoViewController* promotion() const { return mPromotion.get(); }
    DesktopWebView* referralWebView() const;
    DesktopWebView* promotionWebView() const;

    // The sponsor image drawn by the game over the whole view for `seconds` (touches pass on to the
    // game); `done` is told when its time is up. A sponsor shown already is replaced.
    void showSponsor(const Services::SponsorImage& image, float seconds, std::function<void()> done);
    bool sponsorShown() const { return mSponsorTexture != nullptr; }

    // Once a frame: loads under way in the shown views finish; the sponsor's time runs.
    void update(float dt = 0.0f);
    // Draws what is shown over the game (the projection over the whole view, y down).
    void draw();
    // Touches in view points; every touch is taken while a panel is shown. True when taken.
    bool touchDown(float x, float y);
    bool touchUp(float x, float y);

    // The promotion view's close button drawn in a batch at its place.
    static void drawCloseButton(Orvel::SpriteBatch& batch, const Services::WebRect& frame,
                                const Services::QLAPromoCloseButton::Drawing& drawing);

private:
    void _drawPage(const DesktopWebView& view);
    void _takeViewSize();
    // The store's device description: the game's language and country, the view's size and scale.
    void _tellStoreTheDevice() const;
    // Lets go of the controllers that asked to close (never from inside their own calls).
    void _release();

    Config mConfig;
    bool mFixedSize = false;
    std::unique_ptr<Services::QLNReferralStoreViewController> mReferralStore;
    std::unique_ptr<Services::QLAPromoViewController> mPromotion;
    DesktopWebView* mReferralView = nullptr;
    DesktopWebView* mPromotionView = nullptr;
    bool mReferralFinished = false;
    bool mPromotionDismissed = false;
    std::unique_ptr<Orvel::SpriteBatch> mBatch;
    Orvel::SharedPtr<Orvel::Texture> mSponsorTexture;
    float mSponsorTimeLeft = 0.0f;
    std::function<void()> mSponsorDone;
};

} // namespace Dadez
