/*
 * Asks the backend for promotions and routes each reply by status, requested type and content
 * kind. Type 0 means the sponsor, whose record goes to mSponsor; other types reach the delegate as
 * HTML, with images wrapped in a small page. The request's parameters travel along as context,
 * which is how the reply handler knows the type. A sponsor is shown separately:
 * presentSponsorInView sets a deadline, and update must be called regularly for it to end. The
 * delegate and each of its callbacks are optional.
 */
#include "promoter/QLAPromoter.h"

#include <algorithm>
#include <cctype>

#include "Utilities/Logger.h"
#include "analytics/ServiceStorage.h"
#include "analytics/network/QLAHTTPRequest.h"
#include "analytics/network/utility/QLAClientInfo.h"
#include "analytics/network/utility/QLAJSON.h"
#include "http/UrlPolicy.h"

namespace Services
{
namespace
{
std::string lowerCase(std::string text)
{
    // std::tolower is undefined for negative values other than EOF, so bytes above 127 must come
    // in as unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// An attribute value that cannot leave its quotation marks.
std::string attributeValue(const std::string& text)
{
    // One pass over the source text, so the ampersands put in by a replacement are not escaped a
    // second time.
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}
} // namespace

QLAPromoter::QLAPromoter(const std::string& key, const std::string& secret, const std::string& endpoint)
    : mConnection(QLABackendConnection::initWithURL(endpoint, key, secret)), mSponsor(std::make_unique<QLASponsor>(
          ServiceStorage::cachesDirectory(), ServiceStorage::folder(),
          QLAConnectionQueueManager::sharedConnectionQueueManager().httpSettings()))
{
}

QLAPromoter::~QLAPromoter()
{
    *mAlive = false;
}

std::string QLAPromoter::imageHTML(const std::string& imageURL)
{
    return "<html><body><img src=\"" + attributeValue(imageURL) + "\"/></body></html>";
}

void QLAPromoter::requestInterstitial(unsigned type)
{
    // With no connection the request is dropped with a log line only; the delegate hears neither
    // success nor failure.
    if (QLABackendConnection::internetConnectionStatus() == 0)
    {
        Orvel::Logger::printf("[libDRAV]", Orvel::Logger::LS_INFO, "reachability failed\n");
        return;
    }
    ParamMap parameters;
    const PlistValue clientInfo = QLAClientInfo::clientInfo();
    for (const auto& [key, value] : clientInfo.entries())
        parameters[key] = value;
    // Set after the client info is copied, so the requested type wins over an entry of the same
    // name there.
    parameters["interstitial_type"] = PlistValue::integer(type);
    PlistValue context = PlistValue::dictionary();
    // The keys come from a map and are already unique, so they can be appended without the search
    // for a repeated key that set would need.
    for (const auto& [key, value] : parameters)
        context.entries().emplace_back(key, value);
    // The reply can arrive after the promoter is destroyed. The callback tests whether the token
    // has expired, not the bool in it, so nothing else may keep a lasting shared copy of mAlive.
    std::weak_ptr<bool> alive = mAlive;
    mConnection->_callRemoteMethod("interstitial", parameters)
        ->returnTarget(
            [this, alive](QLABackendResponse& response, const std::optional<PlistValue>& userData) {
                if (!alive.expired())
                    interstitialResponse(response, userData);
            },
            context);
}

void QLAPromoter::interstitialResponse(QLABackendResponse& response, const std::optional<PlistValue>& context)
{
    // The type is read back from the request's context, as a number or as text: "12" gives 12, and
    // text with no leading number gives 0. A missing context or key also leaves 0, so such a reply
    // is handled as one for the sponsor.
    unsigned type = 0;
    if (context)
        if (const PlistValue* value = context->find("interstitial_type"); value != nullptr)
            type = static_cast<unsigned>(value->is(PlistValue::Type::Integer)
                                             ? value->integerValue()
                                             : std::strtoll(value->text().c_str(), nullptr, 10));
    const int64_t status = response.statusCode();
    if (status == 4)
    {
        mRequestSucceededWithNoData = true;
        // The server has nothing to offer, so a sponsor kept from earlier is withdrawn. For other
        // types there is nothing stored to remove.
        if (type == 0)
            removeSponsor();
        if (mDelegate != nullptr && mDelegate->interstitialRequestSuceededNoData)
            mDelegate->interstitialRequestSuceededNoData();
        return;
    }
    if (status == 1)
    {
        const PlistValue* reply = response.response();
        const PlistValue* inner = reply != nullptr ? reply->find("response") : nullptr;
        const PlistValue* data = inner != nullptr ? inner->find("data") : nullptr;
        // A reply without data counts as no sponsor and removes the stored one, whereas data that
        // is not a dictionary is ignored and leaves the sponsor in place.
        if (data == nullptr)
        {
            if (type == 0)
                removeSponsor();
            return;
        }
        if (!data->is(PlistValue::Type::Dictionary))
            return;
        const PlistValue* kind = data->find("type");
        // Lower-cased so that "HTML" and "Image" match the names compared below. A missing or
        // non-string kind becomes empty text, which matches neither.
        const std::string kindText = kind != nullptr && kind->is(PlistValue::Type::String) ? lowerCase(kind->text()) : "";
        const PlistValue* content = data->find("content");
        const std::string contentText = content != nullptr ? parameterText(*content) : std::string();
        // Non-zero types accept HTML or an image address. Type 0 accepts only an image and passes
        // the whole record on, since the sponsor is built from more than its content text.
        if (type != 0)
        {
            if (kindText == "html")
                processInterstitialOfTypeHTML(type, contentText);
            else if (kindText == "image")
                processInterstitialOfTypeImage(type, contentText);
        }
        else if (kindText == "image")
            processSponsor(*data);
        return;
    }
    mRequestSucceededWithNoData = false;
    // Any status other than 1 and 4 ends here as a failure, with the status itself as the error
    // code. If the server sent no text, the description reads "Server returned an error: (null)".
    PromoterError error;
    error.code = status;
    error.description = "Server returned an error: " + response.statusText().value_or("(null)");
    error.url = mConnection->URL();
    handleRequestFailure(error);
}

void QLAPromoter::processInterstitialOfTypeHTML(unsigned type, const std::string& html)
{
    // The callback that takes a type is preferred. A delegate without it gets the same HTML
    // through the older-style call that carries no type, and with neither set the page is dropped.
    if (mDelegate != nullptr && mDelegate->interstitialRequestOfTypeSucceeded)
        mDelegate->interstitialRequestOfTypeSucceeded(type, html);
    else
        processInterstitialHTML(html);
}

void QLAPromoter::processInterstitialHTML(const std::string& html)
{
    if (mDelegate != nullptr && mDelegate->interstitialRequestSucceeded)
        mDelegate->interstitialRequestSucceeded(html);
}

void QLAPromoter::processInterstitialOfTypeImage(unsigned type, const std::string& imageURL)
{
    // The address is turned into a page first, so the delegate receives HTML for both kinds and
    // needs no separate image path.
    processInterstitialOfTypeHTML(type, imageHTML(imageURL));
}

void QLAPromoter::processInterstitialImage(const std::string& imageURL)
{
    processInterstitialHTML(imageHTML(imageURL));
}

void QLAPromoter::processSponsor(const PlistValue& record)
{
    const PlistValue* content = record.find("content");
    UrlParts parts;
    if (content == nullptr || !content->is(PlistValue::Type::String) || !splitUrl(content->text(), parts))
    {
        PromoterError error;
        error.code = 0;
        error.description = "Failed to parse sponsor object from server: " + QLAJSON::JSONStringFromDictionary(record);
        handleRequestFailure(error);
    }
    mSponsor->setSponsor(SponsorRecord::fromPlist(record));
}

void QLAPromoter::removeSponsor()
{
    mSponsor->removeSponsor();
}

void QLAPromoter::handleRequestFailure(const PromoterError& error)
{
    if (mDelegate != nullptr && mDelegate->interstitialRequestDidFailWithError)
        mDelegate->interstitialRequestDidFailWithError(error);
}

std::optional<std::string> QLAPromoter::sponsorImage() const
{
    return mSponsor->imageBytes();
}

void QLAPromoter::presentSponsorInView(SponsorView& view, double intervalSeconds)
{
    // Without image bytes the view is left untouched and completion is reported at once with
    // false, so a caller waiting on sponsorComplete is not left hanging.
    const std::optional<std::string> image = mSponsor->imageBytes();
    if (!image)
    {
        if (mDelegate != nullptr && mDelegate->sponsorComplete)
            mDelegate->sponsorComplete(false);
        return;
    }
    view.addSponsorImage(*image);
    // Only the address is kept, so the view must stay alive until dismissSponsor has run.
    mSponsorView = &view;
    // The steady clock keeps the interval right when the system time is changed. An interval of
    // 2.5 is converted from fractional seconds to clock ticks; zero or less ends the display at
    // the next update.
    mSponsorEnds = std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(intervalSeconds));
}

void QLAPromoter::update(std::chrono::steady_clock::time_point now)
{
    if (mSponsorView != nullptr && now >= mSponsorEnds)
        dismissSponsor();
}

void QLAPromoter::dismissSponsor()
{
    SponsorView* view = mSponsorView;
    if (view == nullptr)
        return;
    // Cleared before any callback runs, so a delegate that calls dismissSponsor or update from
    // inside one finds no view and the sponsor is not ended twice.
    mSponsorView = nullptr;
    // The delegate is told while the image is still in the view; sponsorComplete(true) follows
    // only once it has been taken out.
    if (mDelegate != nullptr && mDelegate->sponsorWillBeRemovedFromView)
        mDelegate->sponsorWillBeRemovedFromView(*view);
    view->removeSponsorImage();
    if (mDelegate != nullptr && mDelegate->sponsorComplete)
        mDelegate->sponsorComplete(true);
}
} // namespace Services
