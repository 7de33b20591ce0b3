// The content the game asks for from its first frame to the main menu: every atlas the loading
// screen loads is in the tree and holds the sprites its screens draw, the curve collection it reads
// holds every curve the screens name (packed exactly as the curve files say), and the sound list
// holds the hub's music and the sounds of its buttons, trash can and star burst.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Animation/CurveManager.h"
#include "content/ContentXml.h"
#include "content/SoundListXml.h"
#include "Data/DadezConstants.h"
#include "Screens/Common/QelmScreen.h"
#include "Screens/Menus/Screen_Loading.h"

namespace
{

const std::string kContent = std::string(DADEZ_BUILD_DIR) + "/Content";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// "/Dadez/x" -> the built file of that content path.
std::string builtFile(const std::string& contentPath)
{
    return kContent + contentPath;
}

using namespace ContentXml;

// The texture names an atlas file gives its images (its base path and each image's name), or
// nothing when the file is missing or is not an image list.
std::set<std::string> spritesOfAtlas(const std::string& atlasPath)
{
    std::set<std::string> names;
    XmlDoc doc = parseXml(readFile(builtFile(atlasPath)));
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root || xmlStrcmp(root->name, reinterpret_cast<const xmlChar*>("ImageList")) != 0)
        return names;
    std::vector<xmlNode*> pages = children(root, "Page");
    if (pages.empty())
        pages.push_back(root);
    for (xmlNode* page : pages)
    {
        for (xmlNode* image : children(page, "Image"))
            names.insert(attribute(page, "textureBasePath") + attribute(image, "name"));
    }
    return names;
}

// The sprites each start-up atlas must hold: the pictures its screens draw from it.
const std::map<std::string, std::vector<std::string>>& spritesTheGameDraws()
{
    static const std::map<std::string, std::vector<std::string>> table = {
        {"/Dadez/Textures/ui_atlas.imagelist", {"btn_play.png", "btn_back.png", "panel.png", "tutorial_hand.png"}},
        {"/Dadez/Textures/credits.imagelist", {"credits_ribbon.png", "credits_divider.png", "credits_heart.png"}},
        {"/Dadez/Textures/stars.imagelist",
         {"stars_big_full.png", "stars_big_empty.png", "stars_small_full.png", "stars_small_empty.png",
          "stars_sparkle.png"}},
        {"/Dadez/Textures/objects.imagelist", {"obj_star_body.png", "obj_fan.png"}},
        {"/Dadez/Textures/particles.imagelist", {"droplet.png", "sparkle.png"}},
        {"/Dadez/Textures/Languages.imagelist",
         {"KQJ_UI_lg_english.png", "KQJ_UI_lg_french.png", "KQJ_UI_lg_german.png", "KQJ_UI_lg_italian.png"}},
        {"/Dadez/Textures/MainMenu_Hub_atlas.imagelist",
         {"hub_arrow_left.png", "hub_arrow_right.png", "hub_badge_new.png", "hub_daily_gift.png", "hub_page_dot_on.png",
          "hub_page_dot_off.png"}},
        {"/Dadez/Textures/collectibles.imagelist",
         {"collectible_frame.png", "collectible_frame_empty.png", "collectible_question.png"}},
        {"/Dadez/Textures/collectibles_promo.imagelist",
         {"collectible_promo_frame.png", "collectible_promo_ribbon.png"}},
        {"/Dadez/Textures/world_select_atlas.imagelist",
         {"ws_pack_lock.png", "ws_star_badge.png", "ws_pack_ring.png", "ws_pack_shade.png"}},
        {"/Dadez/Textures/achievements.imagelist", {"ach_badge_frame.png", "ach_badge_locked.png", "ach_check.png"}},
        {"/Dadez/Textures/bonus_tutorial.imagelist",
         {"bonus_tut_tap_ring.png", "bonus_tut_swipe.png", "bonus_tut_card.png"}},
    };
    return table;
}

TEST(StartupContent, EveryAtlasTheLoadingScreenLoadsHoldsTheSpritesItsScreensDraw)
{
    // The loading screen's own table, and the collectibles variant it asks for when a promotion runs.
    std::vector<std::string> atlases;
    for (const Dadez::Screen_Loading::AtlasEntry& entry : Dadez::Screen_Loading::mAtlasesToLoad)
        atlases.push_back(entry.path);
    atlases.push_back("/Dadez/Textures/collectibles_promo.imagelist");

    for (const std::string& atlas : atlases)
    {
        SCOPED_TRACE(atlas);
        const std::set<std::string> sprites = spritesOfAtlas(atlas);
        ASSERT_FALSE(sprites.empty()) << "missing, not an image list, or empty";
        const auto wanted = spritesTheGameDraws().find(atlas);
        ASSERT_NE(wanted, spritesTheGameDraws().end()) << "no sprites named for this atlas";
        for (const std::string& name : wanted->second)
            EXPECT_EQ(sprites.count("/Dadez/Textures/" + name), 1u) << name;
    }
}

// Every curve the code or an animation names, by the path it asks the curve manager for.
const std::vector<std::string> kCurvesTheCodeNames = {
    "/Dadez/Curves/ease_in_out.xml",
    "/Dadez/Curves/zero_to_one_with_bounce.xml",
    "/Dadez/Curves/test_curve_1.xml",
    "/Dadez/Curves/StarScaleCurve.xml",
    "/Dadez/Curves/one_to_one_bounce_fade.xml",
    "/Dadez/Curves/brick_bounce.xml",
    "/Dadez/Curves/mm_sway.xml",
    "/Dadez/Curves/mm_bob.xml",
    "/Dadez/Curves/mm_jump.xml",
    "/Dadez/Curves/mm_squash.xml",
    "/Dadez/Curves/mm_nod.xml",
    "/Dadez/Curves/mm_wave.xml",
    // The collectibles shelf's dog (its animation file).
    "/Dadez/Curves/snuffet_breathe.xml",
    "/Dadez/Curves/snuffet_ear_flop.xml",
    "/Dadez/Curves/snuffet_hop.xml",
    "/Dadez/Curves/snuffet_quick_wag.xml",
    "/Dadez/Curves/snuffet_wag.xml",
    // The main character in the results portal and on the loading overlay (its animation file).
    "/Dadez/Curves/mm_arm_flail.xml",
    "/Dadez/Curves/mm_arm_point.xml",
    "/Dadez/Curves/mm_arm_pump.xml",
    "/Dadez/Curves/mm_arm_swing.xml",
    "/Dadez/Curves/mm_brow_wipe.xml",
    "/Dadez/Curves/mm_cheer_hop.xml",
    "/Dadez/Curves/mm_cheer_squash.xml",
    "/Dadez/Curves/mm_dig.xml",
    "/Dadez/Curves/mm_dig_bob.xml",
    "/Dadez/Curves/mm_dig_tilt.xml",
    "/Dadez/Curves/mm_head_droop.xml",
    "/Dadez/Curves/mm_head_shake.xml",
    "/Dadez/Curves/mm_lean_back.xml",
    "/Dadez/Curves/mm_peek_tilt.xml",
    "/Dadez/Curves/mm_pop_rise.xml",
    "/Dadez/Curves/mm_pop_scale.xml",
    "/Dadez/Curves/mm_slump.xml",
    "/Dadez/Curves/mm_slump_squash.xml",
    "/Dadez/Curves/mm_walk_arm.xml",
    "/Dadez/Curves/mm_walk_bob.xml",
    "/Dadez/Curves/mm_walk_rock.xml",
};

std::unique_ptr<Orvel::Curve> curveFromFile(const std::string& contentPath)
{
    XmlDoc doc = parseXml(readFile(builtFile(contentPath)));
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    return std::unique_ptr<Orvel::Curve>(root ? Orvel::Curve::loadFromXml(root, 0.0f) : nullptr);
}

TEST(StartupContent, CurveCollectionHoldsEveryCurveTheCodeNamesAsItsFileSaysIt)
{
    const std::string collection = "/Dadez/Curves/GameCurves.bin";
    const std::string bytes = readFile(builtFile(collection));
    ASSERT_GT(bytes.size(), 8u) << collection << " is missing";
    // Read under a name of its own, so that unloading it leaves the game's collection alone.
    const std::string testName = collection + "#StartupContent";
    Orvel::CurveManager* curves = Orvel::CurveManager::getManager();
    ASSERT_TRUE(curves->loadCurveCollectionFromMemory(testName, reinterpret_cast<const uint8_t*>(bytes.data()),
                                                      bytes.size(), {}));
    size_t curveFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kContent + "/Dadez/Curves"))
        curveFiles += entry.path().extension() == ".xml" ? 1 : 0;
    EXPECT_EQ(curveFiles, kCurvesTheCodeNames.size()) << "a curve file that no code names, or a new one to list";

    for (const std::string& path : kCurvesTheCodeNames)
    {
        SCOPED_TRACE(path);
        const Orvel::SharedPtr<Orvel::Curve> packed = curves->findCachedCurve(path);
        ASSERT_TRUE(packed) << "not in the collection";
        const std::unique_ptr<Orvel::Curve> file = curveFromFile(path);
        ASSERT_TRUE(file) << "no curve file";
        ASSERT_EQ(packed->getKeyCount(), file->getKeyCount());
        EXPECT_EQ(packed->getPreLoop(), file->getPreLoop());
        EXPECT_EQ(packed->getPostLoop(), file->getPostLoop());
        for (float position = -0.5f; position <= 2.5f; position += 0.05f)
            EXPECT_FLOAT_EQ(packed->evaluate(position), file->evaluate(position)) << "at " << position;
    }
    curves->unloadCurveCollection(testName);
}

// Every sound of these groups is decoded by the content tree's sound check; here each group the
// hub plays must be in the list with files in the tree.
TEST(StartupContent, SoundListHoldsTheHubMusicAndTheSoundsOfItsButtons)
{
    const SoundGroups groups = readSoundGroups(kContent + "/Dadez/Audio/sounds.xml");
    const std::vector<std::pair<const char*, int>> effects = {
        {"button pressed", static_cast<int>(Dadez::QelmScreen::kButtonPressSoundGroup)},
        {"button released", static_cast<int>(Dadez::QelmScreen::kButtonReleaseSoundGroup)},
        {"trash can lid", 201},
        {"star burst", 207},
    };
    const std::vector<std::pair<const char*, int>> music = {
        {"hub of the main story", DadezConstants::MG_HubDadez},
        {"hub of the second story", DadezConstants::MG_HubWompel},
        {"hub's other pages", DadezConstants::MG_HubVexler},
    };
    auto check = [](const std::map<int, std::vector<std::string>>& list, const char* what, int id)
    {
        SCOPED_TRACE(std::string(what) + " group " + std::to_string(id));
        const auto group = list.find(id);
        ASSERT_NE(group, list.end()) << "not in the sound list";
        ASSERT_FALSE(group->second.empty());
        for (const std::string& file : group->second)
        {
            ASSERT_TRUE(std::filesystem::is_regular_file(builtFile(file))) << file;
            EXPECT_GT(std::filesystem::file_size(builtFile(file)), 1000u) << file;
        }
    };
    for (const auto& [what, id] : effects)
        check(groups.effects, what, id);
    for (const auto& [what, id] : music)
        check(groups.music, what, id);
}

} // namespace
