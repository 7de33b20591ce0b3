/*
 * Percent-encodes texts for URLs and takes query strings apart again. Each encoder builds its
 * table of kept bytes once, on first use, and encodeWithOwnSet then decides by a single lookup per
 * byte. queryDictionary splits first and decodes afterwards with percentDecode, dropping segments
 * that do not parse instead of failing as a whole.
 */
#include "analytics/network/utility/QLAURLEncoding.h"

#include <cctype>

namespace Services
{
namespace
{
bool isUriCharacter(unsigned char byte)
{
    // isalnum follows the C locale and may accept bytes above ASCII, hence the second test.
    if (std::isalnum(byte) != 0 && byte < 0x80)
        return true;
    static constexpr std::string_view kMarksAndReserved = "-_.!~*'();/?:@&=+$,";
    return kMarksAndReserved.find(static_cast<char>(byte)) != std::string_view::npos;
}

// Which bytes an encoder keeps: URI characters outside its own set.
struct KeptBytes
{
    explicit KeptBytes(std::string_view ownSet)
    {
        // An int counter, because an unsigned char would never reach 256.
        for (int byte = 0; byte < 256; ++byte)
            kept[byte] = isUriCharacter(static_cast<unsigned char>(byte))
                && ownSet.find(static_cast<char>(byte)) == std::string_view::npos;
    }
    bool kept[256] = {};
};

std::string encodeWithOwnSet(std::string_view text, const KeptBytes& table)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Room for the worst case, three characters per byte; the unused end is cut off below. A blank
    // becomes "%20".
    std::string out(text.size() * 3, '\0');
    char* at = out.data();
    for (char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (table.kept[byte])
            *at++ = c;
        else
        {
            *at++ = '%';
            *at++ = kHex[byte >> 4];
            *at++ = kHex[byte & 0x0F];
        }
    }
    out.resize(static_cast<size_t>(at - out.data()));
    return out;
}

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

bool percentDecode(std::string_view text, std::string& out)
{
    // After a failure, out may hold the part decoded so far, so callers must go by the return
    // value.
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            out += text[i];
            continue;
        }
        // Two characters must follow the sign: "%41" passes and gives "A", while "%4" at the end
        // is refused. A "+" is kept as a plus.
        if (i + 2 >= text.size())
            return false;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}
} // namespace

std::string encodedURLString(std::string_view text)
{
    static const KeptBytes kTable(":/=?&+");
    return encodeWithOwnSet(text, kTable);
}

std::string encodedURLParameterString(std::string_view text)
{
    static const KeptBytes kTable(":/=&@,!+(')*$?;");
    return encodeWithOwnSet(text, kTable);
}

std::map<std::string, std::string> queryDictionary(std::string_view text)
{
    std::map<std::string, std::string> result;
    size_t start = 0;
    // The comparison includes the end, so a final or empty segment is still visited; afterwards
    // start lies one past the size and the loop stops.
    while (start <= text.size())
    {
        size_t end = text.find_first_of("&;", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view segment = text.substr(start, end - start);
        const size_t equals = segment.find('=');
        // "a=b=c" is skipped for its second "=", while "=x" is kept under an empty key.
        if (equals != std::string_view::npos && segment.find('=', equals + 1) == std::string_view::npos)
        {
            std::string key;
            std::string value;
            // Decoding after the split lets escaped separators survive: "q=a%26b" gives the value
            // "a&b".
            if (percentDecode(segment.substr(0, equals), key) && percentDecode(segment.substr(equals + 1), value))
                result[key] = value;
        }
        start = end + 1;
    }
    return result;
}
} // namespace Services
