// The promotion view's rules on the desktop web view: where the close button goes (a table of frames,
// corners and status-bar orientations), the drawing of the button, which loads reach the delegate,
// and the two ways of dismissal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesktopWebView.h"
#include "promoter/QLAPromoViewController.h"

using Services::QLAPromoViewController;
using Services::WebRect;

namespace
{
// Supplies the controller's platform and records what reaches it. The lambdas hold this object's
// address, so it must be declared before the controller and stay where it is.
struct Harness
{
    // Filled by both routes to the browser, the web view's own callback and openOutside, so an
    // empty list means that neither was used.
    std::vector<std::string> opened;
    // Not owned: the unique_ptr goes to the controller. It is null until the controller asks for
    // its web view, and is of use only while the controller keeps that view.
    Dadez::DesktopWebView* view = nullptr;
    int orientation = QLAPromoViewController::OrientationPortrait;

    QLAPromoViewController::Platform platform()
    {
        QLAPromoViewController::Platform platform;
        platform.makeWebView = [this]() -> std::unique_ptr<Services::WebView> {
            auto made = std::make_unique<Dadez::DesktopWebView>([this](const std::string& url) {
                opened.push_back(url);
                return true;
            });
            view = made.get();
            return made;
        };
        platform.openOutside = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        // Read at each call, so a change to the field is seen by a controller that already exists.
        platform.statusBarOrientation = [this] { return orientation; };
        // The frame begins 20 points down and is 460 high, so it ends at 480.
        platform.applicationFrame = {0, 20, 320, 460};
        return platform;
    }
};
} // namespace

TEST(PromoView, TheCloseButtonSitsInTheCornerItIsToldOf)
{
    struct Case
    {
        WebRect frame;
        // Used for both the width and the height of the button.
        float size;
        // As the rows show, 0 is top left, 1 top right, 2 bottom left and 3 bottom right; other
        // values name no corner.
        int position;
        int orientation;
        WebRect expected;
    };
    // The button keeps one point from the edges. At the right that is 320 - 38 - 1 = 281, at the
    // bottom 480 - 38 - 1 = 441. Orientations 3 and 4 measure the right edge along the frame's
    // height, which gives 441 again. An unknown corner, or orientation 0 at the top right, gives
    // the origin 0, 0 whatever the frame's own origin is, with the size kept.
    const std::vector<Case> cases = {
        {{0, 0, 320, 480}, 26, 0, 1, {1, 1, 26, 26}},
        {{10, 20, 320, 480}, 38, 0, 1, {11, 21, 38, 38}},
        {{0, 0, 320, 480}, 38, 1, 1, {281, 1, 38, 38}},
        {{0, 0, 320, 480}, 38, 1, 2, {281, 1, 38, 38}},
        {{0, 0, 320, 480}, 38, 1, 3, {441, 1, 38, 38}},
        {{0, 0, 320, 480}, 38, 1, 4, {441, 1, 38, 38}},
        {{5, 5, 320, 480}, 38, 1, 0, {0, 0, 38, 38}},
        {{0, 0, 320, 480}, 38, 2, 1, {1, 441, 38, 38}},
        {{0, 0, 768, 1024}, 38, 3, 1, {729, 985, 38, 38}},
        {{0, 0, 320, 480}, 38, 7, 1, {0, 0, 38, 38}},
        {{0, 0, 320, 480}, 38, -1, 1, {0, 0, 38, 38}},
    };
    for (const Case& one : cases)
        EXPECT_EQ(QLAPromoViewController::closeButtonFrame(one.frame, one.size, one.size, one.position, one.orientation),
                  one.expected)
            << "position " << one.position << ", orientation " << one.orientation;

    // Built with the defaults: 26 x 26 one point in from the top-left corner of the application frame.
    Harness harness;
    QLAPromoViewController controller(harness.platform());
    // This makes the button and the web view; harness.view is null before it.
    controller.loadView();
    ASSERT_NE(controller.closeButton(), nullptr);
    // The application frame starts at 0, 20, and one point in from there is 1, 21.
    EXPECT_EQ(controller.closeButton()->frame(), (WebRect{1, 21, 26, 26}));
    EXPECT_EQ(controller.rootFrame(), (WebRect{0, 20, 320, 460}));
    EXPECT_EQ(harness.view->frame(), (WebRect{0, 20, 320, 460}));
    EXPECT_EQ(harness.view->borderWidth(), 1.5f);
    // The fade-in was not asked for, so there is no animation.
    EXPECT_FALSE(controller.webViewAnimation().has_value());
}

TEST(PromoView, TheButtonDrawsADiscARingACrossAndAHighlight)
{
    Services::QLAPromoCloseButton button({0, 0, 38, 38}, Services::WebColor::black(), Services::WebColor::white());
    const auto drawing = button.drawing();
    EXPECT_EQ(drawing.disc, (WebRect{0, 0, 38, 38}));
    // The ring is inset by 2 on each side: 38 - 4 = 34.
    EXPECT_EQ(drawing.ring, (WebRect{2, 2, 34, 34}));
    // The strokes run between 11.5 and 26.5, which is 7.5 to either side of the centre at 19.
    EXPECT_EQ(drawing.crossA[0], (Services::WebPoint{11.5f, 11.5f}));
    EXPECT_EQ(drawing.crossA[1], (Services::WebPoint{26.5f, 26.5f}));
    EXPECT_EQ(drawing.crossB[0], (Services::WebPoint{26.5f, 11.5f}));
    EXPECT_EQ(drawing.crossB[1], (Services::WebPoint{11.5f, 26.5f}));
    // 0.7 of the height of 38. This value has no exact float, unlike the halves above, hence the
    // tolerant comparison.
    EXPECT_FLOAT_EQ(drawing.highlightBottom, 26.6f);
    EXPECT_EQ(drawing.fill, Services::WebColor::black());
    EXPECT_EQ(drawing.stroke, Services::WebColor::white());
    // Inset by one point on each side: 100 - 2 = 98 and 50 - 2 = 48.
    EXPECT_EQ(Services::QLAPromoViewOutline::outlineRect({0, 0, 100, 50}), (WebRect{1, 1, 98, 48}));
}

TEST(PromoView, OnlyClickedLinksReachTheDelegateAndTheDelegateIsPreferredToTheBrowser)
{
    Harness harness;
    std::vector<std::string> wanted;
    int finished = 0;
    // Its operations are optional functions; those left unset here count as not offered.
    Services::QLAPromoViewControllerDelegate delegate;
    delegate.wantsOpenURL = [&wanted](QLAPromoViewController&, const std::string& url) { wanted.push_back(url); };
    delegate.htmlDidFinishLoading = [&finished] { ++finished; };
    QLAPromoViewController controller(harness.platform(), delegate);
    // Border and fade-in are chosen before the load, because loadInterstitial() also builds the
    // view: harness.view is usable right after it, with no call to loadView().
    controller.useBorder = false;
    controller.useFadeIn = true;
    controller.loadInterstitial("<a href=\"https://a.example.com/x\">go</a>");
    EXPECT_EQ(harness.view->borderWidth(), 0.0f);
    ASSERT_TRUE(controller.webViewAnimation().has_value());
    EXPECT_EQ(controller.webViewAnimation()->key, "animateOpacity");
    EXPECT_EQ(controller.webViewAnimation()->duration, 1.0f);
    // The view reports the end of the load only when it is advanced, and the delegate then hears
    // of it once.
    harness.view->advance();
    EXPECT_EQ(finished, 1);

    // A load the page starts itself is no click.
    harness.view->loadUrl("https://a.example.com/frame");
    EXPECT_TRUE(wanted.empty());
    harness.view->tapPage();
    EXPECT_TRUE(wanted.empty()) << "a page given by address opens in the browser on a tap";
    EXPECT_EQ(harness.opened, std::vector<std::string>{"https://a.example.com/frame"});

    // A page given as HTML has a link to tap, so this tap goes to the delegate. The browser's list
    // stays at the one entry from before.
    harness.view->loadHtml("<a href=\"https://a.example.com/x\">go</a>");
    harness.view->tapPage();
    EXPECT_EQ(wanted, std::vector<std::string>{"https://a.example.com/x"});
    EXPECT_EQ(harness.opened.size(), 1u);
    EXPECT_EQ(harness.view->pageAddress(), "https://a.example.com/x") << "the view still loads the link";

    // Without the operation, the link goes to the browser.
    controller.setDelegate(Services::QLAPromoViewControllerDelegate{});
    // The earlier tap moved the view on to the link's address, so a page with a link has to be
    // loaded again.
    harness.view->loadHtml("<a href=\"https://b.example.com/y\">go</a>");
    harness.view->tapPage();
    EXPECT_EQ(harness.opened.back(), "https://b.example.com/y");
}

TEST(PromoView, DismissalGoesThroughAPresentingDelegateOrRemovesTheView)
{
    // Each round has its own harness and controller; the rounds differ only in whether the
    // delegate offers dismissPresentedViewController.
    for (const bool presenting : {false, true})
    {
        Harness harness;
        std::vector<std::string> calls;
        Services::QLAPromoViewControllerDelegate delegate;
        delegate.didDismissInterstitial = [&calls](QLAPromoViewController&) { calls.push_back("dismissed"); };
        if (presenting)
            delegate.dismissPresentedViewController = [&calls](bool animated) {
                // Recording the flag lets the test see that the dismissal is asked for with
                // animation.
                calls.push_back(animated ? "presented animated" : "presented");
            };
        delegate.isInterfaceOrientationSupported = [](int orientation) { return orientation == 1; };
        QLAPromoViewController controller(harness.platform(), delegate);
        controller.loadInterstitial("<p>x</p>");
        // The controller passes the question on to the delegate, which supports orientation 1
        // alone.
        EXPECT_TRUE(controller.shouldAutorotateToInterfaceOrientation(1));
        EXPECT_FALSE(controller.shouldAutorotateToInterfaceOrientation(3));
        // The default button covers x from 1 to 27 and y from 21 to 47, so 10, 30 lies on it and
        // 200, 300 does not.
        controller.touchBegan(10, 30);
        EXPECT_TRUE(controller.closeButton()->highlighted);
        controller.touchEnded(200, 300);
        EXPECT_TRUE(calls.empty()) << "a touch that ends outside the button";
        // No new touchBegan() comes before this, so it is the place where the touch ends that
        // decides.
        controller.touchEnded(10, 30);
        // The order matters: the presented view is dismissed first and the delegate is told
        // afterwards.
        EXPECT_EQ(calls, presenting ? (std::vector<std::string>{"presented animated", "dismissed"})
                                    : std::vector<std::string>{"dismissed"});
        // The view is taken out of its parent only when no delegate dismisses it.
        EXPECT_EQ(controller.removedFromParent(), !presenting);
        // The page's events no longer reach the controller.
        harness.view->loadHtml("<a href=\"https://c.example.com/\">c</a>");
        // The web view still exists after the dismissal, but a tap now reaches neither the
        // delegate nor the browser.
        harness.view->tapPage();
        EXPECT_TRUE(harness.opened.empty());

        // The controller gives up its views here, so harness.view is not used after this call.
        controller.viewDidUnload();
        EXPECT_EQ(controller.closeButton(), nullptr);
        EXPECT_EQ(controller.webView(), nullptr);
    }
}
