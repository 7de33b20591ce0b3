/*
 * Drives one skeleton as a character: animations are started by name or by group, and their events
 * trigger sounds, props, emitters or further animations. Loading the skeleton and the description
 * comes first, since the description fills the name, group and scene tables; init's arguments have
 * pending copies so that placement can be run later. Playing goes through those tables from names
 * to numbers. Events enter as callbacks, wait in mCallbackQueue as type and value, and reach the
 * listeners from update, so an actor that is not updated leaves its listeners waiting.
 */
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Animation/AnimationTypes.h"
#include "Containers/PropertyList.h"
#include "Containers/SharedPtr.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

namespace Orvel
{

class Animation;
class DrawableNode;
class ParticleEmitter;
class Skeleton;
class SoundEffectInstance;
class SpriteBatch;

// An animated character: one skeleton plus a description (from an animation-list file) that names
// its animations, their scenes and groups, follow-up groups and event actions (sounds, props, other
// animations, emitters). The end of each pass reaches the listeners through a queue drained in update.
class SkeletonActor
{
public:
    enum AnimationSoundState : int32_t
    {
        ASST_PLAY = 0,
        ASST_SILENT = 1,
        ASST_RUNNING_ONLY = 2
    };

    enum PropType : int32_t
    {
        PropType_Invalid = 0,
        PropType_Sprite = 1,
        PropType_Skeleton = 2
    };

    // Independent bits, combined with OR in Prop::mFlags: an attached prop that pauses on start is
    // 1 | 4 = 5. A new flag needs the next free power of two, 8.
    enum PropFlags : uint32_t
    {
        PF_ATTACHED = 1,
        PF_SCENE_PROP = 2,
        PF_PAUSE_ON_START = 4
    };

    // Each derived action struct passes its own code to EventActionData, so code that holds only
    // the base can tell which struct to cast to.
    enum ActionType : int16_t
    {
        AT_SOUND = 1,
        AT_PROP = 2,
        AT_ANIMATION = 3,
        AT_EMITTER = 4
    };

    static const char* const GROUPS_TO_LOAD_KEY; // "load_groups"
    static const char* const SCENES_TO_LOAD_KEY; // "load_scenes"

    struct Prop
    {
        ~Prop();
        DrawableNode* getPropObject() const { return mPropObject; }
        std::string getPropName() const;

        DrawableNode* mPropObject = nullptr;
        PropType mType = PropType_Invalid;
        uint32_t mFlags = 0;
        uint32_t mScenes = 0;
        int mLayer = 0;
        std::string mStartAnimation;
    };

    struct EventActionData
    {
        explicit EventActionData(int16_t type)
            : mActionType(type)
        {
        }
        // Virtual because mEvents holds the actions through base pointers: without it, deleting a
        // derived action that way would be undefined and could leave its strings unreleased.
        virtual ~EventActionData() = default;
        int16_t mMarkerId = -1;
        int16_t mActionType;
    };

    struct SoundActionData : EventActionData
    {
        SoundActionData()
            : EventActionData(AT_SOUND)
        {
        }
        int mSoundGroup = -1;
        int mSpecificSound = -1;
        std::string mSoundFile;
        int mSource = 0; // 0 sound group, 1 sound file
        bool mIsVoiceOver = false;
    };

    struct PropActionData : EventActionData
    {
        enum GivenFlags
        {
            GIVEN_VISIBLE = 2,
            GIVEN_ANIMATION = 4,
            GIVEN_LAYER = 16
        };
        enum SceneChange
        {
            SCENE_NONE = 0,
            SCENE_SHOW = 1,
            SCENE_HIDE = 2
        };
        PropActionData()
            : EventActionData(AT_PROP)
        {
        }
        int mPlaybackMode = 0;
        // Union of GivenFlags bits that tells a value set on purpose from a default: mVisible may
        // be true either way, and bit 2 shows that it was given. Visibility and layer together
        // make 2 | 16 = 18.
        int mGiven = 0;
        float mPlayOffset = 0.0f;
        int16_t mLoops = -1;
        int16_t mLayer = -1;
        bool mVisible = true;
        int mSceneChange = SCENE_NONE;
        std::string mAnimationName;
        std::string mPropName;
    };

    struct AnimationActionData : EventActionData
    {
        AnimationActionData()
            : EventActionData(AT_ANIMATION)
        {
        }
        std::string mAnimation;
        float mPlayOffset = 0.0f;
        int mLoops = 0;
        bool mCrossFade = true;
        bool mIsSpecific = false;
    };

    struct EmitterActionData : EventActionData
    {
        EmitterActionData()
            : EventActionData(AT_EMITTER)
        {
        }
        int mEmitterIndex = -1;
        int mParticleCount = -2; // -2 leaves the emitter's count
        bool mActive = false;
    };

    struct AnimationData
    {
        int mGroups = 0;
        // All 32 bits are set by default, while Prop::mScenes starts at 0. Masked with a scene
        // value of 4, this default gives 4, whereas 0 gives 0 and matches nothing.
        uint32_t mScenes = 0xFFFFFFFFu;
        std::map<AnimationEventType, std::vector<SharedPtr<EventActionData>>> mEvents;
        bool mCanCrossFade = true;
    };

    // One possible successor of a group. mNextGroups files a list of these under a group
    // identifier, so a group can have several, each with its own whole-number mProbability.
    struct AnimationGroupData
    {
        int mNextGroup = 0;
        int mLoops = 0;
        int mProbability = 1;
        bool mCrossFade = true;
    };

    // Carries no animation name, so the animationName a listener receives has to come from
    // somewhere other than the queue. Neither field has a default: give both when creating one.
    struct CallbackAnimationEvent
    {
        AnimationEventType type;
        int value;
    };

    // Handed to each listener in mCallbacks.
    struct SkeletonActorEventParameters
    {
        std::string animationName;
        AnimationEventType type = AET_NONE;
        int value = -1;
    };

    SkeletonActor();
    ~SkeletonActor();
    SkeletonActor(const SkeletonActor&) = delete;
    SkeletonActor& operator=(const SkeletonActor&) = delete;

    // Loading and placement.
    void loadSkeleton(const std::string& name, const std::string& path);
    void loadAnimationDescription(const std::string& path, const SharedPtr<Callback>& completion);
    void loadAnimationDescription(const std::string& path, const std::string& groupsToLoad,
                                  const std::string& scenesToLoad, const SharedPtr<Callback>& completion);
    void loadSkeletonWithAnimationDescriptions(const std::string& name, const std::string& skeletonPath,
                                               const std::string& animationListPath);
    // Reads an animation-list document already in memory (as the file completion does).
    void loadAnimationDescriptionFromMemory(const void* data, size_t size, const std::string& groupsToLoad,
                                            const std::string& scenesToLoad);
    void init(const Vector2& position, const std::string& sceneName, const Vector2& scale, bool screenSpace);
    void init(const Vector2& position, uint32_t sceneIdentifier, const Vector2& scale, bool screenSpace);
    uint32_t getSceneNameIdentifier(const std::string& name) const;
    void setPosition(const Vector2& position);

    // Playing.
    void playAnimation(const std::string& name, float playOffset, AnimationPlaybackMode mode, int loops,
                       bool crossFade);
    void playAnimation(const std::string& name, AnimationSoundState soundState, float playOffset,
                       AnimationPlaybackMode mode, int loops, bool crossFade);
    void playAnimationFromGroup(const std::string& groupName, AnimationPlaybackMode mode, int loops, bool crossFade);
    void playAnimationFromGroup(const std::string& groupName, AnimationSoundState soundState,
                                AnimationPlaybackMode mode, int loops, bool crossFade);
    void _playAnimation(int index, AnimationSoundState soundState, float playOffset, AnimationPlaybackMode mode,
                        int loops, bool crossFade);
    void _playAnimationFromGroup(int identifier, AnimationSoundState soundState, AnimationPlaybackMode mode, int loops,
                                 bool crossFade);
    std::string playNextAnimation(bool forward, AnimationPlaybackMode mode, bool crossFade);
    bool isCurrentAnimationMemberOfGroup(const std::string& groupName) const;

    // Props.
    void makePropSceneProp(const std::string& propName, const std::string& sceneNames,
                           const std::string& startAnimation, bool pauseOnStart);
    void clearNonSceneProps();
    void clearSceneProps();
    void _initProp(Prop* prop);

    // Per frame.
    void update(float dt);
    void draw(SpriteBatch* batch, int parts);

    // Sounds.
    void stopAllSounds();
    void pauseSounds();
    void resumeSounds();
    void stopAllLoopingSFX();

    // Callbacks (public so the member-callback factory can bind them).
    void _skeletonLoaded(void* parameters);
    // Like the other callbacks here, it gets an untyped pointer and must cast it to the struct its
    // sender passes; binding it to another source compiles and then reads the wrong type.
    void _xmlFileLoaded(void* parameters);
    void _animationEventCallback(void* parameters);
    void _propSkeletonEventCallback(void* parameters);
    void _propSpriteEventCallback(void* parameters);
    void _soundLoaded(void* parameters);
    void _gotSoundFile(void* parameters);
    void _aggregateEvent(AnimationEventType type, int value);
    void _doEventAction(const EventActionData& action);
    void _fireCallback(AnimationEventType type, int value);

    int16_t mBrowseIndex = 0;
    Skeleton* mSkeleton = nullptr;
    std::map<std::string, Prop*> mProps;
    // Holds the same pointer type as mProps. A prop filed in both must be deleted through just one
    // of them and erased from the other, so that no dangling pointer stays behind.
    std::map<std::string, Prop*> mActiveProps;
    std::vector<ParticleEmitter*> mEmitters;
    Vector2 mPosition;
    Vector2 mScale{1.0f, 1.0f};
    int mCurrentAnimation = -1;
    int mCurrentGroup = -1;
    uint32_t mCurrentScene = 0;
    bool mScreenSpace = false;
    bool mSkeletonPlaced = false;
    bool mMainAnimationFinished = false;
    bool mAnimationDescriptionLoaded = false;
    int mCurrentPlaybackMode = 0;
    AnimationEventType mLastEventType = AET_BEGAN;
    AnimationSoundState mSoundState = ASST_PLAY;
    bool mSilenced = false;
    // Starts true although nothing is loaded yet, so it does not mean that the skeleton or the
    // description is ready; at that point mSkeleton is null and mAnimationDescriptionLoaded is
    // false.
    bool mInitialized = true;
    bool mPendingInitScreenSpace = false;
    Vector2 mPendingInitPosition;
    Vector2 mPendingInitScale;
    std::string mPendingInitSceneName;
    uint32_t mPendingInitScene = 0xFFFFFFFFu;
    std::vector<std::string> mAnimationNames;
    std::vector<std::string> mArmatureNames;
    std::map<std::string, int> mAnimationIndices;
    // The inverse of mAnimationIndices: if "run" maps to 3 there, 3 maps to "run" here. Change
    // both together.
    std::map<int, std::string> mAnimationNamesByIndex;
    std::map<std::string, int> mGroupIdentifiers;
    std::map<std::string, uint32_t> mSceneIdentifiers;
    std::map<std::string, AnimationData> mAnimationData;
    // Keyed by the numbers from mGroupIdentifiers. A group name gives an identifier, say 2, key 2
    // gives the animation names, and a name then finds its entry in mAnimationData.
    std::map<int, std::vector<std::string>> mGroupAnimations;
    std::map<int, std::vector<AnimationGroupData>> mNextGroups;
    std::map<void*, SharedPtr<Callback>> mCallbacks;
    std::vector<void*> mPendingPropAnimations;
    // This field and the next three repeat AnimationGroupData with the same defaults, so a change
    // to that struct has to be followed here.
    int mNextGroup = 0;
    int mNextGroupLoops = 0;
    int mNextGroupProbability = 1;
    bool mNextGroupCrossFade = true;
    std::deque<CallbackAnimationEvent> mCallbackQueue;
    SharedPtr<Callback> mLoadedCallback;
    std::vector<SharedPtr<SoundEffectInstance>> mSounds;

private:
    // The tables refer to one another by number, so they have to be emptied together; an
    // identifier left over could name a different group or scene after the next load.
    void _clearDescription();
    void _buildDescription(const void* data, size_t size, const std::string& groupsToLoad,
                           const std::string& scenesToLoad);
    void _finishDescriptionLoad();
    // Takes no arguments: position, scene, scale and screen-space flag come from the mPendingInit
    // fields, which must be filled first.
    void _runPendingInit();
    void _stopPropAnimation(Prop* prop);
    void _deliverSound(const SharedPtr<SoundEffectInstance>& instance, const PropertyList& userData);
    int _indexOfArmature(const std::string& armatureName) const;
};

} // namespace Orvel
