// Validates the built content tree (build/Content) directly with the libraries the engine reads
// it with: every manifest entry exists, every XML file parses with its root, every image and
// sound decodes, atlas and font pages resolve, and the seed database has the full schema.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sqlite3.h>
#include <webp/decode.h>
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Graphics/Textures/ImageFile.h"
#include "Screens/Play/LevelSolution.h"
#include "content/ContentXml.h"

namespace
{

// The build folder is compiled in, so these tests read the tree of the build they belong to,
// wherever the test binary is started from.
const std::string kContentRoot = std::string(DADEZ_BUILD_DIR) + "/Content";
// The repository's content sources: the test data folder is <repository>/tests/data.
std::string sourceRoot()
{
    // Two cuts at the last slash climb two folders: "/r/tests/data" becomes "/r/tests" and then
    // "/r", which gives "/r/content". The compiled-in path must not end with a slash, or one of
    // the two cuts would be spent on it.
    std::string root = DADEZ_TEST_DATA_DIR;
    for (int i = 0; i < 2; ++i)
        root = root.substr(0, root.rfind('/'));
    return root + "/content";
}
// Used for the inputs of the build that have no copy under the content root: the version 1
// database scripts and the folders of the download packs.
const std::string kSourceRoot = sourceRoot();

// Returns the bytes unchanged: binary mode keeps carriage returns, which some tests look for, and
// the exact sizes the packed formats are checked against. A file that cannot be opened gives an
// empty string rather than an error, so callers notice it through a failed parse, decode, search
// or emptiness check.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// False for a missing path and for a directory alike. A symbolic link is followed and judged by
// its target.
bool isRegularFile(const std::string& path)
{
    // The struct keyword is needed because stat is also the name of the function called below.
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The size test must come first: with a suffix longer than the text the subtraction would wrap
// around and compare would throw. For "a.png" and ".png" the comparison starts at 5 - 4 = 1. Case
// matters, so "A.PNG" does not end with ".png".
bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Splits at line feeds only. A line feed at the very end adds no extra line, an empty line in the
// middle is kept as an empty string, and a carriage return stays at the end of its line where the
// tests can find it.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

using namespace ContentXml;

// Pixels in rows from the top without padding, four bytes each in the order red, green, blue,
// alpha, so pixel (x, y) starts at (y * width + x) * 4. Both decoders are brought to this one
// layout, which lets the tests ignore the file format.
struct DecodedImage
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

// PNG and JPEG files through the texture loader's decoder, ".webp" through libwebp, as the texture loader decides.
bool decodeImage(const std::string& path, DecodedImage& out, std::string& error)
{
    // An unreadable file arrives here as zero bytes and is reported as a decoding failure.
    const std::string bytes = readFile(path);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // The file name decides the decoder, not the content, so a WebP image saved under a ".png"
    // name goes to the other decoder.
    if (endsWith(path, ".webp"))
    {
        uint8_t* pixels = WebPDecodeRGBA(data, bytes.size(), &out.width, &out.height);
        if (!pixels)
        {
            error = "not a WebP image";
            return false;
        }
        // The width is widened to size_t before the multiplication, so the byte count is not
        // computed in int. The pixels are copied because the buffer belongs to libwebp and has to
        // go back through WebPFree.
        out.rgba.assign(pixels, pixels + static_cast<size_t>(out.width) * out.height * 4);
        WebPFree(pixels);
        return true;
    }
    // The texture loader's decoder reports sizes as uint32_t, so they pass through locals before
    // they are stored as int.
    uint32_t width = 0, height = 0;
    unsigned char* pixels = Orvel::decodeImageFile(data, bytes.size(), width, height, error);
    if (!pixels)
        return false;
    out.width = int(width);
    out.height = int(height);
    // The copy has to be made before the decoder's buffer is released on the next line. From then
    // on the vector owns the pixels and callers have nothing to free.
    out.rgba.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    Orvel::freeImageFilePixels(pixels);
    return true;
}

// A 16-bit PCM WAV file: its sample count, or -1 when it is not one.
long wavSamples(const std::string& bytes)
{
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return -1;
    // WAV numbers are little-endian. Each byte goes through unsigned char first, because a plain
    // char of 0x80 or more could be negative and its sign bits would spoil the combined value. The
    // caller must make sure that four bytes are left at the offset.
    auto u32 = [&](size_t at)
    {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])
                                     | static_cast<unsigned char>(bytes[at + 1]) << 8
                                     | static_cast<unsigned char>(bytes[at + 2]) << 16
                                     | static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24);
    };
    auto u16 = [&](size_t at)
    {
        return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at])
                                     | static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    int channels = 0;
    int bits = 0;
    // Walks the chunks that follow the 12-byte RIFF header. Each has a four-letter name, a
    // four-byte size and then its body, so at least 8 bytes must remain for another chunk to be
    // read. Chunks of other kinds, such as metadata, are stepped over.
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = u32(at + 4);
        // The body starts 8 bytes into the chunk, so the format tag lies at 8, the channel count
        // at 10 and the bits per sample at 22. Reading the last of these needs 24 bytes from the
        // start of the chunk.
        if (bytes.compare(at, 4, "fmt ") == 0 && size >= 16 && at + 24 <= bytes.size())
        {
            if (u16(at + 8) != 1)
                return -1; // PCM only
            channels = u16(at + 10);
            bits = u16(at + 22);
        }
        else if (bytes.compare(at, 4, "data") == 0)
        {
            // The format chunk must come before the data: until it has been read the channel count
            // is 0 and the file is refused. A data chunk that claims more bytes than the file
            // holds is refused as well, which catches truncated files.
            if (channels == 0 || bits != 16 || at + 8 + size > bytes.size())
                return -1;
            // Counts samples per channel: 400 bytes of 16-bit stereo are 400 / (2 * 2) = 100.
            return static_cast<long>(size / (2u * static_cast<uint32_t>(channels)));
        }
        // Chunks are aligned to two bytes, so one of odd size is followed by a pad byte that its
        // size does not count. A chunk of 5 bytes moves the offset by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return -1;
}

// Fixture that shares the file manifest among the tests. Two spellings of a path meet here:
// manifest entries have no leading slash ("Dadez/Data/x"), while paths inside the content files
// have one ("/Dadez/Data/x"). Convert the second kind with fromContentPath before passing it to
// listed, path or load.
class ContentTree : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Googletest calls this before the first test of the suite. A missing manifest leaves the
        // list empty, which the first test reports with a hint about the target to build.
        const std::string manifest = readFile(kContentRoot + "/fileManifest.txt");
        for (const std::string& line : lines(manifest))
            sManifest.push_back(line);
    }
    static std::string path(const std::string& relative) { return kContentRoot + "/" + relative; }
    // Asks the manifest and not the disk, so a file that exists but was left out of the manifest
    // counts as absent. The match is exact, including upper and lower case.
    static bool listed(const std::string& relative)
    {
        return std::find(sManifest.begin(), sManifest.end(), relative) != sManifest.end();
    }
    // "/Dadez/x" -> "Dadez/x", as the content tree is mounted with its folder as base path.
    static std::string fromContentPath(const std::string& contentPath)
    {
        // Drops the first character whatever it is, so the argument must really start with a
        // slash. An empty path stays empty, which no required file matches.
        return contentPath.empty() ? "" : contentPath.substr(1);
    }
    // Keeps the order of the manifest. The result is empty when nothing matches, so callers assert
    // on it first; otherwise their loops would pass without checking a file.
    static std::vector<std::string> withSuffix(const std::string& suffix)
    {
        std::vector<std::string> out;
        for (const std::string& file : sManifest)
        {
            if (endsWith(file, suffix))
                out.push_back(file);
        }
        return out;
    }
    // A file that is missing or malformed gives a document that tests false. Callers assert on it
    // before they ask for the root. The node pointers they take from it belong to the document and
    // are valid only as long as it lives.
    static XmlDoc load(const std::string& relative) { return parseXml(readFile(path(relative))); }

    static std::vector<std::string> sManifest;
};
std::vector<std::string> ContentTree::sManifest;

// Checks the manifest itself, on which the other tests rely when they ask whether a file is
// listed.
TEST_F(ContentTree, ManifestListsExistingFilesOnceEach)
{
    ASSERT_FALSE(sManifest.empty()) << "build the dadez_content target first: " << kContentRoot;
    std::set<std::string> seen;
    for (const std::string& file : sManifest)
    {
        EXPECT_TRUE(isRegularFile(path(file))) << file;
        // The second member of the insert result is false when the entry was already in the set,
        // which is how a repeated line shows.
        EXPECT_TRUE(seen.insert(file).second) << "listed twice: " << file;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The carriage return check catches a manifest written with Windows line ends, whose
        // entries would never equal the names the tests ask for.
        EXPECT_TRUE(file.rfind("Dadez/", 0) == 0 && file.find("..") == std::string::npos
                    && file.find('\r') == std::string::npos)
            << file;
    }
    for (const char* required :
         {"Dadez/Audio/sounds.xml", "Dadez/Script/Qelm.txt", "Dadez/Script/VO.txt", "Dadez/Data/tweakables.csv",
          "Dadez/Data/textureSettings.xml", "Dadez/Data/danto.db", "Dadez/Data/UpdateScripts/update_db_1_2.sql",
          "Dadez/Levels/test.png", "Dadez/Levels/test.xml", "Dadez/Textures/ui_atlas.imagelist",
          "Dadez/Textures/particles.imagelist", "Dadez/Fonts/LeftHook.fnt", "Dadez/Fonts/LeftHook-outline.fnt",
          "Dadez/Fonts/LeftHook-outline-huge.fnt", "Dadez/Fonts/russian.fnt", "Dadez/Fonts/russian-outline.fnt",
          "Dadez/Fonts/russian-outline-huge.fnt"})
    {
        EXPECT_TRUE(listed(required)) << "missing from the manifest: " << required;
    }
}

TEST_F(ContentTree, EveryXmlFileParsesWithItsExpectedRoot)
{
    // Which root each kind of XML file must have; every XML file of the tree must match one rule.
    const std::vector<std::pair<std::string, std::string>> rules = {{".imagelist", "ImageList"},
                                                                    {".fnt", "font"},
                                                                    {"Audio/sounds.xml", "SoundList"},
                                                                    {"Data/textureSettings.xml", "TextureSettings"},
                                                                    {"Levels/", "Objects"},
                                                                    {"_hints.xml", "HintSteps"},
                                                                    {"Data/Portal.xml", "PortalSettings"},
                                                                    {"Data/SN_", "Widgets"},
                                                                    {"Data/Notifications/", "Widgets"},
                                                                    {"Curves/", "Curve"},
                                                                    {"Sprites/", "Sprite"},
                                                                    {"Animations/", "AnimationList"}};
    int checked = 0;
    for (const std::string& file : sManifest)
    {
        if (!endsWith(file, ".xml") && !endsWith(file, ".fnt") && !endsWith(file, ".imagelist"))
            continue;
        std::string expected;
        for (const auto& [pattern, root] : rules)
        {
            // A pattern ending in "/" or "_" may match anywhere in the path, the others only at
            // its end. There is no early exit, so the last matching rule wins and the order of the
            // table matters: "Levels/a_hints.xml" matches "Levels/" first and then "_hints.xml",
            // and so must have the root HintSteps. Moving the hint rule above the level rule would
            // break that.
            if (endsWith(file, pattern)
                || ((pattern.back() == '/' || pattern.back() == '_') && file.find(pattern) != std::string::npos))
                expected = root;
        }
        // A new kind of XML file fails here until a rule is added for it, so none enters the tree
        // without a check of its root.
        ASSERT_FALSE(expected.empty()) << "no expected root known for " << file;
        XmlDoc doc = load(file);
        ASSERT_TRUE(doc) << file << " does not parse";
        xmlNode* root = xmlDocGetRootElement(doc.get());
        ASSERT_NE(root, nullptr) << file;
        EXPECT_STREQ(reinterpret_cast<const char*>(root->name), expected.c_str()) << file;
        ++checked;
    }
    // Guards against a manifest so short that the loop passes by checking next to nothing.
    EXPECT_GE(checked, 10);
}

TEST_F(ContentTree, EveryImageDecodes)
{
    int checked = 0;
    for (const std::string& file : sManifest)
    {
        if (!endsWith(file, ".png") && !endsWith(file, ".webp"))
            continue;
        DecodedImage image;
        std::string error;
        // Expectations rather than assertions, so one run names every image that fails instead of
        // stopping at the first.
        EXPECT_TRUE(decodeImage(path(file), image, error)) << file << ": " << error;
        EXPECT_GT(image.width, 0) << file;
        EXPECT_GT(image.height, 0) << file;
        ++checked;
    }
    EXPECT_GE(checked, 10);
}

// The layout checked here is a 16-byte header followed by the pixels of a canvas whose sides are
// powers of two, with the content in its top left corner.
TEST_F(ContentTree, PackedTexturesHoldTheirPaddedPixels)
{
    const std::vector<std::string> files = withSuffix(".orvtex");
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        const std::string bytes = readFile(path(file));
        // Must pass before the header bytes below are indexed.
        ASSERT_GE(bytes.size(), 16u);
        EXPECT_EQ(bytes.compare(0, 4, "ORVT"), 0);
        EXPECT_EQ(bytes[4], 1) << "version";
        const int colorspace = bytes[5];
        ASSERT_TRUE(colorspace >= 0 && colorspace <= 3);
        // Both sizes are stored as two bytes, low byte first: the bytes 44 and 1 give 44 + 1 * 256
        // = 300.
        const int width = static_cast<unsigned char>(bytes[6]) | static_cast<unsigned char>(bytes[7]) << 8;
        const int height = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
        ASSERT_TRUE(width > 0 && height > 0);
        // Rounds each side up to the next power of two; a side that already is one stays
        // unchanged. Content of 100 by 60 pixels gives a canvas of 128 by 64.
        int potW = 1, potH = 1;
        while (potW < width)
            potW *= 2;
        while (potH < height)
            potH *= 2;
        // Colour space 0 takes four bytes per pixel, the other three take two. The 128 by 64
        // canvas in colour space 0 must therefore make a file of exactly 16 + 128 * 64 * 4 = 32784
        // bytes. The pixel loop below relies on this size being right.
        const size_t bytesPerPixel = colorspace == 0 ? 4 : 2;
        ASSERT_EQ(bytes.size(), 16 + static_cast<size_t>(potW) * potH * bytesPerPixel);
        // Some content pixel is opaque, and the padding right of the content stays transparent black.
        bool opaque = false;
        // Runs over the full canvas width, so the padding columns are visited along with the
        // content.
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < potW; ++x)
            {
                // Rows are potW pixels apart, not width. On a canvas 128 wide with four bytes per
                // pixel, pixel (3, 2) starts at 16 + (2 * 128 + 3) * 4 = 1052.
                const size_t at = 16 + (static_cast<size_t>(y) * potW + x) * bytesPerPixel;
                const bool zero
                    = std::all_of(bytes.begin() + static_cast<long>(at),
                                  bytes.begin() + static_cast<long>(at + bytesPerPixel), [](char c) { return c == 0; });
                if (x >= width)
                {
                    ASSERT_TRUE(zero) << "padding at " << x << "," << y;
                }
                else if (colorspace == 3)
                {
                    // In this colour space the low four bits of the first byte decide, and all
                    // four must be set. A pixel that has colour but lower bits does not count.
                    opaque = opaque || (static_cast<unsigned char>(bytes[at]) & 0x0F) == 0x0F;
                }
                else
                {
                    // For the other colour spaces any byte other than zero is enough.
                    opaque = opaque || !zero;
                }
            }
        }
        EXPECT_TRUE(opaque);
    }
}

TEST_F(ContentTree, AtlasPagesAndImagesResolve)
{
    const std::vector<std::string> atlases = withSuffix(".imagelist");
    ASSERT_FALSE(atlases.empty());
    // Textures are cached by name and the first one under a name stays: an atlas image must not
    // share its name with another atlas's image or with a texture file of the tree.
    std::set<std::string> names;
    // The set of names is declared outside this loop on purpose: it has to span the atlases to
    // find a name that two of them share.
    for (const std::string& atlas : atlases)
    {
        SCOPED_TRACE(atlas);
        XmlDoc doc = load(atlas);
        ASSERT_TRUE(doc);
        xmlNode* root = xmlDocGetRootElement(doc.get());
        // An image list comes in two shapes. With a single page the root itself carries the page
        // attributes; otherwise each page is a child element. Putting the root into a list of one
        // lets the loop below handle both.
        std::vector<xmlNode*> pages
            = hasAttribute(root, "imgSize") ? std::vector<xmlNode*>{root} : children(root, "Page");
        ASSERT_FALSE(pages.empty()) << "an image list with no page";
        for (xmlNode* page : pages)
        {
            const std::string file = attribute(page, "file");
            ASSERT_TRUE(listed(fromContentPath(file))) << "page " << file << " is not in the tree";
            float width = 0, height = 0;
            // The size is written as two numbers separated by a space. Asserting that both were
            // read keeps the comparisons below from running on the zeros set above.
            ASSERT_EQ(std::sscanf(attribute(page, "imgSize").c_str(), "%f %f", &width, &height), 2);
            DecodedImage image;
            std::string error;
            ASSERT_TRUE(decodeImage(path(fromContentPath(file)), image, error)) << error;
            // The declared size has to equal the decoded one, since the image rectangles are
            // checked against the declared size.
            EXPECT_EQ(image.width, static_cast<int>(width));
            EXPECT_EQ(image.height, static_cast<int>(height));
            const std::string base = attribute(page, "textureBasePath");
            EXPECT_EQ(base.rfind("/Dadez/", 0), 0u);
            const std::vector<xmlNode*> images = children(page, "Image");
            EXPECT_FALSE(images.empty());
            for (xmlNode* entry : images)
            {
                // The base path and the short name together form the full name, with its leading
                // slash, under which the image is compared with the page, with the other atlas
                // images and with the texture files.
                const std::string name = base + attribute(entry, "name");
                EXPECT_NE(name, file) << "an image named like its page";
                EXPECT_TRUE(names.insert(name).second) << "two images named " << name;
                EXPECT_FALSE(listed(fromContentPath(name))) << name << " is also a texture file";
                float x = -1, y = -1, w = 0, h = 0;
                ASSERT_EQ(std::sscanf(attribute(entry, "rect").c_str(), "%f %f %f %f", &x, &y, &w, &h), 4) << name;
                // A rectangle may touch the edge of the page but not cross it: on a page 256 wide,
                // x = 192 with w = 64 ends at 256 and passes, while x = 193 fails. Images without
                // area are refused.
                EXPECT_TRUE(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= width && y + h <= height)
                    << name << " lies outside its page";
            }
        }
    }
}

TEST_F(ContentTree, FontPagesGlyphsAndKerningsResolve)
{
    const std::vector<std::string> fonts = withSuffix(".fnt");
    ASSERT_GE(fonts.size(), 18u) << "three fonts for each of six scripts";
    for (const std::string& font : fonts)
    {
        SCOPED_TRACE(font);
        XmlDoc doc = load(font);
        ASSERT_TRUE(doc);
        xmlNode* root = xmlDocGetRootElement(doc.get());
        ASSERT_EQ(children(root, "info").size(), 1u);
        ASSERT_EQ(children(root, "common").size(), 1u);
        // Taking the first element is valid because the assertion above found exactly one.
        xmlNode* common = children(root, "common")[0];
        const int scaleW = std::atoi(attribute(common, "scaleW").c_str());
        const int scaleH = std::atoi(attribute(common, "scaleH").c_str());
        EXPECT_GT(std::atoi(attribute(common, "lineHeight").c_str()), 0);
        EXPECT_GT(std::atoi(attribute(common, "base").c_str()), 0);
        // The position in this list is the page number the glyphs refer to, so the pages must be
        // collected in file order.
        std::vector<std::string> pages;
        for (xmlNode* list : children(root, "pages"))
        {
            for (xmlNode* page : children(list, "page"))
                pages.push_back(attribute(page, "file"));
        }
        ASSERT_FALSE(pages.empty());
        for (const std::string& page : pages)
        {
            // Page files are named relative to the font folder "/Dadez/Fonts/".
            ASSERT_TRUE(listed("Dadez/Fonts/" + page)) << page;
            DecodedImage image;
            std::string error;
            ASSERT_TRUE(decodeImage(path("Dadez/Fonts/" + page), image, error)) << error;
            // The common element gives one size for the whole font, so every page image must have
            // it. The glyph rectangles below are checked against the same numbers.
            EXPECT_EQ(image.width, scaleW);
            EXPECT_EQ(image.height, scaleH);
        }
        ASSERT_EQ(children(root, "chars").size(), 1u);
        std::set<int> codes;
        // A glyph may have no width or height, as a blank has nothing to draw, but it must still
        // move the pen forward. That is why the size may be 0 and the advance may not.
        for (xmlNode* glyph : children(children(root, "chars")[0], "char"))
        {
            const int code = std::atoi(attribute(glyph, "id").c_str());
            const int x = std::atoi(attribute(glyph, "x").c_str()), y = std::atoi(attribute(glyph, "y").c_str());
            const int w = std::atoi(attribute(glyph, "width").c_str()),
                      h = std::atoi(attribute(glyph, "height").c_str());
            const int page = std::atoi(attribute(glyph, "page").c_str());
            EXPECT_TRUE(codes.insert(code).second) << "two glyphs for " << code;
            EXPECT_TRUE(page >= 0 && page < static_cast<int>(pages.size())) << code;
            EXPECT_TRUE(x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= scaleW && y + h <= scaleH) << code;
            EXPECT_GT(std::atoi(attribute(glyph, "xadvance").c_str()), 0) << code;
        }
        // Codes 32 to 126 are the 95 printable ASCII characters, from the space to the tilde.
        // Every font needs them, whatever script it is for.
        for (int code = 32; code < 127; ++code)
            EXPECT_TRUE(codes.count(code)) << "no glyph for " << code;
        int kernings = 0;
        for (xmlNode* list : children(root, "kernings"))
        {
            for (xmlNode* pair : children(list, "kerning"))
            {
                // Both sides of a pair must be glyphs of this font, so this check has to come
                // after the loop that fills the set of codes. A pair with the amount 0 would
                // change nothing and is refused as well.
                EXPECT_TRUE(codes.count(std::atoi(attribute(pair, "first").c_str()))
                            && codes.count(std::atoi(attribute(pair, "second").c_str())));
                EXPECT_NE(std::atoi(attribute(pair, "amount").c_str()), 0);
                ++kernings;
            }
        }
        // The Latin and Cyrillic fonts come from a face with a kerning table; the CJK collection
        // spaces its glyphs evenly and keeps none.
        const std::string face = attribute(children(root, "info")[0], "face");
        if (face.rfind("LeftHook", 0) == 0 || face.rfind("russian", 0) == 0)
        {
            EXPECT_GT(kernings, 0) << "no kerning pairs";
        }
    }
}

// Runs a script as the game's update step does: split at every ";", pieces of 5 characters or
// fewer skipped, a generic error of an ALTER or CREATE statement forgiven. Returns the errors.
int runLikeTheGame(sqlite3* db, const std::string& script)
{
    // Counts the pieces that fail and goes on after each, so a bad statement does not keep the
    // rest of the script from running. The return value is 0 when each piece either succeeded or
    // was skipped or forgiven.
    int errors = 0;
    size_t start = 0;
    // The split knows nothing of SQL: a semicolon inside a quoted text or a comment also ends a
    // piece, so scripts must not contain one there. After the last piece start is one past the
    // size and the loop ends; a script that ends with a semicolon gives one more, empty piece,
    // which is skipped as too short.
    while (start <= script.size())
    {
        size_t end = script.find(';', start);
        if (end == std::string::npos)
            end = script.size();
        const std::string piece = script.substr(start, end - start);
        start = end + 1;
        if (piece.size() <= 5)
            continue;
        sqlite3_stmt* statement = nullptr;
        int code = sqlite3_prepare_v2(db, piece.c_str(), -1, &statement, nullptr);
        // SQLite accepts text made up of blanks or comments alone and returns no statement for it.
        // Such a piece counts as an error if it is longer than 5 characters, so a long comment
        // must not stand after the last semicolon.
        if (code == SQLITE_OK && !statement)
            code = SQLITE_MISUSE; // a piece without a statement
        if (code == SQLITE_OK)
        {
            // Rows are fetched and thrown away so that the statement runs to its end. Success is
            // then SQLITE_DONE, which is mapped to SQLITE_OK for the common check below.
            while ((code = sqlite3_step(statement)) == SQLITE_ROW)
            {
            }
            if (code == SQLITE_DONE)
                code = SQLITE_OK;
        }
        // Runs after a failed prepare too: the statement is null then, and finalizing null does
        // nothing.
        sqlite3_finalize(statement);
        // Adding a column that is already there fails with SQLITE_ERROR, and that is what makes a
        // repeated update pass. Other codes still count, such as SQLITE_CONSTRAINT from an INSERT
        // that hits an existing key. The words are searched in capitals and anywhere in the piece,
        // so a lower-case "alter" is not forgiven.
        const bool forgiven = code == SQLITE_ERROR
            && (piece.find("ALTER") != std::string::npos || piece.find("CREATE") != std::string::npos);
        if (code != SQLITE_OK && !forgiven)
            ++errors;
    }
    return errors;
}

// Gives -1 when the table or the row is missing, which is never a version the tests expect. The
// step runs only if the prepare succeeded, and the finalize is reached on every path.
int databaseVersion(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "SELECT Value FROM Settings WHERE Name='DatabaseVersion'", -1, &statement, nullptr)
            == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
    {
        version = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    return version;
}

// Maps each table to the set of its column names. Being sorted sets, two results compare equal
// whatever the order in which the tables and columns were created. Types, defaults and keys are
// not part of it, so a difference in those does not show.
std::map<std::string, std::set<std::string>> schemaOf(sqlite3* db)
{
    std::map<std::string, std::set<std::string>> tables;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT m.name, p.name FROM sqlite_master m JOIN pragma_table_info(m.name) p WHERE m.type='table'", -1,
        &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
    {
        // The text belongs to the statement and is valid only until the next step, so it has to be
        // copied into strings here.
        tables[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))].insert(
            reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
    }
    sqlite3_finalize(statement);
    return tables;
}

// The version of the built seed: the last update script's.
constexpr int kSeedVersion = 16;

// Owns one connection and closes it at the end of the scope. Do not copy it, as both copies would
// close the same handle. Statements must be finalized before that, because sqlite3_close refuses
// to close a connection that still has open ones.
struct Database
{
    // Opens read-only by default, so a test cannot change the built seed, and a missing file is
    // not created. The in-memory databases pass their own flags because they have to be written.
    explicit Database(const std::string& file, int flags = SQLITE_OPEN_READONLY)
    {
        sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    }
    ~Database() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

TEST_F(ContentTree, SeedDatabaseHasEveryTableColumnAndTheVersionRow)
{
    ASSERT_TRUE(isRegularFile(path("Dadez/Data/danto.db")));
    Database seed(path("Dadez/Data/danto.db"));
    ASSERT_NE(seed.db, nullptr);
    // A lower bound, not an exact list: tables and columns beyond these are allowed. A column that
    // a new update script adds is covered here only once it is entered.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"LevelInfo",
         {"ID",
          "Name",
          "Filename",
          "PackName",
          "Stars",
          "Unlocked",
          "TimesPlayed",
          "TimesFinished",
          "ParTime",
          "BestScore",
          "CollectibleFound",
          "PlayTime",
          "TimesRetried",
          "IgnoreInStarCount",
          "Type",
          "StartDate",
          "EndDate",
          "Available",
          "IsBonus",
          "ForceVO",
          "HintsUnlocked"}},
        {"LevelPackInfo",
         {"ID",
          "Storyline",
          "PackName",
          "Hidden",
          "Unlocked",
          "StarsRequired",
          "TitleText",
          "SubtitleText",
          "LockedText",
          "MainTexture",
          "FrameTexture",
          "LockedTexture",
          "IsLevelPack",
          "FB_AlbumName",
          "LS_Unlocked",
          "SimulateUnlock",
          "Sandbox_Level",
          "LevelSelectXML",
          "SandboxLevelSelectXML",
          "iPadOnly"}},
        {"Settings", {"Name", "Value"}},
        {"PlayerData", {"ID", "EventName", "EventValue", "EventStringValue"}},
        {"CollectibleInfo", {"ID", "Unlocked", "HasViewed", "BaseName", "GroupTitle", "RowID", "HasFrame"}},
        {"CollectionInfo", {"ID", "GroupTitle", "RowID", "LevelFile"}},
        {"Achievements",
         {"RowID", "HasViewed", "ID", "Progress", "PercentComplete", "Hidden", "PreEarnedDescription",
          "EarnedDescription", "Image", "Points", "SortingGroup", "FacebookDescription"}},
        {"VexlerChallengeInfo",
         {"ID", "Available", "Completed", "LevelName", "LevelRequirements", "TimesPlayed", "TimesCompleted", "Desc"}},
        {"VoiceInfo",
         {"ID", "Filename", "Character", "LineType", "Location", "Animation", "NextLine", "IsReply", "AppearFromPack",
          "NextLineDelay"}},
        {"LOWInfo",
         {"ID", "Storyline", "PackName", "DisplayOrder", "LevelName", "ExpirationDate", "PortalTexture",
          "PlayButtonTexture", "BannerTexture", "levelStoryline"}},
        {"HubInfo",
         {"ID", "Storyline", "TitleTexture", "MainTexture", "FrameTexture", "TextColor", "TextLine1", "TextLine2",
          "StarCharacter", "ItemCharacter", "StarSQL1", "StarSQL2", "ItemSQL1", "ItemSQL2", "TextButton", "AlertText",
          "Unlocked", "DisplayOrder"}},
        {"TimebasedEventInfo", {"ID", "EventName", "StartDate", "EndDate"}},
        {"InspiredByLevelInfo",
         {"ID", "Storyline", "PackName", "DisplayOrder", "LevelName", "ShortsInfoName", "IsNew"}},
        {"InspiredByShortsInfo", {"ID", "Name", "Title", "URL", "Texture", "DisplayOrder"}},
        {"IAPInfo", {"Internal", "Storyline", "Downloaded"}},
        {"CommandURI", {"HeldPushCommand"}},
    };
    const auto schema = schemaOf(seed.db);
    for (const auto& [table, columns] : expected)
    {
        // Asserted, because the lookup with at() below would throw for a table that is not there.
        ASSERT_TRUE(schema.count(table)) << "no table " << table;
        for (const std::string& column : columns)
            EXPECT_TRUE(schema.at(table).count(column)) << table << "." << column;
    }
    EXPECT_EQ(databaseVersion(seed.db), kSeedVersion);
    // Every level row names a level that is in the tree.
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(seed.db, "SELECT Filename FROM LevelInfo", -1, &statement, nullptr), SQLITE_OK);
    // The loop uses expectations, not assertions, so that the finalize after it is always reached
    // and every bad row is reported.
    while (sqlite3_step(statement) == SQLITE_ROW)
    {
        // The column holds the content path without an extension: "/Dadez/Levels/a" becomes
        // "Dadez/Levels/a", to which the tests add ".png", ".xml", ".solution" or "_hints.xml".
        const std::string level = fromContentPath(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        EXPECT_TRUE(listed(level + ".png") && listed(level + ".xml")) << level;
    }
    sqlite3_finalize(statement);
    // First pack: every level of the first pack has its solution and its hint beside it.
    ASSERT_EQ(sqlite3_prepare_v2(seed.db, "SELECT Filename FROM LevelInfo WHERE PackName = 'LP_LEMONS'", -1,
                                 &statement, nullptr),
              SQLITE_OK);
    int firstPack = 0;
    for (; sqlite3_step(statement) == SQLITE_ROW; ++firstPack)
    {
        const std::string level = fromContentPath(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        EXPECT_TRUE(listed(level + ".solution")) << level;
        EXPECT_TRUE(listed(level + "_hints.xml")) << level;
    }
    // The same variable takes the next query, so the statement must be released before it is
    // overwritten.
    sqlite3_finalize(statement);
    EXPECT_GE(firstPack, 10);
    // Every shipped level, of every pack (the hidden bonus and workshop packs too), has the recorded
    // solution that wins it and its hint beside it.
    ASSERT_EQ(sqlite3_prepare_v2(seed.db, "SELECT Filename, PackName FROM LevelInfo", -1, &statement, nullptr),
              SQLITE_OK);
    std::set<std::string> packs;
    while (sqlite3_step(statement) == SQLITE_ROW)
    {
        const std::string level = fromContentPath(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        // Collects the pack names seen on the way, so the check after the loop can tell that none
        // of the four named packs has lost its levels.
        packs.insert(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
        Dadez::LevelSolution solution;
        std::string error;
        EXPECT_TRUE(solution.parse(readFile(kContentRoot + "/" + level + ".solution"), error)) << level << ": " << error;
        // A solution that parses may still hold no stroke at all, so at least one step of that
        // kind is required.
        EXPECT_TRUE(std::any_of(solution.mSteps.begin(), solution.mSteps.end(),
                                [](const Dadez::SolutionStep& step) { return step.kind == Dadez::SolutionStep::Stroke; }))
            << level << " has no solution with a finger in it";
        EXPECT_TRUE(listed(level + ".solution")) << level;
        EXPECT_TRUE(listed(level + "_hints.xml")) << level;
    }
    sqlite3_finalize(statement);
    for (const char* pack : {"LP_LEMONS", "LP_WORLD", "LP_BONUS", "LP_WORKSHOP"})
        EXPECT_TRUE(packs.count(pack)) << pack;
}

// Every pack a player can reach, shown or hidden behind another screen (all but the workshop's test
// levels): its title and subtitle are rows of the text table, and each of its levels has its title
// there, its recorded solution and its hint beside it in the tree.
TEST_F(ContentTree, EveryPlayablePackHasItsTextsAndEachLevelItsTitleSolutionAndHint)
{
    Database seed(path("Dadez/Data/danto.db"));
    ASSERT_NE(seed.db, nullptr);
    const std::string texts = readFile(path("Dadez/Script/Qelm.txt"));
    ASSERT_FALSE(texts.empty());
    // A key must fill a whole first cell: the line feed before it and the tab after it keep
    // "LEVEL_1" from matching inside "LEVEL_10" or "MY_LEVEL_1". The header line has no line feed
    // before it, so its first cell is not found as a key.
    auto hasText = [&texts](const std::string& key) { return texts.find("\n" + key + "\t") != std::string::npos; };
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(seed.db,
                                 "SELECT PackName, TitleText, SubtitleText FROM LevelPackInfo WHERE PackName != "
                                 "'LP_WORKSHOP'",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    int packs = 0;
    for (; sqlite3_step(statement) == SQLITE_ROW; ++packs)
    {
        const std::string pack = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // Columns 1 and 2 of the query are the title and the subtitle; column 0 is the pack name,
        // used in the failure message.
        for (int column : {1, 2})
            EXPECT_TRUE(hasText(reinterpret_cast<const char*>(sqlite3_column_text(statement, column))))
                << pack << ": " << sqlite3_column_text(statement, column);
    }
    sqlite3_finalize(statement);
    // One first pack, one world pack, seven prop packs and two bonus packs make 11.
    EXPECT_GE(packs, 11) << "the first pack, the world pack, the seven prop packs and both bonus packs";
    ASSERT_EQ(sqlite3_prepare_v2(seed.db, "SELECT Name, Filename FROM LevelInfo WHERE PackName != 'LP_WORKSHOP'", -1,
                                 &statement, nullptr),
              SQLITE_OK);
    int levels = 0;
    for (; sqlite3_step(statement) == SQLITE_ROW; ++levels)
    {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        const std::string level = fromContentPath(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
        EXPECT_TRUE(hasText(name)) << name;
        EXPECT_TRUE(listed(level + ".solution")) << level;
        EXPECT_TRUE(listed(level + "_hints.xml")) << level;
    }
    sqlite3_finalize(statement);
    // A lower bound of 38 levels. It may stay when levels are added and has to be lowered only if
    // some are removed.
    EXPECT_GE(levels, 13 + 8 + 1 + 14 + 2);
}

TEST_F(ContentTree, UpdateScriptBringsAVersionOneDatabaseToTheSeedSchema)
{
    ASSERT_FALSE(readFile(kSourceRoot + "/database/schema.sql").empty()) << kSourceRoot;
    Database old(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // Starts from an empty database in memory, and the tables must exist before the rows go in.
    // Requiring 0 errors here shows that the starting point is whole before any update runs.
    ASSERT_EQ(runLikeTheGame(old.db, readFile(kSourceRoot + "/database/schema.sql")), 0);
    ASSERT_EQ(runLikeTheGame(old.db, readFile(kSourceRoot + "/database/rows.sql")), 0);
    ASSERT_EQ(databaseVersion(old.db), 1);
    std::vector<std::string> scripts;
    // Builds the names update_db_1_2.sql up to update_db_15_16.sql and runs them in ascending
    // order, each on the result of the one before. A missing file reads as empty and runs without
    // an error; the version check after it is what fails then.
    for (int version = 1; version < kSeedVersion; ++version)
    {
        scripts.push_back(readFile(path("Dadez/Data/UpdateScripts/update_db_" + std::to_string(version) + "_"
                                        + std::to_string(version + 1) + ".sql")));
        EXPECT_EQ(runLikeTheGame(old.db, scripts.back()), 0) << "update to " << version + 1;
        EXPECT_EQ(databaseVersion(old.db), version + 1);
    }
    Database seed(path("Dadez/Data/danto.db"));
    // The seed and the updated database come about in different ways, and this is where they must
    // agree: a column added to one and not to the other fails here.
    EXPECT_EQ(schemaOf(old.db), schemaOf(seed.db));
    // Run again on an up-to-date copy, the scripts fail only where the game forgives it.
    Database again(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    runLikeTheGame(again.db, readFile(kSourceRoot + "/database/schema.sql"));
    runLikeTheGame(again.db, readFile(kSourceRoot + "/database/rows.sql"));
    // The first pass only brings the copy up to date, so its results are not looked at; the same
    // steps were checked above.
    for (const std::string& script : scripts)
        runLikeTheGame(again.db, script);
    // In the second pass the changes are already in place. Adding a column again fails with the
    // forgiven error, but an INSERT that breaks a key would count, so the scripts have to write
    // their rows in a way that can be repeated.
    for (const std::string& script : scripts)
        EXPECT_EQ(runLikeTheGame(again.db, script), 0);
}

TEST_F(ContentTree, SoundListFilesExistAndDecode)
{
    XmlDoc doc = load("Dadez/Audio/sounds.xml");
    ASSERT_TRUE(doc);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    // The language folders must be read before the groups, because each voice line is expanded
    // with this list.
    std::vector<std::string> folders;
    for (xmlNode* mappings : children(root, "FolderMappings"))
    {
        for (xmlNode* mapping : children(mappings, "Mapping"))
            folders.push_back(attribute(mapping, "folder"));
    }
    std::vector<std::string> files;
    for (xmlNode* group : children(root, "Group"))
    {
        // The presence of the attribute marks a voice group, whatever its value.
        const bool voice = hasAttribute(group, "isVO");
        for (xmlNode* sound : children(group, "Sound"))
        {
            const std::string file = fromContentPath(attribute(sound, "filename"));
            files.push_back(file);
            if (!voice)
                continue;
            // Every voice line has its subtitle and a copy in each language folder.
            const std::string folder = file.substr(0, file.rfind('/') + 1);
            // The folder keeps its trailing slash, so the name is the remainder. With a language
            // folder "fr", the file "Dadez/Audio/a.ogg" also requires "Dadez/Audio/fr/a.ogg", and
            // its subtitle key is the name without the extension, "a".
            const std::string name = file.substr(folder.size());
            for (const std::string& language : folders)
                files.push_back(folder + language + "/" + name);
            const std::string key = name.substr(0, name.rfind('.'));
            EXPECT_NE(readFile(path("Dadez/Script/VO.txt")).find("\n" + key + "\t"), std::string::npos)
                << "no subtitle for " << key;
        }
    }
    // Music is nested one level deeper than sounds, as groups of tracks inside each music element.
    // The tracks join the same list and get the same checks.
    for (xmlNode* music : children(root, "Music"))
    {
        for (xmlNode* group : children(music, "Group"))
        {
            for (xmlNode* track : children(group, "Track"))
                files.push_back(fromContentPath(attribute(track, "filename")));
        }
    }
    ASSERT_GE(files.size(), 10u);
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        ASSERT_TRUE(listed(file));
        const std::string bytes = readFile(path(file));
        if (endsWith(file, ".wav"))
        {
            // The result -1 for a file that is not 16-bit PCM fails this comparison too, so no
            // separate check is needed.
            EXPECT_GT(wavSamples(bytes), 100);
        }
        else
        {
            ASSERT_TRUE(endsWith(file, ".ogg"));
            int channels = 0, rate = 0;
            short* samples = nullptr;
            // The decoder returns the samples per channel, or a negative number on failure.
            // Because the rate is samples per second, a count above the rate means more than one
            // second of sound, at 44100 Hz at least 44101 samples. A failed decode leaves the rate
            // at 0 and fails the same comparison.
            const int count = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                       static_cast<int>(bytes.size()), &channels, &rate, &samples);
            EXPECT_GT(count, rate) << "shorter than a second";
            EXPECT_GT(channels, 0);
            // The decoder allocates the samples with malloc and hands them over to the caller.
            // After a failure the pointer is still null, which free accepts.
            free(samples);
        }
    }
}

TEST_F(ContentTree, TextTablesHaveTheirHeadersAndWholeRows)
{
    // Describes what differs between the two tables: the name in the first header cell and how
    // many columns stand before the first language.
    struct Table
    {
        const char* file;
        const char* firstCell;
        size_t fixedColumns; // key (and speaker)
    };
    for (const Table& table :
         {Table{"Dadez/Script/Qelm.txt", "TEXT_ID", 1}, Table{"Dadez/Script/VO.txt", "SOUND_FILE_REFERENCE", 2}})
    {
        SCOPED_TRACE(table.file);
        const std::string text = readFile(path(table.file));
        const size_t headerEnd = text.find('\n');
        ASSERT_NE(headerEnd, std::string::npos);
        std::vector<std::string> header;
        std::istringstream headerCells(text.substr(0, headerEnd));
        // Splitting at tabs gives no extra cell for a tab at the very end of the header line, so
        // the size is the true number of columns.
        for (std::string cell; std::getline(headerCells, cell, '\t');)
            header.push_back(cell);
        EXPECT_EQ(header[0], table.firstCell);
        if (table.fixedColumns == 2)
        {
            EXPECT_EQ(header[1], "character_name");
        }
        ASSERT_GE(header.size(), table.fixedColumns + 2) << "English and at least one more language";
        EXPECT_EQ(header[table.fixedColumns], "ENGLISH_NTSC");
        // The reader counts cells, each ended by a tab, and wraps to the next row after the last
        // column; line breaks at the start of a cell are dropped. Walk the data the same way.
        std::vector<std::string> cells;
        std::string cell;
        // Starts after the header. A tab ends a cell, and line feeds are collected like other
        // characters, so a text may contain line breaks. Carriage returns are dropped wherever
        // they stand.
        for (size_t i = headerEnd + 1; i < text.size(); ++i)
        {
            if (text[i] == '\r')
                continue;
            if (text[i] != '\t')
            {
                cell += text[i];
                continue;
            }
            // The line feed that ends a row is collected at the start of the next row's first cell
            // and is cut off here: "\nKEY" becomes "KEY". For a cell of nothing but line feeds the
            // search finds no position, and the minimum with the size turns that into an empty
            // cell instead of an out-of-range cut.
            cells.push_back(cell.substr(std::min(cell.size(), cell.find_first_not_of('\n'))));
            cell.clear();
        }
        EXPECT_EQ(cell, "\n") << "the last row must end with a tab and a line end";
        // Since rows are found by counting, one missing cell would shift all that follow: with 5
        // columns, 20 cells are 4 rows, while 19 leave a remainder of 4.
        ASSERT_EQ(cells.size() % header.size(), 0u) << "a row with a missing or extra cell";
        std::set<std::string> keys;
        for (size_t i = 0; i < cells.size(); ++i)
        {
            EXPECT_FALSE(cells[i].empty()) << "empty cell " << i;
            // Every cell whose index is a multiple of the column count is a key. Keys have no
            // blanks or line breaks, so a text that has slipped into the key column tends to show
            // here.
            if (i % header.size() == 0)
            {
                EXPECT_TRUE(keys.insert(cells[i]).second) << "two rows for " << cells[i];
                EXPECT_EQ(cells[i].find_first_of(" \n"), std::string::npos) << cells[i];
            }
        }
        EXPECT_GE(keys.size(), 4u);
    }
}

TEST_F(ContentTree, TweakablesAreNameTypeValueLines)
{
    const std::vector<std::string> rows = lines(readFile(path("Dadez/Data/tweakables.csv")));
    ASSERT_GT(rows.size(), 1u);
    // How many numbers a value of each type has. The 0 for string means that the value is free
    // text and is not counted.
    const std::map<std::string, int> numbers
        = {{"int", 1}, {"float", 1}, {"vector2", 2}, {"rect", 4}, {"color", 4}, {"string", 0}};
    // Starts at 1 because the first line is the header.
    for (size_t i = 1; i < rows.size(); ++i)
    {
        SCOPED_TRACE(rows[i]);
        // Exactly two separators per line is what lets the cuts below use the first and the last
        // one. It also means that a string value cannot contain a semicolon.
        ASSERT_EQ(std::count(rows[i].begin(), rows[i].end(), ';'), 2);
        EXPECT_EQ(rows[i].find('\r'), std::string::npos);
        // Takes the text between the two separators. In "Speed;float;1.5" they stand at 5 and 11,
        // so 11 - 5 - 1 = 5 characters from position 6 give "float".
        const std::string type = rows[i].substr(rows[i].find(';') + 1, rows[i].rfind(';') - rows[i].find(';') - 1);
        ASSERT_TRUE(numbers.count(type)) << type;
        std::istringstream value(rows[i].substr(rows[i].rfind(';') + 1));
        int count = 0;
        // Reading stops at the first thing that is not a number, so the parts must be separated by
        // blanks: "1 2" counts as 2 numbers, but "1,2" as 1.
        for (float number; value >> number;)
            ++count;
        if (numbers.at(type) > 0)
        {
            EXPECT_EQ(count, numbers.at(type));
        }
    }
}

// A built level: its image uses only the palette colours, and every object of its file lies inside it.
void expectLevelImageAndObjects(const std::string& png, const std::string& xml)
{
    // Red, green and blue of each allowed colour. The match is exact, so smoothing or lossy
    // compression of a level image fails. Alpha is not in the table and is checked on its own.
    const unsigned char palette[12][3]
        = {{255, 255, 255}, {112, 91, 49}, {71, 71, 71}, {64, 208, 255}, {25, 139, 38},   {178, 8, 21},
           {255, 234, 0},   {43, 33, 254}, {20, 20, 20}, {0, 3, 143},    {100, 100, 215}, {184, 222, 68}};
    // An assertion that fails in this helper ends only the helper, and the calling test goes on
    // with its next level. The callers set a trace with the level's name, since the messages here
    // do not all name the file.
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(decodeImage(png, image, error)) << error;
    for (size_t i = 0; i < image.rgba.size(); i += 4)
    {
        bool inPalette = false;
        for (const auto& colour : palette)
            inPalette = inPalette || std::equal(colour, colour + 3, &image.rgba[i]);
        ASSERT_TRUE(inPalette && image.rgba[i + 3] == 255) << "pixel " << i / 4 << " is not a palette colour";
    }
    // Checked on its own so that a missing file is reported as such; otherwise it would read as
    // empty and look like an XML error.
    ASSERT_TRUE(isRegularFile(xml)) << xml;
    XmlDoc doc = parseXml(readFile(xml));
    ASSERT_TRUE(doc);
    for (xmlNode* object : children(xmlDocGetRootElement(doc.get()), "Object"))
    {
        for (xmlNode* location : children(object, "GridLocation"))
        {
            int column = -1, row = -1;
            ASSERT_EQ(std::sscanf(attribute(location, "value").c_str(), "%d,%d", &column, &row), 2);
            // Locations are column and row counted from 0, with one cell for each pixel of the
            // level image. In an image 64 wide the last valid column is 63.
            EXPECT_TRUE(column >= 0 && row >= 0 && column < image.width && row < image.height)
                << attribute(object, "name");
        }
    }
}

TEST_F(ContentTree, LevelImagesUseOnlyThePaletteAndObjectsLieInside)
{
    int levels = 0;
    for (const std::string& file : sManifest)
    {
        if (file.rfind("Dadez/Levels/", 0) != 0 || !endsWith(file, ".png"))
            continue;
        SCOPED_TRACE(file);
        ++levels;
        // Cuts the four characters of ".png" to get from the image to the object file of the same
        // level.
        const std::string levelFile = file.substr(0, file.size() - 4) + ".xml";
        ASSERT_TRUE(listed(levelFile));
        expectLevelImageAndObjects(path(file), path(levelFile));
    }
    EXPECT_GE(levels, 1);
}

// The packs that arrive by download (content/packs/<pack>, built into ContentPacks/<pack>/Content):
// none of their levels is shipped; each has its image (palette only, objects inside), file, hint
// and solution; and the pack's update script lists every level once, under one pack name, with a
// pack row of that name and its first level open.
TEST_F(ContentTree, DownloadPacksHoldWholeLevelsTheShippedContentLacks)
{
    const std::string built = std::string(DADEZ_BUILD_DIR) + "/ContentPacks";
    int packs = 0;
    // The pack list comes from the sources and the checks from the built folders, so a pack that
    // was not built fails instead of being passed over. If the source folder is missing the
    // iterator throws.
    for (const auto& pack : std::filesystem::directory_iterator(kSourceRoot + "/packs"))
    {
        SCOPED_TRACE(pack.path().filename().string());
        ++packs;
        const std::string levels = built + "/" + pack.path().filename().string() + "/Content/Dadez/Levels/";
        const std::string script
            = readFile(built + "/" + pack.path().filename().string() + "/Content/Dadez/Data/updateScript.sql");
        ASSERT_FALSE(script.empty());
        std::vector<std::string> names;
        // The level names come from the source files too, so a level that the build dropped is
        // noticed.
        for (const auto& source : std::filesystem::directory_iterator(pack.path() / "levels"))
            if (source.path().extension() == ".level")
                names.push_back(source.path().stem().string());
        EXPECT_GE(names.size(), 6u);
        for (const std::string& name : names)
        {
            SCOPED_TRACE(name);
            EXPECT_FALSE(listed("Dadez/Levels/" + name + ".png")) << "a download pack's level is not shipped";
            expectLevelImageAndObjects(levels + name + ".png", levels + name + ".xml");
            EXPECT_TRUE(isRegularFile(levels + name + "_hints.xml"));
            // A missing solution reads as an empty string, in which the word is not found, so this
            // covers both a lost file and one without a stroke.
            EXPECT_NE(readFile(levels + name + ".solution").find("stroke"), std::string::npos);
            // The script must spell the pair exactly like this, with these quotes and the single
            // blank after the comma. The quotes around the name keep "a1" from matching the row of
            // "a10".
            const std::string row = "'" + name + "', '/Dadez/Levels/" + name + "'";
            const size_t at = script.find(row);
            ASSERT_NE(at, std::string::npos) << "the update script lists the level";
            // The second search starts one character after the first hit, so it finds only another
            // occurrence, which would mean that the level is listed twice.
            EXPECT_EQ(script.find(row, at + 1), std::string::npos) << "once";
        }
    }
    EXPECT_GE(packs, 1);
}

} // namespace
