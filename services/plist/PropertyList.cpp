/*
 * Builds property list values in memory, writes them out as XML and parses them back. A PlistValue
 * carries a type tag plus the field matching it; the factories set both, and the writer and the
 * parser go by the tag. Writing recurses through the tree and appends to a single output string.
 * Reading first sends binary documents to a separate reader; for XML a cursor moves forward
 * through the text, with one recursive step per nested value. Parse failures travel up as false,
 * while the reason is kept aside until the top level adds the byte position.
 */
#include "plist/PropertyList.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace Services
{
PlistValue PlistValue::string(std::string text)
{
    PlistValue value;
    value.mType = Type::String;
    value.mText = std::move(text);
    return value;
}

PlistValue PlistValue::integer(int64_t number)
{
    PlistValue value;
    value.mType = Type::Integer;
    value.mInteger = number;
    return value;
}

PlistValue PlistValue::real(double number)
{
    PlistValue value;
    value.mType = Type::Real;
    value.mReal = number;
    return value;
}

PlistValue PlistValue::boolean(bool flag)
{
    PlistValue value;
    value.mType = Type::Boolean;
    value.mBoolean = flag;
    return value;
}

// Raw bytes share mText with strings and dates, so mType alone tells them apart. The bytes are
// held undecorated here; base64 exists just in the XML form.
PlistValue PlistValue::data(std::string bytes)
{
    PlistValue value;
    value.mType = Type::Data;
    value.mText = std::move(bytes);
    return value;
}

// The text is stored as given, with no check that it forms a date.
PlistValue PlistValue::date(std::string isoText)
{
    PlistValue value;
    value.mType = Type::Date;
    value.mText = std::move(isoText);
    return value;
}

PlistValue PlistValue::array()
{
    PlistValue value;
    value.mType = Type::Array;
    return value;
}

PlistValue PlistValue::dictionary()
{
    PlistValue value;
    value.mType = Type::Dictionary;
    return value;
}

// Items are written out only when mType is Array, so call this on a value made by array().
void PlistValue::append(PlistValue value)
{
    mItems.push_back(std::move(value));
}

// Replaces the value of an existing key in its place, so entry order stays that of first
// insertion. The linear scan makes filling a large dictionary through here quadratic;
// readDictionary avoids that by tracking its keys separately.
void PlistValue::set(const std::string& key, PlistValue value)
{
    for (auto& entry : mEntries)
        if (entry.first == key)
        {
            entry.second = std::move(value);
            return;
        }
    mEntries.emplace_back(key, std::move(value));
}

// Returns null when the key is absent. The result points into mEntries, so adding entries
// afterwards may leave it dangling.
const PlistValue* PlistValue::find(std::string_view key) const
{
    for (const auto& entry : mEntries)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

// --- base64 -----------------------------------------------------------------------------------

namespace
{
// The position of a character is its 6-bit value. base64Digit computes the inverse by ranges, so
// the two must agree.
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kBase64Alphabet: 'b' gives 1 + 26 = 27. Returns -1 for characters outside the
// alphabet, '=' included, which is why decodeBase64 handles padding before calling this.
int base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

std::string encodeBase64(std::string_view bytes)
{
    std::string text;
    // Rounds up to whole groups of three, four characters per group: 2 bytes give (2 + 2) / 3 * 4
    // = 4.
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3)
    {
        // The uint8_t casts matter where char is signed: a byte such as 0xFF would otherwise
        // sign-extend and overwrite the higher bits of the group.
        const uint32_t group = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                               uint32_t(uint8_t(bytes[i + 2]));
        for (int shift = 18; shift >= 0; shift -= 6)
            text.push_back(kBase64Alphabet[(group >> shift) & 63]);
    }
    // One or two bytes may remain. They are placed at the top of a 24-bit group with zeros below,
    // and '=' stands for the characters that carry no data. "Ma" is 0x4D6100, whose leading 6-bit
    // parts 19, 22 and 4 give "TWE=".
    const size_t rest = bytes.size() - i;
    if (rest > 0)
    {
        uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2)
            group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        text.push_back(kBase64Alphabet[(group >> 18) & 63]);
        text.push_back(kBase64Alphabet[(group >> 12) & 63]);
        text.push_back(rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=');
        text.push_back('=');
    }
    return text;
}

// Gathers four 6-bit digits into 24 bits and emits three bytes, skipping whitespace so that
// wrapped data decodes too. On failure, bytes may hold a partial result. It is cleared first, so
// text must not be a view into it.
bool decodeBase64(std::string_view text, std::string& bytes)
{
    bytes.clear();
    uint32_t group = 0;
    int digits = 0;
    int padding = 0;
    for (char c : text)
    {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        if (c == '=')
        {
            ++padding;
            continue;
        }
        const int digit = base64Digit(c);
        // Once padding has begun, further digits are refused, so two padded runs joined together
        // do not decode.
        if (digit < 0 || padding > 0)
            return false;
        group = (group << 6) | uint32_t(digit);
        if (++digits == 4)
        {
            bytes.push_back(char(group >> 16));
            bytes.push_back(char((group >> 8) & 0xFF));
            bytes.push_back(char(group & 0xFF));
            group = 0;
            digits = 0;
        }
    }
    // A single leftover digit holds 6 bits, too few for a byte.
    if (padding > 2 || digits == 1)
        return false;
    // Two digits carry 12 bits, of which the low 4 are filler; three carry 18, with 2 of filler.
    // "TWE" gives 79236: shifted right by 10 it is 77 ('M'), and by 2, masked, 97 ('a').
    if (digits == 2)
        bytes.push_back(char((group >> 4) & 0xFF));
    else if (digits == 3)
    {
        bytes.push_back(char((group >> 10) & 0xFF));
        bytes.push_back(char((group >> 2) & 0xFF));
    }
    return true;
}

// --- writer -----------------------------------------------------------------------------------

namespace
{
// Works in a single pass over the input, so the ampersands it inserts are not escaped again.
// Quotes may stay as they are because the result goes between tags, not into attributes.
std::string escapedText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

// Seventeen significant digits are enough for a double to read back as the same value, at the
// price of longer text: 0.1 becomes 0.10000000000000001. Non-finite values get fixed spellings,
// which strtod accepts when readValue parses them.
std::string realText(double number)
{
    if (std::isnan(number))
        return "nan";
    if (std::isinf(number))
        return number > 0 ? "+infinity" : "-infinity";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", number);
    return buffer;
}

// Writes the value on its own line or lines, indentation and final newline included, so callers
// add neither. Strings, dates and keys must pass through escapedText; base64 and numbers contain
// nothing that needs it.
void writeValue(const PlistValue& value, int depth, std::string& out)
{
    const std::string indent(size_t(depth), '\t');
    out += indent;
    switch (value.type())
    {
    case PlistValue::Type::String: out += "<string>" + escapedText(value.text()) + "</string>\n"; break;
    case PlistValue::Type::Integer: out += "<integer>" + std::to_string(value.integerValue()) + "</integer>\n"; break;
    case PlistValue::Type::Real: out += "<real>" + realText(value.realValue()) + "</real>\n"; break;
    case PlistValue::Type::Boolean: out += value.booleanValue() ? "<true/>\n" : "<false/>\n"; break;
    case PlistValue::Type::Data: out += "<data>" + encodeBase64(value.text()) + "</data>\n"; break;
    case PlistValue::Type::Date: out += "<date>" + escapedText(value.text()) + "</date>\n"; break;
    case PlistValue::Type::Array:
        if (value.items().empty())
        {
            out += "<array/>\n";
            break;
        }
        out += "<array>\n";
        for (const PlistValue& item : value.items())
            writeValue(item, depth + 1, out);
        out += indent + "</array>\n";
        break;
    case PlistValue::Type::Dictionary:
        if (value.entries().empty())
        {
            out += "<dict/>\n";
            break;
        }
        out += "<dict>\n";
        for (const auto& [key, item] : value.entries())
        {
            // The key gets one tab more than the dict, lining up with its value, which is written
            // at depth + 1.
            out += indent + "\t<key>" + escapedText(key) + "</key>\n";
            writeValue(item, depth + 1, out);
        }
        out += indent + "</dict>\n";
        break;
    }
}
} // namespace

// The root is written at depth 0, so it is not indented inside the plist element.
std::string writePropertyList(const PlistValue& root)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n";
    writeValue(root, 0, out);
    out += "</plist>\n";
    return out;
}

// --- reader -----------------------------------------------------------------------------------

namespace
{
// Bounds the recursion of readValue, so that a deeply nested document fails with an error instead
// of exhausting the stack. The root is depth 0, and a value at depth 64 is still accepted.
constexpr int kMaxDepth = 64;

// Recursive descent parser over a borrowed view, so the document must outlive it. mPosition is the
// shared cursor and never passes the end of mText. Value parsers record their reason in mError and
// return false; read() turns that into the caller's message.
class PlistReader
{
public:
    explicit PlistReader(std::string_view document) : mText(document) {}

    // Accepts exactly one value inside the plist element, and nothing but whitespace and comments
    // after it. A second value shows up as a missing closing tag. On failure root may be partly
    // filled.
    bool read(PlistValue& root, std::string& error)
    {
        skipProlog();
        std::string name;
        bool empty = false;
        if (!readOpenTag(name, empty) || name != "plist")
            return fail("no plist element", error);
        if (empty)
            return fail("empty plist element", error);
        if (!readValue(root, 0))
            return fail(mError, error);
        skipSpaceAndComments();
        if (!readCloseTag("plist"))
            return fail("plist element not closed after its one value", error);
        skipSpaceAndComments();
        if (mPosition != mText.size())
            return fail("text after the plist element", error);
        return true;
    }

private:
    // The byte reported is where the cursor stopped, which can lie after the culprit: a bad
    // integer is noticed once its closing tag has been consumed.
    bool fail(const std::string& reason, std::string& error)
    {
        error = reason + " (at byte " + std::to_string(mPosition) + ")";
        return false;
    }

    // Keeps the first reason, which comes from the innermost failure, so outer levels cannot
    // replace it with a vaguer one. Returning false lets callers fail in one statement.
    bool setError(const std::string& reason)
    {
        if (mError.empty())
            mError = reason;
        return false;
    }

    // At the end of the text, substr yields an empty view and the answer is false. It would throw
    // if mPosition were beyond the size, so every cursor move must stay within it.
    bool startsWith(std::string_view prefix) const { return mText.substr(mPosition).substr(0, prefix.size()) == prefix; }

    void skipSpace()
    {
        while (mPosition < mText.size() &&
               (mText[mPosition] == ' ' || mText[mPosition] == '\n' || mText[mPosition] == '\r' || mText[mPosition] == '\t'))
            ++mPosition;
    }

    void skipSpaceAndComments()
    {
        for (;;)
        {
            skipSpace();
            if (!startsWith("<!--"))
                return;
            const size_t end = mText.find("-->", mPosition + 4);
            // An unterminated comment swallows the rest of the text; the caller then fails because
            // the tag it expects is not there.
            mPosition = end == std::string_view::npos ? mText.size() : end + 3;
        }
    }

    // Loops because declarations, the doctype and comments can follow one another; it stops at the
    // first thing that is none of these.
    void skipProlog()
    {
        for (;;)
        {
            skipSpaceAndComments();
            if (startsWith("<?"))
            {
                const size_t end = mText.find("?>", mPosition);
                mPosition = end == std::string_view::npos ? mText.size() : end + 2;
            }
            else if (startsWith("<!DOCTYPE"))
            {
                const size_t end = mText.find('>', mPosition);
                mPosition = end == std::string_view::npos ? mText.size() : end + 1;
            }
            else
                return;
        }
    }

    // "<name attributes>" or "<name/>"; attributes are skipped.
    bool readOpenTag(std::string& name, bool& empty)
    {
        skipSpaceAndComments();
        // A closing tag is refused without moving the cursor past it.
        if (mPosition >= mText.size() || mText[mPosition] != '<' || startsWith("</"))
            return false;
        const size_t end = mText.find('>', mPosition);
        if (end == std::string_view::npos)
            return false;
        std::string_view tag = mText.substr(mPosition + 1, end - mPosition - 1);
        mPosition = end + 1;
        // The slash is removed before the name is cut, so both "dict/" and "dict /" yield "dict".
        // With no whitespace in the tag, nameEnd is npos and substr takes all of it.
        empty = !tag.empty() && tag.back() == '/';
        if (empty)
            tag.remove_suffix(1);
        const size_t nameEnd = tag.find_first_of(" \t\r\n");
        name = std::string(tag.substr(0, nameEnd));
        return !name.empty();
    }

    // Moves past the tag only on a full match. Checking for '>' after the name stops "dict" from
    // matching a longer name that begins with it.
    bool readCloseTag(std::string_view name)
    {
        skipSpaceAndComments();
        const std::string close = "</" + std::string(name);
        if (!startsWith(close))
            return false;
        size_t position = mPosition + close.size();
        while (position < mText.size() && (mText[position] == ' ' || mText[position] == '\t' || mText[position] == '\n'))
            ++position;
        if (position >= mText.size() || mText[position] != '>')
            return false;
        mPosition = position + 1;
        return true;
    }

    // Character data up to the closing tag, entities decoded; no child elements.
    bool readText(std::string_view name, std::string& text)
    {
        // Whitespace around the text is kept. A comment right before the closing tag is skipped by
        // readCloseTag, but text following a comment makes the element count as not closed.
        const size_t end = mText.find('<', mPosition);
        if (end == std::string_view::npos)
            return setError("unterminated <" + std::string(name) + ">");
        if (!decodeEntities(mText.substr(mPosition, end - mPosition), text))
            return setError("bad character reference in <" + std::string(name) + ">");
        mPosition = end;
        if (!readCloseTag(name))
            return setError("<" + std::string(name) + "> not closed");
        return true;
    }

    // Spreads the code over one to four bytes, the first marking the length and the others
    // carrying 6 bits each: 0x20AC becomes E2 82 AC. The caller has already ruled out surrogates
    // and codes above 0x10FFFF.
    static void appendUtf8(uint32_t code, std::string& out)
    {
        if (code < 0x80)
            out.push_back(char(code));
        else if (code < 0x800)
        {
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            out.push_back(char(0xE0 | (code >> 12)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
        else
        {
            out.push_back(char(0xF0 | (code >> 18)));
            out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }

    // Decodes the five predefined names and numeric references. Decoded characters are not scanned
    // again, so an escaped ampersand followed by "lt;" stays literal text.
    static bool decodeEntities(std::string_view raw, std::string& out)
    {
        out.clear();
        for (size_t i = 0; i < raw.size(); ++i)
        {
            if (raw[i] != '&')
            {
                out.push_back(raw[i]);
                continue;
            }
            const size_t end = raw.find(';', i);
            // At most 11 characters may stand between '&' and ';', so a stray ampersand is not
            // paired with a distant semicolon.
            if (end == std::string_view::npos || end - i > 12)
                return false;
            const std::string_view entity = raw.substr(i + 1, end - i - 1);
            if (entity == "amp")
                out.push_back('&');
            else if (entity == "lt")
                out.push_back('<');
            else if (entity == "gt")
                out.push_back('>');
            else if (entity == "quot")
                out.push_back('"');
            else if (entity == "apos")
                out.push_back('\'');
            else if (entity.size() > 1 && entity[0] == '#')
            {
                const bool hex = entity[1] == 'x' || entity[1] == 'X';
                const std::string_view digits = entity.substr(hex ? 2 : 1);
                uint32_t code = 0;
                const auto [rest, status] =
                    std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
                // The whole digit run must be consumed: "12z" stops early and is refused. Zero,
                // surrogates and codes beyond the Unicode range are refused as well.
                if (digits.empty() || status != std::errc() || rest != digits.data() + digits.size() || code == 0 ||
                    code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    return false;
                appendUtf8(code, out);
            }
            else
                return false;
            // Leaves i on the semicolon; the loop increment then steps past it.
            i = end;
        }
        return true;
    }

    // Reads one element of whatever type and replaces value. Each failing path has set mError,
    // either here or in the helper that failed, and read() relies on that for its message.
    bool readValue(PlistValue& value, int depth)
    {
        if (depth > kMaxDepth)
            return setError("nesting deeper than " + std::to_string(kMaxDepth));
        std::string name;
        bool empty = false;
        if (!readOpenTag(name, empty))
            return setError("a value was expected");
        if (name == "true" || name == "false")
        {
            if (!empty && !readCloseTag(name))
                return setError("<" + name + "> not closed");
            value = PlistValue::boolean(name == "true");
            return true;
        }
        if (name == "array")
            return empty ? (value = PlistValue::array(), true) : readArray(value, depth);
        if (name == "dict")
            return empty ? (value = PlistValue::dictionary(), true) : readDictionary(value, depth);
        // The remaining types are plain text. A self-closed element leaves text empty, which suits
        // string, data and date but is refused for integer and real.
        std::string text;
        if (!empty && !readText(name, text))
            return false;
        if (name == "string")
            value = PlistValue::string(std::move(text));
        else if (name == "integer")
        {
            int64_t number = 0;
            const char* first = text.data();
            const char* last = text.data() + text.size();
            // std::from_chars accepts a minus sign but not a plus, so the plus is stepped over
            // first. It also reports numbers outside the int64_t range as errors.
            if (first != last && *first == '+')
                ++first;
            const auto [rest, status] = std::from_chars(first, last, number);
            if (first == last || status != std::errc() || rest != last)
                return setError("bad integer \"" + text.substr(0, 32) + "\"");
            value = PlistValue::integer(number);
        }
        else if (name == "real")
        {
            errno = 0;
            char* rest = nullptr;
            const double number = std::strtod(text.c_str(), &rest);
            // Comparing rest with the end of the text rejects trailing characters, such as "1.5x".
            if (text.empty() || rest != text.c_str() + text.size())
                return setError("bad real \"" + text.substr(0, 32) + "\"");
            value = PlistValue::real(number);
        }
        else if (name == "data")
        {
            std::string bytes;
            if (!decodeBase64(text, bytes))
                return setError("bad base64 in <data>");
            value = PlistValue::data(std::move(bytes));
        }
        else if (name == "date")
            value = PlistValue::date(std::move(text));
        else
            return setError("unknown element <" + name.substr(0, 32) + ">");
        return true;
    }

    // The opening tag is already consumed. Items are read until a closing tag appears, which must
    // be that of the array.
    bool readArray(PlistValue& value, int depth)
    {
        value = PlistValue::array();
        for (;;)
        {
            skipSpaceAndComments();
            if (startsWith("</"))
                return readCloseTag("array") || setError("<array> closed by another element");
            PlistValue item;
            if (!readValue(item, depth + 1))
                return false;
            value.append(std::move(item));
        }
    }

    bool readDictionary(PlistValue& value, int depth)
    {
        value = PlistValue::dictionary();
        // A key given twice names one entry: the later value replaces the earlier one in its place,
        // as the binary form reads it, so both forms of a document hold the same dictionary.
        std::unordered_set<std::string> keys;
        for (;;)
        {
            skipSpaceAndComments();
            if (startsWith("</"))
                return readCloseTag("dict") || setError("<dict> closed by another element");
            // Keys and values must alternate, so a key without a value fails in readValue when it
            // meets the closing tag.
            std::string name;
            bool empty = false;
            if (!readOpenTag(name, empty) || name != "key")
                return setError("a <key> was expected in <dict>");
            std::string key;
            if (!empty && !readText("key", key))
                return false;
            PlistValue item;
            if (!readValue(item, depth + 1))
                return false;
            // insert copies the key, so moving it into the entries afterwards leaves the set
            // intact. New keys skip the scan in set(), and just the repeated ones pay for it.
            if (keys.insert(key).second)
                value.entries().emplace_back(std::move(key), std::move(item));
            else
                value.set(key, std::move(item));
        }
    }

    std::string_view mText;
    size_t mPosition = 0;
    std::string mError;
};
} // namespace

// For XML, parsing fills a local value, so root keeps its old content on failure; error is written
// only when parsing fails. The binary form has to be recognised first, since PlistReader expects
// markup.
bool readPropertyList(std::string_view document, PlistValue& root, std::string& error)
{
    if (isBinaryPropertyList(document))
        return readBinaryPropertyList(document, root, error);
    PlistReader reader(document);
    PlistValue value;
    if (!reader.read(value, error))
        return false;
    root = std::move(value);
    return true;
}
} // namespace Services
