/*
 * Finds the first absolute web address in a page's links or images, and turns arbitrary text into
 * a quoted script string. The link search is a light text scan, not an HTML parser: it locates
 * tags and attributes in a lower-cased copy and reads the value from the original at the same
 * position. The two public functions share no state.
 */
#include "web/WebView.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace Services
{
namespace
{
std::string lowerCase(std::string text)
{
    // Works byte by byte and keeps the length, which lets positions found in the lowered copy be
    // used in the original. The unsigned char parameter keeps tolower within its valid range.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isWebAddress(const std::string& text)
{
    const std::string lower = lowerCase(text.substr(0, 8));
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0)
        return false;
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

// The value of the attribute after position `at` (which points past its "="), quoted or not.
std::string attributeValue(const std::string& page, size_t at)
{
    while (at < page.size() && std::isspace(static_cast<unsigned char>(page[at])))
        ++at;
    if (at >= page.size())
        return std::string();
    const char quote = page[at];
    if (quote == '"' || quote == '\'')
    {
        const size_t end = page.find(quote, at + 1);
        // A quote that is never closed gives an empty value, which the caller then refuses as an
        // address.
        return end == std::string::npos ? std::string() : page.substr(at + 1, end - at - 1);
    }
    size_t end = at;
    while (end < page.size() && !std::isspace(static_cast<unsigned char>(page[end])) && page[end] != '>')
        ++end;
    return page.substr(at, end - at);
}
} // namespace

std::string firstLinkInHtml(const std::string& html, bool images)
{
    const std::string page = lowerCase(html.substr(0, kMaxPageBytes));
    const std::string element = images ? "<img" : "<a";
    const std::string attribute = images ? "src" : "href";
    size_t at = 0;
    while ((at = page.find(element, at)) != std::string::npos)
    {
        at += element.size();
        // White space must follow the element name, so "<a" does not match "<abbr".
        if (at >= page.size() || !std::isspace(static_cast<unsigned char>(page[at])))
            continue;
        const size_t close = page.find('>', at);
        const size_t end = close == std::string::npos ? page.size() : close;
        size_t name = at;
        while ((name = page.find(attribute, name)) != std::string::npos && name < end)
        {
            size_t equals = name + attribute.size();
            // The index is valid because the element name comes before it. The test refuses names
            // that merely end in the attribute, such as "data-href".
            const bool wholeName = std::isspace(static_cast<unsigned char>(page[name - 1])) != 0;
            while (equals < end && std::isspace(static_cast<unsigned char>(page[equals])))
                ++equals;
            if (wholeName && equals < end && page[equals] == '=')
            {
                // Read from the original text: addresses keep their letter case.
                const std::string value = attributeValue(html.substr(0, kMaxPageBytes), equals + 1);
                if (isWebAddress(value))
                    return value;
                break;
            }
            name += attribute.size();
        }
    }
    return std::string();
}

std::string scriptStringLiteral(const std::string& text)
{
    std::string literal;
    literal.reserve(text.size() + 2);
    literal += '"';
    for (size_t index = 0; index < text.size(); ++index)
    {
        const unsigned char byte = static_cast<unsigned char>(text[index]);
        // U+2028 and U+2029 (E2 80 A8 / E2 80 A9) end a line inside older script engines' literals.
        if (byte == 0xE2 && index + 2 < text.size() && static_cast<unsigned char>(text[index + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[index + 2]) == 0xA8 || static_cast<unsigned char>(text[index + 2]) == 0xA9))
        {
            literal += static_cast<unsigned char>(text[index + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // The loop's own increment skips the third byte of the sequence.
            index += 2;
            continue;
        }
        switch (byte)
        {
        case '"': literal += "\\\""; break;
        case '\\': literal += "\\\\"; break;
        case '\n': literal += "\\n"; break;
        case '\r': literal += "\\r"; break;
        case '\t': literal += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7F || byte == '<' || byte == '>' || byte == '&' || byte == '\'')
            {
                // The escape takes six characters and a terminator, which fits in eight.
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04X", byte);
                literal += escape;
            }
            else
            {
                literal += static_cast<char>(byte);
            }
        }
    }
    literal += '"';
    return literal;
}
} // namespace Services
