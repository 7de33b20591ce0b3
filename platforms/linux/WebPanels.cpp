/*
 * Runs two panels over the game, the store and the promotion view, plus a timed sponsor image.
 * Opening a panel fills a platform description, builds the controller and keeps a raw pointer to
 * the web view handed to it. The controllers' close callbacks only set flags; _release, called at
 * the end of update and touchUp, destroys the flagged controllers once their own calls have
 * returned. When both panels are open the promotion view is drawn last and takes the touches. The
 * sponsor is independent of the panels and takes no touches.
 */
#include "WebPanels.h"

#include <algorithm>
#include <cmath>

#include "Math/Color.h"
#include "Math/ScreenCoord.h"
#include "Math/Vector2.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "referral/source/QLNReferralStoreDeviceInfo.h"

namespace Dadez
{

namespace
{

using Orvel::Color;
using Orvel::Vector2;

constexpr float kShellButtonSize = 38.0f;
const Color kBackdrop(0, 0, 0, 255);
// The page area: the panel that stands for the page the browser shows.
const Color kPage(29, 42, 58, 255);
const Color kPageBand(244, 234, 210, 255);
const Color kIndicator(128, 128, 128, 255);

Color colorOf(const Services::WebColor& color)
{
    return Color(color.red, color.green, color.blue, color.alpha);
}

// A filled ellipse inscribed in the rectangle, drawn in rows of one point.
void fillEllipse(Orvel::SpriteBatch& batch, const Services::WebRect& rect, const Color& color)
{
    const float rx = rect.width * 0.5f;
    const float ry = rect.height * 0.5f;
    // Also keeps the division by ry below away from zero.
    if (rx <= 0.0f || ry <= 0.0f)
        return;
    const float cx = rect.x + rx;
    const float cy = rect.y + ry;
    for (float y = rect.y; y < rect.y + rect.height; y += 1.0f)
    {
        // Each row is measured at its middle. For a circle 38 high, the first row has dy = (0.5 -
        // 19) / 19 = -0.974, so half is about 4.3 and the row is about 8.7 wide.
        const float dy = (y + 0.5f - cy) / ry;
        // With a fractional height the last row's middle can lie past the edge (height 2.4: dy =
        // 1.3 / 1.2), and the clamp keeps the square root's argument from going negative.
        const float half = rx * std::sqrt(std::max(0.0f, 1.0f - dy * dy));
        if (half > 0.0f)
            batch.drawQuadColored(Vector2(cx, y + 0.5f), 0.0f, Vector2(half * 2.0f, 1.0f), color);
    }
}

// A negative `by` grows the rectangle: -1 adds one point on each side.
Services::WebRect inset(const Services::WebRect& rect, float by)
{
    return {rect.x + by, rect.y + by, rect.width - 2.0f * by, rect.height - 2.0f * by};
}

} // namespace

// mFixedSize reads mConfig, not the moved-from parameter, and relies on mConfig being declared
// before it. Both sides must be positive; otherwise the size is taken from the screen at each
// opening.
WebPanels::WebPanels(Config config) : mConfig(std::move(config)), mFixedSize(mConfig.viewWidth > 0.0f && mConfig.viewHeight > 0.0f) { }

// Runs only when a panel opens, so a window resized while a panel is up does not change the stored
// size until the next opening.
void WebPanels::_takeViewSize()
{
    if (mFixedSize)
        return;
    mConfig.viewWidth = Orvel::ScreenCoord::sScreenSize.x;
    mConfig.viewHeight = Orvel::ScreenCoord::sScreenSize.y;
}

WebPanels::~WebPanels() = default;

// The raw pointer is given out only while the controller holding the view exists.
DesktopWebView* WebPanels::referralWebView() const
{
    return mReferralStore ? mReferralView : nullptr;
}

DesktopWebView* WebPanels::promotionWebView() const
{
    return mPromotion ? mPromotionView : nullptr;
}

// Starts from the facts already set and changes only some fields, so the others survive the write
// back.
void WebPanels::_tellStoreTheDevice() const
{
    // The game's language and country ("fr_FR": "fr" and "FR"), and the view the store is drawn in.
    Services::QLNReferralStoreDeviceInfo::PlatformFacts facts = Services::QLNReferralStoreDeviceInfo::platformFacts();
    const std::string locale = Orvel::TextManager::getISOLanguageCountryCodeForCurrentLanguage();
    // Without a separator ("fr") split is npos: the whole string becomes the language and the
    // country keeps its earlier value.
    const size_t split = locale.find_first_of("_-");
    facts.preferredLanguage = locale.substr(0, split);
    if (split != std::string::npos)
        facts.countryCode = locale.substr(split + 1);
    facts.screenWidth = mConfig.viewWidth;
    facts.screenHeight = mConfig.viewHeight;
    if (const Orvel::PlatformManager* device = Orvel::PlatformManager::getInstancePtr())
        facts.screenScale = device->mContentScale;
    Services::QLNReferralStoreDeviceInfo::setPlatformFacts(facts);
}

// Does nothing while the store is already open. The view size is settled first because both the
// device facts and the platform description copy it.
void WebPanels::openReferralStore()
{
    if (mReferralStore)
        return;
    _takeViewSize();
    _tellStoreTheDevice();
    Services::QLNReferralStoreViewController::Platform platform;
    platform.applySettings(mConfig.settings);
    // Ownership goes to the controller; the plain pointer stays here for advancing, drawing and
    // tapping the page, and is cleared in _release.
    platform.makeWebView = [this]() -> std::unique_ptr<Services::WebView> {
        auto view = std::make_unique<DesktopWebView>(mConfig.openOutside);
        mReferralView = view.get();
        return view;
    };
    platform.openOutside = mConfig.openOutside;
    platform.hasConnectivity = mConfig.hasConnectivity;
    platform.offlinePageHtml = mConfig.offlinePageHtml;
    platform.analytics = mConfig.analytics;
    platform.screenWidth = mConfig.viewWidth;
    platform.screenHeight = mConfig.viewHeight;
    platform.parentOrientation = 1;
    mReferralStore = std::make_unique<Services::QLNReferralStoreViewController>(std::move(platform));
    Services::QLNReferralStoreViewController::Delegate delegate;
    // Only a flag is set, since the controller is still running its own code here and destroying
    // it now would pull the object from under that call.
    delegate.referralStoreViewControllerDidFinish = [this](Services::QLNReferralStoreViewController&) {
        mReferralFinished = true;
    };
    mReferralStore->setDelegate(std::move(delegate));
    // Cleared before viewWillAppear, so a finish reported during that call is kept for the next
    // _release.
    mReferralFinished = false;
    mReferralStore->viewWillAppear();
}

// Ignored while a promotion is already open, so the current one is not replaced.
void WebPanels::showInterstitial(const std::string& html)
{
    if (mPromotion)
        return;
    _takeViewSize();
    Services::QLAPromoViewController::Platform platform;
    platform.makeWebView = [this]() -> std::unique_ptr<Services::WebView> {
        auto view = std::make_unique<DesktopWebView>(mConfig.openOutside);
        mPromotionView = view.get();
        return view;
    };
    platform.openOutside = mConfig.openOutside;
    const float width = mConfig.viewWidth;
    const float height = mConfig.viewHeight;
    // Width and height are captured by value, so the orientation stays that of the opening. A
    // square view counts as portrait.
    platform.statusBarOrientation = [width, height] {
        return height >= width ? Services::QLAPromoViewController::OrientationPortrait
                               : Services::QLAPromoViewController::OrientationLandscapeLeft;
    };
    platform.applicationFrame = {0.0f, 0.0f, width, height};
    Services::QLAPromoViewControllerDelegate delegate;
    delegate.didDismissInterstitial = [this](Services::QLAPromoViewController&) { mPromotionDismissed = true; };
    mPromotion = std::make_unique<Services::QLAPromoViewController>(std::move(platform), std::move(delegate));
    mPromotion->buttonWidth = kShellButtonSize;
    mPromotion->buttonHeight = kShellButtonSize;
    mPromotion->frame = {0.0f, 0.0f, width, height};
    // Cleared before loading, so a dismissal during loadInterstitial is not lost.
    mPromotionDismissed = false;
    mPromotion->loadInterstitial(html);
}

// Does nothing for a panel that has not asked to close. The closed callback runs once even if both
// panels close together.
void WebPanels::_release()
{
    bool closed = false;
    if (mPromotionDismissed && mPromotion)
    {
        mPromotion.reset();
        // The view was handed to the controller, so the pointer must not outlive it.
        mPromotionView = nullptr;
        closed = true;
    }
    if (mReferralFinished && mReferralStore)
    {
        mReferralStore->viewWillDisappear();
        mReferralStore.reset();
        mReferralView = nullptr;
        closed = true;
    }
    // Cleared before the callback, which may open a new panel and must find no stale request to
    // close it.
    mPromotionDismissed = false;
    mReferralFinished = false;
    if (closed && mConfig.closed)
        mConfig.closed();
}

void WebPanels::showSponsor(const Services::SponsorImage& image, float seconds, std::function<void()> done)
{
    // The data must be exactly four bytes per pixel (2 by 2 needs 16), which keeps the copy below
    // within it. The size_t cast widens the product before it can overflow. A rejected image
    // leaves a sponsor already shown in place, and `done` is not called.
    if (image.width == 0 || image.height == 0 || image.rgba.size() != size_t(image.width) * image.height * 4)
        return;
    mSponsorTexture = Orvel::createProgrammaticTexture2D("sponsor", image.width, image.height, Orvel::TIMC_R8G8B8A8);
    Orvel::SharedPtr<Orvel::PixelBuffer> pixels = mSponsorTexture->create_empty_buffer();
    // Bounded by both the pixel buffer and the image, whichever holds fewer pixels. Pixel 1 is
    // read from bytes 4 to 7.
    const size_t count = std::min(pixels->size(), size_t(image.width) * image.height);
    for (size_t index = 0; index < count; ++index)
        (*pixels)[index] = Color(int(image.rgba[index * 4]), int(image.rgba[index * 4 + 1]),
                                 int(image.rgba[index * 4 + 2]), int(image.rgba[index * 4 + 3]));
    mSponsorTexture->setData(pixels);
    mSponsorTimeLeft = seconds;
    mSponsorDone = std::move(done);
}

void WebPanels::update(float dt)
{
    if (mSponsorTexture)
    {
        mSponsorTimeLeft -= dt;
        if (mSponsorTimeLeft <= 0.0f)
        {
            // The texture goes first, so sponsorShown() is already false when `done` runs.
            mSponsorTexture = nullptr;
            // Moved out and the member emptied before the call, because `done` may show another
            // sponsor; clearing afterwards would wipe the new callback.
            std::function<void()> done = std::move(mSponsorDone);
            mSponsorDone = {};
            if (done)
                done();
        }
    }
    if (mReferralStore && mReferralView != nullptr)
        mReferralView->advance();
    if (mPromotion && mPromotionView != nullptr)
        mPromotionView->advance();
    // Last, so a panel that asked to close while its view advanced goes in the same frame.
    _release();
}

// Only the promotion controller is told of the press; the store acts on the release alone, yet the
// touch is still taken from the game.
bool WebPanels::touchDown(float x, float y)
{
    if (!shown())
        return false;
    if (mPromotion)
        mPromotion->touchBegan(x, y);
    return true;
}

bool WebPanels::touchUp(float x, float y)
{
    if (!shown())
        return false;
    // The panel on top takes the touch: the promotion view when both are shown.
    if (mPromotion)
    {
        const Services::QLAPromoCloseButton* button = mPromotion->closeButton();
        if (button != nullptr && button->frame().contains(x, y))
            mPromotion->touchEnded(x, y);
        else
        {
            // The controller still gets the end of the touch, but at a point outside the view
            // instead of over its button. The page is tapped only after that.
            mPromotion->touchEnded(-1.0f, -1.0f);
            if (mPromotionView != nullptr && mPromotionView->frame().contains(x, y))
                mPromotionView->tapPage();
        }
    }
    else if (mReferralStore)
    {
        // Tested before the page, so the button wins where the two overlap.
        if (mReferralStore->closeButtonRect().contains(x, y))
            mReferralStore->touchEnded(x, y);
        else if (mReferralView != nullptr && mReferralView->frame().contains(x, y))
            mReferralView->tapPage();
    }
    // Closes the panel at the release instead of at the next update, now that the controller's
    // touch handling has returned.
    _release();
    return true;
}

void WebPanels::drawCloseButton(Orvel::SpriteBatch& batch, const Services::WebRect& frame,
                                const Services::QLAPromoCloseButton::Drawing& drawing)
{
    // The drawing's shapes are relative to the button's corner; this moves them into view points.
    const auto place = [&frame](const Services::WebRect& rect) {
        return Services::WebRect{frame.x + rect.x, frame.y + rect.y, rect.width, rect.height};
    };
    const Services::WebRect disc = place(drawing.disc);
    const Services::WebRect ring = place(drawing.ring);
    fillEllipse(batch, disc, colorOf(drawing.fill));
    // The ring: a line of width 2 along the inset ellipse.
    fillEllipse(batch, inset(ring, -1.0f), colorOf(drawing.stroke));
    // Covers all but the rim of the stroke ellipse: a ring 30 across is drawn 32 wide in stroke,
    // then 28 wide in fill. The cross has to come after this or it would be covered.
    fillEllipse(batch, inset(ring, 1.0f), colorOf(drawing.fill));
    const Color stroke = colorOf(drawing.stroke);
    const Vector2 origin(frame.x, frame.y);
    batch.drawLineColored(batch.getCurrentLayer(), origin + Vector2(drawing.crossA[0].x, drawing.crossA[0].y),
                          origin + Vector2(drawing.crossA[1].x, drawing.crossA[1].y), 2.0f, stroke);
    batch.drawLineColored(batch.getCurrentLayer(), origin + Vector2(drawing.crossB[0].x, drawing.crossB[0].y),
                          origin + Vector2(drawing.crossB[1].x, drawing.crossB[1].y), 2.0f, stroke);
    // The highlight: white from half opacity at the top fading out, inside the ring; stronger
    // while the button is touched (its glow).
    const float rx = ring.width * 0.5f;
    const float ry = ring.height * 0.5f;
    const float cx = ring.x + rx;
    const float cy = ring.y + ry;
    const float top = frame.y + drawing.highlightTop;
    const float bottom = frame.y + drawing.highlightBottom;
    // The loop runs only where top <= y < bottom, so the division by bottom - top is never by
    // zero.
    for (float y = std::max(top, ring.y); y < bottom && y < ring.y + ring.height; y += 1.0f)
    {
        const float dy = (y + 0.5f - cy) / ry;
        const float half = rx * std::sqrt(std::max(0.0f, 1.0f - dy * dy));
        // Halfway down the fade is 0.5 * 0.5 = 0.25, or 0.4 while glowing; at the very top glowing
        // gives 0.8.
        const float fade = 0.5f * (1.0f - (y - top) / (bottom - top)) * (drawing.glowing ? 1.6f : 1.0f);
        if (half > 0.0f && fade > 0.0f)
            batch.drawQuadColored(Vector2(cx, y + 0.5f), 0.0f, Vector2(half * 2.0f, 1.0f),
                                  Color(1.0f, 1.0f, 1.0f, std::min(fade, 1.0f)));
    }
}

// Needs mBatch already started, as draw does.
void WebPanels::_drawPage(const DesktopWebView& view)
{
    const Services::WebRect frame = view.frame();
    const Vector2 centre(frame.x + frame.width * 0.5f, frame.y + frame.height * 0.5f);
    // The border is a full black rectangle that the smaller page rectangle then covers except at
    // its rim.
    if (view.borderWidth() > 0.0f)
        mBatch->drawQuadColored(centre, 0.0f, Vector2(frame.width, frame.height), Color(0, 0, 0, 255));
    const float border = view.borderWidth();
    mBatch->drawQuadColored(centre, 0.0f, Vector2(frame.width - 2.0f * border, frame.height - 2.0f * border), kPage);
    // A band across the middle: the place to tap to open the page.
    mBatch->drawQuadColored(centre, 0.0f, Vector2(frame.width * 0.6f, 24.0f), kPageBand);
}

void WebPanels::draw()
{
    if (!shown() && !sponsorShown())
        return;
    if (!mBatch)
        mBatch = std::make_unique<Orvel::SpriteBatch>();
    Orvel::SpriteBatch::setDefaultProjectionMatrix();
    mBatch->start(Orvel::SpriteBatch::BM_IMMEDIATE);
    if (sponsorShown())
    {
        // Taken from the screen and not from mConfig, whose size may still be 0 if no panel has
        // opened yet.
        const float width = Orvel::ScreenCoord::sScreenSize.x;
        const float height = Orvel::ScreenCoord::sScreenSize.y;
        mBatch->drawQuad(mSponsorTexture, Vector2(width * 0.5f, height * 0.5f), 0.0f, Vector2(width, height),
                         Color::White);
    }
    if (!shown())
    {
        // The batch has been started, so this early way out must flush it too.
        mBatch->flush();
        return;
    }
    // Drawn after the sponsor, so an open panel hides it while its time runs on.
    mBatch->drawQuadColored(Vector2(mConfig.viewWidth * 0.5f, mConfig.viewHeight * 0.5f), 0.0f,
                            Vector2(mConfig.viewWidth, mConfig.viewHeight), kBackdrop);
    if (mReferralStore && mReferralView != nullptr)
    {
        _drawPage(*mReferralView);
        const Services::WebRect button = mReferralStore->closeButtonRect();
        // The store supplies only a rectangle, so a temporary button is built there to get the
        // same drawing as the promotion's.
        Services::QLAPromoCloseButton round(button, Services::WebColor::black(), Services::WebColor::white());
        drawCloseButton(*mBatch, button, round.drawing());
        if (mReferralStore->activityIndicatorAnimating())
        {
            const Services::WebRect spot = mReferralStore->activityIndicatorRect();
            // Takes 12 points off each side: a spot 40 wide gives a dot of 16, and one of 24 or
            // less draws nothing.
            fillEllipse(*mBatch, inset(spot, 12.0f), kIndicator);
        }
    }
    if (mPromotion && mPromotionView != nullptr)
    {
        _drawPage(*mPromotionView);
        if (const Services::QLAPromoCloseButton* button = mPromotion->closeButton())
            drawCloseButton(*mBatch, button->frame(), button->drawing());
    }
    mBatch->flush();
}

} // namespace Dadez
