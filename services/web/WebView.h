#pragma once
// The web view the promotion view and the referral store show their pages in. The service clients
// hold the logic (where the view and its close button sit, which addresses may load, what a load
// means); the platform fills in the view itself. On a phone that is an embedded browser; on the
// desktop the page opens in the user's browser when the player taps through (platforms/linux).
//
// Load events reach the owner through WebViewEvents, on the main thread; an empty function is an
// event nobody listens to. Clearing the events (setEvents({})) is letting go of the delegate.

#include <functional>
#include <memory>
#include <string>

namespace Services
{
struct WebRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool contains(float px, float py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    bool operator==(const WebRect&) const = default;
};

// Why a load starts, as a phone's web view reports it.
enum class WebNavigationType
{
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

struct WebViewEvents
{
    // Asked before every load (a page given by address, a link the player follows); false refuses it.
    std::function<bool(const std::string& url, WebNavigationType type)> shouldStartLoad;
    std::function<void()> didStartLoad;
    std::function<void()> didFinishLoad;
    std::function<void(const std::string& reason)> didFailLoad;
};

class WebView
{
public:
    virtual ~WebView() = default;

    virtual void setFrame(const WebRect& frame) = 0;
    virtual WebRect frame() const = 0;
    // The rounded border (width 0: none) the view's content is clipped to.
    virtual void setBorder(float width, float cornerRadius) = 0;
    virtual void setEvents(WebViewEvents events) = 0;

    // Shows the HTML text, with no base address.
    virtual void loadHtml(const std::string& html) = 0;
    // Loads the page at the address (the owner's shouldStartLoad is asked first).
    virtual void loadUrl(const std::string& url) = 0;
    virtual void stopLoading() = 0;
    // Runs a script in the page; its result as text (empty when there is none).
    virtual std::string evaluateScript(const std::string& script) = 0;
    // The text the view sends as "User-Agent".
    virtual std::string userAgent() const = 0;
};

// Makes the platform's web view; nothing when the platform has none.
using WebViewFactory = std::function<std::unique_ptr<WebView>()>;
// Hands an address to the system (the user's browser); false when it was refused.
using OpenOutside = std::function<bool(const std::string& url)>;

// The address of the first link ("href" of an "a" element) of an HTML page that is an http or https
// address, or of its first image ("src" of an "img" element) when `images` is set; empty when there is
// none. Outside text: the scan reads only within the bytes, at most kMaxPageBytes of them.
constexpr size_t kMaxPageBytes = 1024 * 1024;
std::string firstLinkInHtml(const std::string& html, bool images = false);

// The text as a script string literal in double quotes: quotes, backslashes, control characters,
// "<", ">", "&" and the two line separators written as escapes, so no text of the network ends or
// leaves the literal.
std::string scriptStringLiteral(const std::string& text);
} // namespace Services
