// The shared HTTP layer against real loopback servers: a body into a file and into memory from nginx,
// each fault of the fault server ending as a failure (or, for a 500, a completed transfer with its
// status), cancellation, and the addresses it refuses.
#include <gtest/gtest.h>

#include "Services/ServicesTestSupport.h"
#include "Services/TestServers.h"
#include "http/HttpClient.h"
#include "http/UrlPolicy.h"

using namespace Services;
using namespace TestServers;

namespace
{
// What one transfer reported. The callbacks write into it by reference, so it must stay alive and
// in place until the transfer has ended or been cancelled.
struct Outcome
{
    bool finished = false;
    HttpResult result;
    int responses = 0;
    int progressCalls = 0;
    int64_t lastProgress = 0;
};

HttpCallbacks recordInto(Outcome& outcome)
{
    HttpCallbacks callbacks;
    callbacks.onResponse = [&outcome](const HttpResponseHead&) { ++outcome.responses; };
    callbacks.onProgress = [&outcome](int64_t received, int64_t) {
        ++outcome.progressCalls;
        // Progress is a running total, not the size of the latest piece, so it may repeat a value
        // but never fall.
        EXPECT_GE(received, outcome.lastProgress);
        outcome.lastProgress = received;
    };
    callbacks.onFinished = [&outcome](const HttpResult& result) {
        outcome.finished = true;
        outcome.result = result;
    };
    return callbacks;
}
} // namespace

TEST(HttpClientTest, FetchesFromNginxIntoAFileAndIntoMemory)
{
    TempFolder site;
    std::string body(300000, '\0');
    // The product is cut to one byte: index 37 gives 259, stored as 3. As 7 is odd, all 256 byte
    // values occur, zero included, so a copy that treats the body as text would not match.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7);
    writeFile(site.path() / "files/blob.bin", body);
    NginxServer nginx(site.path());
    ASSERT_TRUE(nginx.running());

    HttpClient client(loopbackSettings());
    TempFolder out;
    Outcome toFile;
    HttpRequest request;
    request.url = nginx.baseURL() + "/files/blob.bin";
    request.destinationFile = out.path() / "blob.bin";
    // An id of 0 means that the transfer was refused at the start, in which case no callback can
    // be waited for.
    ASSERT_NE(client.start(request, recordInto(toFile)), 0u);
    Outcome toMemory;
    // An empty destination puts the body into the result instead of a file. The request is changed
    // while the first transfer may still be running, so start() must have taken what it needs.
    request.destinationFile.clear();
    ASSERT_NE(client.start(request, recordInto(toMemory)), 0u);
    ASSERT_TRUE(pumpUntil([&] { return toFile.finished && toMemory.finished; }));

    EXPECT_TRUE(toFile.result.completed) << toFile.result.error;
    EXPECT_EQ(toFile.result.head.status, 200);
    EXPECT_EQ(toFile.result.head.contentLength, 300000);
    EXPECT_EQ(toFile.result.bytesReceived, 300000);
    EXPECT_TRUE(toFile.result.body.empty());
    EXPECT_EQ(readFile(out.path() / "blob.bin"), body);
    EXPECT_EQ(toFile.responses, 1);
    EXPECT_GE(toFile.progressCalls, 1);
    EXPECT_EQ(toFile.lastProgress, 300000);

    EXPECT_TRUE(toMemory.result.completed);
    EXPECT_EQ(toMemory.result.body, body);
    // Waited for separately, since the client may count a transfer as pending a little longer than
    // its finished callback.
    EXPECT_TRUE(pumpUntil([&] { return client.pending() == 0; }));
}

TEST(HttpClientTest, EachFaultOfTheServerEndsTheTransferAsTheFaultIs)
{
    FaultServer faults;
    HttpClient client(loopbackSettings());
    struct Case
    {
        std::string url;
        bool completed;
        long status;
    };
    // A failed transfer still keeps the status it had received: 200 for a body that breaks off,
    // 302 for the endless redirects.
    const std::vector<Case> cases = {
        {faults.baseURL() + "/truncated", false, 200},
        {faults.resetURL(), false, 200},
        {faults.baseURL() + "/trickle", false, 200},
        {faults.baseURL() + "/loop", false, 302},
        // A server error is a completed transfer: the caller judges the status.
        {faults.baseURL() + "/error500", true, 500},
        {faults.baseURL() + "/missing", true, 404},
    };
    // Sized in full before the first start, because the callbacks hold references to the elements
    // and growing the vector would move them.
    std::vector<Outcome> outcomes(cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        HttpRequest request;
        request.url = cases[i].url;
        ASSERT_NE(client.start(request, recordInto(outcomes[i])), 0u) << cases[i].url;
    }
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.finished; });
    }));
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].url);
        EXPECT_EQ(outcomes[i].result.completed, cases[i].completed) << outcomes[i].result.error;
        EXPECT_EQ(outcomes[i].result.head.status, cases[i].status);
        if (!cases[i].completed)
        {
            EXPECT_FALSE(outcomes[i].result.error.empty());
        }
    }
}

TEST(HttpClientTest, ACancelledTransferTellsNothingMore)
{
    FaultServer faults;
    // The last argument limits the client to one transfer at a time, so the second request has to
    // queue. It is cancelled first; otherwise cancelling the running one could free the slot and
    // start it.
    HttpClient client(loopbackSettings(), MainThreadQueue::shared(), 1);
    Outcome slow;
    Outcome waiting;
    HttpRequest request;
    request.url = faults.baseURL() + "/trickle";
    const auto slowId = client.start(request, recordInto(slow));
    const auto waitingId = client.start(request, recordInto(waiting));
    client.cancel(waitingId);
    client.cancel(slowId);
    ASSERT_TRUE(pumpUntil([&] { return client.pending() == 0; }));
    // Runs whatever is still queued for the main thread, so that a callback delivered after the
    // cancellation would be caught by the checks below.
    MainThreadQueue::shared().drain();
    EXPECT_FALSE(slow.finished);
    EXPECT_FALSE(waiting.finished);
    EXPECT_EQ(waiting.responses, 0);
}

TEST(HttpClientTest, RefusesAddressesOutsideThePolicy)
{
    struct Case
    {
        const char* url;
        bool allowLoopbackHttp;
        bool allowed;
    };
    // Plain http passes only for a loopback host and only with the flag set; the flag opens
    // neither other hosts nor other schemes.
    const Case cases[] = {
        {"https://content.example.org/drav/api/", false, true},
        {"http://content.example.org/drav/api/", false, false},
        {"http://content.example.org/drav/api/", true, false},
        {"http://127.0.0.1:8080/x", false, false},
        {"http://127.0.0.1:8080/x", true, true},
        {"http://localhost/x", true, true},
        {"http://[::1]:99/x", true, true},
        {"ftp://127.0.0.1/x", true, false},
        {"file:///etc/passwd", true, false},
        {"not an address", true, false},
        {"", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAllowedUrl(c.url, c.allowLoopbackHttp), c.allowed) << c.url;

    HttpClient client; // https only
    Outcome outcome;
    HttpRequest request;
    request.url = "http://127.0.0.1:1/x";
    // The refusal is immediate and shown by the id 0, so there is nothing to pump for.
    EXPECT_EQ(client.start(request, recordInto(outcome)), 0u);
}

TEST(HttpClientTest, EscapesValuesPutIntoAddresses)
{
    // The slashes become %2F, so a value containing "../" stays one path component. Letters,
    // digits and the marks - _ . ~ pass unchanged.
    EXPECT_EQ(escapeUrlComponent("Pack 2/../x?a=b&c"), "Pack%202%2F..%2Fx%3Fa%3Db%26c");
    EXPECT_EQ(escapeUrlComponent("kqz-full_1.0~"), "kqz-full_1.0~");
    EXPECT_EQ(escapeUrlComponent(""), "");
}
