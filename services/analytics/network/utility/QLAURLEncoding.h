#pragma once
// Percent-encoding of texts for the signed requests. Both encoders write the text's UTF-8 bytes and keep
// a byte when it is an ASCII letter or digit, or one of the URI marks and reserved characters
// (- _ . ! ~ * ' ( ) ; / ? : @ & = + $ ,), and is not in the encoder's own set; every other byte becomes
// "%" and two upper-case hexadecimal digits.

#include <map>
#include <string>
#include <string_view>

namespace Services
{
// Own set ":/=?&+": keeps - _ . ! ~ * ' ( ) ; @ $ ,
std::string encodedURLString(std::string_view text);
// Own set ":/=&@,!+(')*$?;": keeps - _ . ~
std::string encodedURLParameterString(std::string_view text);
// Splits at every run of "&" and ";"; a segment with exactly one "=" gives a key and a value, both with
// their percent escapes decoded; other segments are ignored, and a later key replaces an earlier one.
// A segment whose escapes are not two hexadecimal digits is ignored too.
std::map<std::string, std::string> queryDictionary(std::string_view text);
} // namespace Services
