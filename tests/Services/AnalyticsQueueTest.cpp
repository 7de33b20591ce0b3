// The analytics client and its persistent queue against the loopback collector: events signed, stored
// and acknowledged; the same event in one second queued once; posting withheld; answers that fail,
// stall or are cut off; the queue file read back at the next launch, bounded, and set aside when damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Services/AnalyticsTestSupport.h"
#include "analytics/QLAPersistentAnalyticsConnection.h"
#include "analytics/QueueFileWriter.h"
#include "plist/BinaryArrayOfMaps.h"

using Services::PlistValue;
using TestServers::Collector;

namespace
{
// Each test drives one client against the collector of the fixture. Since client() returns the
// client that already exists, a test that stands for a new launch must call destroy() first, and
// resetEndFlag() too, because the end flag belongs to the process and outlives the client.
class AnalyticsQueueTest : public TestServers::AnalyticsServiceTest
{
protected:
    Services::QLAAnalytics& client() { return TestServers::makeAnalyticsClient(mCollector); }
    Services::QLAPersistentAnalyticsConnection& queue() { return *client().connection(); }

    bool pumpUntil(const std::function<bool()>& done) { return TestServers::pumpUntil(done); }

    // Requests answer in any order: rows are found by their method.
    static const Collector::Stored& row(const std::vector<Collector::Stored>& stored, const std::string& method)
    {
        // The function returns a reference, so the empty row has to outlive the call. After the
        // failure is recorded, reading a field of it with at() throws and ends the test. A row
        // that is found lives in the caller's vector and is valid only as long as that is.
        static const Collector::Stored none;
        for (const Collector::Stored& each : stored)
            if (each.method == method)
                return each;
        ADD_FAILURE() << "nothing stored for " << method;
        return none;
    }

    // A stored queue file of the given maps in the XML form earlier versions wrote, padded with a
    // comment to the given size.
    void writeXmlStoredQueue(const std::vector<Services::ParamMap>& maps, size_t padTo = 0)
    {
        PlistValue root = PlistValue::array();
        for (const auto& map : maps)
        {
            PlistValue entry = PlistValue::dictionary();
            for (const auto& [key, value] : map)
                entry.set(key, value);
            root.append(std::move(entry));
        }
        std::string bytes = Services::writePropertyList(root);
        // A size of zero, or one the document already reaches, leaves the text as it is.
        if (padTo > bytes.size())
        {
            const size_t at = bytes.find("<plist");
            // The eight bytes are the comment's own: four to open it, three to close it and the
            // line break. A document of 500 bytes padded to 1000 gets 492 filler characters, and
            // 500 + 492 + 8 is 1000. The size asked for must be at least eight bytes above the
            // document's, since the unsigned subtraction would wrap round otherwise.
            const size_t filler = padTo - bytes.size() - 8;
            bytes.insert(at, "<!--" + std::string(filler, 'x') + "-->\n");
        }
        TestServers::writeFile(queueFile(), bytes);
    }
};
} // namespace

TEST_F(AnalyticsQueueTest, EventsAreSignedStoredOnceAndAcknowledged)
{
    Services::QLAAnalytics& analytics = client();
    analytics.logAnalyticsEventAppStart();
    analytics.logAnalyticsEvent(std::string("game_action"), TestServers::context({{"level", "3"}}));
    // An absent context is not the same as none given: this call still posts a data field, with
    // empty text, while the call with only a name below posts no such field.
    analytics.logAnalyticsEvent(std::string("payment_action"), std::nullopt);
    analytics.logAnalyticsEvent("app_background");
    ASSERT_TRUE(pumpUntil([&] { return analytics.connection()->queueLength() == 0; }));
    // The queue can be empty in memory before its file has caught up, so the check for the file
    // further down needs this wait.
    analytics.connection()->waitUntilPersisted();

    EXPECT_EQ(mCollector.rejected(), 0) << (mCollector.rejections().empty() ? "" : mCollector.rejections()[0]);
    const std::vector<Collector::Stored> stored = mCollector.stored();
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(row(stored, "app_start").fields.at("is_new_user"), "1");
    EXPECT_EQ(row(stored, "app_start").fields.at("QLALibVersion"), "3.0.1");
    EXPECT_EQ(row(stored, "game_action").fields.at("tag"), "game_action");
    EXPECT_EQ(row(stored, "game_action").data, "{ \"level\" : \"3\"  }");
    // The caller gives no tag; the client picks it from the event's name, and for this event the
    // tag differs from the name.
    EXPECT_EQ(row(stored, "payment_action").fields.at("tag"), "money");
    EXPECT_EQ(row(stored, "payment_action").data, "") << "an absent context posts empty text";
    EXPECT_EQ(row(stored, "app_background").fields.count("tag"), 0u);
    EXPECT_EQ(row(stored, "app_background").fields.count("data"), 0u) << "an event without context posts no data";
    for (const Collector::Stored& row : stored)
    {
        EXPECT_EQ(row.sessionHash, analytics.backend()->sessionID());
        EXPECT_EQ(row.fields.at("m_token").size(), 64u);
        EXPECT_EQ(row.fields.count("ios_advertising_id"), 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(queueFile())) << "nothing left to keep";

    // The next launch's start event is not a new user's.
    Services::QLAAnalytics::destroy();
    // With the client destroyed and the flag of the process cleared, the next client() call
    // behaves like a new launch on the same folder, which is what turns is_new_user to 0.
    Services::QLAPersistentAnalyticsConnection::resetEndFlag();
    client().logAnalyticsEventAppStart();
    ASSERT_TRUE(pumpUntil([&] { return mCollector.storedCount() == 5; }));
    EXPECT_EQ(mCollector.stored()[4].fields.at("is_new_user"), "0") << "the fifth arrived after the first four";
}

TEST_F(AnalyticsQueueTest, TheSameEventInOneSecondIsSentTwiceButQueuedOnce)
{
    Services::QLAPersistentAnalyticsConnection& connection = queue();
    const Services::ParamMap sameSecond{{"timestamp", PlistValue::string("1765800000")}};
    // The name and the second decide whether two events are the same; the differing n plays no
    // part. The second call therefore adds nothing to the queue, yet it is still sent, which is
    // why two requests arrive for a queue length of one.
    connection.analyticsEvent("game_action", TestServers::context({{"n", "1"}}), sameSecond);
    connection.analyticsEvent("game_action", TestServers::context({{"n", "2"}}), sameSecond);
    EXPECT_EQ(connection.queueLength(), 1u);
    // Both conditions are needed: the queue may already be empty after the first answer while the
    // second request is still on its way.
    ASSERT_TRUE(pumpUntil([&] { return mCollector.requests() == 2 && connection.queueLength() == 0; }));
    EXPECT_EQ(mCollector.storedCount(), 2);
    EXPECT_EQ(mCollector.stored()[0].timestamp, "1765800000") << "an extra field replaces the core value, signed";
}

TEST_F(AnalyticsQueueTest, WithPostingWithheldOnlyTheEndEventGoesOut)
{
    Services::QLAAnalytics& analytics = client();
    analytics.setCanUseNetwork(false);
    analytics.logAnalyticsEvent(std::string("game_action"), TestServers::context({{"n", "1"}}));
    analytics.logAnalyticsEvent(std::string("page_view"), TestServers::context({{"n", "2"}}));
    // Posting is withheld, so this flush must leave both events where they are; the request count
    // below would show it if it did not.
    analytics.flushAnalyticsQueue();
    analytics.logAnalyticsEventAppQuit();
    analytics.logAnalyticsEventAppQuit();
    // The two held events and the end event make three; the length falls to two once the end event
    // has been acknowledged.
    ASSERT_TRUE(pumpUntil([&] { return analytics.connection()->queueLength() == 2; }));
    EXPECT_EQ(mCollector.requests(), 1) << "one end event a process";
    EXPECT_EQ(mCollector.stored()[0].method, "app_end");
    EXPECT_EQ(analytics.connection()->queueLength(), 2u);

    // Allowed again: the next flush sends what waited.
    analytics.setCanUseNetwork(true);
    analytics.flushAnalyticsQueue();
    ASSERT_TRUE(pumpUntil([&] { return analytics.connection()->queueLength() == 0; }));
    // The end event sent earlier and the two that waited make three.
    EXPECT_EQ(mCollector.storedCount(), 3);
}

TEST_F(AnalyticsQueueTest, RestrictedTrackingDropsCustomEventsButNotTheStandardOnes)
{
    Services::QLAAnalytics& analytics = client();
    analytics.setRestrictedTracking(true);
    // The console text is checked next, so logging is switched on before the event that is to be
    // dropped.
    analytics.setDebugLogging(true);
    analytics.logAnalyticsEvent(std::string("game_action"), TestServers::context({{"n", "1"}}));
    // Searching backwards from position zero can only match at the very start, so this is a test
    // for a prefix.
    EXPECT_EQ(analytics.lastConsoleText().rfind("QLAAnalytics Event:\nNOTE: \"restrictedTracking\" is set to ON", 0), 0u);
    // An event without a name counts as a custom one and is dropped as well.
    analytics.logAnalyticsEvent(std::nullopt, TestServers::context({{"n", "2"}}));
    analytics.logAnalyticsEventAppStart();
    // An empty queue alone would prove nothing here, as the dropped events never enter it; the
    // wait also asks for the one stored event.
    ASSERT_TRUE(pumpUntil([&] { return analytics.connection()->queueLength() == 0 && mCollector.storedCount() == 1; }));
    EXPECT_EQ(mCollector.stored()[0].method, "app_start");

    analytics.setRestrictedTracking(false);
    analytics.logAnalyticsEvent(std::nullopt, TestServers::context({{"n", "3"}}));
    ASSERT_TRUE(pumpUntil([&] { return mCollector.storedCount() == 2; }));
    // With the restriction lifted, an event without a name goes out under this method name.
    EXPECT_EQ(mCollector.stored()[1].method, "nil_scope");
}

TEST_F(AnalyticsQueueTest, FailedEventsWaitInTheFileAndGoOutOnceAtTheNextLaunch)
{
    mCollector.setMode(Collector::Mode::Fail);
    {
        Services::QLAAnalytics& analytics = client();
        // Stamped a second apart, as events of one name are when they are kept apart.
        for (int n = 0; n < 5; ++n)
            analytics.logAnalyticsEvent(std::string("game_action"),
                                        TestServers::context({{"n", std::to_string(n).c_str()}}),
                                        Services::ParamMap{{"timestamp", PlistValue::string(std::to_string(1765800000 + n))}});
        // The collector counts a request when it arrives, which is before the client has dealt
        // with the refusal. The drain that follows runs the work waiting on the main-thread queue,
        // so that the length is read after the refusals had their chance to remove something.
        ASSERT_TRUE(pumpUntil([&] { return mCollector.requests() == 5; }));
        Services::MainThreadQueue::shared().drain();
        EXPECT_EQ(analytics.connection()->queueLength(), 5u) << "refused answers stay queued";
        Services::QLAAnalytics::destroy();
    }
    ASSERT_TRUE(std::filesystem::exists(queueFile()));
    EXPECT_TRUE(Services::isBinaryPropertyList(TestServers::readFile(queueFile()))) << "the queue file is binary";

    mCollector.setMode(Collector::Mode::Accept);
    Services::QLAPersistentAnalyticsConnection::resetEndFlag();
    Services::QLAAnalytics& next = client();
    // The file is read while the client is being made, so all five are there before any answer has
    // been pumped.
    EXPECT_EQ(next.connection()->queueLength(), 5u);
    ASSERT_TRUE(pumpUntil([&] { return next.connection()->queueLength() == 0; }));
    next.connection()->waitUntilPersisted();
    std::vector<std::string> data;
    for (const Collector::Stored& each : mCollector.stored())
        data.push_back(each.data);
    // Requests may arrive in any order. The numbers have one digit each, so sorting the texts also
    // puts them in number order.
    std::sort(data.begin(), data.end());
    ASSERT_EQ(data.size(), 5u);
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(data[static_cast<size_t>(n)], "{ \"n\" : \"" + std::to_string(n) + "\"  }");
    EXPECT_EQ(mCollector.rejected(), 0) << "stored requests keep their stamp and signature";
    EXPECT_EQ(mCollector.repeats(), 0);
    EXPECT_FALSE(std::filesystem::exists(queueFile()));
}

TEST_F(AnalyticsQueueTest, StalledAnswersAreNotSentAgainAndCutOffAnswersAreStoredOnce)
{
    Services::QLAAnalytics& analytics = client();
    mCollector.setMode(Collector::Mode::Stall);
    analytics.logAnalyticsEvent(std::string("game_action"), TestServers::context({{"n", "stalled"}}));
    ASSERT_TRUE(pumpUntil([&] { return mCollector.requests() == 1; }));
    // The answer is still held back at this point, so each flush meets an entry that is in flight
    // and must pass over it. Sending it again would raise the request count checked below.
    analytics.flushAnalyticsQueue();
    analytics.flushAnalyticsQueue();
    mCollector.release();
    ASSERT_TRUE(pumpUntil([&] { return analytics.connection()->queueLength() == 0; }));
    EXPECT_EQ(mCollector.requests(), 1) << "a request on its way is not sent again";

    // In this mode the collector stores the event but breaks off its answer, so the client cannot
    // know that it arrived and has to keep it.
    mCollector.setMode(Collector::Mode::Drop);
    // The counter belongs to the process and may already stand above zero, so only its growth is
    // looked at.
    const int failuresBefore = Services::BackendConnectionFailure::postedCount();
    analytics.logAnalyticsEvent(std::string("game_action"), TestServers::context({{"n", "dropped"}}));
    // The failure has to be posted and the entry must be out of flight before the next flush,
    // because a flush skips an entry that is still in flight.
    ASSERT_TRUE(pumpUntil([&] {
        return Services::BackendConnectionFailure::postedCount() > failuresBefore
            && !analytics.connection()->queued().front()->inFlight();
    }));
    EXPECT_EQ(analytics.connection()->queueLength(), 1u) << "a cut-off answer is no acknowledgement";
    mCollector.setMode(Collector::Mode::Accept);
    analytics.flushAnalyticsQueue();
    ASSERT_TRUE(pumpUntil([&] { return analytics.connection()->queueLength() == 0; }));
    // One stalled and one cut-off event are stored, although three requests were made for them in
    // all.
    EXPECT_EQ(mCollector.storedCount(), 2);
    EXPECT_EQ(mCollector.repeats(), 1) << "the second arrival of the cut-off request is not stored again";
}

TEST_F(AnalyticsQueueTest, TheStoredFileIsReadUpToItsBoundAndSetAsideWhenDamaged)
{
    mCollector.setMode(Collector::Mode::Fail);
    Services::ParamMap stored{{"method", PlistValue::string("game_action")},
                              {"timestamp", PlistValue::string("1765800000")},
                              {"api_sig", PlistValue::string("x")}};
    // The bound itself is still accepted: a file of exactly kMaxFileBytes gives back its one
    // entry, and a file one byte longer gives back none.
    const struct
    {
        size_t size;
        size_t restored;
    } cases[] = {{Services::QueueFileWriter::kMaxFileBytes, 1}, {Services::QueueFileWriter::kMaxFileBytes + 1, 0}};
    for (const auto& c : cases)
    {
        writeXmlStoredQueue({stored}, c.size);
        // This guards the padding: were the size off by a byte, the two cases would no longer
        // stand on either side of the bound.
        ASSERT_EQ(std::filesystem::file_size(queueFile()), c.size);
        Services::QLAPersistentAnalyticsConnection::resetEndFlag();
        EXPECT_EQ(queue().queueLength(), c.restored) << c.size;
        // The client goes before its file, so that it cannot write the file again after the
        // removal, and the next case starts from its own file alone.
        Services::QLAAnalytics::destroy();
        std::filesystem::remove(queueFile());
    }

    // The text breaks off inside a key, so no entry is complete and the queue starts empty.
    TestServers::writeFile(queueFile(), "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>me");
    EXPECT_EQ(queue().queueLength(), 0u);
    EXPECT_TRUE(std::filesystem::exists(queueFile().string() + ".damaged"));
}

TEST_F(AnalyticsQueueTest, AnXmlQueueFileFromBeforeIsRestoredAndWrittenAgainAsBinary)
{
    mCollector.setMode(Collector::Mode::Fail);
    // The entries mix what a conversion could lose: an integer beside texts, quotation marks, and
    // letters beyond ASCII.
    const std::vector<Services::ParamMap> maps{
        {{"method", PlistValue::string("game_action")},
         {"timestamp", PlistValue::string("1765800000")},
         {"api_sig", PlistValue::string("x")},
         {"is_new_user", PlistValue::integer(1)}},
        {{"method", PlistValue::string("app_start")},
         {"timestamp", PlistValue::string("1765800001")},
         {"data", PlistValue::string("{ \"\u00e9t\u00e9\" : \"1\" }")}},
    };
    writeXmlStoredQueue(maps);
    ASSERT_FALSE(Services::isBinaryPropertyList(TestServers::readFile(queueFile())));

    Services::QLAPersistentAnalyticsConnection& restored = queue();
    EXPECT_EQ(restored.queueLength(), 2u);
    ASSERT_TRUE(pumpUntil([&] { return mCollector.requests() == 2; }));
    // The order matters: the refusals are handled first, then the writer is waited for, and only
    // then is the file read. Read earlier, it could still be the XML one.
    Services::MainThreadQueue::shared().drain();
    restored.waitUntilPersisted();
    const std::string bytes = TestServers::readFile(queueFile());
    EXPECT_TRUE(Services::isBinaryPropertyList(bytes)) << "refused requests are written back in the binary form";
    std::vector<Services::ParamMap> again;
    std::string error;
    ASSERT_TRUE(Services::QLAPersistentAnalyticsConnection::parseStoredQueue(bytes, again, error)) << error;
    ASSERT_EQ(again.size(), maps.size());
    // Each original key must come back with its type as well as its value, so an integer that
    // returned as text would fail. Keys added on the way would go unnoticed here.
    for (size_t i = 0; i < maps.size(); ++i)
        for (const auto& [key, value] : maps[i])
        {
            ASSERT_EQ(again[i].count(key), 1u) << key;
            EXPECT_EQ(again[i].at(key).type(), value.type()) << key;
            EXPECT_EQ(again[i].at(key).text(), value.text()) << key;
            EXPECT_EQ(again[i].at(key).integerValue(), value.integerValue()) << key;
        }
    Services::QLAAnalytics::destroy();

    // The binary file reads back the same way at the launch after, and is written again unchanged.
    Services::QLAPersistentAnalyticsConnection::resetEndFlag();
    EXPECT_EQ(queue().queueLength(), 2u);
    // The collector's count runs on across launches: two requests from the first and two from this
    // one.
    ASSERT_TRUE(pumpUntil([&] { return mCollector.requests() == 4; }));
    Services::MainThreadQueue::shared().drain();
    queue().waitUntilPersisted();
    EXPECT_EQ(queue().queueLength(), 2u);
    EXPECT_EQ(TestServers::readFile(queueFile()), bytes) << "a binary file round-trips byte for byte";

    // A damaged binary file is set aside like a damaged XML one.
    Services::QLAAnalytics::destroy();
    Services::QLAPersistentAnalyticsConnection::resetEndFlag();
    // A binary property list ends in a 32-byte trailer that tells where its objects lie. Cutting
    // ten bytes off leaves that trailer incomplete.
    TestServers::writeFile(queueFile(), bytes.substr(0, bytes.size() - 10));
    EXPECT_EQ(queue().queueLength(), 0u);
    EXPECT_TRUE(std::filesystem::exists(queueFile().string() + ".damaged"));
}

TEST_F(AnalyticsQueueTest, TheQueueFileNeverPassesItsBound)
{
    // Two hundred entries of over 4000 characters each come to more than 800,000 bytes, enough to
    // force some out. The vector has its full size from the start, so the pointers collected below
    // stay valid.
    std::vector<Services::ParamMap> maps(200);
    std::vector<const Services::ParamMap*> entries;
    for (size_t i = 0; i < maps.size(); ++i)
    {
        maps[i]["method"] = PlistValue::string("game_action");
        maps[i]["data"] = PlistValue::string(std::to_string(i) + std::string(4000, 'd'));
        entries.push_back(&maps[i]);
    }
    size_t dropped = 0;
    const std::string bytes = Services::QueueFileWriter::serialise(entries, dropped);
    EXPECT_LE(bytes.size(), Services::QueueFileWriter::kMaxFileBytes);
    EXPECT_GT(dropped, 0u);
    EXPECT_TRUE(Services::isBinaryPropertyList(bytes));
    // As many as fit are kept: the next older one would take the file past its bound.
    const std::vector<const Services::ParamMap*> oneMore(entries.begin() + std::ptrdiff_t(dropped - 1), entries.end());
    EXPECT_GT(Services::writeBinaryArrayOfMaps(oneMore).size(), Services::QueueFileWriter::kMaxFileBytes);
    std::vector<Services::ParamMap> kept;
    std::string error;
    ASSERT_TRUE(Services::QLAPersistentAnalyticsConnection::parseStoredQueue(bytes, kept, error)) << error;
    ASSERT_EQ(kept.size(), maps.size() - dropped);
    EXPECT_EQ(kept.back().at("data").text().substr(0, 7), "199dddd") << "the newest are kept";
    // The number at the front varies in length, so the compared length follows it: with 70
    // dropped, six characters are compared with 70dddd.
    EXPECT_EQ(kept.front().at("data").text().substr(0, std::to_string(dropped).size() + 4),
              std::to_string(dropped) + "dddd")
        << "in queue order, from the oldest kept";
}

TEST_F(AnalyticsQueueTest, ComingBackFromTheBackgroundFlushesTheQueueLater)
{
    Services::QLAAnalytics& analytics = client();
    mCollector.setMode(Collector::Mode::Fail);
    analytics.appBackgroundNotification();
    ASSERT_TRUE(pumpUntil([&] { return mCollector.requests() == 1; }));
    Services::MainThreadQueue::shared().drain();
    // Going to the background also saves the session ID in the user defaults, under exactly this
    // key.
    EXPECT_EQ(Services::UserDefaults::standard().text("SessionIdentifer"), analytics.backend()->sessionID());
    EXPECT_TRUE(std::filesystem::exists(queueFile()));

    mCollector.setMode(Collector::Mode::Accept);
    analytics.appForegroundNotification();
    EXPECT_TRUE(analytics.connection()->flushScheduled()) << "its own file: a flush three seconds later";
    ASSERT_TRUE(pumpUntil([&] { return mCollector.storedCount() == 1; }));
    EXPECT_EQ(mCollector.stored()[0].method, "app_foreground");
    // The wait calls update() at each check so that the scheduled flush can run; until then the
    // refused background event stays queued.
    ASSERT_TRUE(TestServers::pumpUntil([&] {
        analytics.update();
        return analytics.connection()->queueLength() == 0;
    }));
    // The foreground event went out at once and the refused background event with the later flush,
    // which makes two.
    EXPECT_EQ(mCollector.storedCount(), 2);
}

TEST_F(AnalyticsQueueTest, AnAddressThatIsNotAllowedFailsWithoutSendingAnything)
{
    // Empty settings take away the permission for plain http to the loopback address, and they are
    // in place before the client sends anything.
    Services::QLAConnectionQueueManager::sharedConnectionQueueManager().setHttpSettings({});
    Services::QLAAnalytics& analytics = client();
    analytics.logAnalyticsEvent(std::string("game_action"), TestServers::context({{"n", "1"}}));
    // The request fails on the client's side, so the sign to wait for is the entry leaving flight,
    // not a count at the collector. The entry stays queued like any other failed one.
    ASSERT_TRUE(pumpUntil([&] { return !analytics.connection()->queued().front()->inFlight(); }));
    EXPECT_EQ(mCollector.requests(), 0) << "plain http to the collector needs the loopback setting";
    EXPECT_EQ(analytics.connection()->queueLength(), 1u);
}

TEST_F(AnalyticsQueueTest, ASecondConstructionReturnsTheFirstClient)
{
    Services::QLAAnalytics& first = client();
    // All the arguments differ from the first call's and none of them takes effect: the same
    // object comes back, still with the collector's address.
    Services::QLAAnalytics& second
        = Services::QLAAnalytics::initWithURL("https://other.example.test/", "k", "s", false, {});
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.backend()->URL(), mCollector.analyticsURL());
}
