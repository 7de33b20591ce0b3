/*
 * Reads the query of an address into key and value pairs, and turns the configuration service's
 * JSON answer into script text. analyticsDataDict decodes the whole query, splits it and escapes
 * each value again. configScriptArgument tests size, nesting and syntax in that order, then writes
 * the document out as a string literal inside JSON.parse; configScript wraps that argument in the
 * getGCSData call.
 */
#include "referral/source/QLNReferralStoreRequestParser.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "http/UrlPolicy.h"
#include "referral/source/QLNReferralStoreUtility.h"
#include "web/WebView.h"

namespace Services
{
namespace
{
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent escapes decoded; an escape that is not two hexadecimal digits stays as it is.
std::string percentDecode(const std::string& text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t index = 0; index < text.size(); ++index)
    {
        // Both digits must lie inside the text, so a cut-off escape such as a final %2 is copied
        // unchanged.
        if (text[index] == '%' && index + 2 < text.size())
        {
            const int high = hexValue(text[index + 1]);
            const int low = hexValue(text[index + 2]);
            if (high >= 0 && low >= 0)
            {
                // For %3D the digits 3 and 13 give 61, the equals sign. The result is not decoded
                // again: %253D becomes %3D.
                decoded += static_cast<char>(high * 16 + low);
                index += 2;
                continue;
            }
        }
        decoded += text[index];
    }
    return decoded;
}

// The JSON writer recurses once per level, so the depth is bounded before the document is parsed
// and written.
constexpr int kMaxConfigNesting = 64;

// The deepest nesting of arrays and objects in JSON text (brackets inside strings not counted).
int nestingDepth(const std::string& text)
{
    // Works on text not yet known to be JSON: [{"a":[1]}] gives 3, and unbalanced or mismatched
    // brackets are left for the parser to refuse.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t index = 0; index < text.size(); ++index)
    {
        const char c = text[index];
        if (inString)
        {
            // Skips the character after a backslash, so an escaped quote does not end the string.
            if (c == '\\')
                ++index;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}

// The query of an address: the text after its first "?", up to a "#".
std::string queryOf(const std::string& url)
{
    const size_t question = url.find('?');
    if (question == std::string::npos)
        return std::string();
    const size_t hash = url.find('#', question);
    return url.substr(question + 1, hash == std::string::npos ? std::string::npos : hash - question - 1);
}
} // namespace

std::string QLNReferralStoreRequestParser::encodeString(const std::string& text)
{
    return QLNReferralStoreUtility::urlEscapeString(text);
}

QLNReferralStoreRequestParser::Pairs QLNReferralStoreRequestParser::analyticsDataDict(const std::string& url)
{
    Pairs pairs;
    if (url.empty())
        return pairs;
    // Decoded before it is split, so %26 and %3D separate fields and values just as the plain
    // characters do.
    const std::string query = percentDecode(queryOf(url));
    if (QLNReferralStoreUtility::validateUrl(query))
        return pairs;
    size_t start = 0;
    // A trailing & leaves start equal to the size, which yields one empty field that is skipped.
    // After the last field start is size + 1 and the loop ends.
    while (start <= query.size())
    {
        const size_t amp = query.find('&', start);
        const std::string field = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        start = amp == std::string::npos ? query.size() + 1 : amp + 1;
        if (field.empty())
            continue;
        const size_t equals = field.find('=');
        // Without an equals sign the whole field becomes the key and its value stays empty.
        const std::string key = field.substr(0, equals);
        std::string value;
        if (equals != std::string::npos)
        {
            // The value ends at a second equals sign: a=b=c gives a the value b.
            const size_t second = field.find('=', equals + 1);
            value = field.substr(equals + 1, second == std::string::npos ? std::string::npos : second - equals - 1);
        }
        // One bad URL value discards everything, including the pairs already collected.
        if (key == "URL" && !QLNReferralStoreUtility::validateUrl(value))
            return {};
        const std::string encoded = encodeString(value);
        // A repeated key keeps its first position and takes the last value: a=1&b=2&a=3 gives a=3,
        // then b=2.
        bool replaced = false;
        for (auto& [existingKey, existingValue] : pairs)
            if (existingKey == key)
            {
                existingValue = encoded;
                replaced = true;
            }
        if (!replaced)
            pairs.emplace_back(key, encoded);
    }
    return pairs;
}

std::optional<std::string> QLNReferralStoreRequestParser::configScriptArgument(const std::string& answer,
                                                                                std::string& reason)
{
    if (answer.empty())
    {
        reason = "empty answer";
        return std::nullopt;
    }
    if (answer.size() > kMaxConfigBytes)
    {
        reason = "answer larger than " + std::to_string(kMaxConfigBytes) + " bytes";
        return std::nullopt;
    }
    if (nestingDepth(answer) > kMaxConfigNesting)
    {
        reason = "answer nested deeper than " + std::to_string(kMaxConfigNesting);
        return std::nullopt;
    }
    // With false as the third argument the parser reports bad input as a discarded value instead
    // of throwing.
    const nlohmann::json document = nlohmann::json::parse(answer, nullptr, false);
    if (document.is_discarded())
    {
        reason = "answer is not JSON";
        return std::nullopt;
    }
    // Written again by the JSON writer: valid UTF-8 (a string of other bytes throws, refused here).
    std::string text;
    try
    {
        text = document.dump();
    }
    catch (const nlohmann::json::exception&)
    {
        reason = "answer is not UTF-8";
        return std::nullopt;
    }
    return "JSON.parse(" + scriptStringLiteral(text) + ")";
}

std::string QLNReferralStoreRequestParser::configScript(const std::string& argument)
{
    // The argument is inserted as it stands, so it must already be a script expression such as
    // configScriptArgument returns.
    return "getGCSData(" + argument + ")";
}
} // namespace Services
