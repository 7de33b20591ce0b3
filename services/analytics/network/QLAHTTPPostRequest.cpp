/*
 * The base class reads the virtual request() at each start, so this override makes it send default
 * settings with the stored address, plus any credentials the base adds.
 */
#include "analytics/network/QLAHTTPPostRequest.h"

namespace Services
{
std::shared_ptr<QLAHTTPPostRequest> QLAHTTPPostRequest::dataWithURL(const std::string& url)
{
    HttpRequest request;
    request.url = url;
    return dataWithRequest(std::move(request));
}

std::shared_ptr<QLAHTTPPostRequest> QLAHTTPPostRequest::dataWithRequest(HttpRequest request)
{
    return std::shared_ptr<QLAHTTPPostRequest>(new QLAHTTPPostRequest(std::move(request)));
}

HttpRequest QLAHTTPPostRequest::request() const
{
    HttpRequest fresh;
    fresh.url = url();
    return fresh;
}
} // namespace Services
