#pragma once

#include <string>
#include <vector>

#include "Containers/PropertyList.h"
#include "Math/Vector2.h"

namespace Orvel
{

// Static text helpers: splitting, content-path pieces, extensions, number formatting and placeholder
// formatting of localised messages. Byte strings; case changes in the "C" locale.
class StringHelper
{
public:
    static const char mPathSeparator = '/';
    static const int mDefaultFloatToStrPrecision = 8;

    // Appends the pieces between delimiters ("a,,b" -> a, "", b; a final delimiter opens no piece).
    static std::vector<std::string>& split(const std::string& text, char delimiter, std::vector<std::string>& pieces);
    static std::vector<std::string> split(const std::string& text, char delimiter);
    // The line without a final carriage return (only the first "\r" of the line is looked at).
    static std::string cleanLineEnding(const std::string& line);
    static bool stringContains(const std::string& text, const std::string& part);
    static std::string toLower(const std::string& text);

    // From the last "." on ('.png'); the whole path when there is none.
    static std::string getExtension(const std::string& path);
    static std::string removeExtension(const std::string& path);
    // The new extension carries its own point.
    static std::string changeExtension(const std::string& path, const std::string& extension);
    // Up to and including the last "/"; empty when there is none.
    static std::string getPath(const std::string& path);
    static std::string removePath(const std::string& path);
    // Before the last separator; the path must not be empty.
    static std::string dirname(const std::string& path);
    // After the last separator; the path must not be empty.
    static std::string basename(const std::string& path);
    static std::string removeLastPathComponent(const std::string& path);
    // Exactly one separator at the seam.
    static std::string appendPath(const std::string& a, const std::string& b);
    static std::string joinPath(const std::string& a, const std::string& b);
    // Both parts must be non-empty.
    static std::string addPathComponent(const std::string& a, const std::string& b);

    static std::string intToStr(int value);
    static std::string longToStr(long value);
    static std::string uIntToStr(unsigned int value);
    // Fixed point with eight digits after the point ('1.50000000').
    static std::string floatToStr(float value);
    // floatToStr(x), one blank, floatToStr(y).
    static std::string vector2ToStr(const Vector2& value);

    // Replaces each "%" + letter with the text of the first value (in key order) whose key begins with
    // that letter ('%s items' with s = 5 gives '5 items').
    static std::string formatString(const std::string& templateText, const PropertyList& values);
};

} // namespace Orvel
