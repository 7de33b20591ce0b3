#include "http/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>

#include <curl/curl.h>

#include "IO/AtomicFileWriter.h"
#include "http/UrlPolicy.h"

namespace Services
{
struct HttpClient::Transfer
{
    TransferId id = 0;
    HttpRequest request;
    HttpCallbacks callbacks;
    std::atomic<bool> cancelled{false};
    // Worker side.
    HttpResult result;
    // The destination's working file ("<destination>.part") while the body streams in.
    std::unique_ptr<Orvel::AtomicFileWriter> file;
    bool headPosted = false;
    // A server's first authentication challenge, which libcurl answers with the stored credentials.
    bool challengeAnswered = false;
    bool overflowed = false;
    // The address a redirect would have led to when the address rule refused it.
    std::string refusedRedirect;
    std::atomic<int64_t> received{0};
    std::atomic<bool> progressWaiting{false};
    HttpResponseHead pendingHead;
};

namespace
{
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}
} // namespace

std::string HttpResponseHead::header(const std::string& lowerCaseName) const
{
    auto found = headers.find(lowerCaseName);
    return found == headers.end() ? std::string() : found->second;
}

HttpClient::HttpClient(HttpSettings settings, MainThreadQueue& mainThread, unsigned maxConnections)
    : mSettings(std::move(settings)), mMainThread(mainThread), mMaxConnections(std::max(1u, maxConnections))
{
    initialiseCurlOnce();
}

HttpClient::~HttpClient()
{
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
        for (auto& transfer : mQueued)
            transfer->cancelled = true;
        for (auto& transfer : mRunning)
            transfer->cancelled = true;
        mQueued.clear();
    }
    mWork.notify_all();
    for (std::thread& worker : mWorkers)
        worker.join();
}

HttpClient::TransferId HttpClient::start(HttpRequest request, HttpCallbacks callbacks)
{
    if (!isAllowedUrl(request.url, mSettings.allowLoopbackHttp))
        return 0;
    auto transfer = std::make_shared<Transfer>();
    transfer->request = std::move(request);
    transfer->callbacks = std::move(callbacks);
    {
        std::lock_guard lock(mMutex);
        transfer->id = mNextId++;
        // The queue runs from the highest priority down: a transfer goes after the last one of its
        // priority or higher, looked for from the back, where a run of equal priorities ends at once.
        const int priority = transfer->request.priority;
        auto after = std::find_if(mQueued.rbegin(), mQueued.rend(),
                                  [priority](const auto& queued) { return queued->request.priority >= priority; });
        mQueued.insert(after.base(), transfer);
        ensureWorkers();
    }
    mWork.notify_one();
    announceQueueChange();
    return transfer->id;
}

void HttpClient::cancel(TransferId id)
{
    bool removed = false;
    {
        std::lock_guard lock(mMutex);
        auto queued = std::find_if(mQueued.begin(), mQueued.end(), [id](auto& t) { return t->id == id; });
        if (queued != mQueued.end())
        {
            (*queued)->cancelled = true;
            mQueued.erase(queued);
            removed = true;
        }
        for (auto& transfer : mRunning)
            if (transfer->id == id)
                transfer->cancelled = true;
    }
    if (removed)
        announceQueueChange();
}

void HttpClient::cancelAll()
{
    bool removed = false;
    {
        std::lock_guard lock(mMutex);
        for (auto& transfer : mQueued)
            transfer->cancelled = true;
        removed = !mQueued.empty();
        mQueued.clear();
        for (auto& transfer : mRunning)
            transfer->cancelled = true;
    }
    if (removed)
        announceQueueChange();
}

void HttpClient::failAll(const std::string& why)
{
    std::vector<std::shared_ptr<Transfer>> ended;
    {
        std::lock_guard lock(mMutex);
        for (auto& transfer : mQueued)
            ended.push_back(transfer);
        mQueued.clear();
        for (auto& transfer : mRunning)
            ended.push_back(transfer);
        for (auto& transfer : ended)
            transfer->cancelled = true;
    }
    // Cancelled, the transfers' own workers post nothing more: this is the one ending each hears.
    for (auto& transfer : ended)
    {
        if (!transfer->callbacks.onFinished)
            continue;
        HttpResult failed;
        failed.error = why;
        mMainThread.post([transfer, failed] { transfer->callbacks.onFinished(failed); });
    }
    announceQueueChange();
}

void HttpClient::setQueueChangedHandler(std::function<void(size_t pending)> handler)
{
    std::lock_guard lock(mHandlerMutex);
    mQueueChanged = std::move(handler);
}

void HttpClient::announceQueueChange()
{
    // Announcements are one at a time and each counts afresh, so the last one heard is the count now.
    std::lock_guard lock(mHandlerMutex);
    if (mQueueChanged)
        mQueueChanged(pending());
}

void HttpClient::setMaxConnections(unsigned count)
{
    {
        std::lock_guard lock(mMutex);
        mMaxConnections = std::max(1u, count);
        ensureWorkers();
    }
    mWork.notify_all();
}

unsigned HttpClient::maxConnections() const
{
    std::lock_guard lock(mMutex);
    return mMaxConnections;
}

size_t HttpClient::pending() const
{
    std::lock_guard lock(mMutex);
    return mQueued.size() + mRunning.size();
}

void HttpClient::ensureWorkers()
{
    // Workers are made as work arrives, up to the width; they live until the client ends.
    while (mWorkers.size() < mMaxConnections && mWorkers.size() < mQueued.size() + mRunning.size())
        mWorkers.emplace_back([this] { workerLoop(); });
}

void HttpClient::workerLoop()
{
    for (;;)
    {
        std::shared_ptr<Transfer> transfer;
        {
            std::unique_lock lock(mMutex);
            mWork.wait(lock, [this] {
                return mStopping || (!mQueued.empty() && mRunning.size() < mMaxConnections);
            });
            if (mStopping)
                return;
            transfer = mQueued.front();
            mQueued.pop_front();
            mRunning.push_back(transfer);
        }
        runTransfer(transfer);
        {
            std::lock_guard lock(mMutex);
            mRunning.erase(std::find(mRunning.begin(), mRunning.end(), transfer));
        }
        mWork.notify_all();
        announceQueueChange();
        // The transfer's callbacks hold the caller's objects: its last reference is let go on the
        // main thread, where those objects live, never on this worker.
        mMainThread.post([released = std::move(transfer)] {});
    }
}

namespace
{
using Transfer = HttpClient::Transfer;

void postHead(Transfer& transfer, CURL* curl, MainThreadQueue& mainThread, const std::shared_ptr<Transfer>& keep)
{
    if (transfer.headPosted)
        return;
    transfer.headPosted = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.pendingHead.status);
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    transfer.pendingHead.contentLength = length;
    transfer.result.head = transfer.pendingHead;
    if (!transfer.callbacks.onResponse)
        return;
    mainThread.post([keep, head = transfer.pendingHead] {
        if (!keep->cancelled)
            keep->callbacks.onResponse(head);
    });
}

struct WriteContext
{
    std::shared_ptr<Transfer> transfer;
    CURL* curl;
    MainThreadQueue* mainThread;
    // The most body bytes the transfer may bring; 0 none.
    int64_t maxBody;
    bool followRedirects;
    bool allowLoopbackHttp;
};

// Whether the body passes the transfer's cap with these bytes, or its response announced more.
bool passesCap(const WriteContext& context, int64_t received, size_t bytes)
{
    if (context.maxBody <= 0)
        return false;
    const int64_t announced = context.transfer->pendingHead.contentLength;
    return announced > context.maxBody || received + static_cast<int64_t>(bytes) > context.maxBody;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* context = static_cast<WriteContext*>(user);
    Transfer& transfer = *context->transfer;
    const size_t bytes = size * count;
    if (transfer.cancelled)
        return 0;
    postHead(transfer, context->curl, *context->mainThread, context->transfer);
    // Checked before anything of the block is kept: a body never grows past its cap.
    if (passesCap(*context, transfer.received.load(), bytes))
    {
        transfer.overflowed = true;
        return 0;
    }
    if (transfer.file != nullptr)
    {
        if (!transfer.file->write(data, bytes))
            return 0;
    }
    else
        transfer.result.body.append(data, bytes);
    transfer.received += static_cast<int64_t>(bytes);
    if (transfer.callbacks.onProgress && !transfer.progressWaiting.exchange(true))
    {
        auto keep = context->transfer;
        const int64_t expected = transfer.pendingHead.contentLength;
        context->mainThread->post([keep, expected] {
            keep->progressWaiting = false;
            if (!keep->cancelled)
                keep->callbacks.onProgress(keep->received.load(), expected);
        });
    }
    return bytes;
}

// The absolute address a Location header leads to from the transfer's current address.
std::string redirectTarget(CURL* curl, const std::string& location)
{
    char* current = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &current);
    CURLU* handle = curl_url();
    if (handle == nullptr)
        return {};
    std::string target;
    if ((current == nullptr || curl_url_set(handle, CURLUPART_URL, current, 0) == CURLUE_OK) &&
        curl_url_set(handle, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK)
    {
        char* text = nullptr;
        if (curl_url_get(handle, CURLUPART_URL, &text, 0) == CURLUE_OK && text != nullptr)
            target = text;
        curl_free(text);
    }
    curl_url_cleanup(handle);
    return target;
}

size_t onHeaderLine(char* data, size_t size, size_t count, void* user)
{
    auto* context = static_cast<WriteContext*>(user);
    Transfer& transfer = *context->transfer;
    const std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0)
    {
        // A new response of a redirect chain: its headers replace the earlier ones.
        transfer.pendingHead.headers.clear();
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon != std::string::npos)
        transfer.pendingHead.headers[lowerCase(trimmed(line.substr(0, colon)))] = trimmed(line.substr(colon + 1));
    else if (trimmed(line).empty())
    {
        // The end of a response head: the caller hears of the final response as soon as it has
        // arrived, before any of its body (a response that only sends the client on, or an interim
        // one, is not final).
        long status = 0;
        curl_easy_getinfo(context->curl, CURLINFO_RESPONSE_CODE, &status);
        const bool interim = status < 200;
        const bool followed = context->followRedirects && status >= 300 && status < 400 &&
                              transfer.pendingHead.headers.count("location") != 0;
        // The first challenge of a transfer that holds credentials is answered by a second attempt:
        // its response is the final one, not the challenge.
        const bool answered = (status == 401 || status == 407) && !transfer.challengeAnswered &&
                              (!transfer.request.username.empty() || !transfer.request.password.empty());
        if (answered)
            transfer.challengeAnswered = true;
        if (followed)
        {
            // Every address a redirect leads to passes the same rule as the first one.
            const std::string target = redirectTarget(context->curl, transfer.pendingHead.headers["location"]);
            if (!isAllowedUrl(target, context->allowLoopbackHttp))
            {
                transfer.refusedRedirect = target.empty() ? transfer.pendingHead.headers["location"] : target;
                return 0;
            }
        }
        if (!interim && !followed && !answered && !transfer.cancelled)
        {
            curl_off_t announced = -1;
            curl_easy_getinfo(context->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            if (context->maxBody > 0 && announced > context->maxBody)
            {
                transfer.overflowed = true;
                return 0;
            }
            postHead(transfer, context->curl, *context->mainThread, context->transfer);
        }
    }
    return size * count;
}

int onTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(user)->cancelled ? 1 : 0;
}
} // namespace

void HttpClient::_finishDestinationFile(Transfer& transfer)
{
    if (transfer.file == nullptr)
        return;
    HttpResult& result = transfer.result;
    // Only a whole body of a successful answer replaces the destination; a failed, cancelled or
    // refused transfer (an error page, "not modified") leaves it as it was, and no part behind.
    const bool success = result.completed && !transfer.cancelled && result.head.status >= 200
        && result.head.status <= 299;
    std::string why;
    if (!success)
        transfer.file->abandon();
    else if (!transfer.file->commit(&why))
    {
        result.completed = false;
        result.error = "cannot write " + transfer.request.destinationFile.string() + ": " + why;
    }
    transfer.file.reset();
}

void HttpClient::runTransfer(const std::shared_ptr<Transfer>& transfer)
{
    HttpRequest& request = transfer->request;
    HttpResult& result = transfer->result;
    if (request.beforeTransfer)
    {
        if (std::optional<HttpResult> early = request.beforeTransfer(request))
        {
            finishEarly(transfer, std::move(*early));
            return;
        }
    }
    if (!request.destinationFile.empty())
    {
        transfer->file = std::make_unique<Orvel::AtomicFileWriter>(request.destinationFile.string());
        if (!transfer->file->open(nullptr, 1 << 20))
        {
            result.error = "cannot open " + transfer->file->workingPath() + " for writing";
            transfer->file.reset();
        }
    }

    CURL* curl = result.error.empty() ? curl_easy_init() : nullptr;
    if (curl != nullptr)
    {
        const char* protocols = mSettings.allowLoopbackHttp ? "http,https" : "https";
        int64_t maxBody = request.maxBodyBytes;
        if (request.destinationFile.empty() && (maxBody <= 0 || maxBody > mSettings.maxMemoryBody))
            maxBody = mSettings.maxMemoryBody;
        WriteContext context{transfer, curl, &mMainThread, maxBody, request.followRedirects, mSettings.allowLoopbackHttp};
        curl_slist* headers = nullptr;
        std::string acceptEncoding;
        for (const auto& [name, value] : request.headers)
        {
            // The layer decodes what it asks for: the encoding goes to curl, not as a raw header.
            if (lowerCase(name) == "accept-encoding")
                acceptEncoding = value;
            else
                headers = curl_slist_append(headers, (name + ": " + value).c_str());
        }
        if (!acceptEncoding.empty())
            curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, acceptEncoding.c_str());
        char errorText[CURL_ERROR_SIZE] = {0};
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, mSettings.maxRedirects);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, mSettings.userAgent.c_str());
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, mSettings.connectTimeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, mSettings.timeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, mSettings.lowSpeedBytes);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, mSettings.lowSpeedSeconds);
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 512L * 1024L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        if (!request.username.empty() || !request.password.empty())
        {
            // Any method the server offers, chosen after its challenge (the first attempt carries none).
            curl_easy_setopt(curl, CURLOPT_USERNAME, request.username.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
        }
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeaderLine);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &context);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &context);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, transfer.get());
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        if (request.method == "HEAD")
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        else if (request.method != "GET")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty())
        {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }

        const CURLcode code = curl_easy_perform(curl);
        postHead(*transfer, curl, mMainThread, transfer);
        if (code == CURLE_OK)
        {
            // A body shorter than its announced length ends in a transport error above; this is
            // the complete body.
            result.completed = true;
        }
        else if (!transfer->refusedRedirect.empty())
            result.error = "redirect to a refused address: " + transfer->refusedRedirect;
        else if (transfer->overflowed)
            result.error = "response body larger than " + std::to_string(context.maxBody) + " bytes (stopped after " +
                           std::to_string(transfer->received.load()) + " bytes)";
        else
            result.error = errorText[0] != 0 ? errorText : curl_easy_strerror(code);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }
    else if (result.error.empty())
        result.error = "cannot make a transfer handle";

    _finishDestinationFile(*transfer);
    result.bytesReceived = transfer->received.load();
    if (transfer->cancelled || !transfer->callbacks.onFinished)
        return;
    mMainThread.post([transfer] {
        if (!transfer->cancelled)
            transfer->callbacks.onFinished(transfer->result);
    });
}

void HttpClient::finishEarly(const std::shared_ptr<Transfer>& transfer, HttpResult result)
{
    transfer->result = std::move(result);
    transfer->result.bytesReceived = static_cast<int64_t>(transfer->result.body.size());
    if (transfer->cancelled)
        return;
    mMainThread.post([transfer] {
        if (transfer->cancelled)
            return;
        if (transfer->result.completed && transfer->callbacks.onResponse)
            transfer->callbacks.onResponse(transfer->result.head);
        if (!transfer->cancelled && transfer->callbacks.onFinished)
            transfer->callbacks.onFinished(transfer->result);
    });
}
} // namespace Services
