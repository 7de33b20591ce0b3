// Draws a picture of built content for the documentation: sample lines of text set with baked
// bitmap fonts (glyph offsets, advances and kerning as the font file gives them), then images
// such as atlas pages, on a checkered background that shows transparency.
//
//   dadez_contactsheet --out sheet.png [--width 1024]
//                      [--text FONT.fnt "words"]... [--image picture.png]...
#include "ToolKit.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>

using namespace DadezTools;

namespace
{

// One <char> element of the font file. x, y, width and height frame the glyph on its page image;
// xoffset and yoffset run from the pen and from the top of the text line, not from the baseline;
// page is a position in BitmapFont::pages.
struct BitmapGlyph
{
    int x = 0, y = 0, width = 0, height = 0, xoffset = 0, yoffset = 0, xadvance = 0, page = 0;
};

struct BitmapFont
{
    int lineHeight = 0;
    std::vector<Image> pages;
    std::map<uint32_t, BitmapGlyph> glyphs;
    // Keyed by the ordered pair (first, second), so a pair and its reverse are separate entries. A
    // pair not listed means no adjustment.
    std::map<std::pair<uint32_t, uint32_t>, int> kernings;
};

// Finds name="integer" in the element by pattern and ends the tool when it is absent. The word
// boundary keeps a name from matching the tail of a longer one, and the "=" straight after it
// keeps "x" from matching "xoffset".
int attributeOf(const std::string& element, const std::string& name)
{
    const std::regex pattern("\\b" + name + "=\"(-?[0-9]+)\"");
    std::smatch match;
    if (!std::regex_search(element, match, pattern))
        fail("no %s in %s", name.c_str(), element.c_str());
    return std::stoi(match[1]);
}

// Reads the font line by line instead of through an XML parser, so each element must start its own
// line and hold its attributes there. The space ending each prefix matters: it keeps "<page " from
// matching "<pages>" and "<char " from matching "<chars count".
BitmapFont loadFont(const std::string& path)
{
    std::string text;
    if (!readTextFile(path, text))
        fail("cannot read %s", path.c_str());
    BitmapFont font;
    const std::string folder = path.substr(0, path.size() - baseName(path).size());
    for (const std::string& raw : splitLines(text))
    {
        const std::string line = trim(raw);
        if (startsWith(line, "<common "))
        {
            font.lineHeight = attributeOf(line, "lineHeight");
        }
        else if (startsWith(line, "<page "))
        {
            std::smatch match;
            std::regex_search(line, match, std::regex("file=\"([^\"]+)\""));
            Image page;
            if (!loadImage(joinPath(folder, match[1]), page))
                fail("cannot read page %s", std::string(match[1]).c_str());
            // Pages are stored in file order and their id is not read, so the file must list them
            // as 0, 1, 2... for a glyph's page number to find the right image.
            font.pages.push_back(std::move(page));
        }
        else if (startsWith(line, "<char "))
        {
            // The values fill the fields by position, so this order must follow the declaration
            // order in BitmapGlyph.
            BitmapGlyph glyph{attributeOf(line, "x"),        attributeOf(line, "y"),       attributeOf(line, "width"),
                              attributeOf(line, "height"),   attributeOf(line, "xoffset"), attributeOf(line, "yoffset"),
                              attributeOf(line, "xadvance"), attributeOf(line, "page")};
            font.glyphs[static_cast<uint32_t>(attributeOf(line, "id"))] = glyph;
        }
        else if (startsWith(line, "<kerning "))
        {
            font.kernings[{static_cast<uint32_t>(attributeOf(line, "first")),
                           static_cast<uint32_t>(attributeOf(line, "second"))}]
                = attributeOf(line, "amount");
        }
    }
    return font;
}

// The lead byte gives the sequence length and its own payload bits; each following byte adds six
// more. For E2 82 AC the length is 3, E2 & 0F gives 2, then 0x82, then 0x20AC (8364). A sequence
// cut off by the end of the text stops at the last byte there is.
std::vector<uint32_t> decodeUtf8(const std::string& text)
{
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < text.size();)
    {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length && i + static_cast<size_t>(k) < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
        codes.push_back(code);
        i += static_cast<size_t>(length);
    }
    return codes;
}

// Mixes a straight-alpha pixel into the sheet and drops whatever falls outside it. The target's
// alpha is neither read nor written, so the target must already be opaque. White at alpha 128 over
// 58 gives (255 * 128 + 58 * 127) / 255 = 156.
void blend(Image& target, int x, int y, const uint8_t* source)
{
    if (x < 0 || y < 0 || x >= target.width || y >= target.height)
        return;
    uint8_t* pixel = target.pixel(x, y);
    const int alpha = source[3];
    for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<uint8_t>((source[c] * alpha + pixel[c] * (255 - alpha)) / 255);
}

int drawText(Image& sheet, const BitmapFont& font, const std::vector<uint32_t>& codes, int left, int top)
{
    int pen = left;
    for (size_t i = 0; i < codes.size(); ++i)
    {
        const auto found = font.glyphs.find(codes[i]);
        // A character the font lacks draws nothing and leaves the pen where it is.
        if (found == font.glyphs.end())
            continue;
        const BitmapGlyph& glyph = found->second;
        const Image& page = font.pages.at(static_cast<size_t>(glyph.page));
        for (int y = 0; y < glyph.height; ++y)
        {
            for (int x = 0; x < glyph.width; ++x)
                blend(sheet, pen + glyph.xoffset + x, top + glyph.yoffset + y, page.pixel(glyph.x + x, glyph.y + y));
        }
        pen += glyph.xadvance;
        if (i + 1 < codes.size())
        {
            // Kerning is added after the advance, so it moves the next glyph and not the one just
            // drawn.
            const auto kerning = font.kernings.find({codes[i], codes[i + 1]});
            if (kerning != font.kernings.end())
                pen += kerning->second;
        }
    }
    return font.lineHeight;
}

} // namespace

static int run(int argc, char** argv)
{
    setToolName("dadez_contactsheet");
    const Arguments args(argc, argv);
    const int width = std::stoi(args.get("width", "1024"));
    const int margin = 16;

    // Lay out first, to know the height: text lines, then images in rows.
    struct Item
    {
        bool text = false;
        BitmapFont font;
        std::vector<uint32_t> codes;
        Image image;
        int x = 0, y = 0;
    };
    std::vector<Item> items;
    int cursorX = margin, cursorY = margin, rowHeight = 0;
    for (const auto& [key, value] : args.named)
    {
        Item item;
        if (key == "text")
        {
            item.text = true;
            item.font = loadFont(value);
        }
        else if (key == "say")
        {
            // The words belong to the item added last, so --say must come straight after its
            // --text; a second --say replaces the words of the first.
            if (items.empty() || !items.back().text)
                fail("--say follows a --text font");
            items.back().codes = decodeUtf8(value);
            continue;
        }
        else if (key == "image")
        {
            if (!loadImage(value, item.image))
                fail("cannot read %s", value.c_str());
        }
        else
        {
            continue;
        }
        // A text line claims the full width between the margins and so gets a row to itself. At
        // width 1024 it takes 992 pixels from x = 16 and just fits; the cursor then stands at
        // 1024, which sends the next item to a new row.
        const int itemWidth = item.text ? width - 2 * margin : item.image.width;
        const int itemHeight = item.text ? item.font.lineHeight : item.image.height;
        // The second condition stops a wrap on a row that is still empty. An image wider than the
        // sheet therefore stays at the left margin and blend cuts off its right side.
        if (cursorX + itemWidth > width - margin && cursorX > margin)
        {
            cursorX = margin;
            cursorY += rowHeight + margin;
            rowHeight = 0;
        }
        item.x = cursorX;
        item.y = cursorY;
        cursorX += itemWidth + margin;
        rowHeight = std::max(rowHeight, itemHeight);
        items.push_back(std::move(item));
    }
    Image sheet;
    sheet.width = width;
    sheet.height = cursorY + rowHeight + margin;
    sheet.rgba.resize(static_cast<size_t>(sheet.width) * sheet.height * 4);
    for (int y = 0; y < sheet.height; ++y)
    {
        for (int x = 0; x < sheet.width; ++x)
        {
            const bool dark = ((x / 16) + (y / 16)) % 2 == 0;
            uint8_t* pixel = sheet.pixel(x, y);
            pixel[0] = dark ? 58 : 66;
            pixel[1] = dark ? 90 : 99;
            pixel[2] = dark ? 124 : 134;
            // The background must be opaque here, because blend leaves alpha as it finds it.
            pixel[3] = 255;
        }
    }
    for (const Item& item : items)
    {
        if (item.text)
        {
            drawText(sheet, item.font, item.codes, item.x, item.y);
            continue;
        }
        for (int y = 0; y < item.image.height; ++y)
        {
            for (int x = 0; x < item.image.width; ++x)
                blend(sheet, item.x + x, item.y + y, item.image.pixel(x, y));
        }
    }
    writePng(args.require("out"), sheet);
    return 0;
}

int main(int argc, char** argv)
{
    return DadezTools::guardedMain(argc, argv, run);
}
