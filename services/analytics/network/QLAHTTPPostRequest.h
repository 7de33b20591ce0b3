#pragma once
// A request that sends a fresh request for its address at every start: a request prepared by the
// caller only gives the address; its method, headers and body are never sent. Everything else (events,
// progress, credentials, completion) is QLAHTTPRequest's.

#include <memory>
#include <string>

#include "analytics/network/QLAHTTPRequest.h"

namespace Services
{
class QLAHTTPPostRequest : public QLAHTTPRequest
{
public:
    static std::shared_ptr<QLAHTTPPostRequest> dataWithURL(const std::string& url);
    static std::shared_ptr<QLAHTTPPostRequest> dataWithRequest(HttpRequest request);

    // A new request for the address, made at every call.
    HttpRequest request() const override;

private:
    explicit QLAHTTPPostRequest(HttpRequest request) : QLAHTTPRequest(std::move(request)) { }
};
} // namespace Services
