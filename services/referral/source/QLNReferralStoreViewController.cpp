/*
 * Runs the referral store's web page from appearance to close. Each appearance lays out the views,
 * starts a configuration fetch when there is connectivity, and loads either the store page or the
 * offline page. The fetched answer waits in a member until a page load finishes, and is then
 * checked and given to the page's script once. Navigation requests from the web view are sorted
 * into analytics events, loads inside the view and links opened outside. The web view and the
 * connection manager call back through lambdas holding a raw pointer to the controller, so the
 * destructor detaches them.
 */
#include "referral/source/QLNReferralStoreViewController.h"

#include "ServicesSettings.h"
#include "Utilities/Logger.h"
#include "http/UrlPolicy.h"
#include "referral/network/NetworkAvailability.h"
#include "referral/source/QLNReferralStoreDeviceInfo.h"
#include "referral/source/QLNReferralStoreRequestParser.h"

namespace Services
{
namespace
{
constexpr const char* kTag = "Orvel";

std::string hostOf(const std::string& url)
{
    // An empty result means the address could not be split; callers must not treat two empty hosts
    // as a match.
    UrlParts parts;
    return splitUrl(url, parts) ? parts.host : std::string();
}

std::string schemeOf(const std::string& url)
{
    UrlParts parts;
    if (splitUrl(url, parts))
        return parts.scheme;
    // Addresses that splitUrl refuses still get a scheme from the text before the first colon:
    // "mailto:someone" gives "mailto".
    const size_t colon = url.find(':');
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}
} // namespace

void QLNReferralStoreViewController::Platform::applySettings(const ServicesSettings& settings)
{
    // Apply the settings before the Platform is passed to a controller: the constructor takes it
    // by value and copies the store and configuration addresses out of it, so later changes to the
    // caller's object have no effect.
    storePage = settings.text(kStorePageSetting);
    configService = settings.text(kConfigServiceSetting);
    fallbackPage = settings.text(kFallbackPageSetting);
    credentials.userId = settings.text(kUserIdSetting);
    credentials.password = settings.text(kPasswordSetting);
    http.allowLoopbackHttp = settings.flag(ServicesSettings::kAllowLoopbackHttp);
}

QLNReferralStoreViewController::QLNReferralStoreViewController(Platform platform) : mPlatform(std::move(platform))
{
    mBootStrapUrl = mPlatform.storePage;
    mGcsUrl = mPlatform.configService;
}

QLNReferralStoreViewController::QLNReferralStoreViewController(Platform platform,
                                                               const std::map<std::string, std::string>& values)
    : QLNReferralStoreViewController(std::move(platform))
{
    // The phone installs a process-wide URL cache here (4 MiB in memory, 32 MiB on disk); the pages
    // of this store are the browser's to cache.
    const auto take = [&values](const char* key, std::string& into) {
        // A key that is present wins even with an empty value. An empty "boot_url" therefore
        // clears the store page and leaves the store offline.
        const auto found = values.find(key);
        if (found != values.end())
            into = found->second;
    };
    take("boot_url", mBootStrapUrl);
    take("gcs_url", mGcsUrl);
    take("qla_user_id", mQlaId);
    take("quillan_id", mQuillanId);
}

QLNReferralStoreViewController::~QLNReferralStoreViewController()
{
    // The callbacks capture this, so they are removed while the members they use still exist.
    if (mWebView)
        mWebView->setEvents({});
    if (mConnectionManager)
        mConnectionManager->setDelegate({});
}

bool QLNReferralStoreViewController::_hasConnectivity() const
{
    // With no store page set, the store stays on the offline page and sends nothing.
    if (mBootStrapUrl.empty())
        return false;
    return mPlatform.hasConnectivity ? mPlatform.hasConnectivity() : NetworkAvailability::hasConnectivity();
}

WebRect QLNReferralStoreViewController::closeButtonFrame(float viewWidth, float viewHeight)
{
    // The large button sits 44 points in from the right edge: at x = 724 on a 768-point view, and on
    // the screen on any other large view too.
    if (viewWidth > 480.0f || viewHeight > 568.0f)
        return {viewWidth - 44.0f - 44.0f, 48.0f - 44.0f, 88.0f, 88.0f};
    return {viewWidth - 22.0f - 22.0f, 23.0f - 22.0f, 44.0f, 44.0f};
}

void QLNReferralStoreViewController::viewWillAppear()
{
    if (mPlatform.setNavigationBarHidden)
        mPlatform.setNavigationBarHidden(true);
    // The views come first because the user agent below is read from the web view's script engine.
    initializeViews();
    if (_hasConnectivity())
    {
        // A new manager for each appearance replaces, and so destroys, the one from the appearance
        // before.
        mConnectionManager = std::make_unique<QLNReferralStoreConnectionManager>(mPlatform.credentials, mPlatform.http);
        // The "quillan_id" value takes precedence; the other id is sent only when that one is
        // empty.
        const std::string userId = !mQuillanId.empty() ? mQuillanId : mQlaId;
        if (mWebView)
            mConnectionManager->setUserAgent(mWebView->evaluateScript("navigator.userAgent"));
        QLNReferralStoreConnectionManager::Delegate delegate;
        delegate.didSucceedWithData = [this](QLNReferralStoreConnectionManager&, const std::string& data) {
            _configArrived(data);
        };
        delegate.didFailWithError = [this](QLNReferralStoreConnectionManager&, const std::string&) { _configFailed(); };
        mConnectionManager->fetchConfigDetailForUrl(mGcsUrl, userId, std::move(delegate));
    }
    // Runs without connectivity too, since loadWebView itself picks the offline page.
    loadWebView();
}

void QLNReferralStoreViewController::viewWillDisappear()
{
    if (mPlatform.setNavigationBarHidden)
        mPlatform.setNavigationBarHidden(false);
}

void QLNReferralStoreViewController::didReceiveMemoryWarning()
{
    // No response cache of this store's own to empty (see the constructor).
}

void QLNReferralStoreViewController::initializeViews()
{
    float width = mPlatform.screenWidth;
    float height = mPlatform.screenHeight;
    // A 320 by 480 screen becomes 480 by 320 here, and the button and indicator positions below
    // are worked out from the swapped values.
    if (mPlatform.parentOrientation == 3 || mPlatform.parentOrientation == 4)
        std::swap(width, height);
    // The web view is created once and kept across appearances; its frame and callbacks are set
    // afresh each time.
    if (!mWebView && mPlatform.makeWebView)
        mWebView = mPlatform.makeWebView();
    if (mWebView)
    {
        mWebView->setFrame({0.0f, 0.0f, width, height});
        WebViewEvents events;
        events.shouldStartLoad = [this](const std::string& url, WebNavigationType type) { return _shouldStartLoad(url, type); };
        events.didStartLoad = [this] { _didStartLoad(); };
        events.didFailLoad = [this](const std::string&) { _didFailLoad(); };
        events.didFinishLoad = [this] { _didFinishLoad(); };
        mWebView->setEvents(std::move(events));
    }
    mCloseButton = closeButtonFrame(width, height);
    mActivityIndicator = {width * 0.5f - 22.0f, height * 0.5f - 22.0f, 44.0f, 44.0f};
}

void QLNReferralStoreViewController::loadWebView()
{
    // Logged before the web view test, so each call reports the event even when no page can be
    // loaded.
    logQLAAnalyticsEventWithDict(nullptr, kMainButton);
    if (!mWebView)
        return;
    if (_hasConnectivity())
        mWebView->loadUrl(mBootStrapUrl);
    else
        mWebView->loadHtml(mPlatform.offlinePageHtml ? mPlatform.offlinePageHtml() : std::string());
}

bool QLNReferralStoreViewController::_shouldStartLoad(const std::string& url, WebNavigationType)
{
    // Returning true lets the web view carry on with the load. This test comes first, so without
    // connectivity no link is logged or opened outside.
    if (!_hasConnectivity())
        return true;
    if (url.empty())
        return false;
    if (schemeOf(url) == kAnalyticsScheme)
    {
        const Context dictionary = QLNReferralStoreRequestParser::analyticsDataDict(url);
        if (!dictionary.empty())
            logQLAAnalyticsEventWithDict(&dictionary, std::string());
        // An analytics link is a message from the page and is never loaded, whether or not it
        // yielded any pairs.
        return false;
    }
    const std::string host = hostOf(url);
    // Hosts must be equal as a whole, so a subdomain of the store's host opens outside. The empty
    // test matters when no fallback page is set: an address that cannot be split would otherwise
    // match its empty host.
    if (!host.empty() && (host == hostOf(mBootStrapUrl) || host == hostOf(mPlatform.fallbackPage)))
        return true;
    if (mPlatform.openOutside)
        mPlatform.openOutside(url);
    return false;
}

void QLNReferralStoreViewController::_didStartLoad()
{
    mIndicatorAnimating = true;
}

void QLNReferralStoreViewController::_didFailLoad()
{
    mIndicatorAnimating = false;
}

void QLNReferralStoreViewController::_didFinishLoad()
{
    mIndicatorAnimating = false;
    if (_hasConnectivity())
        loadJsonData();
}

void QLNReferralStoreViewController::loadJsonData()
{
    if (mConfigJson.empty())
        return;
    std::string reason;
    const std::optional<std::string> argument = QLNReferralStoreRequestParser::configScriptArgument(mConfigJson, reason);
    // Cleared before the result is looked at, so an answer is delivered or reported once and later
    // page loads return early.
    mConfigJson.clear();
    if (!argument)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[libDRAV] referral store configuration skipped: %s\n",
                              reason.c_str());
        return;
    }
    if (mWebView)
        mWebView->evaluateScript(QLNReferralStoreRequestParser::configScript(*argument));
}

void QLNReferralStoreViewController::_configArrived(const std::string& data)
{
    // Only stored here: if the page has already finished loading, the answer waits for the next
    // finished load.
    mConfigJson = data;
}

void QLNReferralStoreViewController::_configFailed()
{
    // The fallback page takes the place of the store page; with none set, whatever the view shows
    // stays.
    if (mWebView && !mPlatform.fallbackPage.empty())
        mWebView->loadUrl(mPlatform.fallbackPage);
}

void QLNReferralStoreViewController::closeWebView()
{
    if (mPlatform.setNavigationBarHidden)
        mPlatform.setNavigationBarHidden(false);
    // The delegate is told last, after the bar is restored and the event sent, because it receives
    // this controller and may act on it.
    logQLAAnalyticsEventWithDict(nullptr, kCloseButton);
    if (mDelegate.referralStoreViewControllerDidFinish)
        mDelegate.referralStoreViewControllerDidFinish(*this);
}

void QLNReferralStoreViewController::touchEnded(float x, float y)
{
    if (mCloseButton.contains(x, y))
        closeWebView();
}

void QLNReferralStoreViewController::logQLAAnalyticsEventWithDict(const Context* dictionary,
                                                                  const std::string& buttonName)
{
    const bool fromLink = dictionary != nullptr && !dictionary->empty();
    std::string playerId = mQuillanId;
    // When the id is still the literal key name "quillan_id", a link event sends an empty
    // Player_id unless the link supplies one; button events send the id as it is.
    if (fromLink && mQuillanId == "quillan_id")
        playerId.clear();
    Context context = {
        {"Player_id", playerId},
        {"Creative", buttonName.empty() ? std::string(kMainButton) : buttonName},
        {"Placement", "More_Quillan"},
        {"Offer", ""},
        {"Type", "Tap"},
        {"Gross_Revenue", ""},
        {"Currency", ""},
        {"Locale", QLNReferralStoreDeviceInfo::deviceInfo().language},
        {"Message", ""},
        {"URL", mBootStrapUrl},
    };
    if (fromLink)
        for (auto& [key, value] : context)
        {
            if (key == "Locale")
                continue;
            // The link can only replace values of the keys listed above. With
            // "Offer=spring&Locale=fr&Foo=1", Offer becomes "spring", Locale stays the device's
            // and Foo is dropped. The text "null" keeps the default, but an empty value overwrites
            // it.
            for (const auto& [linkKey, linkValue] : *dictionary)
                if (linkKey == key && linkValue != "null")
                    value = linkValue;
        }
    if (mPlatform.analytics)
        mPlatform.analytics(kEventName, context);
}
} // namespace Services
