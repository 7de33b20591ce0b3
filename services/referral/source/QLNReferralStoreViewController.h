#pragma once
// The store of the maker's other apps: a full-screen web page with a close button and an activity
// indicator. At every appearance it fetches the store configuration (QLNReferralStoreConnectionManager)
// and loads the store page; the configuration reaches the page's script after the next finished load,
// as a checked JSON value passed in a string literal. Navigation stays on the store's own hosts, other
// links go to the system's browser, "qlaanalytics:" links become "ad_action" analytics events, and
// without a network (or with no store configured) the offline page from the game's content shows.
//
// The analytics client is reached through a plain event sink (AnalyticsSink) the owner sets; without
// one, no event is sent. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http/HttpClient.h"
#include "referral/source/QLNReferralStoreConnectionManager.h"
#include "web/WebView.h"

namespace Services
{
class ServicesSettings;

class QLNReferralStoreViewController
{
public:
    using Context = std::vector<std::pair<std::string, std::string>>;
    // Sends one analytics event with its context (the analytics client's logAnalyticsEvent).
    using AnalyticsSink = std::function<void(const std::string& eventName, const Context& context)>;

    static constexpr const char* kAnalyticsScheme = "qlaanalytics";
    static constexpr const char* kEventName = "ad_action";
    static constexpr const char* kDefaultQlaId = "qla_user_id";
    static constexpr const char* kMainButton = "Main_Button";
    static constexpr const char* kCloseButton = "Close_Button";
    static constexpr const char* kCloseButtonImage = "close_button";

    // Settings names of the three store addresses and the configuration service's credentials.
    static constexpr const char* kStorePageSetting = "referralStorePage";
    static constexpr const char* kConfigServiceSetting = "referralConfigService";
    static constexpr const char* kFallbackPageSetting = "referralFallbackPage";
    static constexpr const char* kUserIdSetting = "referralUserId";
    static constexpr const char* kPasswordSetting = "referralPassword";

    struct Delegate
    {
        std::function<void(QLNReferralStoreViewController&)> referralStoreViewControllerDidFinish;
    };

    // What the platform gives the store.
    struct Platform
    {
        WebViewFactory makeWebView;
        OpenOutside openOutside;
        // Whether there is a network (NetworkAvailability::hasConnectivity unless set).
        std::function<bool()> hasConnectivity;
        // The HTML of the offline page from the game's content.
        std::function<std::string()> offlinePageHtml;
        std::function<void(bool hidden)> setNavigationBarHidden;
        AnalyticsSink analytics;
        // The main screen's bounds and the parent's interface orientation (3, 4: landscape).
        float screenWidth = 320.0f;
        float screenHeight = 480.0f;
        int parentOrientation = 1;
        // The store's addresses and the configuration service's credentials (settings).
        std::string storePage;
        std::string configService;
        std::string fallbackPage;
        QLNReferralStoreConnectionManager::Credentials credentials;
        HttpSettings http;

        // The addresses, credentials and loopback flag of the services settings.
        void applySettings(const ServicesSettings& settings);
    };

    // init: the default store page and configuration addresses, an empty account id and the
    // service library's user id "qla_user_id".
    explicit QLNReferralStoreViewController(Platform platform);
    // initWithValue: init, then "boot_url", "gcs_url", "qla_user_id" and "quillan_id" when present.
    QLNReferralStoreViewController(Platform platform, const std::map<std::string, std::string>& values);
    ~QLNReferralStoreViewController();
    QLNReferralStoreViewController(const QLNReferralStoreViewController&) = delete;
    QLNReferralStoreViewController& operator=(const QLNReferralStoreViewController&) = delete;

    void setDelegate(Delegate delegate) { mDelegate = std::move(delegate); }

    // View lifecycle.
    void viewWillAppear();
    void viewWillDisappear();
    void didReceiveMemoryWarning();
    static bool shouldAutorotateToInterfaceOrientation(int orientation) { return orientation == 1; }

    void initializeViews();
    void loadWebView();
    // The close button's action.
    void closeWebView();
    void loadJsonData();
    void logQLAAnalyticsEventWithDict(const Context* dictionary, const std::string& buttonName);

    // A touch that ends inside the close button closes the store.
    void touchEnded(float x, float y);

    // Where the close button goes on a view of the given size.
    static WebRect closeButtonFrame(float viewWidth, float viewHeight);

    // State, for the platform's drawing and for tests.
    WebView* webView() const { return mWebView.get(); }
    const WebRect& closeButtonRect() const { return mCloseButton; }
    const WebRect& activityIndicatorRect() const { return mActivityIndicator; }
    bool activityIndicatorAnimating() const { return mIndicatorAnimating; }
    const std::string& configJson() const { return mConfigJson; }
    const std::string& bootStrapUrl() const { return mBootStrapUrl; }
    const std::string& gcsUrl() const { return mGcsUrl; }
    const std::string& quillanId() const { return mQuillanId; }
    const std::string& qlaId() const { return mQlaId; }
    void setQuillanId(const std::string& id) { mQuillanId = id; }
    void setQlaId(const std::string& id) { mQlaId = id; }
    void setBootStrapUrl(const std::string& url) { mBootStrapUrl = url; }
    void setGcsUrl(const std::string& url) { mGcsUrl = url; }
    const QLNReferralStoreConnectionManager* connectionManager() const { return mConnectionManager.get(); }

private:
    bool _hasConnectivity() const;
    bool _shouldStartLoad(const std::string& url, WebNavigationType type);
    void _didStartLoad();
    void _didFailLoad();
    void _didFinishLoad();
    void _configArrived(const std::string& data);
    void _configFailed();

    Platform mPlatform;
    Delegate mDelegate;
    std::unique_ptr<WebView> mWebView;
    std::unique_ptr<QLNReferralStoreConnectionManager> mConnectionManager;
    WebRect mCloseButton;
    WebRect mActivityIndicator;
    bool mIndicatorAnimating = false;
    std::string mConfigJson;
    std::string mBootStrapUrl;
    std::string mGcsUrl;
    std::string mQuillanId;
    std::string mQlaId = kDefaultQlaId;
};
} // namespace Services
