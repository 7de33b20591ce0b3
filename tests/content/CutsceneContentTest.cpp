// The cut-scene content in the built tree: every puppet show parses with its root, lacks no required
// attribute and names only pictures that exist; the comic strip's six pictures decode, the first
// tall enough for its pan; the screens' layouts and the gadget pieces are there.
#include <gtest/gtest.h>

#include <SOIL/SOIL.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "IO/XMLReader.h"
#include "Shows/PuppetShowFile.h"

namespace
{

// Checks cut-scene files in the built content tree on disk. One test walks the show folder, parses
// each show from memory, gathers its picture names recursively and decodes each picture; the other
// decodes the comic pictures by number and looks for a fixed list of files. Both go through
// imageSize, so a picture counts only if it really decodes.
const std::string kContentRoot = std::string(DADEZ_BUILD_DIR) + "/Content";

std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool imageSize(const std::string& path, int& width, int& height)
{
    int channels = 0;
    // The load fills in width and height itself; the pixels are needed only as proof of decoding
    // and are released at once.
    unsigned char* pixels = SOIL_load_image(path.c_str(), &width, &height, &channels, SOIL_LOAD_AUTO);
    if (pixels == nullptr)
        return false;
    SOIL_free_image_data(pixels);
    return true;
}

// Every "spriteImage" of the show's elements.
void collectImages(xmlNodePtr node, std::vector<std::string>& images)
{
    // Looks below the given node, not at the node itself, and descends through children of other
    // names too, so nested elements are found at any depth.
    for (xmlNodePtr child = node->children; child; child = child->next)
    {
        if (Orvel::XML::isElement(child, "Element") && Orvel::XML::hasAttribute(child, "spriteImage"))
            images.push_back(Orvel::XML::getAttribute(child, "spriteImage"));
        collectImages(child, images);
    }
}

TEST(CutsceneContent, PuppetShowsAreCompleteAndTheirPicturesExist)
{
    const std::filesystem::path folder = kContentRoot + "/Dadez/PuppetShows";
    // Iterating a folder that does not exist throws, so the test stops here first.
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    int shows = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().extension() != ".ps")
            continue;
        ++shows;
        const std::string text = readAll(entry.path());
        // The root belongs to this document, which is therefore freed only after the last use of
        // the root.
        xmlDocPtr document = nullptr;
        xmlNodePtr root
            = Orvel::XML::loadDocMemory(text.data(), text.size(), Dadez::PuppetShowFile::kRootName, document);
        ASSERT_NE(root, nullptr) << entry.path();
        EXPECT_EQ(Dadez::PuppetShowFile::findMissingAttribute(root), "") << entry.path();
        std::vector<std::string> images;
        collectImages(root, images);
        EXPECT_FALSE(images.empty()) << entry.path();
        for (const std::string& image : images)
        {
            int width = 0, height = 0;
            // The name is appended without a separator, so it has to start with its own slash.
            EXPECT_TRUE(imageSize(kContentRoot + image, width, height)) << image << " in " << entry.path();
        }
        xmlFreeDoc(document);
    }
    EXPECT_GE(shows, 1);
    EXPECT_TRUE(std::filesystem::exists(folder / "intro_01.ps"));
}

TEST(CutsceneContent, ComicPicturesAndScreenFilesAreThere)
{
    for (int i = 0; i <= 5; ++i)
    {
        int width = 0, height = 0;
        const std::string path = kContentRoot + "/Dadez/Textures/Cutscene-" + std::to_string(i) + ".png";
        // Must stop on failure: sizes left at 0 would satisfy the ratio below, as 0 equals 0.
        ASSERT_TRUE(imageSize(path, width, height)) << path;
        // Cross-multiplied to stay in whole numbers: 100 by 300 gives 600 = 600 for picture 0, and
        // 200 by 300 gives 600 = 600 for the others.
        EXPECT_EQ(height * 2, width * (i == 0 ? 6 : 3)) << path << ": 1:3 for the opening pan, else 2:3";
    }
    for (const char* file :
         {"/Dadez/Data/SN_PuppetShow.xml", "/Dadez/Data/SN_ComicStrip.xml", "/Dadez/Data/SN_GameTransition.xml",
          "/Dadez/Data/SN_PerformanceTest.xml", "/Dadez/Data/SN_ZuzozEver.xml", "/Dadez/Textures/black.webp",
          "/Dadez/Textures/transparent_black.webp", "/Dadez/Textures/ui_orb_top.png",
          "/Dadez/Textures/ui_orb_bottom.png", "/Dadez/Textures/ui_orb_icon_secret.png",
          "/Dadez/Textures/ui_orb_arm.png", "/Dadez/Textures/ui_orb_arm_top_2_left.png",
          "/Dadez/Textures/ui_orb_arm_bottom_2_left.png"})
        EXPECT_TRUE(std::filesystem::exists(kContentRoot + file)) << file;
}

} // namespace
