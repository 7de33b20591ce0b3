#pragma once
// The promotion view: an interstitial's HTML shown full-screen in a web view with a round close
// button drawn in code, optionally with a rounded border and a fade-in. Links the player clicks go to
// the delegate (or, without it, to the system's browser); the close button dismisses the view.
//
// This class holds what the view does and where things sit; the platform's web view (WebView) shows
// the page, and the platform draws the button from closeButton().drawing(). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "web/WebView.h"

namespace Services
{
struct WebColor
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;

    static WebColor black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static WebColor white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    bool operator==(const WebColor&) const = default;
};

struct WebPoint
{
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const WebPoint&) const = default;
};

// The round close button, drawn entirely in code.
class QLAPromoCloseButton
{
public:
    // What the button draws, in its own coordinates (origin at its top-left corner).
    struct Drawing
    {
        WebRect disc;            // filled with the fill colour
        WebRect ring;            // stroked with the stroke colour, line width 2
        WebPoint crossA[2];      // the cross: two lines, width 2, round caps
        WebPoint crossB[2];
        float highlightTop = 0;  // white 0.5 opacity at the top fading to 0 at highlightBottom,
        float highlightBottom = 0; // clipped to the ring's ellipse
        WebColor fill;
        WebColor stroke;
        bool glowing = false;    // the glow while touched
    };

    QLAPromoCloseButton(const WebRect& frame, const WebColor& fill, const WebColor& stroke);

    const WebRect& frame() const { return mFrame; }
    WebColor fillColor;
    WebColor strokeColor;
    bool highlighted = false;

    Drawing drawing() const;

private:
    WebRect mFrame;
};

struct QLAPromoViewControllerDelegate
{
    std::function<bool(int orientation)> isInterfaceOrientationSupported;
    std::function<void(class QLAPromoViewController&)> didDismissInterstitial;
    std::function<void(class QLAPromoViewController&, const std::string& url)> wantsOpenURL;
    std::function<void()> htmlDidFinishLoading;
    // Set when the delegate is itself a view controller that presented this one: asked to dismiss
    // what it presents (animated) before didDismissInterstitial.
    std::function<void(bool animated)> dismissPresentedViewController;
};

class QLAPromoViewController
{
public:
    // The status bar's orientation, as the platform reports it.
    enum Orientation
    {
        OrientationUnknown = 0,
        OrientationPortrait = 1,
        OrientationPortraitUpsideDown = 2,
        OrientationLandscapeLeft = 3,
        OrientationLandscapeRight = 4,
    };

    struct FadeIn
    {
        float from = 0.0f;
        float to = 1.0f;
        float duration = 1.0f;
        int repeatCount = 1;
        std::string key = "animateOpacity";
    };

    // The platform's part: the web view it makes, how it hands an address to the system, the status
    // bar's orientation and the main screen's application frame.
    struct Platform
    {
        WebViewFactory makeWebView;
        OpenOutside openOutside;
        std::function<int()> statusBarOrientation;
        WebRect applicationFrame;
    };

    explicit QLAPromoViewController(Platform platform);
    QLAPromoViewController(Platform platform, QLAPromoViewControllerDelegate delegate);
    QLAPromoViewController(Platform platform, const WebRect& frame);
    ~QLAPromoViewController();
    QLAPromoViewController(const QLAPromoViewController&) = delete;
    QLAPromoViewController& operator=(const QLAPromoViewController&) = delete;

    void setDelegate(std::optional<QLAPromoViewControllerDelegate> delegate) { mDelegate = std::move(delegate); }

    // Builds the root view, the web view and the close button (on first display).
    void loadView();
    bool isViewLoaded() const { return mViewLoaded; }
    // The web view shows the HTML, with no base address (the view is built first when it is not).
    void loadInterstitial(const std::string& html);
    // Stops the page and hands the controller back to its delegate; also the close button's action.
    void dismiss();
    // Drops the close button and the web view (after clearing its delegate).
    void viewDidUnload();
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;

    // A touch on the view, in the view's coordinates: one that ends inside the close button dismisses.
    void touchBegan(float x, float y);
    void touchEnded(float x, float y);

    // Where the close button of the given size goes in a frame, for a corner and status bar orientation.
    static WebRect closeButtonFrame(const WebRect& frame, float width, float height, int position, int orientation);

    // Settings, with their values after construction.
    WebRect frame;
    bool useBorder = true;
    float borderWidth = 1.5f;
    float borderCornerRadius = 10.0f;
    WebColor borderColor = WebColor::black();
    int buttonPosition = 0; // 0 top left, 1 top right, 2 bottom left, 3 bottom right
    float buttonWidth = 26.0f;
    float buttonHeight = 26.0f;
    WebColor buttonFillColor = WebColor::black();
    WebColor buttonStrokeColor = WebColor::white();
    bool useFadeIn = false;

    // What was built.
    WebView* webView() const { return mWebView.get(); }
    const QLAPromoCloseButton* closeButton() const { return mCloseButton ? &*mCloseButton : nullptr; }
    const WebRect& rootFrame() const { return mRootFrame; }
    bool rootHidden() const { return mRootHidden; }
    // The fade-in on the web view's layer, when one was added.
    const std::optional<FadeIn>& webViewAnimation() const { return mWebViewAnimation; }
    // The view was taken off its parent (a dismissal without a presenting delegate).
    bool removedFromParent() const { return mRemovedFromParent; }
    int interstitialNavigationType() const { return mInterstitialNavigationType; }
    const std::string& interstitialURL() const { return mInterstitialURL; }

private:
    void _init();
    WebViewEvents _webViewEvents();
    bool _shouldStartLoad(const std::string& url, WebNavigationType type);
    void _didStartLoad();
    void _didFinishLoad();

    Platform mPlatform;
    std::optional<QLAPromoViewControllerDelegate> mDelegate;
    std::unique_ptr<WebView> mWebView;
    std::optional<QLAPromoCloseButton> mCloseButton;
    std::optional<FadeIn> mWebViewAnimation;
    WebRect mRootFrame;
    bool mViewLoaded = false;
    bool mRootHidden = true;
    bool mRemovedFromParent = false;
    int mInterstitialNavigationType = -1;
    std::string mInterstitialURL;
};

// A plain promotion view and its rounded outline; the promoter and the shell do not place them.
struct QLAPromoViewOutline
{
    WebColor lineColor = WebColor::black();
    float lineWidth = 1.5f;
    float cornerRadius = 14.0f;

    // The rounded rectangle stroked in a view of the given bounds: inset by 1 on every side.
    static WebRect outlineRect(const WebRect& bounds) { return {bounds.x + 1, bounds.y + 1, bounds.width - 2, bounds.height - 2}; }
};

struct QLAPromoView
{
    int desiredOrientation = 1;
    QLAPromoViewOutline outline;
    bool useOutline = false;
};
} // namespace Services
