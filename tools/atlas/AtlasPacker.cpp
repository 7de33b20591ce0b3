// Packs images into atlas pages and writes each page's image and the atlas's image list
// (root "ImageList"): one page as attributes of the root, several pages as "Page" children.
//
//   dadez_atlas --root CONTENT --list OUT.list --atlas Dadez/Textures/ui_atlas
//               --base /Dadez/Textures/ [--max-size 1024] [--padding 2] image.png...
//
// Writes Dadez/Textures/ui_atlas.png (or ui_atlas_0.png, ui_atlas_1.png ... when the images need
// more than one page) and Dadez/Textures/ui_atlas.imagelist. Each image is named by its file name;
// its edge pixels are repeated into the padding so that filtering never picks up a neighbour.
#include "ToolKit.h"

#include <stb/stb_rect_pack.h>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace DadezTools;

namespace
{

// An input image with the place of its own top-left pixel on the page, inside the padding.
struct Entry
{
    std::string name;
    Image image;
    int page = -1;
    int x = 0;
    int y = 0;
};

// The entries are indices into the name-sorted entry vector, so that vector must not be reordered
// once pages refer to it.
struct Page
{
    int width = 0;
    int height = 0;
    std::vector<size_t> entries;
};

// Doubles from 1 until the value is reached: 100 gives 128, 128 stays 128, and 1 or less gives 1.
int nextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value)
        result *= 2;
    return result;
}

// Tries to pack the given entries into one page of the given size; on success stores positions.
bool packInto(std::vector<Entry>& entries, const std::vector<size_t>& which, int width, int height, int padding,
              std::vector<size_t>& packed, std::vector<size_t>& left)
{
    // With one node for each pixel of width, stb_rect_pack need not round widths up to coarser
    // steps.
    std::vector<stbrp_node> nodes(static_cast<size_t>(width));
    stbrp_context context;
    stbrp_init_target(&context, width, height, nodes.data(), static_cast<int>(nodes.size()));
    std::vector<stbrp_rect> rects(which.size());
    for (size_t i = 0; i < which.size(); ++i)
    {
        const Entry& entry = entries[which[i]];
        // The id leads back from a rectangle to its place in "which", so the loop after packing
        // does not depend on the order of the rectangles.
        rects[i].id = static_cast<int>(i);
        // Padding counts on both sides: a 30 x 20 image with padding 2 takes up 34 x 24.
        rects[i].w = entry.image.width + 2 * padding;
        rects[i].h = entry.image.height + 2 * padding;
    }
    // The result is 1 only when everything fitted. After a failure the rectangles that did fit
    // still carry was_packed, which is how a full page is made from part of the images.
    const bool all = stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size())) == 1;
    packed.clear();
    left.clear();
    for (const stbrp_rect& rect : rects)
    {
        const size_t index = which[static_cast<size_t>(rect.id)];
        if (rect.was_packed)
        {
            // Steps over the padding: a rectangle placed at 0, 0 with padding 2 puts the image at
            // 2, 2. Each attempt overwrites the positions of the one before, so only the last
            // attempt for an entry counts.
            entries[index].x = rect.x + padding;
            entries[index].y = rect.y + padding;
            packed.push_back(index);
        }
        else
        {
            left.push_back(index);
        }
    }
    return all;
}

// The smallest power-of-two page (width first, at most maxSize) holding all the given entries.
bool smallestPage(std::vector<Entry>& entries, const std::vector<size_t>& which, int maxSize, int padding, int& width,
                  int& height)
{
    // The summed padded area is a lower bound for the page, so sizes that cannot hold it are
    // passed over without a packing attempt.
    long area = 0;
    int widest = 1;
    int tallest = 1;
    for (size_t index : which)
    {
        const Image& image = entries[index].image;
        area += static_cast<long>(image.width + 2 * padding) * (image.height + 2 * padding);
        widest = std::max(widest, image.width + 2 * padding);
        tallest = std::max(tallest, image.height + 2 * padding);
    }
    std::vector<size_t> packed;
    std::vector<size_t> left;
    // Height grows only after every width has failed, so with a limit of 1024 a 1024 x 128 page is
    // tried before a 256 x 256 one.
    for (int h = nextPowerOfTwo(tallest); h <= maxSize; h *= 2)
    {
        for (int w = nextPowerOfTwo(widest); w <= maxSize; w *= 2)
        {
            // Pages are never taller than wide. With widest 60, tallest 100 and area 20000, 64 x
            // 128 is skipped as too narrow, 128 x 128 as too small (16384), and 256 x 128 is the
            // first one packed.
            if (w < h || static_cast<long>(w) * h < area)
                continue;
            if (packInto(entries, which, w, h, padding, packed, left))
            {
                width = w;
                height = h;
                return true;
            }
        }
    }
    return false;
}

// Copies an image together with its border. The page's pixels must already be allocated, and the
// position must come from packInto, which leaves room for the padding on all sides.
void blit(Image& page, const Entry& entry, int padding)
{
    const Image& image = entry.image;
    for (int y = -padding; y < image.height + padding; ++y)
    {
        for (int x = -padding; x < image.width + padding; ++x)
        {
            // Clamping repeats the nearest edge pixel: in an image 30 wide, x = -2 reads column 0
            // and x = 31 reads column 29.
            const int sx = std::clamp(x, 0, image.width - 1);
            const int sy = std::clamp(y, 0, image.height - 1);
            const uint8_t* source = image.pixel(sx, sy);
            uint8_t* target = page.pixel(entry.x + x, entry.y + y);
            std::copy(source, source + 4, target);
        }
    }
}

// The text starts with a space so that it can follow a tag name directly; the root and the "Page"
// elements share it.
std::string pageAttributes(const Page& page, const std::string& file, const std::string& base)
{
    char size[64];
    std::snprintf(size, sizeof size, "%d %d", page.width, page.height);
    return std::string(" imgSize=\"") + size + "\" file=\"" + xmlEscape(file) + "\" textureBasePath=\""
        + xmlEscape(base) + "\" drawScale=\"1\"";
}

std::string imageElements(const Page& page, const std::vector<Entry>& entries, const std::string& indent)
{
    std::string text;
    for (size_t index : page.entries)
    {
        const Entry& entry = entries[index];
        char rect[128];
        // The rectangle leaves out the padding, so the repeated edge pixels are not part of the
        // named image.
        std::snprintf(rect, sizeof rect, "%d %d %d %d", entry.x, entry.y, entry.image.width, entry.image.height);
        text += indent + "<Image name=\"" + xmlEscape(entry.name) + "\" rect=\"" + rect + "\" offset=\"0 0\"/>\n";
    }
    return text;
}

} // namespace

static int run(int argc, char** argv)
{
    setToolName("dadez_atlas");
    const Arguments args(argc, argv);
    OutputList outputs(args.require("root"), args.require("list"));
    const std::string atlas = args.require("atlas"); // relative to the content root, no extension
    const std::string base = args.require("base");
    const int maxSize = std::stoi(args.get("max-size", "1024"));
    const int padding = std::stoi(args.get("padding", "2"));
    if (args.positional.empty())
        fail("no images given");

    std::vector<Entry> entries;
    std::map<std::string, std::string> seen;
    for (const std::string& path : args.positional)
    {
        Entry entry;
        // The extension stays in the name, and the folder does not: icons/star.png becomes
        // star.png. Images of the same file name from two folders therefore clash and stop the
        // tool.
        entry.name = baseName(path);
        if (seen.count(entry.name))
            fail("two images named %s (%s and %s)", entry.name.c_str(), seen[entry.name].c_str(), path.c_str());
        seen[entry.name] = path;
        if (!loadImage(path, entry.image))
            fail("cannot read image %s", path.c_str());
        // With a page limit of 1024 and padding 2, the largest side that passes is 1020.
        if (entry.image.width + 2 * padding > maxSize || entry.image.height + 2 * padding > maxSize)
        {
            fail("image %s (%dx%d) is larger than a page", path.c_str(), entry.image.width, entry.image.height);
        }
        entries.push_back(std::move(entry));
    }
    // Sorting makes the result independent of the order of the arguments. It has to come before
    // any index is taken, because pages and "rest" refer to entries by position.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

    // Fill pages one after another: the whole rest on one page when it fits, else a full page.
    std::vector<Page> pages;
    std::vector<size_t> rest(entries.size());
    for (size_t i = 0; i < rest.size(); ++i)
        rest[i] = i;
    // Each pass places at least one image or fails, so "rest" shrinks and the loop ends.
    while (!rest.empty())
    {
        Page page;
        std::vector<size_t> packed;
        std::vector<size_t> left;
        if (smallestPage(entries, rest, maxSize, padding, page.width, page.height))
        {
            // smallestPage reports only the size it found, so the same packing is run again here
            // to learn which entries the page holds.
            packInto(entries, rest, page.width, page.height, padding, packed, left);
        }
        else
        {
            page.width = page.height = maxSize;
            packInto(entries, rest, maxSize, maxSize, padding, packed, left);
            if (packed.empty())
                fail("cannot place any image on a page");
        }
        // Index order is name order, so the page's images are listed by name.
        std::sort(packed.begin(), packed.end());
        page.entries = packed;
        pages.push_back(page);
        rest = left;
        // Keeps the remaining images in name order as input for the next page.
        std::sort(rest.begin(), rest.end());
    }

    const std::string atlasName = baseName(atlas);
    // Keeps the trailing slash: Dadez/Textures/ui_atlas gives Dadez/Textures/, and a name without
    // a slash gives an empty folder.
    const std::string folder = atlas.substr(0, atlas.size() - atlasName.size());
    std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (pages.size() == 1)
    {
        const std::string file = atlasName + ".png";
        // The list names the file with a leading slash, whereas the path handed to the outputs
        // below has none, as OutputList refuses absolute paths.
        list += "<ImageList" + pageAttributes(pages[0], "/" + folder + file, base) + ">\n";
        list += imageElements(pages[0], entries, "  ");
        list += "</ImageList>\n";
    }
    else
    {
        list += "<ImageList>\n";
        for (size_t p = 0; p < pages.size(); ++p)
        {
            const std::string file = atlasName + "_" + std::to_string(p) + ".png";
            list += "  <Page" + pageAttributes(pages[p], "/" + folder + file, base) + ">\n";
            list += imageElements(pages[p], entries, "    ");
            list += "  </Page>\n";
        }
        list += "</ImageList>\n";
    }
    for (size_t p = 0; p < pages.size(); ++p)
    {
        Image image;
        image.width = pages[p].width;
        image.height = pages[p].height;
        // Four zero bytes per pixel leave the gaps between images fully transparent.
        image.rgba.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
        for (size_t index : pages[p].entries)
            blit(image, entries[index], padding);
        // This must build the same name as the image list above, or the list would point to a file
        // that is not written.
        const std::string file = pages.size() == 1 ? atlasName + ".png" : atlasName + "_" + std::to_string(p) + ".png";
        outputs.writePng(folder + file, image);
    }
    outputs.writeText(atlas + ".imagelist", list);
    // Comes last: a failure in an earlier write ends the process before the list of outputs is
    // written.
    outputs.save();
    return 0;
}

int main(int argc, char** argv)
{
    return DadezTools::guardedMain(argc, argv, run);
}
