/*
 * Runs a promotion page and its close button without drawing anything itself. loadView builds the
 * web view and button from the public settings, loadInterstitial feeds in the HTML, and the web
 * view's events come back through callbacks that hold this controller's address. A link click
 * passes through two of them: _shouldStartLoad records it and _didStartLoad hands it on. Touches
 * on the button lead to dismiss, which silences the page before telling the delegate.
 */
#include "promoter/QLAPromoViewController.h"

namespace Services
{
QLAPromoCloseButton::QLAPromoCloseButton(const WebRect& frame, const WebColor& fill, const WebColor& stroke)
    : fillColor(fill), strokeColor(stroke), mFrame(frame)
{
}

QLAPromoCloseButton::Drawing QLAPromoCloseButton::drawing() const
{
    // The cross is centred, running from a quarter of each side plus 2 to three quarters minus 2.
    // For a 26 by 26 button, mx is 13 and sx is 8.5, the far end is 13 + 8.5 - 4 = 17.5, the ring
    // is 22 wide from 2, and the highlight ends at 18.2.
    Drawing drawing;
    const float width = mFrame.width;
    const float height = mFrame.height;
    const float mx = width * 0.5f;
    const float my = height * 0.5f;
    drawing.disc = {0.0f, 0.0f, width, height};
    drawing.ring = {2.0f, 2.0f, width - 4.0f, height - 4.0f};
    const float sx = mx * 0.5f + 2.0f;
    const float sy = my * 0.5f + 2.0f;
    drawing.crossA[0] = {sx, sy};
    drawing.crossA[1] = {mx + sx - 4.0f, my + sy - 4.0f};
    drawing.crossB[0] = {mx + sx - 4.0f, sy};
    drawing.crossB[1] = {sx, my + sy - 4.0f};
    drawing.highlightTop = 0.0f;
    drawing.highlightBottom = my + 0.4f * my;
    drawing.fill = fillColor;
    drawing.stroke = strokeColor;
    drawing.glowing = highlighted;
    return drawing;
}

QLAPromoViewController::QLAPromoViewController(Platform platform) : mPlatform(std::move(platform))
{
    _init();
}

QLAPromoViewController::QLAPromoViewController(Platform platform, QLAPromoViewControllerDelegate delegate)
    : mPlatform(std::move(platform))
{
    _init();
    mDelegate = std::move(delegate);
}

QLAPromoViewController::QLAPromoViewController(Platform platform, const WebRect& initialFrame)
    : mPlatform(std::move(platform))
{
    // _init sets the platform's application frame, so the caller's frame has to be assigned after
    // it.
    _init();
    frame = initialFrame;
}

QLAPromoViewController::~QLAPromoViewController()
{
    // The event callbacks capture this, so they are taken off before the members go.
    if (mWebView)
        mWebView->setEvents({});
}

void QLAPromoViewController::_init()
{
    frame = mPlatform.applicationFrame;
}

WebRect QLAPromoViewController::closeButtonFrame(const WebRect& in, float w, float h, int position, int orientation)
{
    const bool portrait = orientation == OrientationPortrait || orientation == OrientationPortraitUpsideDown;
    const bool landscape = orientation == OrientationLandscapeLeft || orientation == OrientationLandscapeRight;
    // Position 1 is the only corner that depends on orientation. With a 320 by 480 frame at the
    // origin and a 26 by 26 button, x is 320 - 27 = 293 in portrait and 480 - 27 = 453 in
    // landscape, where the frame's height serves as the width. An unknown orientation or position
    // puts the button at 0, 0.
    switch (position)
    {
    case 0:
        return {in.x + 1.0f, in.y + 1.0f, w, h};
    case 1:
        if (portrait)
            return {in.x + in.width - (w + 1.0f), in.y + 1.0f, w, h};
        if (landscape)
            return {in.x + in.height - (w + 1.0f), in.y + 1.0f, w, h};
        return {0.0f, 0.0f, w, h};
    case 2:
        return {in.x + 1.0f, in.y + in.height - (h + 1.0f), w, h};
    case 3:
        return {in.x + in.width - (w + 1.0f), in.y + in.height - (h + 1.0f), w, h};
    default:
        return {0.0f, 0.0f, w, h};
    }
}

void QLAPromoViewController::loadView()
{
    mRootFrame = frame;
    mRootHidden = true;
    const FadeIn fadeIn;
    // A repeated call keeps the web view it already has. If the factory is unset or returns null,
    // the steps below that need a web view are skipped and the close button is still built.
    if (!mWebView && mPlatform.makeWebView)
    {
        mWebView = mPlatform.makeWebView();
        if (mWebView)
        {
            mWebView->setFrame(frame);
            mWebView->setEvents(_webViewEvents());
        }
    }
    if (mWebView)
        mWebView->setBorder(useBorder ? borderWidth : 0.0f, useBorder ? borderCornerRadius : 0.0f);
    // Position, size and colours are read only when the button is made. Set them before the first
    // load; later changes take effect only after viewDidUnload has dropped the button.
    if (!mCloseButton)
    {
        const int orientation = mPlatform.statusBarOrientation ? mPlatform.statusBarOrientation() : OrientationPortrait;
        mCloseButton.emplace(closeButtonFrame(frame, buttonWidth, buttonHeight, buttonPosition, orientation),
                             buttonFillColor, buttonStrokeColor);
    }
    mViewLoaded = true;
    mRootHidden = false;
    mRemovedFromParent = false;
    if (useFadeIn && mWebView)
        mWebViewAnimation = fadeIn;
}

void QLAPromoViewController::loadInterstitial(const std::string& html)
{
    if (!mViewLoaded)
        loadView();
    if (mWebView)
        mWebView->loadHtml(html);
}

WebViewEvents QLAPromoViewController::_webViewEvents()
{
    WebViewEvents events;
    events.shouldStartLoad = [this](const std::string& url, WebNavigationType type) { return _shouldStartLoad(url, type); };
    events.didStartLoad = [this] { _didStartLoad(); };
    events.didFinishLoad = [this] { _didFinishLoad(); };
    // A failed load leaves the page as it is; the close button still dismisses.
    events.didFailLoad = [](const std::string&) { };
    return events;
}

bool QLAPromoViewController::_shouldStartLoad(const std::string& url, WebNavigationType type)
{
    // Every load is allowed. The type and address are only noted here, for _didStartLoad to act on
    // when the load begins.
    mInterstitialNavigationType = static_cast<int>(type);
    mInterstitialURL = url;
    return true;
}

void QLAPromoViewController::_didStartLoad()
{
    if (mInterstitialNavigationType == static_cast<int>(WebNavigationType::LinkClicked) && !mInterstitialURL.empty())
    {
        // A copy, because the handler may cause another load that overwrites mInterstitialURL
        // while it still reads its argument. Members are reset after the handler returns, so the
        // controller must outlive the call.
        const std::string url = mInterstitialURL;
        if (mDelegate && mDelegate->wantsOpenURL)
            mDelegate->wantsOpenURL(*this, url);
        else if (mPlatform.openOutside)
            mPlatform.openOutside(url);
    }
    // Clearing the record means one click opens one address: a later start with no fresh
    // _shouldStartLoad finds -1 and hands nothing on.
    mInterstitialNavigationType = -1;
    mInterstitialURL.clear();
}

void QLAPromoViewController::_didFinishLoad()
{
    if (mDelegate && mDelegate->htmlDidFinishLoading)
        mDelegate->htmlDidFinishLoading();
}

void QLAPromoViewController::dismiss()
{
    // Stopping the page and dropping its events first keeps late page events from reaching a
    // delegate that is already being told of the dismissal.
    if (mWebView)
    {
        mWebView->stopLoading();
        mWebView->setEvents({});
    }
    // A presenting delegate takes the view down itself, so mRemovedFromParent stays as it was.
    // Otherwise the flag records the removal. Both paths end with didDismissInterstitial, after
    // the view has been given up.
    if (mDelegate && mDelegate->dismissPresentedViewController)
    {
        mDelegate->dismissPresentedViewController(true);
        if (mDelegate->didDismissInterstitial)
            mDelegate->didDismissInterstitial(*this);
        return;
    }
    mRemovedFromParent = true;
    if (mDelegate && mDelegate->didDismissInterstitial)
        mDelegate->didDismissInterstitial(*this);
}

void QLAPromoViewController::viewDidUnload()
{
    mCloseButton.reset();
    if (mWebView)
        mWebView->setEvents({});
    mWebView.reset();
    mWebViewAnimation.reset();
    mViewLoaded = false;
    mRootHidden = true;
}

bool QLAPromoViewController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    // Without a delegate, or with one that gives no answer, every orientation is accepted.
    if (mDelegate && mDelegate->isInterfaceOrientationSupported)
        return mDelegate->isInterfaceOrientationSupported(orientation);
    return true;
}

void QLAPromoViewController::touchBegan(float x, float y)
{
    if (mCloseButton)
        mCloseButton->highlighted = mCloseButton->frame().contains(x, y);
}

void QLAPromoViewController::touchEnded(float x, float y)
{
    if (!mCloseButton)
        return;
    // Only the end point counts, so a touch that began elsewhere and ends on the button also
    // dismisses. The highlight is cleared before dismiss because a delegate called from there may
    // unload the view and destroy the button.
    const bool inside = mCloseButton->frame().contains(x, y);
    mCloseButton->highlighted = false;
    if (inside)
        dismiss();
}
} // namespace Services
