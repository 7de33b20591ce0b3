/*
 * Turns a parameter map into a multipart post, sends it and keeps the parsed reply in mResponse.
 * The reply arrives by one of two paths: response() fetches it on the calling thread when none is
 * held, while the returnTarget overloads go through _asyncFetchResponse() and
 * _asyncResponseDone(), which store it before the caller's action runs. statusCode(), statusText()
 * and content() all read through response(), so the first of them to run may send the post. The
 * counters here cover asynchronous transfers only; QLADownloadHelper is told of both kinds.
 */
#include "analytics/network/QLABackendResponse.h"

#include <mutex>
#include <string_view>

#include "analytics/network/QLADownloadHelper.h"
#include "analytics/network/QLAHTTPRequest.h"
#include "analytics/network/utility/DataChangeHelper.h"

namespace Services
{
namespace
{
std::mutex mutex;
int gResponseCount = 0;
bool gIndicatorVisible = false;

// Appends the key as a form field's name, which cannot close its quotation or its line.
void appendSafeFieldName(const std::string& key, std::string& out)
{
    // A raw quotation mark would end the name early and a line break would start a new header
    // line, so a key a"b goes out as a%22b.
    for (char c : key)
    {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
}

// Text values are read in place; numbers and truth values are written out.
bool holdsText(const PlistValue& value)
{
    return !value.is(PlistValue::Type::Integer) && !value.is(PlistValue::Type::Boolean)
           && !value.is(PlistValue::Type::Real);
}
} // namespace

QLABackendResponse::QLABackendResponse(std::shared_ptr<QLABackendConnection> connection, ParamMap parameters,
                                       HeaderList headers)
    : mConnection(std::move(connection))
    , mParams(std::make_shared<const ParamMap>(std::move(parameters)))
    , mHeaders(std::move(headers))
{
}

const HttpRequest& QLABackendResponse::request() const
{
    if (mRequest)
        return *mRequest;
    HttpRequest request;
    const std::string boundary = boundaryFor(*mParams);
    request.url = mConnection->URL();
    request.method = "POST";
    request.followRedirects = false;
    request.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.headers.emplace_back("Cache-Control", "no-cache");
    for (const auto& header : mHeaders)
        request.headers.push_back(header);
    request.body = multipartBody(*mParams, boundary);
    mRequest = std::move(request);
    return *mRequest;
}

std::shared_ptr<QLABackendResponse> QLABackendResponse::initWithConnection(
    std::shared_ptr<QLABackendConnection> connection, ParamMap parameters, HeaderList headers)
{
    // make_shared cannot reach the private constructor. Shared ownership is required, because
    // _asyncFetchResponse() calls shared_from_this().
    return std::shared_ptr<QLABackendResponse>(
        new QLABackendResponse(std::move(connection), std::move(parameters), std::move(headers)));
}

// A candidate found inside a key or value is rejected, since a receiver could take it for the end
// of that part. Searching the keys unescaped is enough: escaping adds only %22, %0D and %0A, and
// no candidate contains a percent sign.
std::string QLABackendResponse::boundaryFor(const ParamMap& parameters)
{
    std::string boundary = kBoundary;
    auto heldByAValue = [&parameters](const std::string& candidate) {
        for (const auto& [key, value] : parameters)
        {
            if (key.find(candidate) != std::string::npos)
                return true;
            if ((holdsText(value) ? value.text() : parameterText(value)).find(candidate) != std::string::npos)
                return true;
        }
        return false;
    };
    while (heldByAValue(boundary))
        boundary = std::string(kBoundary) + "-" + lowerHex(randomBytes(12));
    return boundary;
}

std::string QLABackendResponse::multipartBody(const ParamMap& parameters, const std::string& boundary)
{
    constexpr std::string_view kDisposition = "Content-Disposition: form-data; name=\"";
    // An estimate that saves regrowth, not a limit. The closing line takes the boundary plus 6
    // bytes, within the 8 allowed; a binary part takes 76 bytes of fixed text beside its boundary,
    // disposition and name, within the 96. Each escaped character adds 2 bytes more.
    size_t size = boundary.size() + 8;
    for (const auto& [key, value] : parameters)
        size += boundary.size() + kDisposition.size() + key.size() + 96 + (holdsText(value) ? value.text().size() : 24);
    std::string body;
    body.reserve(size);
    for (const auto& [key, value] : parameters)
    {
        body.append("--").append(boundary).append("\r\n").append(kDisposition);
        appendSafeFieldName(key, body);
        body += '"';
        if (value.is(PlistValue::Type::Data))
        {
            body += "; filename=\"uplodedPhoto\"\r\n";
            body += "Content-Type: application/octet-stream\r\n\r\n";
            body += value.text();
        }
        else
        {
            body += "\r\n\r\n";
            if (holdsText(value))
                body += value.text();
            else
                body += parameterText(value);
        }
        body += "\r\n";
    }
    body.append("--").append(boundary).append("--\r\n");
    return body;
}

// Empty bytes skip the parser. A valid property list whose top level is not a dictionary is
// returned as it is; response() then answers null for it.
PlistValue QLABackendResponse::parseReply(const std::string& bytes)
{
    PlistValue reply;
    std::string error;
    if (bytes.empty() || !readPropertyList(bytes, reply, error))
        return PlistValue::dictionary();
    return reply;
}

// Blocks until the transfer ends. The client answers on a local queue drained here, so the
// callback runs on this thread and the wait does not depend on the shared main-thread queue.
PlistValue QLABackendResponse::fetchResponseSyncronously()
{
    QLADownloadHelper::sharedDownloadHelper().incrementDownloadCount();
    MainThreadQueue answers;
    std::optional<HttpResult> finished;
    {
        HttpClient client(QLAConnectionQueueManager::sharedConnectionQueueManager().httpSettings(), answers, 1);
        HttpCallbacks callbacks;
        callbacks.onFinished = [&finished](const HttpResult& result) { finished = result; };
        if (client.start(request(), std::move(callbacks)) != 0)
            while (!finished)
            {
                answers.waitForWork(std::chrono::milliseconds(50));
                answers.drain();
            }
    }
    QLADownloadHelper::sharedDownloadHelper().decrementDownloadCount();
    // A status of 400 or more is announced as a failure, yet the body of a completed transfer is
    // still parsed: a 500 carrying a property list yields that list.
    if (!finished || !finished->completed || finished->head.status >= 400 || finished->body.empty())
        BackendConnectionFailure::post();
    return parseReply(finished && finished->completed ? finished->body : std::string());
}

// The pointer refers into mResponse and holds until an asynchronous reply replaces it. A failed
// fetch is stored as an empty dictionary, so the next call does not send again.
const PlistValue* QLABackendResponse::response()
{
    if (!mResponse)
        mResponse = fetchResponseSyncronously();
    mConnection->_processStandardResponseFields(*mResponse);
    return mResponse->is(PlistValue::Type::Dictionary) ? &*mResponse : nullptr;
}

void QLABackendResponse::returnTarget(Return0 action)
{
    // The action is tested inside the wrapper because the wrapper itself is not empty and would
    // pass the test in _asyncResponseDone().
    _asyncFetchResponse([action = std::move(action)](QLABackendResponse&, const std::optional<PlistValue>&) {
        if (action)
            action();
    }, std::nullopt);
}

void QLABackendResponse::returnTarget(Return1 action)
{
    _asyncFetchResponse([action = std::move(action)](QLABackendResponse& response, const std::optional<PlistValue>&) {
        if (action)
            action(response);
    }, std::nullopt);
}

void QLABackendResponse::returnTarget(Return2 action, std::optional<PlistValue> userData)
{
    _asyncFetchResponse(std::move(action), std::move(userData));
}

void QLABackendResponse::ignoreReturn()
{
    _asyncFetchResponse([](QLABackendResponse&, const std::optional<PlistValue>&) {}, std::nullopt);
}

// Silences the action but not the transfer: the reply still arrives, is stored and lowers the
// counts. mDontReturn is not cleared again, so later actions on this object stay silent too.
void QLABackendResponse::cancel()
{
    if (std::shared_ptr<QLAHTTPRequest> running = mHttpRequest.lock())
        running->cancelRequest();
    mDontReturn = true;
}

void QLABackendResponse::_asyncFetchResponse(Return2 action, std::optional<PlistValue> userData)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++gResponseCount;
        gIndicatorVisible = true;
    }
    QLADownloadHelper::sharedDownloadHelper().incrementDownloadCount();
    mInFlight = true;
    std::shared_ptr<QLABackendResponse> self = shared_from_this();
    std::shared_ptr<QLAHTTPRequest> http = QLAHTTPRequest::dataWithRequest(request());
    // Holding self keeps this response alive until the transfer answers. One function serves both
    // outcomes: lastError() is empty on this newly made request unless the transfer failed, and a
    // failure is parsed as no bytes.
    auto done = [self, action, userData](QLAHTTPRequest& request) {
        const bool completed = request.lastError().empty();
        self->mHttpRequest.reset();
        self->_asyncResponseDone(parseReply(completed ? request.data() : std::string()), action, userData);
    };
    http->setTarget(done, done);
    mHttpRequest = http;
    http->startRequestWithUsername(mAuthUsername, mAuthPassword);
}

// The reply must be stored before response() is called, or that call would fetch synchronously; it
// is called to pass the reply to the connection. The action comes last, so it finds the counts
// lowered and the reply readable without another send.
void QLABackendResponse::_asyncResponseDone(PlistValue reply, const Return2& action,
                                            const std::optional<PlistValue>& userData)
{
    QLADownloadHelper::sharedDownloadHelper().decrementDownloadCount();
    {
        std::lock_guard<std::mutex> lock(mutex);
        // With two transfers under way, the first to end leaves the count at 1 and the indicator
        // on; the second turns it off.
        if (gResponseCount == 1)
            gIndicatorVisible = false;
        if (gResponseCount > 0)
            --gResponseCount;
    }
    mInFlight = false;
    mResponse = std::move(reply);
    response();
    if (!mDontReturn && action)
        action(*this, userData);
}

int64_t QLABackendResponse::statusCode()
{
    const PlistValue* reply = response();
    const PlistValue* status = reply != nullptr ? reply->find("status") : nullptr;
    const PlistValue* code = status != nullptr ? status->find("code") : nullptr;
    if (code == nullptr)
        return 0;
    if (code->is(PlistValue::Type::Integer))
        return code->integerValue();
    // Text is read by its leading digits: "12x" gives 12 and "x" gives 0, the same as a missing
    // code.
    if (code->is(PlistValue::Type::String))
        return std::strtoll(code->text().c_str(), nullptr, 10);
    return 0;
}

std::optional<std::string> QLABackendResponse::statusText()
{
    const PlistValue* reply = response();
    const PlistValue* status = reply != nullptr ? reply->find("status") : nullptr;
    const PlistValue* reason = status != nullptr ? status->find("reason") : nullptr;
    if (reason == nullptr || !reason->is(PlistValue::Type::String))
        return std::nullopt;
    return reason->text();
}

const PlistValue* QLABackendResponse::content()
{
    const PlistValue* reply = response();
    const PlistValue* value = reply != nullptr ? reply->find("content") : nullptr;
    // Only empty text counts as no content; an empty container is still returned.
    if (value != nullptr && value->is(PlistValue::Type::String) && value->text().empty())
        return nullptr;
    return value;
}

int QLABackendResponse::QLABackendResponseCount()
{
    std::lock_guard<std::mutex> lock(mutex);
    return gResponseCount;
}

bool QLABackendResponse::networkActivityIndicatorVisible()
{
    std::lock_guard<std::mutex> lock(mutex);
    return gIndicatorVisible;
}
} // namespace Services
