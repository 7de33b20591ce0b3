// Property lists in their binary form ("bplist00"): a header, the objects, a table of each object's
// offset and a 32-byte trailer naming the sizes, the object count, the root and where the table is.
//
// The reader takes outside bytes: every offset, count and reference is checked against the document
// before it is used, nesting is limited, and a document whose objects refer to each other over and
// over (each reference is read as a whole new value) stops at a budget of values and bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "plist/BinaryArrayOfMaps.h"
#include "plist/PropertyList.h"

namespace Services
{
namespace
{
constexpr std::string_view kMagic = "bplist00";
constexpr size_t kTrailerSize = 32;
// The root is depth 0, so at most 65 levels are read. This also ends a document in which a
// container refers back to itself.
constexpr int kMaxDepth = 64;
// Counted once per reference rather than per object, so a small document whose arrays name the
// same objects again and again still runs into the limit.
constexpr size_t kMaxValues = 1000000;
constexpr size_t kMaxTextBytes = 16u * 1024u * 1024u;
// Seconds from 1970-01-01 to 2001-01-01, the binary form's time origin.
constexpr double kReferenceDate = 978307200.0;

// The first byte's high bits tell the length and each further byte carries six bits of the code.
// U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, so C3 A9.
void appendUtf8(uint32_t code, std::string& out)
{
    if (code < 0x80)
        out += static_cast<char>(code);
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// ISO 8601 text of whole seconds since 2001-01-01 (UTC).
std::string isoDate(double secondsSinceReference)
{
    // floor moves a fraction to the earlier second on both sides of the origin: -0.5 becomes -1,
    // which is 2000-12-31T23:59:59Z.
    const double unix = std::floor(secondsSinceReference) + kReferenceDate;
    // Years 1 to 9999 only; anything else is held at the nearest end.
    const double lowest = -62135596800.0;
    const double highest = 253402300799.0;
    // The clamp comes before the cast because converting a double outside the range of time_t is
    // undefined. NaN is caught separately and becomes 1970-01-01T00:00:00Z; fmax would otherwise
    // replace it with the lowest year.
    const auto moment = static_cast<std::time_t>(std::isnan(unix) ? 0.0 : std::fmin(std::fmax(unix, lowest), highest));
    std::tm utc{};
    gmtime_r(&moment, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// Seconds since 2001-01-01 of an ISO 8601 text "YYYY-MM-DDTHH:MM:SSZ"; 0 for any other text.
double secondsSinceReference(const std::string& iso)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char zone = 0;
    // Seven conversions must succeed: six numbers and the character after the seconds, which has
    // to be Z because no other zone is converted.
    if (std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &zone) != 7
        || zone != 'Z')
        return 0.0;
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    // timegm takes the fields as UTC; mktime would shift the result by the local zone's offset.
    // 2001-01-01T00:00:00Z gives 978307200 - 978307200, so 0.
    return static_cast<double>(timegm(&utc)) - kReferenceDate;
}

// Reads recursively from the root: read checks the trailer and sets the widths and table position
// that later lookups rely on, then readObject follows references by index. One instance serves one
// document, since the budgets and mError are not reset.
class BinaryPlistReader
{
public:
    explicit BinaryPlistReader(std::string_view document) : mBytes(document) { }

    bool read(PlistValue& root, std::string& error)
    {
        // The length is checked first, which keeps the subtraction below from wrapping.
        if (mBytes.size() < kMagic.size() + kTrailerSize || mBytes.substr(0, kMagic.size()) != kMagic)
            return fail("not a binary property list", error);
        const size_t trailer = mBytes.size() - kTrailerSize;
        // Byte 6 of the trailer is the width of an offset and byte 7 the width of a reference;
        // three eight-byte numbers follow.
        mOffsetSize = byteAt(trailer + 6);
        mRefSize = byteAt(trailer + 7);
        const uint64_t count = number(trailer + 8, 8);
        const uint64_t top = number(trailer + 16, 8);
        const uint64_t table = number(trailer + 24, 8);
        if (mOffsetSize < 1 || mOffsetSize > 8 || mRefSize < 1 || mRefSize > 8)
            return fail("trailer sizes out of range", error);
        // Dividing the room instead of multiplying the count avoids overflow: with 100 bytes for
        // the table and two-byte offsets, 51 objects are refused. The width check above must come
        // first, or this could divide by zero.
        if (count == 0 || top >= count || table < kMagic.size() || table > trailer
            || count > (trailer - table) / mOffsetSize)
            return fail("trailer does not fit the document", error);
        mObjectCount = count;
        mTable = static_cast<size_t>(table);
        if (!readObject(top, 0, root))
            return fail(mError, error);
        return true;
    }

private:
    static bool fail(const std::string& reason, std::string& error)
    {
        error = "binary property list: " + reason;
        return false;
    }
    bool setError(const std::string& reason)
    {
        // The first reason is kept, so a caller that reports its own text after a failed spend
        // does not replace the budget message.
        if (mError.empty())
            mError = reason;
        return false;
    }

    unsigned byteAt(size_t at) const { return static_cast<unsigned char>(mBytes[at]); }
    // A big-endian unsigned number of `size` bytes at `at` (the caller has checked the bounds).
    uint64_t number(size_t at, size_t size) const
    {
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value = (value << 8) | byteAt(at + i);
        return value;
    }
    // Whether `length` bytes from `at` lie inside the objects (before the offset table).
    bool inObjects(size_t at, uint64_t length) const { return at <= mTable && length <= mTable - at; }

    bool objectOffset(uint64_t index, size_t& offset)
    {
        if (index >= mObjectCount)
            return setError("object reference out of range");
        // read has proved that mObjectCount entries fit between the table and the trailer, so an
        // index below the count stays inside the document.
        const uint64_t at = number(mTable + static_cast<size_t>(index) * mOffsetSize, mOffsetSize);
        // An offset between the magic and the table guarantees that the marker byte can be read.
        if (at < kMagic.size() || at >= mTable)
            return setError("object offset out of range");
        offset = static_cast<size_t>(at);
        return true;
    }

    // The count of a string, data, array or dictionary: the marker's low half, or an integer after it.
    bool readCount(size_t& at, unsigned low, uint64_t& count)
    {
        if (low != 0x0F)
        {
            count = low;
            return true;
        }
        if (!inObjects(at, 1))
            return setError("count missing");
        const unsigned marker = byteAt(at);
        // The marker's low half is a power of two: 0x11 means that two bytes follow. More than
        // eight bytes would not fit the result of number.
        const size_t size = size_t(1) << (marker & 0x0F);
        if ((marker & 0xF0) != 0x10 || size > 8 || !inObjects(at + 1, size))
            return setError("count is not an integer");
        count = number(at + 1, size);
        // Moves past the integer, so that the caller's bounds check starts at the contents.
        at += 1 + size;
        return true;
    }

    // Charges one value and its text before the text is copied. mTextBytes does not pass the
    // limit, so the subtraction cannot wrap, whereas adding bytes to it first could.
    bool spend(uint64_t bytes)
    {
        if (++mValues > kMaxValues || bytes > kMaxTextBytes - mTextBytes)
            return setError("more values than a property list is allowed to hold");
        mTextBytes += static_cast<size_t>(bytes);
        return true;
    }

    // Reads the object with this index; containers call it again for each reference, so an object
    // named twice is read and charged twice. On failure value may be half filled, and
    // readBinaryPropertyList then drops it.
    bool readObject(uint64_t index, int depth, PlistValue& value)
    {
        if (depth > kMaxDepth)
            return setError("nested too deeply");
        size_t at = 0;
        if (!objectOffset(index, at))
            return false;
        const unsigned marker = byteAt(at);
        const unsigned high = marker >> 4;
        const unsigned low = marker & 0x0F;
        ++at;
        switch (high)
        {
        case 0x0:
            if (marker == 0x08 || marker == 0x09)
            {
                value = PlistValue::boolean(marker == 0x09);
                return spend(0);
            }
            return setError("unsupported object");
        case 0x1:
        {
            if (low > 4)
                return setError("integer size out of range");
            const size_t size = size_t(1) << low;
            if (!inObjects(at, size))
                return setError("integer runs past the objects");
            // Sixteen-byte integers keep their low eight bytes.
            const uint64_t bits = number(at + size - std::min<size_t>(size, 8), std::min<size_t>(size, 8));
            // Integers of one, two and four bytes are unsigned, so FF reads as 255. The wider
            // forms carry a sign and their bits are copied as they stand: eight FF bytes read as
            // -1.
            int64_t signedValue = 0;
            if (size == 8 || size == 16)
                std::memcpy(&signedValue, &bits, sizeof bits);
            else
                signedValue = static_cast<int64_t>(bits);
            value = PlistValue::integer(signedValue);
            return spend(0);
        }
        case 0x2:
        case 0x3:
        {
            const size_t size = size_t(1) << low;
            // Reals take four or eight bytes (0x22, 0x23), dates only eight (0x33).
            if ((high == 0x3 && marker != 0x33) || (size != 4 && size != 8) || !inObjects(at, size))
                return setError("real or date out of range");
            double real = 0.0;
            if (size == 4)
            {
                const auto bits = static_cast<uint32_t>(number(at, 4));
                float single = 0.0f;
                // number has already put the bytes in order, so the bits are copied into the
                // float; a cast would convert their value instead.
                std::memcpy(&single, &bits, sizeof single);
                real = single;
            }
            else
            {
                const uint64_t bits = number(at, 8);
                std::memcpy(&real, &bits, sizeof real);
            }
            value = high == 0x2 ? PlistValue::real(real) : PlistValue::date(isoDate(real));
            return spend(0);
        }
        case 0x4:
        case 0x5:
        {
            uint64_t count = 0;
            if (!readCount(at, low, count))
                return false;
            // The bounds come first, so a count that the document cannot hold is refused before it
            // is charged or copied.
            if (!inObjects(at, count) || !spend(count))
                return setError("text or data runs past the objects");
            std::string bytes(mBytes.substr(at, static_cast<size_t>(count)));
            value = high == 0x4 ? PlistValue::data(std::move(bytes)) : PlistValue::string(std::move(bytes));
            return true;
        }
        case 0x6:
        {
            uint64_t count = 0;
            if (!readCount(at, low, count))
                return false;
            // The division guards count * 2 against overflow. Three bytes are charged per unit
            // because a unit takes at most three in UTF-8; a surrogate pair takes four for its two
            // units.
            if (count > mTable / 2 || !inObjects(at, count * 2) || !spend(count * 3))
                return setError("text runs past the objects");
            value = PlistValue::string(utf16Text(at, static_cast<size_t>(count)));
            return true;
        }
        case 0x8:
        {
            // The low half is the byte count less one, so 0x81 is followed by two bytes. The
            // identifier becomes a plain integer value.
            if (!inObjects(at, low + 1))
                return setError("identifier runs past the objects");
            value = PlistValue::integer(static_cast<int64_t>(number(at, std::min<size_t>(low + 1, 8))));
            return spend(0);
        }
        case 0xA:
        {
            uint64_t count = 0;
            if (!readCount(at, low, count))
                return false;
            // The array itself is charged before its items are read, so empty arrays count against
            // the budget too.
            if (count > mTable / mRefSize || !inObjects(at, count * mRefSize) || !spend(0))
                return setError("array runs past the objects");
            value = PlistValue::array();
            for (uint64_t i = 0; i < count; ++i)
            {
                const uint64_t ref = number(at + static_cast<size_t>(i) * mRefSize, mRefSize);
                PlistValue item;
                if (!readObject(ref, depth + 1, item))
                    return false;
                value.items().push_back(std::move(item));
            }
            return true;
        }
        case 0xD:
        {
            uint64_t count = 0;
            if (!readCount(at, low, count))
                return false;
            if (count > mTable / (2 * mRefSize) || !inObjects(at, count * 2 * mRefSize) || !spend(0))
                return setError("dictionary runs past the objects");
            value = PlistValue::dictionary();
            for (uint64_t i = 0; i < count; ++i)
            {
                // All key references stand before all value references: with two entries and
                // one-byte references, the keys' are at 0 and 1 and the values' at 2 and 3.
                const uint64_t keyRef = number(at + static_cast<size_t>(i) * mRefSize, mRefSize);
                const uint64_t valueRef = number(at + static_cast<size_t>(count + i) * mRefSize, mRefSize);
                PlistValue key;
                if (!readObject(keyRef, depth + 1, key))
                    return false;
                // A key reference may name any object, so its type is checked before its text is
                // used.
                if (!key.is(PlistValue::Type::String))
                    return setError("dictionary key is not text");
                PlistValue item;
                if (!readObject(valueRef, depth + 1, item))
                    return false;
                value.set(key.text(), std::move(item));
            }
            return true;
        }
        default:
            return setError("unsupported object");
        }
    }

    // UTF-16 (big-endian) as UTF-8; a lone surrogate becomes U+FFFD.
    std::string utf16Text(size_t at, size_t count) const
    {
        std::string out;
        out.reserve(count);
        for (size_t i = 0; i < count; ++i)
        {
            uint32_t unit = static_cast<uint32_t>(number(at + i * 2, 2));
            // A high surrogate joins the next unit only when that is a low one: D83D DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200, which is U+1F600. Otherwise this unit alone is
            // replaced and the next is read on its own.
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count)
            {
                const auto next = static_cast<uint32_t>(number(at + (i + 1) * 2, 2));
                if (next >= 0xDC00 && next <= 0xDFFF)
                {
                    appendUtf8(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00), out);
                    ++i;
                    continue;
                }
            }
            if (unit >= 0xD800 && unit <= 0xDFFF)
                unit = 0xFFFD;
            appendUtf8(unit, out);
        }
        return out;
    }

    // Only a view: the document's bytes must outlive the reader.
    std::string_view mBytes;
    size_t mOffsetSize = 0;
    size_t mRefSize = 0;
    uint64_t mObjectCount = 0;
    // Where the offset table starts, which is also where the objects end.
    size_t mTable = 0;
    size_t mValues = 0;
    size_t mTextBytes = 0;
    std::string mError;
};

// --- writer ---------------------------------------------------------------------------------------

// Steps through UTF-8 text by code point; a byte that does not start a whole, shortest sequence is
// U+FFFD. Calls emit(code) for each.
template <class Emit>
void forEachCodePoint(std::string_view text, Emit emit)
{
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The leading one bits give the length: 110 starts two bytes, 1110 three and 11110 four.
        // Continuation bytes and bytes from 0xF8 up give 0, which counts as not whole.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        uint32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        bool whole = length > 0 && i + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + k]);
            whole = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // The lowest code that needs each length, indexed by the length. C0 80 decodes to 0, which
        // is below 0x80, so it is refused as longer than necessary.
        const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!whole || code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        {
            emit(0xFFFDu);
            // Only one byte is skipped, so the next may start a sequence of its own: C3 41 gives
            // U+FFFD and then A.
            ++i;
            continue;
        }
        emit(code);
        i += length;
    }
}

bool isAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// UTF-16 units of text that is not ASCII.
size_t utf16Units(std::string_view text)
{
    size_t units = 0;
    // Codes from U+10000 up take a surrogate pair. writeText steps through the text with the same
    // function, so the count in its marker matches the units after it.
    forEachCodePoint(text, [&units](uint32_t code) { units += code >= 0x10000 ? 2 : 1; });
    return units;
}

// The size of an integer object with its marker: 200 takes 2 bytes, 300 takes 3, 70000 takes 5 and
// -1 takes 9. The limits must stay those of writeInteger, or the computed sizes no longer match
// the document.
size_t integerBytes(int64_t number)
{
    if (number >= 0 && number <= 0xFF)
        return 2;
    if (number >= 0 && number <= 0xFFFF)
        return 3;
    if (number >= 0 && number <= 0x7FFFFFFF)
        return 5;
    return 9;
}

// A low half of 15 announces a separate count integer, so only counts up to 14 fit the marker
// itself. A count of 15 takes 3 bytes: the marker, the integer's marker and the number.
size_t markerBytes(uint64_t count)
{
    return count < 15 ? 1 : 1 + integerBytes(static_cast<int64_t>(count));
}

size_t textBytes(std::string_view text)
{
    if (isAscii(text))
        return markerBytes(text.size()) + text.size();
    const size_t units = utf16Units(text);
    return markerBytes(units) + 2 * units;
}

// What a value adds to a document: its objects' bytes apart from their references, how many
// references its containers hold, and how many objects it makes.
struct Footprint
{
    uint64_t bytes = 0;
    // Kept apart from the bytes because the width of a reference depends on the object count of
    // the whole document.
    uint64_t refs = 0;
    uint64_t objects = 0;

    Footprint& operator+=(const Footprint& other)
    {
        bytes += other.bytes;
        refs += other.refs;
        objects += other.objects;
        return *this;
    }
};

// Measures without writing, recursing as flatten does. What flatten and writeObject produce for a
// type must be counted alike here, because firstMapsThatFit keeps its byte limit by these numbers.
Footprint footprint(const PlistValue& value)
{
    Footprint total{0, 0, 1};
    switch (value.type())
    {
    case PlistValue::Type::String: total.bytes = textBytes(value.text()); break;
    case PlistValue::Type::Integer: total.bytes = integerBytes(value.integerValue()); break;
    case PlistValue::Type::Real:
    case PlistValue::Type::Date: total.bytes = 9; break;
    case PlistValue::Type::Boolean: total.bytes = 1; break;
    case PlistValue::Type::Data: total.bytes = markerBytes(value.text().size()) + value.text().size(); break;
    case PlistValue::Type::Array:
        total.bytes = markerBytes(value.items().size());
        total.refs = value.items().size();
        for (const PlistValue& item : value.items())
            total += footprint(item);
        break;
    case PlistValue::Type::Dictionary:
        total.bytes = markerBytes(value.entries().size());
        total.refs = 2 * value.entries().size();
        for (const auto& [key, item] : value.entries())
        {
            // Each key is an object of its own, even when the same text occurs elsewhere; the
            // writer shares no objects.
            total += Footprint{textBytes(key), 0, 1};
            total += footprint(item);
        }
        break;
    }
    return total;
}

Footprint footprint(const PlistMap& map)
{
    Footprint total{markerBytes(map.size()), 2 * map.size(), 1};
    for (const auto& [key, item] : map)
    {
        total += Footprint{textBytes(key), 0, 1};
        total += footprint(item);
    }
    return total;
}

// The limits apply to the count, although the highest index is one lower: 255 objects take
// one-byte references and 256 take two.
size_t refSizeFor(uint64_t objects)
{
    return objects <= 0xFF ? 1 : objects <= 0xFFFF ? 2 : 4;
}

// Each object starts before the table, so a width that holds the table's offset holds theirs too.
size_t offsetSizeFor(uint64_t table)
{
    return table <= 0xFF ? 1 : table <= 0xFFFF ? 2 : table <= 0xFFFFFFFFu ? 4 : 8;
}

// The whole document's size for the objects' footprint.
uint64_t documentBytes(const Footprint& objects)
{
    // An array of one empty dictionary has 2 marker bytes, 1 reference and 2 objects: the table
    // starts at 8 + 2 + 1 = 11, and the document takes 11 + 2 + 32 = 45 bytes.
    const uint64_t table = kMagic.size() + objects.bytes + objects.refs * refSizeFor(objects.objects);
    return table + objects.objects * offsetSizeFor(table) + kTrailerSize;
}

// Works in two passes: flattening lists the objects in mObjects and their references in mRefs,
// then finish picks the reference width from the object count and writes it all. The objects point
// into the caller's values, which must stay unchanged until finish returns.
class BinaryPlistWriter
{
public:
    std::string write(const PlistValue& root)
    {
        start();
        flatten(root);
        return finish();
    }

    // An array of the maps, each a dictionary, read straight from them.
    std::string writeMaps(const std::vector<const PlistMap*>& maps)
    {
        start();
        // The root is added first and so has index 0, which finish writes into the trailer.
        const size_t root = add({Kind::Array, nullptr, nullptr, 0, 0});
        const size_t refs = reserveRefs(root, maps.size());
        // flattenMap may grow mRefs, so places in it are held as indexes. Since C++17 the right
        // side of an assignment is evaluated first, so the element is looked up after any
        // reallocation.
        for (size_t i = 0; i < maps.size(); ++i)
            mRefs[refs + i] = flattenMap(*maps[i]);
        return finish();
    }

private:
    enum class Kind : uint8_t
    {
        Value,
        Key,
        Array,
        Dictionary
    };
    struct Object
    {
        Kind kind = Kind::Value;
        // Read only for Kind::Value; null for keys and for containers made from maps.
        const PlistValue* value = nullptr;
        // A dictionary key stands as a string object of its own.
        const std::string* key = nullptr;
        // Containers: where their references start in mRefs (a dictionary's keys first, then its
        // values), and how many.
        size_t firstRef = 0;
        // Counts references, not entries: a dictionary of three entries has six.
        size_t refCount = 0;
    };

    void start()
    {
        mObjects.clear();
        mRefs.clear();
    }

    std::string finish()
    {
        // Must be set before the first object is written, since writeRefs uses it.
        mRefSize = refSizeFor(mObjects.size());
        std::string out(kMagic);
        std::vector<uint64_t> offsets;
        offsets.reserve(mObjects.size());
        for (const Object& object : mObjects)
        {
            offsets.push_back(out.size());
            writeObject(object, out);
        }
        const uint64_t table = out.size();
        const size_t offsetSize = offsetSizeFor(table);
        out.reserve(out.size() + offsets.size() * offsetSize + kTrailerSize);
        for (uint64_t offset : offsets)
            appendNumber(offset, offsetSize, out);
        // The layout that BinaryPlistReader::read takes apart: six zero bytes, the two widths,
        // then the object count, the root's index and the table's offset, 32 bytes in all.
        out.append(6, '\0');
        out += static_cast<char>(offsetSize);
        out += static_cast<char>(mRefSize);
        appendNumber(mObjects.size(), 8, out);
        appendNumber(0, 8, out);
        appendNumber(table, 8, out);
        return out;
    }

    size_t add(const Object& object)
    {
        mObjects.push_back(object);
        return mObjects.size() - 1;
    }

    // Room for a container's references, filled in as its members are flattened after it.
    size_t reserveRefs(size_t container, size_t count)
    {
        // Claimed before the members are flattened, so a container's references stay together and
        // nested containers take theirs behind them.
        const size_t first = mRefs.size();
        mRefs.resize(first + count);
        mObjects[container].firstRef = first;
        mObjects[container].refCount = count;
        return first;
    }

    static void appendNumber(uint64_t value, size_t size, std::string& out)
    {
        // Highest byte first: 300 in two bytes gives 01 2C. Bits above the given size are dropped,
        // so the caller must choose one that is wide enough.
        for (size_t i = size; i > 0; --i)
            out += static_cast<char>((value >> ((i - 1) * 8)) & 0xFF);
    }

    size_t flatten(const PlistValue& value)
    {
        const bool array = value.is(PlistValue::Type::Array);
        const bool dictionary = value.is(PlistValue::Type::Dictionary);
        const size_t index = add({array ? Kind::Array : dictionary ? Kind::Dictionary : Kind::Value, &value, nullptr, 0, 0});
        if (array)
        {
            const size_t refs = reserveRefs(index, value.items().size());
            for (size_t i = 0; i < value.items().size(); ++i)
                mRefs[refs + i] = flatten(value.items()[i]);
        }
        else if (dictionary)
        {
            const auto& entries = value.entries();
            const size_t refs = reserveRefs(index, 2 * entries.size());
            // Keys are added before any value, the order flattenMap uses too; that keeps the
            // output of both paths the same.
            for (size_t i = 0; i < entries.size(); ++i)
                mRefs[refs + i] = add({Kind::Key, nullptr, &entries[i].first, 0, 0});
            for (size_t i = 0; i < entries.size(); ++i)
                mRefs[refs + entries.size() + i] = flatten(entries[i].second);
        }
        return index;
    }

    size_t flattenMap(const PlistMap& map)
    {
        const size_t index = add({Kind::Dictionary, nullptr, nullptr, 0, 0});
        const size_t refs = reserveRefs(index, 2 * map.size());
        size_t i = 0;
        for (const auto& entry : map)
            mRefs[refs + i++] = add({Kind::Key, nullptr, &entry.first, 0, 0});
        // i runs on from the keys, so this loop fills the second half of the reserved references.
        for (const auto& entry : map)
            mRefs[refs + i++] = flatten(entry.second);
        return index;
    }

    static void writeMarker(unsigned high, uint64_t count, std::string& out)
    {
        if (count < 15)
        {
            out += static_cast<char>((high << 4) | count);
            return;
        }
        out += static_cast<char>((high << 4) | 0x0F);
        writeInteger(static_cast<int64_t>(count), out);
    }

    static void writeInteger(int64_t number, std::string& out)
    {
        if (number >= 0 && number <= 0xFF)
        {
            out += '\x10';
            appendNumber(static_cast<uint64_t>(number), 1, out);
        }
        else if (number >= 0 && number <= 0xFFFF)
        {
            out += '\x11';
            appendNumber(static_cast<uint64_t>(number), 2, out);
        }
        else if (number >= 0 && number <= 0x7FFFFFFF)
        {
            out += '\x12';
            appendNumber(static_cast<uint64_t>(number), 4, out);
        }
        else
        {
            // Negative numbers need all eight bytes, because the reader takes the shorter forms as
            // unsigned. Numbers above 0x7FFFFFFF come here as well.
            out += '\x13';
            uint64_t bits = 0;
            std::memcpy(&bits, &number, sizeof bits);
            appendNumber(bits, 8, out);
        }
    }

    static void writeText(std::string_view text, std::string& out)
    {
        if (isAscii(text))
        {
            writeMarker(0x5, text.size(), out);
            out += text;
            return;
        }
        writeMarker(0x6, utf16Units(text), out);
        forEachCodePoint(text, [&out](uint32_t code) {
            if (code >= 0x10000)
            {
                // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its lower
                // ten, 0x200, give DE00.
                appendNumber(0xD800 + ((code - 0x10000) >> 10), 2, out);
                appendNumber(0xDC00 + ((code - 0x10000) & 0x3FF), 2, out);
            }
            else
                appendNumber(code, 2, out);
        });
    }

    static void writeReal(unsigned high, double real, std::string& out)
    {
        // The low half 3 means 2^3 bytes: the marker is 0x23 for a real and 0x33 for a date.
        out += static_cast<char>((high << 4) | 0x3);
        uint64_t bits = 0;
        std::memcpy(&bits, &real, sizeof bits);
        appendNumber(bits, 8, out);
    }

    void writeRefs(unsigned high, uint64_t count, const Object& object, std::string& out) const
    {
        writeMarker(high, count, out);
        for (size_t i = 0; i < object.refCount; ++i)
            appendNumber(mRefs[object.firstRef + i], mRefSize, out);
    }

    void writeObject(const Object& object, std::string& out) const
    {
        switch (object.kind)
        {
        case Kind::Key: writeText(*object.key, out); return;
        case Kind::Array: writeRefs(0xA, object.refCount, object, out); return;
        // The marker counts entries, which are half of the references.
        case Kind::Dictionary: writeRefs(0xD, object.refCount / 2, object, out); return;
        case Kind::Value: break;
        }
        const PlistValue& value = *object.value;
        switch (value.type())
        {
        case PlistValue::Type::String: writeText(value.text(), out); break;
        case PlistValue::Type::Integer: writeInteger(value.integerValue(), out); break;
        case PlistValue::Type::Real: writeReal(0x2, value.realValue(), out); break;
        case PlistValue::Type::Boolean: out += value.booleanValue() ? '\x09' : '\x08'; break;
        case PlistValue::Type::Data:
            writeMarker(0x4, value.text().size(), out);
            out += value.text();
            break;
        // Dates are held as text. Text that secondsSinceReference does not accept is written as 0,
        // which reads back as 2001-01-01T00:00:00Z.
        case PlistValue::Type::Date: writeReal(0x3, secondsSinceReference(value.text()), out); break;
        case PlistValue::Type::Array:
        // flatten gives containers kinds of their own, so they have returned above.
        case PlistValue::Type::Dictionary: break;
        }
    }

    std::vector<Object> mObjects;
    std::vector<size_t> mRefs;
    size_t mRefSize = 1;
};
} // namespace

bool isBinaryPropertyList(std::string_view document)
{
    // substr stops at the end of the text, so a document shorter than the magic compares unequal.
    return document.substr(0, kMagic.size()) == kMagic;
}

bool readBinaryPropertyList(std::string_view document, PlistValue& root, std::string& error)
{
    BinaryPlistReader reader(document);
    // Read into a local value, so that root keeps its contents when the document is refused.
    PlistValue value;
    if (!reader.read(value, error))
        return false;
    root = std::move(value);
    return true;
}

std::string writeBinaryPropertyList(const PlistValue& root)
{
    return BinaryPlistWriter().write(root);
}

// Walks back from the newest map and adds up footprints, so each map is measured at most once. The
// first that does not fit ends the walk even if an older, smaller one would, because the result is
// an unbroken run up to the last map.
size_t firstMapsThatFit(const std::vector<const PlistMap*>& maps, uint64_t maxBytes)
{
    // The root array's marker and references grow with each map taken, newest first.
    Footprint taken{0, 0, 1};
    size_t first = maps.size();
    while (first > 0)
    {
        Footprint next = taken;
        next += footprint(*maps[first - 1]);
        // The root array's reference to this map.
        next.refs += 1;
        const uint64_t count = maps.size() - first + 1;
        // The root's marker is added for this test only, since it depends on the count: going from
        // 14 maps to 15 raises it from 1 byte to 3. Kept in taken, it would be counted again with
        // each map.
        if (documentBytes(Footprint{next.bytes + markerBytes(count), next.refs, next.objects}) > maxBytes)
            break;
        taken = next;
        --first;
    }
    return first;
}

std::string writeBinaryArrayOfMaps(const std::vector<const PlistMap*>& maps)
{
    return BinaryPlistWriter().writeMaps(maps);
}
} // namespace Services
