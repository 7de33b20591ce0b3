#pragma once
// Property lists in their XML form (and, for reading replies and files made elsewhere, their binary
// form "bplist00", which readPropertyList recognises by its first bytes): strings, integers, reals, booleans, data (base64), dates (ISO 8601
// text, kept as written), arrays and dictionaries (keys in document order). The local asset catalogue
// and the response cache's disk entries are stored this way; the analytics queue file is written in the binary form.
//
// The reader takes outside bytes: it accepts only the elements above (plus the XML declaration, a
// doctype and comments), limits nesting, and reports the first fault with its position.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Services
{
class PlistValue
{
public:
    enum class Type
    {
        String,
        Integer,
        Real,
        Boolean,
        Data,
        Date,
        Array,
        Dictionary,
    };

    PlistValue() = default;
    static PlistValue string(std::string text);
    static PlistValue integer(int64_t value);
    static PlistValue real(double value);
    static PlistValue boolean(bool value);
    static PlistValue data(std::string bytes);
    static PlistValue date(std::string isoText);
    static PlistValue array();
    static PlistValue dictionary();

    Type type() const { return mType; }
    bool is(Type type) const { return mType == type; }

    // Text of a string, bytes of data, text of a date.
    const std::string& text() const { return mText; }
    int64_t integerValue() const { return mInteger; }
    double realValue() const { return mReal; }
    bool booleanValue() const { return mBoolean; }

    std::vector<PlistValue>& items() { return mItems; }
    const std::vector<PlistValue>& items() const { return mItems; }
    std::vector<std::pair<std::string, PlistValue>>& entries() { return mEntries; }
    const std::vector<std::pair<std::string, PlistValue>>& entries() const { return mEntries; }

    // Appends to an array / a dictionary (a repeated key replaces the value in place).
    void append(PlistValue value);
    void set(const std::string& key, PlistValue value);
    // The dictionary's value for the key, or nothing.
    const PlistValue* find(std::string_view key) const;

private:
    Type mType = Type::String;
    std::string mText;
    int64_t mInteger = 0;
    double mReal = 0.0;
    bool mBoolean = false;
    std::vector<PlistValue> mItems;
    std::vector<std::pair<std::string, PlistValue>> mEntries;
};

// The whole document, with declaration and doctype.
std::string writePropertyList(const PlistValue& root);
// False, with the reason in error, for anything but one well-formed property list, XML or binary.
bool readPropertyList(std::string_view document, PlistValue& root, std::string& error);

// The binary form. Dates are whole seconds (written back as "YYYY-MM-DDTHH:MM:SSZ"); text that is not
// UTF-8 is written with U+FFFD in place of each byte that does not decode.
bool isBinaryPropertyList(std::string_view document);
bool readBinaryPropertyList(std::string_view document, PlistValue& root, std::string& error);
std::string writeBinaryPropertyList(const PlistValue& root);

std::string encodeBase64(std::string_view bytes);
// False for text that is not base64 (white space is skipped).
bool decodeBase64(std::string_view text, std::string& bytes);
} // namespace Services
