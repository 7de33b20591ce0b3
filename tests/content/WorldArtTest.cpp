// The world's art in the built content tree: every entry of the effect texture list and of the
// fluids' decorative textures (a missing one draws as the error texture), the terrain fills and
// outlines, and the stone and rock outline of every environment; the fills repeat.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "Data/EnvironmentArt.h"
#include "Fluids/FluidSimulation.h"
#include "World/World.h"

namespace
{

const std::string kContentRoot = std::string(DADEZ_BUILD_DIR) + "/Content";

std::set<std::string> manifest()
{
    std::set<std::string> files;
    std::ifstream in(kContentRoot + "/fileManifest.txt");
    for (std::string line; std::getline(in, line);)
        files.insert("/" + line);
    return files;
}

TEST(WorldArt, EveryEffectAndMaterialTextureIsInTheTree)
{
    const std::set<std::string> files = manifest();
    ASSERT_FALSE(files.empty()) << "build the dadez_content target first";
    for (bool sludge : {false, true})
        for (const std::string& path : Dadez::World::effectTexturePaths(sludge))
            EXPECT_EQ(files.count(path), 1u) << path;
    for (const std::string& path : Dadez::FluidSimulation::decorTexturePaths())
        EXPECT_EQ(files.count(path), 1u) << path;
    std::vector<std::string> materials
        = {"materials_dirt.webp", "materials_ice.webp", "material_outline_dirt.webp", "material_outline_ice.webp"};
    const std::pair<const char*, const char*> environments[]
        = {{"snow", "alpine"},   {"beach", "beach"},   {"paris", "growingpains"},   {"wompel_beach", "shipwrecked"},
           {"canyon", "canyon"}, {"venice", "venice"}, {"wompel_art", "vanwompel"}, {"spaceXL", "space"}};
    for (const auto& [stone, rock] : environments)
    {
        materials.push_back(std::string("materials_stone_") + stone + ".webp");
        materials.push_back(std::string("material_outline_rock_") + rock + ".webp");
    }
    // Every environment a level file may name: its background, stone and rock outline.
    for (const Dadez::EnvironmentArt& art : Dadez::allEnvironmentArt())
        for (const char* name : {art.background, art.stone, art.rockOutline})
            materials.emplace_back(name);
    materials.emplace_back(Dadez::kBrightBackground);
    for (const std::string& name : materials)
        EXPECT_EQ(files.count("/Dadez/Textures/" + name), 1u) << name;

    std::ifstream settings(kContentRoot + "/Dadez/Data/textureSettings.xml");
    std::stringstream text;
    text << settings.rdbuf();
    for (const char* fill : {"materials_dirt.webp", "materials_ice.webp", "materials_stone_canyon.webp"})
        EXPECT_NE(text.str().find(std::string("name=\"") + fill + "\" wrapU=\"repeat\" wrapV=\"repeat\""),
                  std::string::npos)
            << fill << " repeats over the level";
}

} // namespace
