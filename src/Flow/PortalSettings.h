// How the results portal is staged, per level pack and optionally per level: the skeleton actor it
// shows, the animations it plays for each moment, the props its scenes show first, the ambient loop
// behind it and where and how fast it moves between its placements. Everything comes from
// "/Dadez/Data/Portal.xml", read once when the object is built; afterwards it is only read.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Containers/Property.h"
#include "Math/Vector2.h"

struct _xmlNode;

namespace Orvel
{
class FileManager;
}

namespace Dadez
{

class PortalSettings
{
public:
    static constexpr const char* kSettingsPath = "/Dadez/Data/Portal.xml";

    struct SkeletonActorData
    {
        std::string channel;
        std::string id;
        std::string skeleton;
        std::string animation;
        std::string scene;
        std::string groupsToLoad;
        std::string scenesToLoad;
    };

    struct PropData
    {
        std::vector<std::string> scenes;
        std::string animation;
    };

    using AnimationMap = std::map<std::string, std::string>;
    using ScenePropMap = std::map<std::string, PropData>;
    using TransitionMap = std::map<std::string, std::map<std::string, Orvel::Property>>;

    // The settings of one level pack.
    struct EpisodeContainerType
    {
        SkeletonActorData actor;
        AnimationMap animations;
        ScenePropMap initialSceneProps;
        TransitionMap transitions;
    };

    // The singleton, built (and its file read) on first use.
    static PortalSettings* getInstance();
    // Makes `fresh` the singleton, releasing the previous one (the main menu does this on entry).
    static void replaceInstance(std::unique_ptr<PortalSettings> fresh);

    // Reads `path` through the file manager (plain name only).
    explicit PortalSettings(Orvel::FileManager* fileManager, const std::string& path = kSettingsPath);

    void loadFromXml(const std::string& path);
    void _settingsFileLoaded(void* result);
    // Reads a whole settings document from memory (what _settingsFileLoaded does with the file).
    void loadFromBuffer(const unsigned char* buffer, size_t length, const std::string& path);

    // Null when the pack is not in the file; a level's own entry (even empty) before the pack's.
    const ScenePropMap* getInitialSceneProps(std::string pack, int level) const;
    // Empty when neither the level nor the pack names the animation.
    std::string getAnimation(std::string pack, int level, const std::string& animationId) const;
    // A level of -1 skips the level's entry; the empty record when nothing matches.
    const SkeletonActorData& getAnimationSkeletonActorData(std::string pack, int level) const;

    // Transitions belong to the named pack, or to the pack whose name sorts first when the name is
    // empty or unknown. A missing pack, transition or property is logged and answered with a zero
    // property: position (0, 0), time 0, and scale 1 so that nothing shrinks to nothing.
    bool hasTransition(const std::string& pack, std::string transitionId) const;
    Orvel::Property getTransitionProperty(const std::string& pack, std::string transitionId,
                                          std::string propertyId) const;
    Orvel::Vector2 getTransitionPosition(const std::string& pack, const std::string& transitionId,
                                         const std::string& propertyId) const;
    float getTransitionScale(const std::string& pack, const std::string& transitionId,
                             const std::string& propertyId) const;
    float getTransitionTime(const std::string& pack, const std::string& transitionId,
                            const std::string& propertyId) const;

    // The pack's sound group id, or -1.
    int getAmbientLoop(std::string pack) const;

    const std::map<std::string, EpisodeContainerType>& packs() const { return mPacks; }

private:
    using LevelKey = std::pair<std::string, int>;

    void _loadFromXmlNode(_xmlNode* root);
    void _loadPack(_xmlNode* packElement, const std::string& pack);
    void _loadLevel(_xmlNode* levelElement, const std::string& pack);
    void _loadScenePropsFromXMLNode(_xmlNode* element, ScenePropMap& props);
    void _loadAnimationsFromXMLNode(_xmlNode* element, AnimationMap& animations);
    void _loadTransitionsFromXMLNode(_xmlNode* element, TransitionMap& transitions);
    const EpisodeContainerType* _transitionPack(const std::string& pack) const;
    const Orvel::Property* _findTransitionProperty(const std::string& pack, const std::string& transitionId,
                                                   const std::string& propertyId) const;

    Orvel::FileManager* mFileManager;
    std::map<std::string, EpisodeContainerType> mPacks;
    std::map<LevelKey, SkeletonActorData> mLevelActors;
    std::map<LevelKey, AnimationMap> mLevelAnimations;
    std::map<LevelKey, ScenePropMap> mLevelSceneProps;
    std::map<std::string, int> mAmbientLoops;
    SkeletonActorData mEmptyActor;

    static std::unique_ptr<PortalSettings> mInstance;
};

} // namespace Dadez
