// The promoter against the loopback collector: its signed "interstitial" request, each kind of answer
// (HTML, image, no promotion, refused, timed out), the sponsor record leading to a sponsor image on
// disk, and the sponsor shown for its interval.
#include <gtest/gtest.h>

#include "Services/AnalyticsTestSupport.h"
#include "promoter/QLAPromoter.h"

using Services::PlistValue;
using TestServers::Collector;

namespace
{
// Builds a property-list answer with a status code and a fixed reason. The data is inserted as it
// stands, so callers pass ready XML with its entities escaped; empty data leaves the whole
// response part out, as in reply(4, "").
std::string reply(int code, const std::string& data)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>status</key><dict>"
           "<key>code</key><integer>"
        + std::to_string(code) + "</integer><key>reason</key><string>because</string></dict>"
        + (data.empty() ? "" : "<key>response</key><dict><key>data</key>" + data + "</dict>") + "</dict></plist>\n";
}

// Collects what the delegate was told, one member per kind of call, so a test can also check which
// calls did not come. Assigning {} starts afresh between cases.
struct Heard
{
    std::vector<std::pair<unsigned, std::string>> typed;
    std::vector<std::string> plain;
    int noData = 0;
    std::vector<Services::PromoterError> errors;
    std::vector<bool> sponsorComplete;
    int removedFromView = 0;
};

// Stands in for the screen: it keeps the bytes it was given, and an empty string means that no
// image is showing.
class RecordingView : public Services::SponsorView
{
public:
    void addSponsorImage(const std::string& bytes) override { shown = bytes; }
    void removeSponsorImage() override { shown.clear(); }
    std::string shown;
};

// A status of 0 makes the connection layer treat the internet as out of reach. It is a plain
// function because its address is handed over as the status source.
int unreachable()
{
    return 0;
}

class PromoterTest : public TestServers::AnalyticsServiceTest
{
protected:
    void SetUp() override
    {
        AnalyticsServiceTest::SetUp();
        // Both the typed and the plain success handlers are set, so the tests can tell which of
        // them the promoter picks.
        mDelegate.interstitialRequestOfTypeSucceeded = [this](unsigned type, const std::string& html) {
            mHeard.typed.emplace_back(type, html);
        };
        mDelegate.interstitialRequestSucceeded = [this](const std::string& html) { mHeard.plain.push_back(html); };
        mDelegate.interstitialRequestSuceededNoData = [this] { ++mHeard.noData; };
        mDelegate.interstitialRequestDidFailWithError = [this](const Services::PromoterError& error) {
            mHeard.errors.push_back(error);
        };
        mDelegate.sponsorComplete = [this](bool shown) { mHeard.sponsorComplete.push_back(shown); };
        mDelegate.sponsorWillBeRemovedFromView = [this](Services::SponsorView&) { ++mHeard.removedFromView; };
    }

    // The promoter goes before the base fixture takes down its services. The status source is
    // static and would otherwise keep later tests offline.
    void TearDown() override
    {
        mPromoter.reset();
        Services::QLABackendConnection::setInternetConnectionStatusSource(nullptr);
        AnalyticsServiceTest::TearDown();
    }

    // Made on first use, so a test can prepare the collector beforehand. After mPromoter.reset()
    // the next call builds a new promoter over the same folder, which serves as a new launch of
    // the game.
    Services::QLAPromoter& promoter()
    {
        if (!mPromoter)
        {
            mPromoter = std::make_unique<Services::QLAPromoter>("promo-key", TestServers::kAnalyticsSecret,
                                                                mCollector.promoterURL());
            mPromoter->setDelegate(&mDelegate);
        }
        return *mPromoter;
    }

    // Covers the answers to a request only; the sponsor callbacks have their own counters and do
    // not end a wait on this.
    bool heardSomething() const
    {
        return !mHeard.typed.empty() || !mHeard.plain.empty() || mHeard.noData > 0 || !mHeard.errors.empty();
    }

    Heard mHeard;
    Services::QLAPromoterProtocol mDelegate;
    // Declared after the delegate it points to, so it is destroyed first.
    std::unique_ptr<Services::QLAPromoter> mPromoter;
};
} // namespace

TEST_F(PromoterTest, AnswersReachTheDelegateByTheirKind)
{
    // The HTML arrives with its entities escaped, as XML demands, and must reach the delegate
    // decoded. For an image the content is only an address, which the promoter wraps in a small
    // page of its own.
    const struct
    {
        std::string reply;
        std::string html;
    } cases[] = {
        {reply(1, "<dict><key>type</key><string>HTML</string><key>content</key><string>&lt;p&gt;hi&lt;/p&gt;</string></dict>"),
         "<p>hi</p>"},
        {reply(1, "<dict><key>type</key><string>image</string><key>content</key><string>https://img.example.test/a.png</string></dict>"),
         "<html><body><img src=\"https://img.example.test/a.png\"/></body></html>"},
    };
    for (const auto& c : cases)
    {
        mHeard = {};
        mCollector.setPromoterReply(c.reply);
        promoter().requestInterstitial(1);
        ASSERT_TRUE(TestServers::pumpUntil([&] { return heardSomething(); }));
        ASSERT_EQ(mHeard.typed.size(), 1u);
        // The 1 is the type passed to requestInterstitial(), handed back with the answer.
        EXPECT_EQ(mHeard.typed[0], std::make_pair(1u, c.html));
        EXPECT_TRUE(mHeard.plain.empty()) << "the typed form is preferred";
    }
    // The collector counts requests it does not accept, so zero here shows that the promoter's
    // signing matches the shared secret. The first rejection is printed only if there is one, as
    // indexing an empty list is undefined.
    EXPECT_EQ(mCollector.rejected(), 0) << (mCollector.rejections().empty() ? "" : mCollector.rejections()[0]);
    const Collector::Stored request = mCollector.stored().front();
    EXPECT_EQ(request.method, "interstitial");
    EXPECT_EQ(request.fields.at("interstitial_type"), "1");
    for (const char* key : {"machine_type", "language", "time_zone", "app_version", "model", "os_version", "format",
                            "api_key", "m_token", "timestamp"})
        EXPECT_EQ(request.fields.count(key), 1u) << key;
}

TEST_F(PromoterTest, NoPromotionAndUnusableAnswersEndQuietly)
{
    // Status 4 is the answer for "no promotion": it is told through the no-data callback and is
    // not an error.
    mCollector.setPromoterReply(reply(4, ""));
    promoter().requestInterstitial(1);
    ASSERT_TRUE(TestServers::pumpUntil([&] { return mHeard.noData == 1; }));
    EXPECT_TRUE(promoter().requestSucceededWithNoData());

    // Type 0 with an HTML answer, and an answer with a "data" that is not a map: nothing happens.
    mCollector.setPromoterReply(reply(1, "<dict><key>type</key><string>html</string><key>content</key><string>x</string></dict>"));
    promoter().requestInterstitial(0);
    mCollector.setPromoterReply(reply(1, "<string>not a map</string>"));
    promoter().requestInterstitial(2);
    // One request from the first part and two from here. The count only shows that they arrived,
    // so the next line also waits until no response object is left before the silence is checked.
    ASSERT_TRUE(TestServers::pumpUntil([&] { return mCollector.requests() == 3; }));
    TestServers::pumpUntil([] { return Services::QLABackendResponse::QLABackendResponseCount() == 0; });
    EXPECT_TRUE(mHeard.typed.empty());
    EXPECT_TRUE(mHeard.errors.empty());
}

TEST_F(PromoterTest, RefusedAndTimedOutRequestsAreErrorsOfThePromoter)
{
    mCollector.setMode(Collector::Mode::Fail);
    promoter().requestInterstitial(1);
    ASSERT_TRUE(TestServers::pumpUntil([&] { return !mHeard.errors.empty(); }));
    EXPECT_EQ(mHeard.errors[0].domain, "com.quillanmobile.QLAPromoter.ErrorDomain");
    EXPECT_EQ(mHeard.errors[0].code, 0);
    // The failing collector gives no reason, and the text "(null)" in its place is expected
    // literally.
    EXPECT_EQ(mHeard.errors[0].description, "Server returned an error: (null)");
    EXPECT_EQ(mHeard.errors[0].url, mCollector.promoterURL());
    EXPECT_FALSE(promoter().requestSucceededWithNoData());

    // A collector that holds its answer past the layer's time limit.
    Services::HttpSettings quick = TestServers::loopbackSettings();
    quick.timeoutSeconds = 1;
    Services::QLAConnectionQueueManager::sharedConnectionQueueManager().setHttpSettings(quick);
    mCollector.setMode(Collector::Mode::Stall);
    promoter().requestInterstitial(1);
    ASSERT_TRUE(TestServers::pumpUntil([&] { return mHeard.errors.size() == 2; }));
    EXPECT_EQ(mHeard.errors[1].code, 0);
    // Lets the held answer go once the timeout has been seen, so the collector can serve the third
    // request.
    mCollector.release();

    // A refusing reply with a status of its own keeps its code.
    mCollector.setPromoterReply(reply(7, ""));
    promoter().requestInterstitial(1);
    ASSERT_TRUE(TestServers::pumpUntil([&] { return mHeard.errors.size() == 3; }));
    EXPECT_EQ(mHeard.errors[2].code, 7);
    EXPECT_EQ(mHeard.errors[2].description, "Server returned an error: because");
}

TEST_F(PromoterTest, WithoutTheInternetNothingIsAskedOrTold)
{
    Services::QLABackendConnection::setInternetConnectionStatusSource(&unreachable);
    promoter().requestInterstitial(1);
    // The condition never holds, so this just pumps for a bounded while. A request sent by mistake
    // would have time to reach the collector before the count is checked.
    TestServers::pumpUntil([] { return false; }, 20);
    EXPECT_EQ(mCollector.requests(), 0);
    EXPECT_FALSE(heardSomething());
}

TEST_F(PromoterTest, ASponsorRecordBringsTheImageWhichIsShownForItsInterval)
{
    // A whole 2 x 2 PNG: the store keeps only bytes that decode as an image.
    const std::string png(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x06"
        "\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x15\x49\x44\x41\x54\x78\x9c\x63\x78\xd0\x60\xf0\x1f\x84\x19\x0c"
        "\x1a\x1e\xfc\x07\x61\x00\x59\x54\x0a\x3d\xb9\xe9\x63\xee\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
        78);
    mCollector.serve("/sponsor/BANNER.PNG", png);
    mCollector.setPromoterReply(reply(1, "<dict><key>type</key><string>Image</string><key>content</key><string>"
                                             + mCollector.baseURL()
                                             + "/sponsor/BANNER.PNG</string><key>id</key><integer>7</integer></dict>"));
    // Type 0 asks for a sponsor: the answer leads to a second download, of the image, instead of a
    // call with HTML. The address ends in .PNG, while the file on disk gets a fixed name with a
    // lower-case ending.
    promoter().requestInterstitial(0);
    const std::filesystem::path image = mFolder.path() / "services" / "caches" / "qlasponsorimg.png";
    ASSERT_TRUE(TestServers::pumpUntil([&] { return std::filesystem::exists(image); }));
    EXPECT_EQ(TestServers::readFile(image), png);
    // The id from the reply's record, kept by the store along with the image.
    EXPECT_EQ(promoter().sponsor().imageUUID(), 7u);

    // The store made before the download does not see the file; the next launch's does.
    RecordingView view;
    // Reports false at once, since this promoter's store has no image to show although the file
    // already exists.
    promoter().presentSponsorInView(view, 2.0);
    ASSERT_EQ(mHeard.sponsorComplete, std::vector<bool>{false});
    mPromoter.reset();
    promoter().presentSponsorInView(view, 2.0);
    EXPECT_EQ(view.shown, png);
    // The time is passed in, so the test need not sleep. With an interval of 2.0 seconds, 1.5
    // seconds ahead changes nothing and 2.5 seconds ahead ends the showing.
    promoter().update(std::chrono::steady_clock::now() + std::chrono::milliseconds(1500));
    EXPECT_EQ(mHeard.sponsorComplete.size(), 1u) << "not before its time";
    promoter().update(std::chrono::steady_clock::now() + std::chrono::milliseconds(2500));
    // The false is from the refused attempt before the restart and the true from the showing that
    // ran its full interval.
    EXPECT_EQ(mHeard.sponsorComplete, (std::vector<bool>{false, true}));
    EXPECT_EQ(mHeard.removedFromView, 1);
    EXPECT_TRUE(view.shown.empty());

    // No promotion for the sponsor type clears the store and its file.
    mCollector.setPromoterReply(reply(4, ""));
    // The same status 4 as for other types, but for type 0 it also withdraws the stored sponsor,
    // both the file and the store's own record of it.
    promoter().requestInterstitial(0);
    ASSERT_TRUE(TestServers::pumpUntil([&] { return mHeard.noData == 1; }));
    EXPECT_FALSE(std::filesystem::exists(image));
    EXPECT_FALSE(promoter().sponsor().sponsorImageExists());
}

TEST_F(PromoterTest, SponsorAddressesPickTheirFileKind)
{
    // Upper and lower case count the same, and "jpeg" is folded into "jpg". An empty result stands
    // for a kind that is not supported or a name without an ending.
    const struct
    {
        const char* name;
        const char* kind;
    } cases[] = {{"a.JPEG", "jpg"}, {"a.jpg", "jpg"}, {"b.Png", "png"}, {"c.gif", ""}, {"noext", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(Services::QLASponsor::normalizeImagePathExtension(c.name), c.kind) << c.name;
    // The quote and the angle brackets are turned into entities, so an address from the server
    // cannot close the src attribute and add markup of its own.
    EXPECT_EQ(Services::QLAPromoter::imageHTML("x\"><script>"), "<html><body><img src=\"x&quot;&gt;&lt;script&gt;\"/></body></html>");
}

// A reply in the binary property-list form reads as the XML one does. Made with Python's plistlib
// (FMT_BINARY, sort_keys=False): {"status": {"code": 1, "reason": "OK"}, "response": {"data":
// {"type": "HTML", "content": "<p>binary</p>"}}}.
TEST_F(PromoterTest, ABinaryReplyReachesTheDelegate)
{
    const std::string hex = "62706c6973743030d2010203085673746174757358726573706f6e7365d20405060754636f646556726561736f6e"
                            "1001524f4bd1090a5464617461d20b0c0d0e547479706557636f6e74656e745448544d4c5d3c703e62696e617279"
                            "3c2f703e080d141d22272e3033363b40454d520000000000000101000000000000000f0000000000000000000000"
                            "0000000060";
    std::string bytes;
    // Two digits make one byte: "62" gives 98. The condition i + 1 < size keeps the loop from
    // reading half a pair.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    mCollector.setPromoterReply(bytes);
    promoter().requestInterstitial(1);
    ASSERT_TRUE(TestServers::pumpUntil([&] { return heardSomething(); }));
    ASSERT_EQ(mHeard.typed.size(), 1u);
    // The tags need no entities in the binary form, yet the delegate gets the same kind of string
    // as from an XML reply.
    EXPECT_EQ(mHeard.typed[0], std::make_pair(1u, std::string("<p>binary</p>")));
    EXPECT_TRUE(mHeard.errors.empty());
}
