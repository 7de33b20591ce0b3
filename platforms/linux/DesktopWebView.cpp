/*
 * Tracks what a web page would show and reports its loads to the owner, without rendering. It
 * holds either an address or HTML text, and filling one clears the other. A load raises
 * didStartLoad at once, and the next advance raises didFinishLoad.
 */
#include "DesktopWebView.h"

namespace Dadez
{

DesktopWebView::DesktopWebView(Services::OpenOutside openOutside) : mOpenOutside(std::move(openOutside)) { }

DesktopWebView::~DesktopWebView()
{
    *mAlive = false;
}

void DesktopWebView::setBorder(float width, float cornerRadius)
{
    mBorderWidth = width;
    mCornerRadius = cornerRadius;
}

void DesktopWebView::loadHtml(const std::string& html)
{
    mHtml = html.substr(0, Services::kMaxPageBytes);
    mAddress.clear();
    mLoading = true;
    if (mEvents.didStartLoad)
        mEvents.didStartLoad();
}

void DesktopWebView::loadUrl(const std::string& url)
{
    _navigate(url, Services::WebNavigationType::Other);
}

bool DesktopWebView::_navigate(const std::string& url, Services::WebNavigationType type)
{
    // This copy of the flag outlives the view: shouldStartLoad may destroy it, and then no member
    // may be touched.
    const std::shared_ptr<bool> alive = mAlive;
    if (mEvents.shouldStartLoad && !mEvents.shouldStartLoad(url, type))
        return false;
    if (!*alive)
        return false;
    mAddress = url;
    mHtml.clear();
    mLoading = true;
    if (mEvents.didStartLoad)
        mEvents.didStartLoad();
    return true;
}

void DesktopWebView::advance()
{
    if (!mLoading)
        return;
    // Cleared before the event, so a load started from inside didFinishLoad stays pending until
    // the following advance.
    mLoading = false;
    if (mEvents.didFinishLoad)
        mEvents.didFinishLoad();
}

std::string DesktopWebView::evaluateScript(const std::string& script)
{
    if (script == "navigator.userAgent")
        return kUserAgent;
    mScripts.push_back(script);
    return std::string();
}

void DesktopWebView::tapPage()
{
    if (!mAddress.empty())
    {
        if (mOpenOutside)
            mOpenOutside(mAddress);
        return;
    }
    // Going through _navigate lets the owner refuse the link. If accepted, the view holds an
    // address, which a further tap opens outside.
    const std::string link = Services::firstLinkInHtml(mHtml);
    if (!link.empty())
        _navigate(link, Services::WebNavigationType::LinkClicked);
}

} // namespace Dadez
