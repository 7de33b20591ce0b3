#pragma once
// Asks the promoter backend for a full-screen promotion of a type over the signed protocol and tells its
// delegate what came back: HTML to show, an image wrapped in HTML, no promotion, or an error. Type 0 is
// the sponsor: its answer carries a record for the sponsor image store, whose image can be shown over a
// view for a number of seconds. Showing the HTML is the delegate's job.
//
// The delegate's operations are all optional: each is called only when it is set.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analytics/network/QLABackendConnection.h"
#include "analytics/network/QLABackendResponse.h"
#include "promoter/QLASponsor.h"

namespace Services
{
struct PromoterError
{
    static constexpr const char* kDomain = "com.quillanmobile.QLAPromoter.ErrorDomain";
    std::string domain = kDomain;
    int64_t code = 0;
    std::string description;
    // The connection's address, for failed requests.
    std::string url;
};

// Where the sponsor image is shown: a view that can put an image over everything it holds.
class SponsorView
{
public:
    virtual ~SponsorView() = default;
    // Shows the image bytes over the view's whole bounds, on top of its other contents.
    virtual void addSponsorImage(const std::string& imageBytes) = 0;
    virtual void removeSponsorImage() = 0;
};

struct QLAPromoterProtocol
{
    std::function<void(const std::string& html)> interstitialRequestSucceeded;
    std::function<void(unsigned type, const std::string& html)> interstitialRequestOfTypeSucceeded;
    std::function<void()> interstitialRequestSuceededNoData;
    std::function<void(const PromoterError&)> interstitialRequestDidFailWithError;
    std::function<void(SponsorView&)> sponsorWillBeRemovedFromView;
    std::function<void(bool shown)> sponsorComplete;
};

class QLAPromoter
{
public:
    QLAPromoter(const std::string& key, const std::string& secret, const std::string& endpoint);
    ~QLAPromoter();

    void setDelegate(QLAPromoterProtocol* delegate) { mDelegate = delegate; }
    const std::shared_ptr<QLABackendConnection>& connection() const { return mConnection; }
    QLASponsor& sponsor() { return *mSponsor; }
    bool requestSucceededWithNoData() const { return mRequestSucceededWithNoData; }

    void requestInterstitial(unsigned type);
    void interstitialResponse(QLABackendResponse& response, const std::optional<PlistValue>& context);
    void processInterstitialOfTypeHTML(unsigned type, const std::string& html);
    void processInterstitialOfTypeImage(unsigned type, const std::string& imageURL);
    void processInterstitialHTML(const std::string& html);
    void processInterstitialImage(const std::string& imageURL);
    void processSponsor(const PlistValue& record);
    void removeSponsor();
    void handleRequestFailure(const PromoterError& error);
    std::optional<std::string> sponsorImage() const;
    void presentSponsorInView(SponsorView& view, double intervalSeconds);
    void dismissSponsor();
    // Main thread, each frame: ends the sponsor display when its time is up.
    void update(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    bool sponsorShowing() const { return mSponsorView != nullptr; }

    // The page an image promotion is shown in.
    static std::string imageHTML(const std::string& imageURL);

private:
    QLAPromoterProtocol* mDelegate = nullptr;
    std::shared_ptr<QLABackendConnection> mConnection;
    std::unique_ptr<QLASponsor> mSponsor;
    bool mRequestSucceededWithNoData = false;
    SponsorView* mSponsorView = nullptr;
    std::chrono::steady_clock::time_point mSponsorEnds;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
} // namespace Services
