// The service library's encodings on tables of known values. Every expected value was computed apart
// from this code:
//   encoders:   Python 3, urllib.parse.quote(text.encode(), safe="-_.!~*'();@$,") for the address
//               encoder and safe="-_.~" for the parameter encoder;
//   signatures: Python 3, base64.b64encode(hmac.new((secret + "&").encode(), base.encode(),
//               hashlib.sha1).digest()) of the base built by the protocol's rules, then the parameter
//               encoder above;
//   scrambling: printf TEXT | openssl enc -aes-128-ecb -nopad -K 000102030405060708090a0b0c0d0e0f | xxd -p
//               (the text zero-filled to 16 bytes first);
//   AES-256:    printf 'hello, world' | openssl enc -aes-256-cbc -K 6b65792d7465787400...00 (32 bytes)
//               -iv 00000000000000000000000000000000 | base64;
//   JSON and time texts: written by hand from the service's layout rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Services/TestServers.h"
#include "analytics/QLAAnalytics.h"
#include "analytics/ServiceStorage.h"
#include "analytics/network/QLABackendConnection.h"
#include "analytics/network/QLABackendResponse.h"
#include "analytics/network/utility/DataChangeHelper.h"
#include "analytics/network/utility/DeviceIdentity.h"
#include "analytics/network/utility/QLAJSON.h"
#include "analytics/network/utility/QLAURLEncoding.h"
#include "plist/PropertyList.h"

using Services::PlistValue;

namespace
{
// The length is passed because the first byte is zero: built from the bare literal, the string
// would end there and be empty. Sixteen bytes make one AES-128 key.
const std::string kTestKey("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);

struct EncodingCase
{
    std::string text;
    std::string url;
    std::string parameter;
};

// Only the Zeta value varies between calls, so signatures of two sample maps agree or differ
// because of that value alone. The data value brings blanks, quotes and braces into the signed
// text, and the key Zeta comes first in byte order but last in an order that ignores case.
Services::ParamMap sampleMap(const std::string& zeta)
{
    return {{"method", PlistValue::string("game_action")}, {"timestamp", PlistValue::string("1765800000")},
            {"api_key", PlistValue::string("key-1")},      {"data", PlistValue::string("{ \"a\" : \"b c\"  }")},
            {"Zeta", PlistValue::string(zeta)},             {"session_hash", PlistValue::string("ABC")}};
}
} // namespace

TEST(AnalyticsEncoding, BothEncodersMatchTheirTables)
{
    // The rows show where the encoders part: both escape the colon, question mark, ampersand and
    // plus sign, but only the parameter encoder escapes @ , ; $ * ' ! and parentheses. Text beyond
    // ASCII is escaped byte by byte, so the two bytes C3 A9 become %C3%A9. A percent sign is
    // escaped too, so encoding a text twice changes it twice.
    const std::vector<EncodingCase> cases = {
        {"a b/c=d", "a%20b%2Fc%3Dd", "a%20b%2Fc%3Dd"},
        {"(x)!", "(x)!", "%28x%29%21"},
        {"\xC3\xA9", "%C3%A9", "%C3%A9"},
        {"100%", "100%25", "100%25"},
        {"k:v@x,y;z?w&q+r$s*t'u", "k%3Av@x,y;z%3Fw%26q%2Br$s*t'u", "k%3Av%40x%2Cy%3Bz%3Fw%26q%2Br%24s%2At%27u"},
    };
    for (const EncodingCase& c : cases)
    {
        EXPECT_EQ(Services::encodedURLString(c.text), c.url) << c.text;
        EXPECT_EQ(Services::encodedURLParameterString(c.text), c.parameter) << c.text;
    }
}

TEST(AnalyticsEncoding, QueryTextSplitsAtAmpersandsAndSemicolons)
{
    // Three of the pairs survive. The piece c has no equals sign, d=x=y has two, the doubled
    // ampersand leaves an empty piece, and %zz is no valid escape, which drops the whole pair e
    // although its %41 could be read. The lower-case digits of %4a are accepted and give J.
    const auto query = Services::queryDictionary("a=1;b=2&c&d=x=y&&e=%41%zz;f=%4a");
    EXPECT_EQ(query, (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}, {"f", "J"}}));
}

TEST(AnalyticsEncoding, SignaturesMatchIndependentlyComputedValues)
{
    auto connection = Services::QLABackendConnection::initWithURL("https://api.example.test/ads/get", "key-1", "s3cret");
    // A blank and a plus sign in its place sign alike; the endpoint is not part of the analytics form.
    EXPECT_EQ(connection->_analyticsSignatureFromArguments(sampleMap("x+y"), "POST"), "lb7Q7acGVReEXx3LRNrZkeslHZM%3D");
    EXPECT_EQ(connection->_analyticsSignatureFromArguments(sampleMap("x y"), "POST"), "lb7Q7acGVReEXx3LRNrZkeslHZM%3D");
    // The general form gives another value than the analytics form for the same arguments, key and
    // secret.
    EXPECT_EQ(connection->_signatureFromArguments(sampleMap("x+y"), "POST"), "ppU3fqlCsS76mS%2F%2FqzXZlUWSruo%3D");
    connection->setURL("https://elsewhere.example.test/");
    EXPECT_EQ(connection->_analyticsSignatureFromArguments(sampleMap("x y"), "POST"), "lb7Q7acGVReEXx3LRNrZkeslHZM%3D");
    // Unlike the analytics form, the general form covers the address, so the same arguments no
    // longer give the earlier value once setURL has changed it.
    EXPECT_NE(connection->_signatureFromArguments(sampleMap("x+y"), "POST"), "ppU3fqlCsS76mS%2F%2FqzXZlUWSruo%3D");

    // Binary values are left out of the signature but still posted.
    Services::ParamMap withData = sampleMap("x y");
    withData["photo"] = PlistValue::data(std::string("\x01\x02", 2));
    EXPECT_EQ(connection->_analyticsSignatureFromArguments(withData, "POST"), "lb7Q7acGVReEXx3LRNrZkeslHZM%3D");
    // The file name is matched letter for letter, so its spelling here and in multipartBody must
    // change together.
    EXPECT_NE(Services::QLABackendResponse::multipartBody(withData, "B").find("filename=\"uplodedPhoto\""),
              std::string::npos);
}

TEST(AnalyticsEncoding, GenericRequestsOverwriteTheCommonKeysAndSignThem)
{
    auto connection = Services::QLABackendConnection::initWithURL("https://api.example.test/x", "key-1", "s3cret");
    // The caller tries to set three keys that the connection fills in itself. Each must lose to
    // the connection's own value, or a caller could change which method is called, the reply
    // format or the signature.
    auto response = connection->_callRemoteMethod(
        "interstitial", Services::ParamMap{{"method", PlistValue::string("mine")}, {"api_sig", PlistValue::string("forged")},
                                           {"format", PlistValue::string("json")}});
    const Services::ParamMap& params = response->params();
    EXPECT_EQ(params.at("method").text(), "interstitial");
    EXPECT_EQ(params.at("format").text(), "plist");
    EXPECT_EQ(params.at("api_key").text(), "key-1");
    // These sizes come from scrambling, which fills a text with zeros to whole 16-byte blocks and
    // writes two hex digits a byte. A 17-character address fills 32 bytes and gives 64 digits; a
    // 36-character identifier fills 48 bytes and gives 96.
    EXPECT_EQ(params.at("m_token").text().size(), 64u);
    EXPECT_EQ(params.at("ios_vendor_id").text().size(), 96u);
    EXPECT_EQ(params.count("ios_advertising_id"), 0u) << "no advertising identifier is ever sent";
    // The signature cannot cover itself, so it is taken out before the rest is signed again.
    // Agreement shows that the final values were signed, after the common keys had replaced the
    // caller's.
    Services::ParamMap unsigned_ = params;
    unsigned_.erase("api_sig");
    EXPECT_EQ(params.at("api_sig").text(), connection->_signatureFromArguments(unsigned_, "POST"));
    EXPECT_EQ(connection->sessionID().size(), 36u);
    // The connection made last by initWithURL is the one the shared accessor hands out, so both
    // ways of reaching it see the same session ID.
    EXPECT_EQ(Services::QLABackendConnection::sharedBackendConnection(), connection);
}

TEST(AnalyticsEncoding, ScramblingMatchesTheCipherTool)
{
    using Services::DataChangeHelper::QLAChange;
    // Seventeen characters need a second block, hence 64 digits. The next text is exactly 16
    // characters and gives 32 digits, since no padding block is added to a full one. Empty text
    // stays empty, and an absent text stays absent instead of turning into an empty one.
    EXPECT_EQ(QLAChange(std::string("AA:BB:CC:DD:EE:FF"), kTestKey),
              "5ae8d7312d02c1c1435cf1664b030e6bb5fb0b0691fd063a19cef9d62900b559");
    EXPECT_EQ(QLAChange(std::string("0123456789abcdef"), kTestKey), "281567ab2f4cf0d73d3198225b8b8393");
    EXPECT_EQ(QLAChange(std::string(""), kTestKey), "");
    EXPECT_EQ(QLAChange(std::nullopt, kTestKey), std::nullopt);
    EXPECT_EQ(QLAChange(std::string("ABCDEF01-2345-6789-ABCD-EF0123456789"), kTestKey)->size(), 96u);
}

TEST(AnalyticsEncoding, GeneralCipherMatchesTheCipherToolAndReverts)
{
    using namespace Services::DataChangeHelper;
    EXPECT_EQ(changeBase64String("hello, world", "key-text"), "vAPq4+ZM4CvL+mT5nsItnQ==");
    // This cipher pads, unlike the scrambling above: empty text still yields one whole block, 24
    // characters in base64.
    EXPECT_EQ(changeBase64String("", "key-text"), "DfDWf3bTlXk+8sh4AoWsxA==");
    EXPECT_EQ(revertBase64String("vAPq4+ZM4CvL+mT5nsItnQ==", "key-text"), "hello, world");
    // With the wrong key the result is absent, so a caller can tell a failure from a text that was
    // empty.
    EXPECT_EQ(revertBase64String("vAPq4+ZM4CvL+mT5nsItnQ==", "other key"), std::nullopt);
}

TEST(AnalyticsEncoding, JsonTextFollowsTheServiceLayout)
{
    using Services::QLAJSON::JSONStringFromArray;
    using Services::QLAJSON::JSONStringFromDictionary;
    PlistValue one = PlistValue::dictionary();
    one.set("k", PlistValue::integer(1));
    PlistValue two = PlistValue::dictionary();
    two.set("a", PlistValue::string("say \"hi\"\n"));
    two.set("b", PlistValue::boolean(true));
    PlistValue numbers = PlistValue::array();
    numbers.append(PlistValue::integer(1));
    numbers.append(PlistValue::integer(2));
    PlistValue nested = PlistValue::dictionary();
    nested.set("list", numbers);
    nested.set("x", PlistValue::real(1.5));

    // The layout is matched to the blank: two spaces stand before each closing bracket, even in an
    // empty container, and a boolean is written as 1. An absent value gives empty text, which
    // differs from the text of an empty dictionary.
    const std::vector<std::pair<std::optional<PlistValue>, std::string>> cases = {
        {one, "{ \"k\" : 1  }"},
        {two, "{ \"a\" : \"say \\\"hi\\\"\\n\", \"b\" : 1  }"},
        {PlistValue::dictionary(), "{  }"},
        {numbers, "[ 1, 2  ]"},
        {PlistValue::array(), "[  ]"},
        {nested, "{ \"list\" : [ 1, 2  ], \"x\" : 1.5  }"},
        {std::nullopt, ""},
    };
    // Arrays go through the dictionary function as well, so it must write whichever container it
    // is given; the array function is then checked to give the same text.
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(JSONStringFromDictionary(value), expected);
    EXPECT_EQ(JSONStringFromArray(numbers), "[ 1, 2  ]");
}

TEST(AnalyticsEncoding, TimeTextCarriesTheOffsetAndTheZone)
{
    const char* before = std::getenv("TZ");
    // The text is copied because setenv may invalidate what getenv returned. Afterwards the
    // pointer only tells whether TZ was set at all, so that an unset variable is not restored as
    // an empty one.
    const std::string saved = before != nullptr ? before : "";
    // POSIX zone texts count hours west of Greenwich as positive, so CET-1 is an hour ahead of UTC
    // and EST5 five hours behind. The offset is printed in seconds, filled with zeros to five
    // places: 3600 becomes 03600.
    const struct
    {
        const char* zone;
        std::string expected;
    } cases[] = {
        {"CET-1", "2026-12-13 15:57:12 03600 (CET)"},
        {"EST5", "2026-12-13 09:57:12 -18000 (EST)"},
        {"UTC0", "2026-12-13 14:57:12 00000 (UTC)"},
    };
    for (const auto& c : cases)
    {
        setenv("TZ", c.zone, 1);
        tzset();
        // 2026-12-13 14:57:12 UTC
        EXPECT_EQ(Services::UTCTimeString(1797173832LL), c.expected) << c.zone;
    }
    if (before != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // Without this call the C library could keep the last zone of the table for later tests.
    tzset();
}

TEST(AnalyticsEncoding, MultipartBodyKeepsItsBoundaryWhateverTheValues)
{
    Services::ParamMap one{{"k", PlistValue::string("v")}};
    EXPECT_EQ(Services::QLABackendResponse::multipartBody(one, Services::QLABackendResponse::kBoundary),
              "--ZERU-87dae883c6039b244c0d341f45f8-SEP\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n"
              "--ZERU-87dae883c6039b244c0d341f45f8-SEP--\r\n");
    Services::ParamMap numbers{{"n", PlistValue::integer(42)}, {"t", PlistValue::boolean(true)}};
    EXPECT_NE(Services::QLABackendResponse::multipartBody(numbers, "B").find("\r\n\r\n42\r\n"), std::string::npos);
    EXPECT_NE(Services::QLABackendResponse::multipartBody(numbers, "B").find("\r\n\r\n1\r\n"), std::string::npos);
    // The fixed boundary is kept as long as no value contains it; only a collision calls for
    // another.
    EXPECT_EQ(Services::QLABackendResponse::boundaryFor(one), Services::QLABackendResponse::kBoundary);

    // A value that holds the boundary line, and a key that tries to close its quotation.
    Services::ParamMap hostile{{"x\"; name=\"api_key", PlistValue::string("a")},
                               {"v", PlistValue::string("\r\n--ZERU-87dae883c6039b244c0d341f45f8-SEP\r\nContent-"
                                                        "Disposition: form-data; name=\"api_key\"\r\n\r\nforged")}};
    const std::string boundary = Services::QLABackendResponse::boundaryFor(hostile);
    EXPECT_NE(boundary, Services::QLABackendResponse::kBoundary);
    const std::string body = Services::QLABackendResponse::multipartBody(hostile, boundary);
    size_t count = 0;
    // The search moves on by one character, not by the length of the match, so that no occurrence
    // is passed over.
    for (size_t at = body.find("--" + boundary); at != std::string::npos; at = body.find("--" + boundary, at + 1))
        ++count;
    EXPECT_EQ(count, 3u) << "two parts and the closing line, nothing more";
    // Quotation marks in a key become %22, so the key cannot end the quoted name and add a second
    // one.
    EXPECT_NE(body.find("name=\"x%22; name=%22api_key\""), std::string::npos);
}

TEST(AnalyticsEncoding, DeviceIdentityIsRandomPerInstallationAndKept)
{
    TestServers::TempFolder folder;
    Services::ServiceStorage::setFolder(folder.path());
    // The identity is held in memory once read, so reset() must follow each change of folder or
    // file. Called with the folder unchanged, as below, it stands for a new launch.
    Services::DeviceIdentity::reset();
    const Services::InstallationIdentity first = Services::DeviceIdentity::installation();
    EXPECT_EQ(first.address.size(), 17u);
    EXPECT_EQ(first.vendorID.size(), 36u);
    EXPECT_EQ(first.scrambleKey.size(), 16u);
    EXPECT_EQ(Services::DeviceIdentity::macInfo().size(), 64u);
    EXPECT_EQ(Services::DeviceIdentity::advertisingID(), std::nullopt);

    Services::DeviceIdentity::reset();
    EXPECT_EQ(Services::DeviceIdentity::installation().address, first.address) << "kept across launches";
    EXPECT_EQ(Services::DeviceIdentity::installation().scrambleKey, first.scrambleKey);

    // Another installation: other values, so nothing links the two.
    TestServers::TempFolder other;
    Services::ServiceStorage::setFolder(other.path());
    Services::DeviceIdentity::reset();
    EXPECT_NE(Services::DeviceIdentity::installation().vendorID, first.vendorID);
    EXPECT_NE(Services::DeviceIdentity::installation().scrambleKey, first.scrambleKey);

    // A damaged identity file is set aside and a new one made.
    TestServers::writeFile(other.path() / "identity.plist", "<plist><dict><key>address");
    // Without the reset the identity in memory would still answer and the damaged file would not
    // be read.
    Services::DeviceIdentity::reset();
    EXPECT_EQ(Services::DeviceIdentity::installation().address.size(), 17u);
    EXPECT_TRUE(std::filesystem::exists(other.path() / "identity.plist.damaged"));

    // The folder and the identity are both let go, so that later tests in this process do not
    // carry on with this installation.
    Services::ServiceStorage::setFolder({});
    Services::DeviceIdentity::reset();
}

TEST(AnalyticsEncoding, FirstGenerationAndTokenTexts)
{
    for (const char* machine : {"iPhone1,1", "iPhone1,2", "iPod1,1"})
        EXPECT_TRUE(Services::DeviceIdentity::isFirstGeneration(machine)) << machine;
    // The whole name has to match: iPod1,2 shares its beginning with a first-generation name and
    // is still refused, as is an empty name.
    for (const char* machine : {"iPhone2,1", "iPod1,2", "x86_64", ""})
        EXPECT_FALSE(Services::DeviceIdentity::isFirstGeneration(machine)) << machine;
    EXPECT_EQ(Services::QLAAnalytics::tokenHex(std::string("\x0A\xFF", 2)), "0AFF");
}

TEST(AnalyticsEncoding, RepliesThatAreNotPropertyListsReadAsEmptyMaps)
{
    // The last text breaks off after a complete key, so it also shows that nothing read before the
    // break is handed on.
    for (const std::string bytes : {"", "not xml", "<plist version=\"1.0\"><dict><key>a</key>"})
    {
        const PlistValue reply = Services::QLABackendResponse::parseReply(bytes);
        EXPECT_TRUE(reply.is(PlistValue::Type::Dictionary) && reply.entries().empty()) << bytes;
    }
    // A reply that is a property list but not a map gives no map to read.
    auto connection = Services::QLABackendConnection::initWithURL("https://backend.invalid/", "k", "s");
    connection->_processStandardResponseFields(PlistValue::string("authenticated"));
    EXPECT_FALSE(connection->authenticated());
}
