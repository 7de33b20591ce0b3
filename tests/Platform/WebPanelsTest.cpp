// The promotion view and the store of other apps as a desktop player meets them: drawn over the game
// in real headless frames, closed by a tap on the drawn close button, the page opened in the browser
// by a tap on it; the store's configuration fetched from a real loopback server and handed to the
// page, its link rules, its analytics events and its offline page.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DesktopWebView.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Math/ScreenCoord.h"
#include "Services/ServicesTestSupport.h"
#include "Services/TestServers.h"
#include "WebPanels.h"
#include "support/FrameCapture.h"
#include "support/GLTestContext.h"

using Dadez::Rgba8;
using Dadez::WebPanels;
using Services::WebRect;

namespace
{
// What the game's frame is cleared to. It resembles none of the panel colours below, so a uniform
// frame of it means that no panel was drawn.
constexpr Rgba8 kClear{0, 200, 0, 255};
constexpr Rgba8 kBand{244, 234, 210, 255};
constexpr Rgba8 kPage{29, 42, 58, 255};
constexpr Rgba8 kBlack{0, 0, 0, 255};
constexpr Rgba8 kWhite{255, 255, 255, 255};

// Compares red, green and blue within a tolerance and leaves alpha out. Callers allow more near
// the button, where smoothed edges mix neighbouring colours.
bool near(Rgba8 a, Rgba8 b, int tolerance = 24)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// One analytics call as the panels made it: the name and its pairs of key and value.
struct Event
{
    std::string name;
    Services::QLNReferralStoreViewController::Context context;

    // Returns the first value stored under the key. A missing key gives a marker instead of an
    // empty string, since the tests must tell a value that is present but empty from one that is
    // not there.
    std::string value(const std::string& key) const
    {
        for (const auto& [name, value] : context)
            if (name == key)
                return value;
        return "<absent>";
    }
};

// Builds the panels over a headless GL view and records what they would do outside it: pages
// opened, events sent and closings. The records belong to the fixture and outlast makeView, so
// tests that loop over sizes clear them themselves.
class WebPanelsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The panels go before the GL context they draw in. Draining the queue in between keeps
        // work left by this test from running during the next.
        mPanels.reset();
        Services::MainThreadQueue::shared().drain();
        mGL.reset();
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
    }

    // A headless view of the size, and the panels over it.
    void makeView(int width, int height, Services::ServicesSettings settings = {}, bool connected = false)
    {
        mPanels.reset();
        // Freed before the new context is made; the assignment alone would build the new one while
        // the old was still alive.
        mGL.reset();
        mGL = std::make_unique<TestSupport::GLTestContext>(width, height);
        ASSERT_TRUE(mGL->isValid()) << mGL->error();
        // Nothing set for the previous context should count for the new one.
        Orvel::GraphicsGL::resetState();
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(float(width), float(height));
        Orvel::GraphicsGL::setViewport(0, 0, width, height);
        Orvel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        WebPanels::Config config;
        // Takes the place of the browser: it notes the address and reports success.
        config.openOutside = [this](const std::string& url) {
            mOpened.push_back(url);
            return true;
        };
        config.settings = std::move(settings);
        // Captured by value, as the parameter is gone by the time the panels ask.
        config.hasConnectivity = [connected] { return connected; };
        config.offlinePageHtml = [] { return std::string("<html><body><h1>No connection</h1></body></html>"); };
        config.analytics = [this](const std::string& name, const Services::QLNReferralStoreViewController::Context& c) {
            mEvents.push_back({name, c});
        };
        config.closed = [this] { ++mClosed; };
        mPanels = std::make_unique<WebPanels>(std::move(config));
    }

    // One frame: loads finish, then the game's frame (cleared) with the panels over it.
    TestSupport::FrameCapture frame()
    {
        mPanels->update();
        glClearColor(kClear.r / 255.0f, kClear.g / 255.0f, kClear.b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        mPanels->draw();
        return TestSupport::FrameCapture::read();
    }

    void tap(float x, float y)
    {
        mPanels->touchDown(x, y);
        mPanels->touchUp(x, y);
    }

    // Static, so it acts on the panels it is given. The tests aim at the middle of the rectangle,
    // clear of any rounded corner.
    static void tapCentre(WebPanels& panels, const WebRect& rect)
    {
        panels.touchDown(rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f);
        panels.touchUp(rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f);
    }

    // Declared before mPanels, so that it would be destroyed after it even without TearDown.
    std::unique_ptr<TestSupport::GLTestContext> mGL;
    std::unique_ptr<WebPanels> mPanels;
    std::vector<std::string> mOpened;
    std::vector<Event> mEvents;
    int mClosed = 0;
};

// The close button's look at its place in a frame: a black disc, a white ring just inside its
// edge, a white cross through its centre.
void expectRoundCloseButton(const TestSupport::FrameCapture& shot, const WebRect& button)
{
    // Samples three points on the button's middle column. For a button at 276, 1 of size 44 the
    // centre is 298, 23, the disc is read at row 35, between the arms of the cross, and the ring
    // at row 42, 3 pixels up from the bottom edge.
    const int cx = int(button.x + button.width * 0.5f);
    const int cy = int(button.y + button.height * 0.5f);
    const int r = int(button.width * 0.5f);
    EXPECT_TRUE(near(shot.pixel(cx, cy), kWhite, 40)) << "the cross";
    EXPECT_TRUE(near(shot.pixel(cx, cy + r / 2 + 1), kBlack, 40)) << "the disc below the highlight";
    EXPECT_TRUE(near(shot.pixel(cx, int(button.y + button.height) - 3), kWhite, 60)) << "the ring";
}
} // namespace

TEST_F(WebPanelsTest, TheStoreWithoutANetworkShowsTheOfflinePageAndClosesFromItsDrawnButton)
{
    struct Size
    {
        int width, height;
        WebRect button;
    };
    // The button keeps to the right edge, as in 276 + 44 = 320 and 552 + 88 = 640. Its size is 44
    // on the two smaller views and 88 on the two larger.
    const std::vector<Size> sizes = {
        {320, 480, {276, 1, 44, 44}},
        {480, 568, {436, 1, 44, 44}},
        {768, 1024, {680, 4, 88, 88}},
        // Larger than a phone, smaller than the large tablet: the large button stays on the view.
        {640, 960, {552, 4, 88, 88}},
    };
    for (const Size& size : sizes)
    {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        // Made without connectivity, which is what brings up the offline page.
        makeView(size.width, size.height);
        // The fixture's records would otherwise still hold the events and closings of the size
        // before.
        mEvents.clear();
        mClosed = 0;
        mPanels->openReferralStore();
        ASSERT_TRUE(mPanels->shown());
        ASSERT_EQ(mEvents.size(), 1u);
        EXPECT_EQ(mEvents[0].name, "ad_action");
        EXPECT_EQ(mEvents[0].value("Creative"), "Main_Button");
        EXPECT_EQ(mEvents[0].value("Placement"), "More_Quillan");
        EXPECT_EQ(mEvents[0].value("Type"), "Tap");
        EXPECT_NE(mPanels->referralWebView()->pageHtml().find("No connection"), std::string::npos);
        EXPECT_EQ(mPanels->referralStore()->closeButtonRect(), size.button);
        EXPECT_EQ(mPanels->referralWebView()->frame(), (WebRect{0, 0, float(size.width), float(size.height)}));

        const auto shot = frame();
        expectRoundCloseButton(shot, size.button);
        // The panel covers the whole view: its band shows at the centre and the page colour near
        // the bottom edge.
        EXPECT_TRUE(near(shot.pixel(size.width / 2, size.height / 2), kBand, 4));
        EXPECT_TRUE(near(shot.pixel(size.width / 2, size.height - 4), kPage, 4));

        // A tap on the page of the offline page (no links) changes nothing; a tap beside the button
        // closes nothing.
        tap(size.width * 0.5f, size.height * 0.5f);
        // 3 pixels left of the button and 3 below it; on the smallest view that is 273, 48.
        tap(size.button.x - 3.0f, size.button.y + size.button.height + 3.0f);
        EXPECT_TRUE(mPanels->shown());
        EXPECT_TRUE(mOpened.empty());

        tapCentre(*mPanels, size.button);
        EXPECT_FALSE(mPanels->shown());
        EXPECT_EQ(mClosed, 1);
        // One event for opening and one for closing: the two taps that missed have added none.
        ASSERT_EQ(mEvents.size(), 2u);
        EXPECT_EQ(mEvents[1].value("Creative"), "Close_Button");
        EXPECT_TRUE(frame().isUniform(kClear)) << "nothing drawn over the game once closed";
    }
}

TEST_F(WebPanelsTest, TheStoreHandsTheFetchedConfigurationToThePageAndKeepsNavigationOnItsHosts)
{
    TestServers::FaultServer server;
    // The name holds a closing script tag, which would end the script early if the configuration
    // reached the page unescaped.
    const std::string config = R"({"apps":[{"name":"</script>"}]})";
    server.serve("/mobilenetwork/referralstore/v1/config", config);
    Services::ServicesSettings settings;
    const std::string storePage = server.baseURL() + "/mobilenetwork/referralstore/bootstrap/";
    settings.setText("referralStorePage", storePage);
    settings.setText("referralConfigService", server.baseURL() + "/mobilenetwork/referralstore/v1/config");
    settings.setText("referralFallbackPage", server.baseURL() + "/mobilenetwork/referralstore/default_store/");
    settings.setText("referralUserId", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    settings.setText("referralPassword", "00112233445566778899AABBCCDDEEFF0011223344556677");
    settings.setFlag("allowLoopbackHttp", true);
    makeView(320, 480, settings, true);

    mPanels->openReferralStore();
    Dadez::DesktopWebView& view = *mPanels->referralWebView();
    // The store page is set before the configuration has arrived; the two load side by side.
    EXPECT_EQ(view.pageAddress(), storePage);
    EXPECT_TRUE(mPanels->referralStore()->activityIndicatorAnimating());
    // The reply comes in while the main thread's work is pumped, so the test pumps until the
    // connection stops running or the wait gives up.
    ASSERT_TRUE(TestServers::pumpUntil([&] { return !mPanels->referralStore()->connectionManager()->running(); }));
    EXPECT_EQ(mPanels->referralStore()->configJson(), config);
    const auto seen = server.requestHeaders();
    // The configuration is asked for once, with the user id in the query and the same user agent
    // as the web view's.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].at(":target").find("quillan_id=qla_user_id"), std::string::npos);
    EXPECT_EQ(seen[0].at("User-Agent"), Dadez::DesktopWebView::kUserAgent);

    // The page finishes loading at the next frame and receives the configuration once, as a literal.
    frame();
    EXPECT_FALSE(mPanels->referralStore()->activityIndicatorAnimating());
    ASSERT_EQ(view.scripts().size(), 1u);
    // A result of 0 from rfind with start 0 means that the script begins with this text.
    EXPECT_EQ(view.scripts()[0].rfind("getGCSData(JSON.parse(\"", 0), 0u);
    EXPECT_EQ(view.scripts()[0].find("</script>"), std::string::npos);
    // Emptied once it has been handed over, so the next frame has nothing to send again.
    EXPECT_TRUE(mPanels->referralStore()->configJson().empty());
    frame();
    EXPECT_EQ(view.scripts().size(), 1u);

    // The page's links: analytics links become events, the store's host stays in the view, any other
    // host goes to the browser.
    mEvents.clear();
    // A value of null counts as not given, so Type falls back to Tap, and the missing URL to the
    // address of the page.
    view.loadUrl("qlaanalytics://x?Creative=Banner&Type=null");
    ASSERT_EQ(mEvents.size(), 1u);
    EXPECT_EQ(mEvents[0].value("Creative"), "Banner");
    EXPECT_EQ(mEvents[0].value("Type"), "Tap");
    EXPECT_EQ(mEvents[0].value("URL"), storePage);
    // A value that is present replaces the default even when it is empty.
    view.loadUrl("qlaanalytics://x?Creative=&Offer=Gift");
    ASSERT_EQ(mEvents.size(), 2u);
    EXPECT_EQ(mEvents[1].value("Creative"), "");
    EXPECT_EQ(mEvents[1].value("Offer"), "Gift");
    // Back to one event, so that the count after the next link shows whether it added any.
    mEvents.pop_back();
    // An analytics link that carries a URL of its own adds no event, and the list of opened pages
    // below shows that it was not sent to the browser either.
    view.loadUrl("qlaanalytics://x?URL=https://shop.example.org/");
    EXPECT_EQ(mEvents.size(), 1u);
    view.loadUrl("https://other.example.com/game");
    EXPECT_EQ(mOpened, std::vector<std::string>{"https://other.example.com/game"});
    // A link sent to the browser leaves the view on the page it was showing.
    EXPECT_EQ(view.pageAddress(), storePage);
    view.loadUrl(server.baseURL() + "/mobilenetwork/referralstore/app/");
    EXPECT_EQ(view.pageAddress(), server.baseURL() + "/mobilenetwork/referralstore/app/");

    // A tap on the page opens it in the player's browser.
    mOpened.clear();
    // Well below the close button, so the tap counts as one on the page.
    tap(160, 300);
    EXPECT_EQ(mOpened, std::vector<std::string>{server.baseURL() + "/mobilenetwork/referralstore/app/"});
}

TEST_F(WebPanelsTest, AFailedConfigurationFetchShowsTheFallbackStorePage)
{
    TestServers::FaultServer server;
    Services::ServicesSettings settings;
    settings.setText("referralStorePage", server.baseURL() + "/mobilenetwork/referralstore/bootstrap/");
    // The fetch from this address fails, while the store page's own address is a good one.
    // Connectivity is reported as present, so it is the failed fetch and not the offline check
    // that changes the page.
    settings.setText("referralConfigService", server.resetURL());
    settings.setText("referralFallbackPage", server.baseURL() + "/mobilenetwork/referralstore/default_store/");
    settings.setFlag("allowLoopbackHttp", true);
    makeView(320, 480, settings, true);
    mPanels->openReferralStore();
    ASSERT_TRUE(TestServers::pumpUntil([&] { return !mPanels->referralStore()->connectionManager()->running(); }));
    EXPECT_EQ(mPanels->referralWebView()->pageAddress(),
              server.baseURL() + "/mobilenetwork/referralstore/default_store/");
    frame();
    // No configuration arrived, so the fallback page gets no script even after it has finished
    // loading.
    EXPECT_TRUE(mPanels->referralWebView()->scripts().empty());
}

TEST_F(WebPanelsTest, ThePromotionViewOpensItsLinkInTheBrowserAndClosesFromItsButton)
{
    struct Size
    {
        int width, height;
    };
    // Upright, on its side and a tablet: unlike the store's button, this one keeps its place and
    // size in all three.
    for (const Size size : {Size{320, 480}, Size{480, 320}, Size{768, 1024}})
    {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        makeView(size.width, size.height);
        mOpened.clear();
        mClosed = 0;
        mPanels->showInterstitial("<html><body><a href=\"https://sponsor.example.com/offer\">"
                                  "<img src=\"https://sponsor.example.com/i.png\"/></a></body></html>");
        ASSERT_TRUE(mPanels->shown());
        const Services::QLAPromoCloseButton* button = mPanels->promotion()->closeButton();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->frame(), (WebRect{1, 1, 38, 38}));
        EXPECT_EQ(mPanels->promotionWebView()->borderWidth(), 1.5f);
        EXPECT_EQ(mPanels->promotionWebView()->cornerRadius(), 10.0f);

        const auto shot = frame();
        expectRoundCloseButton(shot, button->frame());
        EXPECT_TRUE(near(shot.pixel(size.width / 2, size.height / 2), kBand, 4));

        // The page's link: clicked, handed to the browser (no delegate takes it), and loaded.
        tap(size.width * 0.5f, size.height * 0.75f);
        EXPECT_EQ(mOpened, std::vector<std::string>{"https://sponsor.example.com/offer"});
        EXPECT_EQ(mPanels->promotionWebView()->pageAddress(), "https://sponsor.example.com/offer");
        // Back at -1 once the click has been dealt with, so it cannot colour a later navigation.
        EXPECT_EQ(mPanels->promotion()->interstitialNavigationType(), -1);

        // The centre of the button: 1 plus half of 38 is 20.
        tap(20, 20);
        EXPECT_FALSE(mPanels->shown());
        EXPECT_EQ(mClosed, 1);
        EXPECT_TRUE(frame().isUniform(kClear));
    }
}

TEST_F(WebPanelsTest, TheSponsorImageIsDrawnOverTheGameForItsTimeAndLetsTouchesPass)
{
    makeView(320, 480);
    Services::SponsorImage image;
    // 6 by 4 pixels of 4 bytes each make the 96 bytes that showSponsor expects for this size.
    image.width = 6;
    image.height = 4;
    for (int pixel = 0; pixel < 6 * 4; ++pixel)
        image.rgba.insert(image.rgba.end(), {200, 40, 90, 255});
    int done = 0;
    mPanels->showSponsor(image, 1.0f, [&done] { ++done; });
    EXPECT_TRUE(mPanels->sponsorShown());
    // The sponsor image does not count as a shown panel, and touchUp returns false to leave the
    // touch to the game.
    EXPECT_FALSE(mPanels->shown());
    EXPECT_FALSE(mPanels->touchUp(160, 240)) << "touches reach the game";
    auto shot = frame();
    // The tiny image is stretched over the screen: its colour is found at the centre and again
    // near the bottom left corner.
    EXPECT_TRUE(near(shot.pixel(160, 240), Rgba8{200, 40, 90, 255}, 3));
    EXPECT_TRUE(near(shot.pixel(40, 440), Rgba8{200, 40, 90, 255}, 3));
    // 0.6 s stays below the image's one second and the next 0.5 s passes it, so the callback runs
    // in the second update, once.
    mPanels->update(0.6f);
    EXPECT_EQ(done, 0);
    mPanels->update(0.5f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(mPanels->sponsorShown());
    EXPECT_TRUE(frame().isUniform(kClear));

    // An image whose pixels do not match its size is not shown.
    image.rgba.pop_back();
    // 95 bytes are left where 96 are needed, so the image is turned down before anything is drawn
    // from it.
    mPanels->showSponsor(image, 1.0f, [&done] { ++done; });
    EXPECT_FALSE(mPanels->sponsorShown());
}
