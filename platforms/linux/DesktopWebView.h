// The desktop's web view for the promotion view and the store of other apps. No page is rendered
// here: the game draws the view's frame (WebPanels), and when the player taps the page it opens in
// the user's browser: a page given by address opens as it is; a page given as HTML follows its first
// link, as a click on it would (the owner decides what the click does). Scripts are kept, not run;
// "navigator.userAgent" answers the view's user agent. A load starts at once and finishes at the
// next frame (advance), as a page takes its time; every event reaches the owner on the main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "web/WebView.h"

namespace Dadez
{

class DesktopWebView : public Services::WebView
{
public:
    static constexpr const char* kUserAgent = "Mozilla/5.0 (X11; Linux) Dadez";

    explicit DesktopWebView(Services::OpenOutside openOutside);
    ~DesktopWebView() override;

    void setFrame(const Services::WebRect& frame) override { mFrame = frame; }
    Services::WebRect frame() const override { return mFrame; }
    void setBorder(float width, float cornerRadius) override;
    void setEvents(Services::WebViewEvents events) override { mEvents = std::move(events); }
    void loadHtml(const std::string& html) override;
    void loadUrl(const std::string& url) override;
    void stopLoading() override { }
    std::string evaluateScript(const std::string& script) override;
    std::string userAgent() const override { return kUserAgent; }

    // The player taps the page.
    void tapPage();
    // Once a frame: a load started before finishes.
    void advance();
    bool loading() const { return mLoading; }

    // What the view shows: an address (empty for HTML) or the HTML text.
    const std::string& pageAddress() const { return mAddress; }
    const std::string& pageHtml() const { return mHtml; }
    // The scripts the owner ran in the page, in order.
    const std::vector<std::string>& scripts() const { return mScripts; }
    float borderWidth() const { return mBorderWidth; }
    float cornerRadius() const { return mCornerRadius; }

private:
    // Asks the owner, then shows the address and reports the load; false when refused.
    bool _navigate(const std::string& url, Services::WebNavigationType type);

    Services::OpenOutside mOpenOutside;
    Services::WebViewEvents mEvents;
    Services::WebRect mFrame;
    float mBorderWidth = 0.0f;
    float mCornerRadius = 0.0f;
    std::string mAddress;
    std::string mHtml;
    std::vector<std::string> mScripts;
    bool mLoading = false;
    // Cleared when the view goes: an owner may let it go from inside one of its events.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Dadez
