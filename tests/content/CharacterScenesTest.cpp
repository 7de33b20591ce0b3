// Every character the game puts on a screen has what that screen asks of it, read from the built content
// tree by the engine's own actor exactly as the animation widget loads it (skeleton, animation list, the
// scene and group filters): the scene the screen initialises it with exists, every animation or group the
// screen plays is there with a skeleton animation of the loaded .ani file behind it, the idles loop, and
// the props a screen shows exist with the prop animation they start. The results portal's asks come from
// its settings file (Portal.xml); the other screens' asks are the names their code passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Animation/Animation.h"
#include "Animation/Skeleton.h"
#include "Animation/SkeletonActor.h"
#include "Animation/MemoryFileHandler.h"
#include "content/ContentXml.h"

namespace
{

using namespace ContentXml;

const std::string kContent = std::string(DADEZ_BUILD_DIR) + "/Content";

std::string readContent(const std::string& contentPath)
{
    std::ifstream in(kContent + contentPath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct PropAsk
{
    std::string name;
    std::string animation;
};

// What one screen asks of one character.
struct ActorAsk
{
    std::string who;
    std::string skeleton;
    std::string animationList;
    std::string scene;
    std::string scenesToLoad;
    std::string groupsToLoad;
    std::vector<std::string> plays; // animations or groups played
    std::vector<std::string> loops; // of those, the ones that must go on by themselves
    std::vector<PropAsk> props;
};

const char* const kDadezSkeleton = "/Dadez/Skeletons/TQVHome00_mm_model00.skeleton";
const char* const kDadezList = "/Dadez/Animations/TQVHome00_TQVHome00.xml";

// The screens that name their characters in code: the main menu's two pages, the collection shelf and
// the loading overlay.
std::vector<ActorAsk> askedInCode()
{
    return {
        {"main menu (first page)",
         kDadezSkeleton,
         kDadezList,
         "MainMenu",
         "",
         "",
         {"Group_Idle", "Group_Tapped", "MainMenu", "MainMenuFirstLoad"},
         {"Group_Idle"},
         {}},
        {"main menu (second page)",
         "/Dadez/Skeletons/WPZHome00_HOME_Wompel_Main-P.skeleton",
         "/Dadez/Animations/WPZHome00_WPZHome00.xml",
         "MainMenu",
         "",
         "",
         {"Group_Idle", "Group_Tapped", "MainMenu"},
         {"Group_Idle"},
         {}},
        {"collection shelf",
         "/Dadez/Skeletons/Snuffet_snuffetwhole.skeleton",
         "/Dadez/Animations/Snuffet_Snuffet.xml",
         "",
         "",
         "",
         {"Group_Idle", "Group_Tapped"},
         {"Group_Idle"},
         {}},
        {"loading overlay",
         kDadezSkeleton,
         kDadezList,
         "Loading",
         "Loading",
         "",
         {"Group_Loading"},
         {"Group_Loading"},
         {}},
    };
}

// The results portal's character of every pack in the portal settings.
std::vector<ActorAsk> askedByPortalSettings()
{
    std::vector<ActorAsk> asks;
    XmlDoc doc = parseXml(readContent("/Dadez/Data/Portal.xml"));
    if (!doc)
        return asks;
    for (xmlNode* pack : children(xmlDocGetRootElement(doc.get()), "LevelPack"))
    {
        for (xmlNode* actor : children(pack, "SkeletonActor"))
        {
            ActorAsk ask{"results portal of " + attribute(pack, "name"),
                         attribute(actor, "skeleton"),
                         attribute(actor, "animation"),
                         attribute(actor, "scene"),
                         attribute(actor, "scenesToLoad"),
                         attribute(actor, "groupsToLoad"),
                         {},
                         {},
                         {}};
            for (xmlNode* animations : children(pack, "Animations"))
                for (xmlNode* animation : children(animations, "Animation"))
                {
                    ask.plays.push_back(attribute(animation, "name"));
                    const std::string id = attribute(animation, "id");
                    if (id == "idle" || id == "resultsIdle")
                        ask.loops.push_back(attribute(animation, "name"));
                }
            for (xmlNode* props : children(pack, "InitialSceneProps"))
                for (xmlNode* prop : children(props, "Prop"))
                    ask.props.push_back({attribute(prop, "name"), attribute(prop, "animation")});
            asks.push_back(ask);
        }
    }
    return asks;
}

// Serves the characters' files of the built tree to the engine.
class CharacterScenes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::ifstream manifest(kContent + "/fileManifest.txt");
        for (std::string line; std::getline(manifest, line);)
        {
            const std::string path = "/" + line;
            for (const char* folder : {"/Dadez/Skeletons/", "/Dadez/Animations/", "/Dadez/Curves/"})
                if (path.rfind(folder, 0) == 0)
                    mFiles.addFile(path, readContent(path));
        }
    }

    // Loads the actor as the animation widget does: the widget's scene filter goes in the actor's scene
    // slot and its group filter in the group slot.
    static void load(Orvel::SkeletonActor& actor, const ActorAsk& ask)
    {
        actor.loadSkeleton("character", ask.skeleton);
        actor.loadAnimationDescription(ask.animationList, ask.groupsToLoad, ask.scenesToLoad,
                                       Orvel::SharedPtr<Orvel::Callback>());
    }

    TestSupport::MemoryFileHandler mFiles;
};

// The skeleton animation behind an actor animation, or null.
Orvel::Animation* skeletonAnimationOf(Orvel::SkeletonActor& actor, const std::string& name)
{
    auto index = actor.mAnimationIndices.find(name);
    if (index == actor.mAnimationIndices.end() || !actor.mSkeleton)
        return nullptr;
    return actor.mSkeleton->getAnimationManager().getAnimation(
        actor.mArmatureNames.at(static_cast<size_t>(index->second)));
}

// True when the animation plays itself again when it finishes.
bool replaysItself(Orvel::SkeletonActor& actor, const std::string& name)
{
    auto data = actor.mAnimationData.find(name);
    if (data == actor.mAnimationData.end())
        return false;
    auto finished = data->second.mEvents.find(Orvel::AET_FINISHED);
    if (finished == data->second.mEvents.end())
        return false;
    for (const auto& action : finished->second)
    {
        const auto* animation = dynamic_cast<const Orvel::SkeletonActor::AnimationActionData*>(action.get());
        if (animation != nullptr && animation->mIsSpecific && animation->mAnimation == name)
            return true;
    }
    return false;
}

// True when the group is followed by itself whenever it ends.
bool followsItself(Orvel::SkeletonActor& actor, int group)
{
    auto next = actor.mNextGroups.find(group);
    if (next == actor.mNextGroups.end() || next->second.empty())
        return false;
    for (const auto& entry : next->second)
        if (entry.mNextGroup != group)
            return false;
    return true;
}

// The names of the animations of the sprite file of the list's prop.
std::vector<std::string> propAnimations(const std::string& animationList, const std::string& prop)
{
    std::vector<std::string> names;
    XmlDoc list = parseXml(readContent(animationList));
    if (!list)
        return names;
    for (xmlNode* props : children(xmlDocGetRootElement(list.get()), "Props"))
        for (xmlNode* element : children(props, "Prop"))
        {
            if (attribute(element, "name") != prop)
                continue;
            XmlDoc sprite = parseXml(readContent(attribute(element, "sprite")));
            if (!sprite)
                continue;
            for (xmlNode* animation : children(xmlDocGetRootElement(sprite.get()), "Animation"))
                names.push_back(attribute(animation, "name"));
        }
    return names;
}

TEST_F(CharacterScenes, EveryCharacterHasTheScenesGroupsAnimationsAndPropsItsScreensAsk)
{
    std::vector<ActorAsk> asks = askedInCode();
    const std::vector<ActorAsk> portal = askedByPortalSettings();
    ASSERT_FALSE(portal.empty()) << "the portal settings name the results portal's character";
    asks.insert(asks.end(), portal.begin(), portal.end());

    for (const ActorAsk& ask : asks)
    {
        SCOPED_TRACE(ask.who);
        Orvel::SkeletonActor actor;
        load(actor, ask);
        ASSERT_NE(actor.mSkeleton, nullptr);
        ASSERT_TRUE(actor.mAnimationDescriptionLoaded);
        uint32_t scene = 0xFFFFFFFFu;
        if (!ask.scene.empty())
        {
            ASSERT_EQ(actor.mSceneIdentifiers.count(ask.scene), 1u) << "scene " << ask.scene;
            scene = actor.mSceneIdentifiers.at(ask.scene);
        }

        for (const std::string& name : ask.plays)
        {
            SCOPED_TRACE(name);
            // A name that is a group plays the group (as the widget chooses): one of its animations must
            // be valid in the scene and exist in the skeleton.
            auto group = actor.mGroupIdentifiers.find(name);
            if (group != actor.mGroupIdentifiers.end())
            {
                int playable = 0;
                for (const std::string& member : actor.mGroupAnimations[group->second])
                    if ((actor.mAnimationData.at(member).mScenes & scene) != 0 && skeletonAnimationOf(actor, member))
                        ++playable;
                EXPECT_GT(playable, 0) << "group without an animation of the scene";
                continue;
            }
            ASSERT_EQ(actor.mAnimationIndices.count(name), 1u) << "neither a group nor an animation of the list";
            const Orvel::Animation* animation = skeletonAnimationOf(actor, name);
            ASSERT_NE(animation, nullptr) << "no skeleton animation in the .ani file";
            EXPECT_GE(animation->getLength(), 0.5f);
            EXPECT_LE(animation->getLength(), 2.0f);
        }

        for (const std::string& name : ask.loops)
        {
            auto group = actor.mGroupIdentifiers.find(name);
            const bool loops = group != actor.mGroupIdentifiers.end() ? followsItself(actor, group->second)
                                                                      : replaysItself(actor, name);
            EXPECT_TRUE(loops) << name << " stops after one pass";
        }

        for (const PropAsk& prop : ask.props)
        {
            EXPECT_EQ(actor.mProps.count(prop.name), 1u) << "prop " << prop.name;
            const std::vector<std::string> animations = propAnimations(ask.animationList, prop.name);
            EXPECT_NE(std::find(animations.begin(), animations.end(), prop.animation), animations.end())
                << "prop " << prop.name << " has no animation " << prop.animation;
        }
    }
}

} // namespace
