/*
 * Splits, trims and formats strings, takes paths apart and joins them, and turns numbers into
 * text. The functions work from their arguments and keep no state between calls, and the path
 * functions look only at characters without asking the file system. One form of split appends to
 * the caller's list and the other wraps it with a fresh list; formatString builds on that second
 * form to fill in placeholders.
 */
#include "Text/StringHelper.h"

#include <cassert>
#include <cctype>
#include <cstdio>
#include <sstream>

namespace Orvel
{

// New pieces go after whatever the list already holds; it is not cleared first. With ',' the text
// "a,,b," adds "a", "" and "b", and an empty text adds nothing.
std::vector<std::string>& StringHelper::split(const std::string& text, char delimiter, std::vector<std::string>& pieces)
{
    // One piece per read up to the next delimiter until nothing is left: every delimiter ends a
    // piece, and a delimiter at the very end opens no further one.
    std::istringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, delimiter))
        pieces.push_back(piece);
    return pieces;
}

std::vector<std::string> StringHelper::split(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    split(text, delimiter, pieces);
    return pieces;
}

std::string StringHelper::cleanLineEnding(const std::string& line)
{
    const size_t cr = line.find('\r');
    if (cr != std::string::npos && cr + 1 == line.size())
        return line.substr(0, cr);
    return line;
}

bool StringHelper::stringContains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string StringHelper::toLower(const std::string& text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The result keeps its dot, so "a.tar.gz" gives ".gz". A path without a dot comes back whole, so
// an empty result cannot serve as the sign of a missing extension.
std::string StringHelper::getExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot);
}

std::string StringHelper::removeExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string StringHelper::changeExtension(const std::string& path, const std::string& extension)
{
    return removeExtension(path) + extension;
}

// The slash stays on this half and removePath returns the rest, so the two results joined rebuild
// the path: "a/b.txt" gives "a/" and "b.txt".
std::string StringHelper::getPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string StringHelper::removePath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StringHelper::dirname(const std::string& path)
{
    assert(path.size());
    const size_t slash = path.rfind(mPathSeparator);
    return slash == std::string::npos ? path : path.substr(0, slash);
}

std::string StringHelper::basename(const std::string& path)
{
    assert(path.size());
    const size_t slash = path.rfind(mPathSeparator);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Trailing slashes are dropped one by one until a name follows the last slash; that name is then
// cut and the slash kept. "a/b//" shrinks to "a/b" and yields "a/", while a bare "a" is returned
// unchanged.
std::string StringHelper::removeLastPathComponent(const std::string& path)
{
    std::string rest = path;
    while (true)
    {
        const size_t slash = rest.rfind('/');
        if (slash == std::string::npos)
            return rest;
        if (slash + 1 != rest.size())
            return rest.substr(0, slash + 1);
        rest.erase(slash);
    }
}

std::string StringHelper::appendPath(const std::string& a, const std::string& b)
{
    return joinPath(a, b);
}

// At most one separator is taken off each side and exactly one is put between them. An empty first
// part therefore still yields a leading separator.
std::string StringHelper::joinPath(const std::string& a, const std::string& b)
{
    const size_t firstEnd = (!a.empty() && a.back() == mPathSeparator) ? a.size() - 1 : a.size();
    const size_t secondStart = (!b.empty() && b.front() == mPathSeparator) ? 1 : 0;
    std::string joined = a.substr(0, firstEnd);
    joined += mPathSeparator;
    joined.append(b, secondStart, std::string::npos);
    return joined;
}

std::string StringHelper::addPathComponent(const std::string& stringA, const std::string& stringB)
{
    assert(stringA.size());
    assert(stringB.size());
    const bool aEnds = !stringA.empty() && stringA.back() == mPathSeparator;
    const bool bBegins = !stringB.empty() && stringB.front() == mPathSeparator;
    if (aEnds)
        return bBegins ? stringA + stringB.substr(1) : stringA + stringB;
    return bBegins ? stringA + stringB : stringA + mPathSeparator + stringB;
}

std::string StringHelper::intToStr(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%i", value);
    return buffer;
}

std::string StringHelper::longToStr(long value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%li", value);
    return buffer;
}

std::string StringHelper::uIntToStr(unsigned int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%u", value);
    return buffer;
}

std::string StringHelper::floatToStr(float value)
{
    // The largest float needs 39 digits before the point: sign, digits, point and 8 decimals fit.
    char buffer[64];
    const int length
        = std::snprintf(buffer, sizeof buffer, "%.*f", mDefaultFloatToStrPrecision, static_cast<double>(value));
    if (length < 0)
        return std::string();
    // snprintf returns the length the full text would need, which can exceed the buffer, so the
    // copy is limited to the 63 characters that can be there.
    return std::string(buffer,
                       static_cast<size_t>(length) < sizeof buffer ? static_cast<size_t>(length) : sizeof buffer - 1);
}

std::string StringHelper::vector2ToStr(const Vector2& value)
{
    return floatToStr(value.x) + " " + floatToStr(value.y);
}

// A '%' and the character after it stand for the first entry whose key begins with that character;
// the rest of the key is not compared. With an entry n = "Bob", "Hi %n!" splits into "Hi " and
// "n!" and becomes "Hi Bob!".
std::string StringHelper::formatString(const std::string& templateText, const PropertyList& values)
{
    const std::vector<std::string> pieces = split(templateText, '%');
    std::string result;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        const std::string& piece = pieces[i];
        if (i == 0)
        {
            result += piece;
            continue;
        }
        // Two '%' in a row leave an empty piece, which has no first character to compare with a
        // key.
        if (piece.empty())
            continue;
        if (values.empty())
        {
            result += piece;
            continue;
        }
        // split removed the '%', so it is put back where a space shows it was a plain percent
        // sign, as in "100% sure".
        if (piece[0] == ' ')
        {
            result += '%';
            result += piece;
            continue;
        }
        bool replaced = false;
        for (const auto& [key, value] : values)
        {
            if (!key.empty() && key[0] == piece[0])
            {
                result += value.asString();
                result.append(piece, 1, std::string::npos);
                replaced = true;
                break;
            }
        }
        if (!replaced)
            result += piece;
    }
    return result;
}

} // namespace Orvel
