/*
 * Turns a text map into PNG bytes, and lists of objects and regions into the XML of a level file,
 * both in memory. Each map symbol becomes its position in kSymbols, that position picks a colour
 * from the level image's palette, and the stb encoder hands the finished bytes to the caller's
 * vector. The XML is built as one string, with shared helpers for property lists and cells. No
 * state is kept between calls, so the image and the level file can be written in either order.
 */
#include "World/LevelWriter.h"

#include <cstring>

#include "Math/Color.h"
#include "World/LevelImage.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wmissing-field-initializers"
#pragma clang diagnostic ignored "-Wsign-compare"
#pragma clang diagnostic ignored "-Wunused-function"
#pragma clang diagnostic ignored "-Wcast-qual"
#pragma clang diagnostic ignored "-Wimplicit-fallthrough"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wconversion"
#endif
#include <stb/stb_image_write.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace Dadez
{

namespace
{

// The order is the palette's: '.' is 0, 'd' is 1, 'w' is 7 and 'x' is 11. World::_readCell works
// with the same indices, so moving a symbol changes what a map means. The extra element holds the
// terminating zero that strchr needs.
const char kSymbols[LevelImage::NUM_PALETTE_COLORS + 1] = ".driacowskKx";

// The encoder's output callback; context is the vector writeImage passes in. It appends, so output
// arriving in several pieces would still join up.
void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

std::string propertiesXml(const LevelWriter::Properties& properties, const std::string& indent)
{
    // No properties means no element at all, rather than an empty one.
    if (properties.empty())
        return "";
    std::string xml = indent + "<Properties>\n";
    for (const auto& [key, value] : properties)
    {
        xml += indent + "  <Property name=\"" + LevelWriter::xmlEscape(key) + "\" value=\""
            + LevelWriter::xmlEscape(value) + "\"/>\n";
    }
    return xml + indent + "</Properties>\n";
}

// Column first: column 4 of row 7 gives "4,7".
std::string cellText(const GridCell& cell)
{
    return std::to_string(cell.column) + "," + std::to_string(cell.row);
}

} // namespace

int LevelWriter::paletteIndexOfSymbol(char symbol)
{
    // Zero is ruled out first because strchr would find the string's terminator and return 12, one
    // past the last symbol.
    const char* found = symbol != 0 ? std::strchr(kSymbols, symbol) : nullptr;
    return found ? int(found - kSymbols) : -1;
}

// Each character is replaced in a single pass, so the ampersand of an inserted entity is not
// escaped again. Apostrophes stay as they are, since the attributes written here use double
// quotes.
std::string LevelWriter::xmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

bool LevelWriter::writeImage(const std::vector<std::string>& rows, std::vector<uint8_t>& png, std::string& error)
{
    // Cleared before the checks, so a rejected map leaves no bytes from an earlier call.
    png.clear();
    if (rows.empty() || rows.front().empty())
    {
        error = "a level map needs at least one row and one column";
        return false;
    }
    const size_t width = rows.front().size();
    std::vector<uint8_t> rgba;
    rgba.reserve(width * rows.size() * 4);
    for (const std::string& row : rows)
    {
        // The first row sets the width; a row of another length would shift the pixels of those
        // after it.
        if (row.size() != width)
        {
            error = "every map row must be " + std::to_string(width) + " cells wide";
            return false;
        }
        for (char symbol : row)
        {
            const int index = paletteIndexOfSymbol(symbol);
            if (index < 0)
            {
                error = std::string("unknown map cell '") + symbol + "'";
                return false;
            }
            const Orvel::Color& c = LevelImage::palette()[index];
            rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
        }
    }
    // The last argument is the bytes from one row to the next: 80 cells of four bytes make 320,
    // with no padding.
    if (stbi_write_png_to_func(appendBytes, &png, int(width), int(rows.size()), 4, rgba.data(), int(width * 4)) == 0)
    {
        error = "PNG encoding failed";
        return false;
    }
    return true;
}

// Writes the objects, then the regions, then the level's own properties, each group in the order
// given.
std::string LevelWriter::writeLevelFile(const std::vector<Object>& objects, const std::vector<Region>& regions,
                                        const Properties& levelProperties)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Objects>\n";
    for (const Object& object : objects)
    {
        xml += "  <Object name=\"" + xmlEscape(object.name) + "\">\n";
        // World positions are two decimals separated by a space, while cells are two integers
        // separated by a comma.
        if (object.absolute)
        {
            xml += "    <AbsoluteLocation value=\"" + std::to_string(object.at.x) + " " + std::to_string(object.at.y)
                + "\"/>\n";
        }
        else
        {
            xml += "    <GridLocation value=\"" + cellText(object.cell) + "\"/>\n";
        }
        xml += propertiesXml(object.properties, "    ") + "  </Object>\n";
    }
    for (const Region& region : regions)
    {
        xml += "  <Region tlCell=\"" + cellText(region.topLeft) + "\" brCell=\"" + cellText(region.bottomRight)
            + "\">\n" + propertiesXml(region.properties, "    ") + "  </Region>\n";
    }
    xml += propertiesXml(levelProperties, "  ");
    return xml + "</Objects>\n";
}

} // namespace Dadez
