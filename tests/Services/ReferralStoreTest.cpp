// The referral store's configuration fetch and its helpers: the address check, escaping and the
// request address on tables of known values; the fetch against a real loopback server (what it sends,
// an error page as an answer, a reset, a stalled server, refused addresses); the analytics links and
// the configuration answer as the page receives it (never as script).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "TestServers.h"
#include "referral/network/NetworkAvailability.h"
#include "referral/source/QLNReferralStoreConnectionManager.h"
#include "referral/source/QLNReferralStoreDeviceInfo.h"
#include "referral/source/QLNReferralStoreRequestParser.h"
#include "referral/source/QLNReferralStoreUtility.h"
#include "web/WebView.h"

using namespace Services;
using namespace TestServers;

namespace
{
// Device facts set for one test and put back after it.
class DeviceFactsTest : public ::testing::Test
{
protected:
    // The facts are static and shared by the whole process, so without this reset the screen and
    // locale of one test would reach the next.
    void TearDown() override { QLNReferralStoreDeviceInfo::setPlatformFacts({}); }

    // The language and country are fixed here, so the addresses expected by the tests always
    // contain the locale fr-CA.
    static void setScreen(float width, float height, float scale)
    {
        QLNReferralStoreDeviceInfo::PlatformFacts facts;
        facts.screenWidth = width;
        facts.screenHeight = height;
        facts.screenScale = scale;
        facts.preferredLanguage = "fr";
        facts.countryCode = "CA";
        QLNReferralStoreDeviceInfo::setPlatformFacts(facts);
    }
};

// "JSON.parse(" + one double-quoted literal + ")": every quote inside is escaped.
bool isOneStringLiteralCall(const std::string& text)
{
    const std::string head = "JSON.parse(\"";
    // The size check comes before the last part is cut out. Without it a text with a single quote
    // could match both the head and the tail, and the length computed below would wrap around.
    if (text.rfind(head, 0) != 0 || text.size() < head.size() + 2 || text.substr(text.size() - 2) != "\")")
        return false;
    const std::string inside = text.substr(head.size(), text.size() - head.size() - 2);
    for (size_t index = 0; index < inside.size(); ++index)
    {
        // A backslash takes the next character with it, so an escaped quote is passed over, while
        // a bare quote or a raw control character ends the check with false.
        if (inside[index] == '\\')
            ++index;
        else if (inside[index] == '"' || static_cast<unsigned char>(inside[index]) < 0x20)
            return false;
    }
    return true;
}

constexpr const char* kUserId = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
constexpr const char* kPassword = "00112233445566778899AABBCCDDEEFF0011223344556677";

// Counts are kept instead of flags so that a second report, or a success followed by a failure, is
// noticed.
struct FetchOutcome
{
    int successes = 0;
    int failures = 0;
    std::string data;
};

// The callbacks hold a reference to the outcome, so it must outlive any report the manager can
// still make.
QLNReferralStoreConnectionManager::Delegate recordInto(FetchOutcome& outcome)
{
    QLNReferralStoreConnectionManager::Delegate delegate;
    delegate.didSucceedWithData = [&outcome](QLNReferralStoreConnectionManager&, const std::string& data) {
        ++outcome.successes;
        outcome.data = data;
    };
    delegate.didFailWithError = [&outcome](QLNReferralStoreConnectionManager&, const std::string&) { ++outcome.failures; };
    return delegate;
}
} // namespace

TEST(ReferralStoreUtility, ValidateUrlAcceptsOnlyStoreAddresses)
{
    struct Case
    {
        std::string text;
        bool valid;
    };
    // Accepted addresses use lower-case http or https and end their host in .com or .in. Dots and
    // underscores are refused in a path but allowed after a question mark, where a line break is
    // still refused. A lone slash after the host, a port, and an address with a query of 4096
    // characters are refused too.
    const std::vector<Case> cases = {
        {"https://store.example.com", true},
        {"http://example.in", true},
        {"https://a-b.c.example.com/path/to-page/", true},
        {"https://example.com/a//b", true},
        {"https://example.com/page?x=1&y=a.b_c", true},
        {"https://example.com?anything at all", true},
        {"https://example.org", false},
        {"ftp://example.com", false},
        {"https://example.com/a.b", false},
        {"https://example.com/a_b", false},
        {"https://example.com/", false},
        {"https://example.com:8080/", false},
        {"https://.com", false},
        {"https://com", false},
        {"HTTPS://example.com", false},
        {"https://example.com?line\nbreak", false},
        {"https://example.com?" + std::string(4096, 'q'), false},
        {"", false},
    };
    for (const Case& one : cases)
        EXPECT_EQ(QLNReferralStoreUtility::validateUrl(one.text), one.valid) << one.text;
}

TEST(ReferralStoreUtility, EscapingKeepsUriCharactersAndWritesOtherBytesInUpperCaseHex)
{
    // Known values, as Python's urllib.parse.quote(text, safe="-_.!~*'();/?:@&=+$,") writes them.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abcXYZ019", "abcXYZ019"},
        {"-_.!~*'();/?:@&=+$,", "-_.!~*'();/?:@&=+$,"},
        {"a b", "a%20b"},
        {"\"<>#%{}", "%22%3C%3E%23%25%7B%7D"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {std::string("nul\0x", 5), "nul%00x"},
    };
    // Two classes offer the same escaping, and running both over one table keeps them from
    // drifting apart.
    for (const auto& [text, escaped] : cases)
    {
        EXPECT_EQ(QLNReferralStoreUtility::urlEscapeString(text), escaped) << text;
        EXPECT_EQ(QLNReferralStoreRequestParser::encodeString(text), escaped) << text;
    }
    // Without an address there is nothing to append to, so the pairs are dropped and the result
    // stays empty.
    EXPECT_EQ(QLNReferralStoreUtility::appendQueryToURL("", {{"a", "b"}}), "");
    // Pairs with an empty key or an empty value are left out. Each remaining pair is preceded by
    // an ampersand, even the first, which is why one follows the question mark, and keys are
    // escaped as well as values.
    EXPECT_EQ(QLNReferralStoreUtility::appendQueryToURL("https://x.com?", {{"a", "1 2"}, {"", "x"}, {"b", ""}, {"c d", "3"}}),
              "https://x.com?&a=1%202&c%20d=3");
}

TEST_F(DeviceFactsTest, TheRequestAddressDescribesTheDevice)
{
    struct Case
    {
        float width, height, scale;
        std::string userId;
        std::string expected;
    };
    // A scale of 2 is sent as 2, but 3 is sent as 1. Sizes are rounded to the nearest whole
    // number, so 567.6 becomes 568 and 320.4 becomes 320. The user id is added last, escaped, and
    // left out when empty.
    const std::vector<Case> cases = {
        {320, 480, 2.0f, "", "https://api.example.com/config?&product_id=dadez&locale=fr-CA&device_pixel_ratio=2"
                             "&view_height=480&view_width=320"},
        {768, 1024, 3.0f, "player 7", "https://api.example.com/config?&product_id=dadez&locale=fr-CA"
                                      "&device_pixel_ratio=1&view_height=1024&view_width=768&quillan_id=player%207"},
        {320.4f, 567.6f, 1.0f, "", "https://api.example.com/config?&product_id=dadez&locale=fr-CA"
                                   "&device_pixel_ratio=1&view_height=568&view_width=320"},
    };
    for (const Case& one : cases)
    {
        setScreen(one.width, one.height, one.scale);
        EXPECT_EQ(QLNReferralStoreUtility::generateUrlForGcsUrl("https://api.example.com/config", one.userId),
                  one.expected);
    }
}

TEST(ReferralStoreConnectivity, FlagsOfTheDefaultRouteDecide)
{
    using namespace ReachabilityFlags;
    // No flags at all count the same as flags of 0: no connection.
    EXPECT_FALSE(NetworkAvailability::hasConnectivityForFlags(std::nullopt));
    EXPECT_FALSE(NetworkAvailability::hasConnectivityForFlags(0));
    EXPECT_TRUE(NetworkAvailability::hasConnectivityForFlags(Reachable));
    EXPECT_FALSE(NetworkAvailability::hasConnectivityForFlags(Reachable | ConnectionRequired));
    // A required connection still counts when it comes up by itself, on traffic or on demand.
    // InterventionRequired takes that away again, and IsCarrierNetwork overrides both.
    EXPECT_TRUE(NetworkAvailability::hasConnectivityForFlags(Reachable | ConnectionRequired | ConnectionOnTraffic));
    EXPECT_TRUE(NetworkAvailability::hasConnectivityForFlags(Reachable | ConnectionRequired | ConnectionOnDemand));
    EXPECT_FALSE(NetworkAvailability::hasConnectivityForFlags(Reachable | ConnectionRequired | ConnectionOnDemand |
                                                              InterventionRequired));
    EXPECT_TRUE(NetworkAvailability::hasConnectivityForFlags(Reachable | ConnectionRequired | InterventionRequired |
                                                             IsCarrierNetwork));
}

TEST_F(DeviceFactsTest, TheFetchSendsTheDeviceAndCredentialsAndHandsBackTheWholeAnswer)
{
    setScreen(320, 480, 2.0f);
    FaultServer server;
    const std::string answer = R"({"apps":[{"name":"Other game","url":"https://store.example.com/a"}]})";
    server.serve("/mobilenetwork/referralstore/v1/config", answer);
    // The loopback settings are what allow the credentials over plain http to the test server; a
    // manager made without them refuses, as a later test shows.
    QLNReferralStoreConnectionManager manager({kUserId, kPassword}, loopbackSettings());
    manager.setUserAgent("TestAgent/1.0");
    FetchOutcome outcome;
    ASSERT_TRUE(manager.fetchConfigDetailForUrl(server.baseURL() + "/mobilenetwork/referralstore/v1/config",
                                                "qla_user_id", recordInto(outcome)));
    // The wait ends on a success or a failure, so a failed fetch is reported by the checks below
    // and not by running out of time.
    ASSERT_TRUE(pumpUntil([&] { return outcome.successes + outcome.failures > 0; }));
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.data, answer);

    const auto seen = server.requestHeaders();
    // One request is expected, and the assertion guards the call to front on the next line.
    ASSERT_EQ(seen.size(), 1u);
    const auto& headers = seen.front();
    EXPECT_EQ(headers.at("Authorization"), std::string("FD ") + kUserId + ":" + kPassword);
    EXPECT_EQ(headers.at("Accept"), "application/json");
    EXPECT_EQ(headers.at("User-Agent"), "TestAgent/1.0");
    EXPECT_NE(headers.at("Accept-Encoding").find("gzip"), std::string::npos);
    // The target is the path with its query, so this line checks that the device facts set above
    // and the user id travel in the address.
    EXPECT_EQ(headers.at(":target"), "/mobilenetwork/referralstore/v1/config?&product_id=dadez&locale=fr-CA"
                                     "&device_pixel_ratio=2&view_height=480&view_width=320&quillan_id=qla_user_id");
    // Nothing more arrives.
    pumpUntil([] { return false; }, 5);
    // The sum is checked again after more pumping, so a late second report of either kind would
    // fail the test.
    EXPECT_EQ(outcome.successes + outcome.failures, 1);
}

TEST(ReferralStoreFetch, AnErrorPageIsAnAnswerAndTransportFaultsAreFailures)
{
    FaultServer server;
    struct Case
    {
        std::string url;
        bool succeeds;
        std::string data;
    };
    // A status of 500 or 404 still delivers a body and counts as a success with that body. A
    // reset, an answer cut short and a server that never finishes deliver no whole body and count
    // as failures.
    const std::vector<Case> cases = {
        {server.baseURL() + "/error500", true, "<html>server error</html>"},
        {server.baseURL() + "/notfound", true, "gone"},
        {server.resetURL(), false, ""},
        {server.baseURL() + "/truncated", false, ""},
        {server.baseURL() + "/stall", false, ""},
    };
    server.serve("/notfound", "gone", 404);
    HttpSettings settings = loopbackSettings();
    // The stalled server: the whole fetch may take one second here (30 in the game).
    settings.timeoutSeconds = 1;
    for (const Case& one : cases)
    {
        SCOPED_TRACE(one.url);
        QLNReferralStoreConnectionManager manager({kUserId, kPassword}, settings);
        FetchOutcome outcome;
        // Starting succeeds even for the addresses that fail later; those faults arrive through
        // the delegate and not through the return value.
        ASSERT_TRUE(manager.fetchConfigDetailForUrl(one.url, "", recordInto(outcome)));
        ASSERT_TRUE(pumpUntil([&] { return outcome.successes + outcome.failures > 0; }));
        EXPECT_EQ(outcome.successes, one.succeeds ? 1 : 0);
        EXPECT_EQ(outcome.failures, one.succeeds ? 0 : 1);
        if (one.succeeds)
        {
            EXPECT_EQ(outcome.data, one.data);
        }
    }
}

TEST(ReferralStoreFetch, ARedirectIsNotFollowedWithTheCredentials)
{
    FaultServer server;
    // The redirect's target is served with a recognisable body, so if the redirect were followed,
    // the word apps would turn up in the outcome.
    server.serve("/config/moved-here", R"({"apps":[]})");
    QLNReferralStoreConnectionManager manager({kUserId, kPassword}, loopbackSettings());
    FetchOutcome outcome;
    ASSERT_TRUE(manager.fetchConfigDetailForUrl(server.baseURL() + "/config/moved", "", recordInto(outcome)));
    ASSERT_TRUE(pumpUntil([&] { return outcome.successes + outcome.failures > 0; }));
    // The redirect is the answer (as any other status is); its target is never asked.
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.data.find("apps"), std::string::npos);
    pumpUntil([] { return false; }, 5);
    const auto seen = server.requestHeaders();
    // The number of requests is checked as well as the body, because a second request would
    // already have carried the credentials to another address.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front().at(":path"), "/config/moved");
}

TEST(ReferralStoreFetch, AFetchThatCannotStartTellsNothingAndSendsNothing)
{
    FaultServer server;
    FetchOutcome outcome;
    QLNReferralStoreConnectionManager loopback({kUserId, kPassword}, loopbackSettings());
    // An empty delegate, an empty address and a user id of 5000 characters are each refused before
    // anything is sent.
    EXPECT_FALSE(loopback.fetchConfigDetailForUrl(server.baseURL() + "/c", "", {}));
    EXPECT_FALSE(loopback.fetchConfigDetailForUrl("", "", recordInto(outcome)));
    EXPECT_FALSE(loopback.fetchConfigDetailForUrl(server.baseURL() + "/c", std::string(5000, 'u'), recordInto(outcome)));
    // Credentials never go over plain http away from the test setting.
    QLNReferralStoreConnectionManager plain({kUserId, kPassword});
    // The same server address is refused here because this manager was made without the loopback
    // settings.
    EXPECT_FALSE(plain.fetchConfigDetailForUrl(server.baseURL() + "/c", "", recordInto(outcome)));
    pumpUntil([] { return false; }, 5);
    // The false return value is the one sign of refusal: the delegate is not called as well, so a
    // caller has to check the result.
    EXPECT_EQ(outcome.successes + outcome.failures, 0);
    EXPECT_TRUE(server.requestHeaders().empty());
}

TEST(ReferralStoreFetch, ALetGoFetchTellsNothing)
{
    FaultServer server;
    server.serve("/c", "{}");
    FetchOutcome outcome;
    {
        // The manager is destroyed at the end of this block while its fetch may still be under
        // way. The outcome is declared outside, so a late callback would be counted and not write
        // to a dead object.
        QLNReferralStoreConnectionManager manager({kUserId, kPassword}, loopbackSettings());
        ASSERT_TRUE(manager.fetchConfigDetailForUrl(server.baseURL() + "/c", "", recordInto(outcome)));
    }
    pumpUntil([] { return false; }, 20);
    EXPECT_EQ(outcome.successes + outcome.failures, 0);
}

TEST(ReferralStoreParser, AnalyticsLinksGiveTheirPairsEscaped)
{
    using Pairs = QLNReferralStoreRequestParser::Pairs;
    struct Case
    {
        std::string url;
        Pairs pairs;
    };
    // A repeated key keeps its last value, and a value ends at a second equals sign, so a=b=c
    // gives a. An address that validateUrl would refuse empties the whole result, including the
    // pairs beside it. Escapes already present are not escaped twice: %3C stays as it is while the
    // bare quote becomes %22.
    const std::vector<Case> cases = {
        {"qlaanalytics://x?Creative=Banner&Type=null", {{"Creative", "Banner"}, {"Type", "null"}}},
        {"qlaanalytics://x?Offer=Two%20Words&Offer=Last", {{"Offer", "Last"}}},
        {"qlaanalytics://x?Message=a=b=c", {{"Message", "a"}}},
        {"qlaanalytics://x?URL=https://store.example.com/app&Type=Tap",
         {{"URL", "https://store.example.com/app"}, {"Type", "Tap"}}},
        {"qlaanalytics://x?Type=Tap&URL=https://evil.example.org/", {}},
        {"qlaanalytics://x?https://example.com/page", {}},
        {"qlaanalytics://x?Creative=%3Cb%3E\"", {{"Creative", "%3Cb%3E%22"}}},
        {"qlaanalytics://x?Flag", {{"Flag", ""}}},
        {"", {}},
    };
    for (const Case& one : cases)
        EXPECT_EQ(QLNReferralStoreRequestParser::analyticsDataDict(one.url), one.pairs) << one.url;
}

TEST(ReferralStoreParser, TheConfigurationReachesThePageAsAStringLiteralNeverAsScript)
{
    std::string reason;
    // The answer is turned into a JSON.parse call around a quoted copy of the text, and
    // configScript then wraps that call in the page's function. The page therefore parses the text
    // as data.
    const auto plain = QLNReferralStoreRequestParser::configScriptArgument(R"({"a":[1,2]})", reason);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, R"(JSON.parse("{\"a\":[1,2]}"))");
    EXPECT_EQ(QLNReferralStoreRequestParser::configScript(*plain), R"(getGCSData(JSON.parse("{\"a\":[1,2]}")))");

    // Text that would end the literal, the call or a script element stays inside the literal.
    const auto hostile = QLNReferralStoreRequestParser::configScriptArgument(
        "{\"x\":\"\\\"); alert(1); (\\\"</script>\\u2028\"}", reason);
    ASSERT_TRUE(hostile.has_value());
    // The closing tag has to be broken up even inside the literal, because an HTML parser looks
    // for it without regard to script quotes.
    EXPECT_EQ(hostile->find("</script>"), std::string::npos);
    EXPECT_TRUE(isOneStringLiteralCall(*hostile)) << *hostile;
    EXPECT_NE(hostile->find("\\u2028"), std::string::npos);

    // In order: nothing, script instead of JSON, JSON cut short, a byte that is not valid UTF-8,
    // 70 nested arrays, which are well formed but too deep, and a text one byte over the size
    // limit.
    const std::vector<std::string> refused = {
        "", "alert(1)", "{\"a\":", "{\"a\":\"\xff\"}", std::string(70, '[') + std::string(70, ']'),
        std::string(QLNReferralStoreRequestParser::kMaxConfigBytes + 1, ' '),
    };
    for (const std::string& answer : refused)
    {
        // The reason is cleared first, so that text left from the previous answer cannot pass for
        // a new one.
        reason.clear();
        EXPECT_FALSE(QLNReferralStoreRequestParser::configScriptArgument(answer, reason).has_value()) << answer.substr(0, 40);
        EXPECT_FALSE(reason.empty());
    }
}

TEST(WebViewText, StringLiteralsAndPageLinks)
{
    EXPECT_EQ(scriptStringLiteral("plain"), "\"plain\"");
    EXPECT_EQ(scriptStringLiteral("a\"b\\c\nd"), "\"a\\\"b\\\\c\\nd\"");
    // These characters have a meaning in HTML, so they are written as numeric escapes; the script
    // still sees the same text.
    EXPECT_EQ(scriptStringLiteral("<'&>"), "\"\\u003C\\u0027\\u0026\\u003E\"");
    // The three bytes are the UTF-8 form of U+2028, a line separator, which older JavaScript
    // engines treat as the end of a line inside a string literal.
    EXPECT_EQ(scriptStringLiteral("\xe2\x80\xa8"), "\"\\u2028\"");

    // Tag and attribute names match in either case, while the address keeps its own capitals.
    EXPECT_EQ(firstLinkInHtml("<html><body><A HREF=\"https://Shop.example.com/X\">go</a></body></html>"),
              "https://Shop.example.com/X");
    // A link with a script scheme is passed over and the search goes on to the next one. An
    // address without quotes ends at the closing bracket.
    EXPECT_EQ(firstLinkInHtml("<a href='javascript:alert(1)'>x</a><a href=http://b.example.com/>y</a>"),
              "http://b.example.com/");
    // The tag name has to match as a whole, so abbr is not taken for a link. The same holds for
    // attributes: data-href does not count as href.
    EXPECT_EQ(firstLinkInHtml("<abbr href=\"https://no.example.com\">x</abbr>"), "");
    EXPECT_EQ(firstLinkInHtml("<a data-href=\"https://no.example.com\" href=\"https://yes.example.com\">"),
              "https://yes.example.com");
    // With the second argument true, the source of an image is accepted too when the page has no
    // link.
    EXPECT_EQ(firstLinkInHtml("<html><body><img src=\"https://img.example.com/a.png\"/></body></html>", true),
              "https://img.example.com/a.png");
    // An address whose quote is never closed is dropped, not returned in part.
    EXPECT_EQ(firstLinkInHtml("<a href=\"https://unterminated"), "");
    EXPECT_EQ(firstLinkInHtml(""), "");
}
