/*
 * Plays named animations, or random picks from groups, on a loaded skeleton and runs the sounds,
 * props, emitters and follow-up animations tied to their events. Each pass is played once on the
 * skeleton; when the main animation and the prop animations it waits for have ended,
 * _aggregateEvent queues a looped or finished event. update then drains that queue, restarts
 * loops, tells the listeners and starts a chosen next group. Skeleton and animation descriptions
 * load separately, so init stores its arguments until the descriptions are there. The scene mask
 * limits which props and group members are used.
 */
#include "Animation/SkeletonActor.h"

#include <algorithm>
#include <cstdlib>

#include "Animation/Animation.h"
#include "Animation/Skeleton.h"
#include "Graphics/Sprites/SpriteCore.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Sprites/Sprite.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundEffectInstance.h"
#include "Utilities/SoundManager.h"

namespace Orvel
{

namespace
{

const char* const kTag = "Orvel";
// Fade length used when both the caller and the animation's data allow a cross-fade.
constexpr float kCrossFadeSeconds = 0.5f;
// Upper limit on random picks in _playAnimationFromGroup, so a group with no animation for the
// current scene cannot loop forever.
constexpr int kGroupCandidates = 11;

// Prop objects usually hang from a node of the skeleton; unlinking them first leaves no dangling
// child there.
void detachFromParent(PCSNode* node)
{
    if (node && node->getParent())
        node->getParent()->removeChild(node);
}

// A completion that may arrive after its actor is gone (sound loads can wait for a file): it calls the
// actor only while the actor's handle still names it.
class ActorCallback : public Callback
{
public:
    using Member = void (SkeletonActor::*)(void*);
    // Copies the shared handle, not the actor pointer inside it, so a later change to the handle
    // is seen here.
    ActorCallback(const SharedPtr<SkeletonActor*>& handle, Member member)
        : mHandle(handle)
        , mMember(member)
    {
    }
    void invoke(void* parameters) override
    {
        if (SkeletonActor* actor = *mHandle)
            (actor->*mMember)(parameters);
    }

private:
    // Shared by the callbacks of one actor, so a single write of null in the actor's destructor
    // reaches them all.
    SharedPtr<SkeletonActor*> mHandle;
    Member mMember;
};

} // namespace

const char* const SkeletonActor::GROUPS_TO_LOAD_KEY = "load_groups";
const char* const SkeletonActor::SCENES_TO_LOAD_KEY = "load_scenes";

// The actor's handle for late completions; cleared when the actor goes.
static std::map<const SkeletonActor*, SharedPtr<SkeletonActor*>>& actorHandles()
{
    static std::map<const SkeletonActor*, SharedPtr<SkeletonActor*>> handles;
    return handles;
}

// Makes a completion that turns into a no-op once the actor is destroyed. Use it for work that can
// outlast the actor.
static SharedPtr<Callback> guardedCallback(SkeletonActor* actor, ActorCallback::Member member)
{
    SharedPtr<SkeletonActor*>& handle = actorHandles()[actor];
    // The handle is created on first use and then reused, which is what lets the destructor disarm
    // all of the actor's guarded callbacks at once.
    if (!handle)
        handle = SharedPtr<SkeletonActor*>(new SkeletonActor*(actor));
    return SharedPtr<Callback>(new ActorCallback(handle, member));
}

// A prop owns its object, so deleting the prop deletes the node as well. Entries in mActiveProps
// are plain pointers to the same props and own nothing.
SkeletonActor::Prop::~Prop()
{
    detachFromParent(mPropObject);
    delete mPropObject;
}

std::string SkeletonActor::Prop::getPropName() const
{
    return mPropObject ? mPropObject->getName() : std::string();
}

SkeletonActor::SkeletonActor() = default;

SkeletonActor::~SkeletonActor()
{
    // Nulling the handle silences completions still under way. The map entry must go too: a later
    // actor at the same address would otherwise pick up the nulled handle, and its own completions
    // would be dropped.
    auto handle = actorHandles().find(this);
    if (handle != actorHandles().end())
    {
        *handle->second = nullptr;
        actorHandles().erase(handle);
    }
    // Cleared before the props are deleted, because it holds the same pointers as mProps.
    mActiveProps.clear();
    // The listener is removed first, so events raised during the teardown no longer reach this
    // actor.
    if (mSkeleton)
        mSkeleton->getAnimationManager().mListeners.erase(this);
    // Props go before the skeleton, so they unlink themselves from bones that still exist.
    for (auto& entry : mProps)
        delete entry.second;
    mProps.clear();
    for (ParticleEmitter* emitter : mEmitters)
        delete emitter;
    mEmitters.clear();
    delete mSkeleton;
    mSkeleton = nullptr;
    mSounds.clear();
    mCallbacks.clear();
}

// ---- loading and placement ----

void SkeletonActor::loadSkeleton(const std::string& name, const std::string& path)
{
    // The old skeleton is dropped at once, not when the new one arrives. Until then mSkeleton is
    // null, which is why the other methods test it.
    if (mSkeleton)
    {
        mSkeleton->getAnimationManager().mListeners.erase(this);
        delete mSkeleton;
        mSkeleton = nullptr;
    }
    Skeleton::loadSkeletonWithCallback(path, CreateMemberCallbackPtr(this, &SkeletonActor::_skeletonLoaded), mPosition,
                                       0.0f, mScale, name);
}

// Takes ownership of the skeleton and subscribes to its animation events under this actor's
// address, the key used when the listener is removed.
void SkeletonActor::_skeletonLoaded(void* parameters)
{
    auto* loaded = static_cast<Skeleton::SkeletonLoadedParameters*>(parameters);
    // Covers a file that could not be read as well as one that held no valid document.
    if (!loaded->skel)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Skeleton actor: skeleton could not be built (result %d)\n",
                       loaded->result);
        return;
    }
    mSkeleton = loaded->skel;
    mSkeleton->getAnimationManager().mListeners[this]
        = CreateMemberCallbackPtr(this, &SkeletonActor::_animationEventCallback);
    // mSkeletonPlaced is set by init when a skeleton is there to be placed. If init ran earlier,
    // its stored values are applied here instead.
    if (!mSkeletonPlaced)
    {
        mSkeleton->setLocalPosition2D(mPosition);
        mSkeleton->setLocalScale2D(mScale);
        mSkeleton->setScreenSpace(mScreenSpace);
    }
}

// Two separate loads are started; init and _skeletonLoaded are written to work whichever of them
// completes first.
void SkeletonActor::loadSkeletonWithAnimationDescriptions(const std::string& name, const std::string& skeletonPath,
                                                          const std::string& animationListPath)
{
    loadSkeleton(name, skeletonPath);
    loadAnimationDescription(animationListPath, SharedPtr<Callback>());
}

// A scene name can be turned into an identifier once the descriptions are loaded. Before that, the
// name and the other arguments are kept for _runPendingInit.
void SkeletonActor::init(const Vector2& position, const std::string& sceneName, const Vector2& scale, bool screenSpace)
{
    mPendingInitSceneName = sceneName;
    if (mAnimationDescriptionLoaded)
    {
        init(position, getSceneNameIdentifier(sceneName), scale, screenSpace);
        return;
    }
    mPendingInitPosition = position;
    mPendingInitScale = scale;
    mPendingInitScreenSpace = screenSpace;
    mInitialized = false;
}

// Places the skeleton if there is one, selects the scene and rebuilds the active props. Calling it
// again switches the scene, since the active set is cleared and filled anew.
void SkeletonActor::init(const Vector2& position, uint32_t sceneIdentifier, const Vector2& scale, bool screenSpace)
{
    // Scenes and animations are not known yet, so the arguments are stored and the method ends
    // without touching the skeleton.
    if (!mAnimationDescriptionLoaded)
    {
        mPendingInitPosition = position;
        mPendingInitScale = scale;
        mPendingInitScene = sceneIdentifier;
        mPendingInitScreenSpace = screenSpace;
        mInitialized = false;
        return;
    }
    mPosition = position;
    mScale = scale;
    mScreenSpace = screenSpace;
    if (mSkeleton)
    {
        mSkeleton->setLocalPosition2D(position);
        mSkeleton->setLocalAngleZ(0.0f);
        // The scale must be set before the screen-space flag: setScreenSpace may turn the y scale
        // negative, and setting the scale afterwards would undo that.
        mSkeleton->setLocalScale2D(scale);
        mSkeleton->setScreenSpace(screenSpace);
        mSkeletonPlaced = true;
    }
    mCurrentScene = sceneIdentifier;
    // _initProp adds back the props that belong to the new scene, so props of the former scene
    // drop out.
    mActiveProps.clear();
    for (auto& entry : mProps)
        _initProp(entry.second);
    mInitialized = true;
}

// Runs the init that was put off until the descriptions were loaded. Does nothing if an init has
// already gone through.
void SkeletonActor::_runPendingInit()
{
    if (mInitialized)
        return;
    // A stored name takes precedence over a stored identifier, and the init overload that takes a
    // name resolves it.
    if (!mPendingInitSceneName.empty())
        init(mPendingInitPosition, mPendingInitSceneName, mPendingInitScale, mPendingInitScreenSpace);
    else
        init(mPendingInitPosition, mPendingInitScene, mPendingInitScale, mPendingInitScreenSpace);
}

// Scenes are bit masks tested with a bitwise and. The value with all 32 bits set therefore matches
// anything that belongs to at least one scene, and it is used for empty and unknown names.
uint32_t SkeletonActor::getSceneNameIdentifier(const std::string& name) const
{
    if (name.empty())
        return 0xFFFFFFFFu;
    auto it = mSceneIdentifiers.find(name);
    if (it == mSceneIdentifiers.end())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Skeleton actor: unknown scene [%s]; all scenes used\n", name.c_str());
        return 0xFFFFFFFFu;
    }
    return it->second;
}

// The position is remembered as well, so a skeleton that arrives later can be placed there.
void SkeletonActor::setPosition(const Vector2& position)
{
    mPosition = position;
    if (mSkeleton)
        mSkeleton->setLocalPosition2D(position);
}

// ---- playing ----

void SkeletonActor::playAnimation(const std::string& name, float playOffset, AnimationPlaybackMode mode, int loops,
                                  bool crossFade)
{
    playAnimation(name, mSoundState, playOffset, mode, loops, crossFade);
}

void SkeletonActor::playAnimation(const std::string& name, AnimationSoundState soundState, float playOffset,
                                  AnimationPlaybackMode mode, int loops, bool crossFade)
{
    // Minus one means that the animation was asked for by name, so no next group is chosen when it
    // ends.
    mCurrentGroup = -1;
    // An unknown name falls back to the first animation in the list.
    auto it = mAnimationIndices.find(name);
    _playAnimation(it == mAnimationIndices.end() ? 0 : it->second, soundState, playOffset, mode, loops, crossFade);
}

void SkeletonActor::playAnimationFromGroup(const std::string& groupName, AnimationPlaybackMode mode, int loops,
                                           bool crossFade)
{
    playAnimationFromGroup(groupName, mSoundState, mode, loops, crossFade);
}

void SkeletonActor::playAnimationFromGroup(const std::string& groupName, AnimationSoundState soundState,
                                           AnimationPlaybackMode mode, int loops, bool crossFade)
{
    // An unknown group name becomes identifier 0. If no list exists under that identifier, the
    // call is logged and nothing is played.
    auto it = mGroupIdentifiers.find(groupName);
    _playAnimationFromGroup(it == mGroupIdentifiers.end() ? 0 : it->second, soundState, mode, loops, crossFade);
}

// Every route to a new animation ends here. It clears what the previous animation left behind,
// records the new state and hands the armature name to the skeleton's manager.
void SkeletonActor::_playAnimation(int index, AnimationSoundState soundState, float playOffset,
                                   AnimationPlaybackMode mode, int loops, bool crossFade)
{
    // A request made before the descriptions are loaded is dropped silently, not queued.
    if (!mAnimationDescriptionLoaded)
        return;
    if (!mSkeleton || index < 0 || static_cast<size_t>(index) >= mArmatureNames.size())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Skeleton actor: no animation %d to play\n", index);
        return;
    }
    // Props and emitters that the previous animation switched on are put away here; the events of
    // the new animation can switch them on again. Scene props stay.
    clearNonSceneProps();
    for (ParticleEmitter* emitter : mEmitters)
        emitter->mActive = false;
    // The state is set before the manager starts, because the began event may come back during
    // that call, and its handler reads the sound state and the current index.
    mSoundState = soundState;
    mCurrentAnimation = index;
    mCurrentPlaybackMode = mode;
    mPendingPropAnimations.clear();
    mMainAnimationFinished = false;

    // The skeleton never sees the loop mode. Each pass ends with a finished event, so the actor
    // can wait for its props and update can start the next pass.
    const AnimationPlaybackMode skeletonMode = mode == APM_LOOP ? APM_ONCE : mode;
    const std::string& armature = mArmatureNames[static_cast<size_t>(index)];
    // Indexing the map adds a default entry if the name has no data yet.
    const AnimationData& data = mAnimationData[mAnimationNames[static_cast<size_t>(index)]];
    SkeletonAnimationManager& manager = mSkeleton->getAnimationManager();
    if (data.mCanCrossFade && crossFade)
        manager.crossFade(armature, playOffset, kCrossFadeSeconds, skeletonMode, loops);
    else
        manager.playAnimation(armature, playOffset, skeletonMode, loops);
}

// Draws random members until one fits the current scene. An animation with scene mask 6 fits scene
// 2 but not scene 1. When the draws run out, the current animation is started again.
void SkeletonActor::_playAnimationFromGroup(int identifier, AnimationSoundState soundState, AnimationPlaybackMode mode,
                                            int loops, bool crossFade)
{
    auto group = mGroupAnimations.find(identifier);
    if (group == mGroupAnimations.end())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Skeleton actor: group %d has no animation list; skipped\n", identifier);
        return;
    }
    // Copied: playing may change the lists (a began action can start a group again).
    const std::vector<std::string> names = group->second;
    if (names.empty())
        return;
    // Safe from division by zero because an empty list has returned above.
    unsigned pick = static_cast<unsigned>(std::rand()) % names.size();
    for (int attempt = 0; attempt < kGroupCandidates; ++attempt)
    {
        const std::string& candidate = names[pick];
        auto data = mAnimationData.find(candidate);
        auto index = mAnimationIndices.find(candidate);
        if (data != mAnimationData.end() && index != mAnimationIndices.end()
            && (data->second.mScenes & mCurrentScene) != 0)
        {
            // Set here and not by the caller, so a search that finds nothing leaves the earlier
            // group in place.
            mCurrentGroup = identifier;
            _playAnimation(index->second, soundState, 0.0f, mode, loops, crossFade);
            return;
        }
        const unsigned previous = pick;
        // Draws again, up to ten more times, to avoid testing the same member twice in a row. With
        // a single member there is nothing else to draw, so the loop is skipped.
        pick = static_cast<unsigned>(std::rand()) % names.size();
        for (int redraw = 0; redraw < 10 && pick == previous && names.size() > 1; ++redraw)
            pick = static_cast<unsigned>(std::rand()) % names.size();
    }
    if (mCurrentAnimation >= 0)
        _playAnimation(mCurrentAnimation, soundState, 0.0f, mode, loops, crossFade);
}

// Steps through the armature list and wraps at both ends. With three entries, going forward from 2
// gives 3 and wraps to 0, while going back from 0 gives -1 and wraps to 2. Returns the armature
// name, or an empty string for an empty list.
std::string SkeletonActor::playNextAnimation(bool forward, AnimationPlaybackMode mode, bool crossFade)
{
    const int count = static_cast<int>(mArmatureNames.size());
    if (count == 0)
        return std::string();
    int index = mBrowseIndex + (forward ? 1 : -1);
    if (index >= count)
        index = 0;
    if (index < 0)
        index = count - 1;
    mBrowseIndex = static_cast<int16_t>(index);
    Logger::printf(kTag, Logger::LS_DEBUG, "Play Animation %d/%d\n", index, count - 1);
    _playAnimation(index, ASST_PLAY, 0.0f, mode, -1, crossFade);
    return mArmatureNames[static_cast<size_t>(index)];
}

// Group identifiers are tested as bits: an animation whose group mask is 6 belongs to groups 2 and
// 4. Unknown groups and a missing current animation give false.
bool SkeletonActor::isCurrentAnimationMemberOfGroup(const std::string& groupName) const
{
    auto group = mGroupIdentifiers.find(groupName);
    if (group == mGroupIdentifiers.end() || mCurrentAnimation < 0
        || static_cast<size_t>(mCurrentAnimation) >= mAnimationNames.size())
        return false;
    auto data = mAnimationData.find(mAnimationNames[static_cast<size_t>(mCurrentAnimation)]);
    return data != mAnimationData.end() && (data->second.mGroups & group->second) != 0;
}

// Returns the first match, or -1. Several actor animations may use one armature, so the event
// handler tries the current animation before it comes here.
int SkeletonActor::_indexOfArmature(const std::string& armatureName) const
{
    auto it = std::find(mArmatureNames.begin(), mArmatureNames.end(), armatureName);
    return it == mArmatureNames.end() ? -1 : static_cast<int>(it - mArmatureNames.begin());
}

// ---- events ----

void SkeletonActor::_animationEventCallback(void* parameters)
{
    auto* event = static_cast<AnimationCallbackParameters*>(parameters);
    if (!event->animation)
        return;
    // Prefer the current actor animation when several share one skeleton animation.
    int index = -1;
    if (mCurrentAnimation >= 0 && static_cast<size_t>(mCurrentAnimation) < mArmatureNames.size()
        && mArmatureNames[static_cast<size_t>(mCurrentAnimation)] == event->animation->getName())
        index = mCurrentAnimation;
    else
        index = _indexOfArmature(event->animation->getName());
    if (index < 0)
        return;
    // Events are stored per actor animation, not per armature, so the index is translated back
    // into the actor's own name.
    auto data = mAnimationData.find(mAnimationNames[static_cast<size_t>(index)]);
    if (data == mAnimationData.end())
        return;
    // Markers are left out, so this keeps telling whether the animation has begun or ended.
    // _doEventAction uses it to filter sounds.
    if (event->type != AET_MARKER)
        mLastEventType = event->type;

    // Ends up telling whether the last action run was an animation action, not whether there was
    // one among them.
    bool lastWasAnimation = false;
    auto actions = data->second.mEvents.find(event->type);
    if (actions != data->second.mEvents.end())
    {
        // Copied: an action may start another animation and so change what the map holds.
        const std::vector<SharedPtr<EventActionData>> list = actions->second;
        for (const SharedPtr<EventActionData>& action : list)
        {
            // Markers share one action list, so the identifier in the event selects those meant
            // for this marker.
            if (event->type == AET_MARKER && action->mMarkerId != event->value)
                continue;
            _doEventAction(*action);
            lastWasAnimation = action->mActionType == AT_ANIMATION;
        }
    }
    // If the last action started another animation, this finish must not be passed on:
    // _aggregateEvent stops the current animation, which would by now be the new one.
    if (event->type == AET_FINISHED && !lastWasAnimation)
    {
        mMainAnimationFinished = true;
        // Props are still running, so the main animation is played on while _aggregateEvent holds
        // the finish back.
        if (!mPendingPropAnimations.empty() && mSkeleton)
            mSkeleton->getAnimationManager().playCurrentAnimation();
        _aggregateEvent(AET_FINISHED, event->value);
    }
}

// Crosses a finished skeleton prop off the waiting list, then checks whether the whole pass is
// done. Other event types are ignored.
void SkeletonActor::_propSkeletonEventCallback(void* parameters)
{
    auto* event = static_cast<AnimationCallbackParameters*>(parameters);
    if (event->type != AET_FINISHED)
        return;
    // The list holds untyped pointers, so skeleton and sprite animations can share it. Entries are
    // matched by address.
    auto it
        = std::find(mPendingPropAnimations.begin(), mPendingPropAnimations.end(), static_cast<void*>(event->animation));
    if (it != mPendingPropAnimations.end())
        mPendingPropAnimations.erase(it);
    _aggregateEvent(AET_FINISHED, event->value);
}

// Does for sprite props what the handler above does for skeleton props.
void SkeletonActor::_propSpriteEventCallback(void* parameters)
{
    auto* event = static_cast<SpriteCallbackParameters*>(parameters);
    // A sprite reports the end of a sequence that does not loop as "stopped".
    if (event->type != AET_FINISHED && event->type != AET_STOPPED)
        return;
    auto it = std::find(mPendingPropAnimations.begin(), mPendingPropAnimations.end(),
                        static_cast<void*>(event->animation.get()));
    if (it != mPendingPropAnimations.end())
        mPendingPropAnimations.erase(it);
    _aggregateEvent(AET_FINISHED, event->value);
}

// Ends a pass. It is called whenever the main animation or a prop reports its end, and the call
// that finds nothing left to wait for gets through. The outcome is queued for update, not sent to
// listeners from here.
void SkeletonActor::_aggregateEvent(AnimationEventType type, int value)
{
    if (type != AET_FINISHED || !mPendingPropAnimations.empty() || !mMainAnimationFinished || !mSkeleton)
        return;
    SkeletonAnimationManager& manager = mSkeleton->getAnimationManager();
    Animation* current = manager.getCurrentAnimation();
    AnimationEventType result = AET_FINISHED;
    // Remaining loops come first, so a next group is chosen only after they are used up. A
    // negative count is not zero and therefore keeps looping.
    if (mCurrentPlaybackMode == APM_LOOP && current && current->getLoopsRemaining() != 0)
        result = AET_LOOPED;
    else if (mCurrentGroup > 0)
    {
        auto next = mNextGroups.find(mCurrentGroup);
        if (next != mNextGroups.end() && !next->second.empty())
        {
            // A wide type keeps the total of the weights from overflowing an int.
            long long sum = 0;
            for (const AnimationGroupData& entry : next->second)
                sum += entry.mProbability;
            if (sum <= 0)
                Logger::printf(kTag, Logger::LS_ERROR,
                               "Skeleton actor: next groups of group %d have no positive weight; none chosen\n",
                               mCurrentGroup);
            else
            {
                // A weighted draw. With weights 1 and 3 the sum is 4 and r runs from 0 to 3: r = 0
                // picks the first entry, while 1, 2 and 3 pick the second. An entry of weight 0 is
                // never picked.
                const long long r = std::rand() % sum;
                long long running = 0;
                for (const AnimationGroupData& entry : next->second)
                {
                    running += entry.mProbability;
                    if (running >= r + 1)
                    {
                        // Only noted here; update starts the group after the listeners have heard
                        // about the end of this animation.
                        mNextGroup = entry.mNextGroup;
                        mNextGroupLoops = entry.mLoops;
                        mNextGroupProbability = entry.mProbability;
                        mNextGroupCrossFade = entry.mCrossFade;
                        break;
                    }
                }
            }
        }
    }
    // Marked before the stop: the stopped actions must not see this pass as still running.
    mMainAnimationFinished = false;
    manager.stopCurrentAnimation();
    mCallbackQueue.push_back({result, value});
}

// Runs one action of an event. The action type decides which derived struct the reference is cast
// to, so the two must agree.
void SkeletonActor::_doEventAction(const EventActionData& action)
{
    switch (action.mActionType)
    {
    case AT_SOUND:
    {
        const auto& sound = static_cast<const SoundActionData&>(action);
        // Silent mode drops the sound. In running-only mode it plays as long as the last event
        // other than a marker was the beginning, so marker sounds are heard but those of a finish
        // are not.
        if (mSoundState == ASST_SILENT || (mSoundState == ASST_RUNNING_ONLY && mLastEventType != AET_BEGAN))
            return;
        // Source 1 names a sound file; other values use a sound group.
        if (sound.mSource == 1)
        {
            if (sound.mSoundFile.empty())
                return;
            PropertyList request;
            // These are the keys that _deliverSound reads when the sound arrives.
            request.setValueForKey("playOnLoad", Property(true));
            request.setValueForKey("vol", Property(1.0f));
            request.setValueForKey("pitch", Property(1.0f));
            SoundManager::getInstancePtr()->getSoundFile(
                sound.mSoundFile, guardedCallback(this, &SkeletonActor::_gotSoundFile), request, sound.mIsVoiceOver);
            return;
        }
        // Minus one stands for no group, so there is nothing to play.
        if (sound.mSoundGroup == -1)
            return;
        PropertyList request;
        request.setValueForKey("playOnLoad", Property(true));
        // Minus one leaves the choice within the group to the sound manager; other values ask for
        // one given sound.
        if (sound.mSpecificSound == -1)
            SoundManager::getInstancePtr()->newSoundFromGroup(
                static_cast<unsigned>(sound.mSoundGroup), guardedCallback(this, &SkeletonActor::_soundLoaded), request);
        else
            SoundManager::getInstancePtr()->newSoundSpecific(
                static_cast<unsigned>(sound.mSoundGroup), sound.mSpecificSound,
                guardedCallback(this, &SkeletonActor::_soundLoaded), request);
        return;
    }
    case AT_PROP:
    {
        const auto& propAction = static_cast<const PropActionData&>(action);
        if (propAction.mPropName.empty())
            return;
        auto found = mProps.find(propAction.mPropName);
        if (found == mProps.end())
            return;
        Prop* prop = found->second;
        // Makes the prop take part in update and draw, even if the action changes nothing else.
        mActiveProps[propAction.mPropName] = prop;
        // The mGiven bits tell which fields the action really set, so a field left out does not
        // overwrite the prop's state with a default.
        if (propAction.mGiven & PropActionData::GIVEN_VISIBLE)
            prop->mPropObject->setVisible(propAction.mVisible);
        if (propAction.mGiven & PropActionData::GIVEN_LAYER)
            prop->mPropObject->setLayer(propAction.mLayer);
        // With no scene bits _initProp will pass the prop over, and without the flag
        // clearNonSceneProps removes it when the next animation starts.
        if (propAction.mSceneChange == PropActionData::SCENE_HIDE)
        {
            prop->mScenes = 0;
            prop->mFlags &= ~static_cast<uint32_t>(PF_SCENE_PROP);
        }
        else if (propAction.mSceneChange == PropActionData::SCENE_SHOW)
        {
            auto data = mAnimationData.find(propAction.mAnimationName);
            // The prop takes over the scenes of the animation named in the action, or none if that
            // name is unknown.
            prop->mScenes = data == mAnimationData.end() ? 0 : data->second.mScenes;
            prop->mFlags |= PF_SCENE_PROP;
        }
        if (propAction.mGiven & PropActionData::GIVEN_ANIMATION)
        {
            const auto mode = static_cast<AnimationPlaybackMode>(propAction.mPlaybackMode);
            if (prop->mType == PropType_Skeleton)
            {
                auto* skeleton = static_cast<Skeleton*>(prop->mPropObject);
                SkeletonAnimationManager& manager = skeleton->getAnimationManager();
                manager.stopCurrentAnimation();
                manager.playAnimation(propAction.mAnimationName, propAction.mPlayOffset, mode, propAction.mLoops);
                // The started animation joins the waiting list, so the actor's own finish is held
                // back until it ends. If nothing was started, nothing is waited for.
                if (manager.getCurrentAnimation())
                    mPendingPropAnimations.push_back(manager.getCurrentAnimation());
            }
            else if (prop->mType == PropType_Sprite)
            {
                auto* sprite = static_cast<Sprite*>(prop->mPropObject);
                if (sprite->getCurrentAnimation())
                    sprite->getCurrentAnimation()->stop();
                SharedPtr<SpriteAnimation> started
                    = sprite->playAnimation(propAction.mAnimationName, propAction.mPlayOffset, mode, propAction.mLoops);
                if (started)
                    mPendingPropAnimations.push_back(started.get());
                else
                    Logger::printf(kTag, Logger::LS_ERROR, "Prop [%s] has no animation [%s]\n",
                                   propAction.mPropName.c_str(), propAction.mAnimationName.c_str());
            }
        }
        return;
    }
    case AT_ANIMATION:
    {
        const auto& animation = static_cast<const AnimationActionData&>(action);
        if (animation.mAnimation.empty())
            return;
        // Any nonzero count means looping, including -1; zero plays the animation once.
        const AnimationPlaybackMode mode = animation.mLoops != 0 ? APM_LOOP : APM_ONCE;
        if (animation.mIsSpecific)
        {
            // A specific animation leaves the group sequence, so no next group follows it.
            mCurrentGroup = -1;
            auto index = mAnimationIndices.find(animation.mAnimation);
            _playAnimation(index == mAnimationIndices.end() ? 0 : index->second, mSoundState, animation.mPlayOffset,
                           mode, animation.mLoops, animation.mCrossFade);
        }
        else
        {
            auto group = mGroupIdentifiers.find(animation.mAnimation);
            _playAnimationFromGroup(group == mGroupIdentifiers.end() ? 0 : group->second, mSoundState, mode,
                                    animation.mLoops, animation.mCrossFade);
        }
        return;
    }
    case AT_EMITTER:
    {
        const auto& emitterAction = static_cast<const EmitterActionData&>(action);
        // Minus one means that no emitter was given and is passed over without a log entry, unlike
        // an index out of range.
        if (emitterAction.mEmitterIndex == -1)
            return;
        if (emitterAction.mEmitterIndex < 0 || static_cast<size_t>(emitterAction.mEmitterIndex) >= mEmitters.size())
        {
            Logger::printf(kTag, Logger::LS_ERROR, "Skeleton actor: no emitter %d (of %zu); action skipped\n",
                           emitterAction.mEmitterIndex, mEmitters.size());
            return;
        }
        ParticleEmitter* emitter = mEmitters[static_cast<size_t>(emitterAction.mEmitterIndex)];
        emitter->mActive = emitterAction.mActive;
        // Gravity is reversed when the emitter's mode differs from the actor's. Storing the new
        // mode keeps a repeated action from reversing it again.
        if (emitter->mUseScreenSpeed != mScreenSpace)
        {
            emitter->mGravityScale = -emitter->mGravityScale;
            emitter->mUseScreenSpeed = mScreenSpace;
        }
        // Values below -1 leave the emitter's remaining count as it is.
        if (emitterAction.mParticleCount >= -1)
            emitter->mEmissionsLeft = emitterAction.mParticleCount;
        return;
    }
    default:
        return;
    }
}

// Tells the listeners about an event, naming the actor animation that is current at that moment.
// The parameters live on the stack, so a listener must copy what it wants to keep.
void SkeletonActor::_fireCallback(AnimationEventType type, int value)
{
    if (mCallbacks.empty())
        return;
    SkeletonActorEventParameters parameters;
    if (mCurrentAnimation >= 0 && static_cast<size_t>(mCurrentAnimation) < mAnimationNames.size())
        parameters.animationName = mAnimationNames[static_cast<size_t>(mCurrentAnimation)];
    parameters.type = type;
    parameters.value = value;
    // Called from a copy, because a listener may add or remove callbacks, which would disturb a
    // walk over mCallbacks itself.
    std::vector<SharedPtr<Callback>> listeners;
    for (auto& entry : mCallbacks)
        listeners.push_back(entry.second);
    for (SharedPtr<Callback>& listener : listeners)
        if (listener)
            listener->invoke(&parameters);
}

// ---- props ----

void SkeletonActor::makePropSceneProp(const std::string& propName, const std::string& sceneNames,
                                      const std::string& startAnimation, bool pauseOnStart)
{
    auto found = mProps.find(propName);
    if (found == mProps.end())
        return;
    Prop* prop = found->second;
    // The names are joined into one mask: scenes with identifiers 1 and 4 give 5. Unknown names
    // are skipped, and a mask of 0 means _initProp will not activate the prop.
    uint32_t scenes = 0;
    for (const std::string& scene : StringHelper::split(sceneNames, '|'))
    {
        auto id = mSceneIdentifiers.find(scene);
        if (id != mSceneIdentifiers.end())
            scenes |= id->second;
    }
    prop->mScenes = scenes;
    prop->mStartAnimation = startAnimation;
    prop->mFlags |= pauseOnStart ? (PF_SCENE_PROP | PF_PAUSE_ON_START) : PF_SCENE_PROP;
    // Applied right away, so the prop appears without another init if the current scene matches.
    _initProp(prop);
}

void SkeletonActor::_stopPropAnimation(Prop* prop)
{
    if (prop->mType == PropType_Skeleton)
        static_cast<Skeleton*>(prop->mPropObject)->getAnimationManager().stopCurrentAnimation();
    else if (prop->mType == PropType_Sprite)
    {
        auto* sprite = static_cast<Sprite*>(prop->mPropObject);
        if (sprite->getCurrentAnimation())
            sprite->getCurrentAnimation()->stop();
    }
}

// Stops and deactivates the props that events switched on. They stay in mProps, so a later action
// can use them again.
void SkeletonActor::clearNonSceneProps()
{
    for (auto it = mActiveProps.begin(); it != mActiveProps.end();)
    {
        if ((it->second->mFlags & PF_SCENE_PROP) == 0)
        {
            _stopPropAnimation(it->second);
            // erase returns the next entry, so the iterator is advanced in the other branch alone.
            it = mActiveProps.erase(it);
        }
        else
            ++it;
    }
}

// The counterpart for props that belong to a scene.
void SkeletonActor::clearSceneProps()
{
    for (auto it = mActiveProps.begin(); it != mActiveProps.end();)
    {
        if ((it->second->mFlags & PF_SCENE_PROP) != 0)
        {
            _stopPropAnimation(it->second);
            it = mActiveProps.erase(it);
        }
        else
            ++it;
    }
}

// Activates a prop if it shares at least one scene bit with the current scene, and starts its
// start animation if it has one.
void SkeletonActor::_initProp(Prop* prop)
{
    if ((prop->mScenes & mCurrentScene) == 0)
        return;
    const bool pause = (prop->mFlags & PF_PAUSE_ON_START) != 0;
    if (!prop->mStartAnimation.empty())
    {
        if (prop->mType == PropType_Skeleton)
        {
            SkeletonAnimationManager& manager = static_cast<Skeleton*>(prop->mPropObject)->getAnimationManager();
            manager.playAnimation(prop->mStartAnimation, APM_ONCE, 0);
            // Started first and then paused, so the animation is current but held in place until
            // something resumes it.
            if (pause)
                manager.pauseCurrentAnimation();
        }
        else if (prop->mType == PropType_Sprite)
        {
            auto* sprite = static_cast<Sprite*>(prop->mPropObject);
            sprite->playAnimation(prop->mStartAnimation);
            if (pause && sprite->getCurrentAnimation())
                sprite->getCurrentAnimation()->pause();
        }
    }
    // Reached without a start animation too, since a still prop also has to be drawn.
    mActiveProps[prop->getPropName()] = prop;
}

// ---- per frame ----

void SkeletonActor::update(float dt)
{
    // The skeleton, props and emitters are advanced before the queue is read, so a pass that ends
    // during this frame is handled in the same call.
    if (mSkeleton)
        mSkeleton->update(dt);
    // Repeated each frame while silenced, which also catches sounds whose loading finished in the
    // meantime.
    if (mSilenced)
        stopAllSounds();
    // Copied: an update can end a pass whose actions change the active props.
    const std::map<std::string, Prop*> active = mActiveProps;
    for (auto& entry : active)
    {
        Prop* prop = entry.second;
        // Hidden props are not advanced, so their animations stand still.
        if (!prop->mPropObject->isVisible())
            continue;
        if (prop->mType == PropType_Skeleton)
            static_cast<Skeleton*>(prop->mPropObject)->update(dt);
        else if (prop->mType == PropType_Sprite)
            static_cast<Sprite*>(prop->mPropObject)->update(dt);
    }
    for (ParticleEmitter* emitter : mEmitters)
        emitter->update(dt);

    while (!mCallbackQueue.empty())
    {
        // Copied and removed before it is handled, because a replay or a listener may add to the
        // queue.
        const CallbackAnimationEvent event = mCallbackQueue.front();
        mCallbackQueue.pop_front();
        if (event.type == AET_LOOPED && mSkeleton && mCurrentAnimation >= 0)
        {
            mPendingPropAnimations.clear();
            // The current animation may be a cross-fade copy of the registered one: ask it first.
            const std::string& armature = mArmatureNames[static_cast<size_t>(mCurrentAnimation)];
            SkeletonAnimationManager& manager = mSkeleton->getAnimationManager();
            Animation* animation = manager.getCurrentAnimation();
            if (!animation || animation->getName() != armature)
                animation = manager.getAnimation(armature);
            // The next pass gets one loop fewer: 2 becomes 1, then 0, after which _aggregateEvent
            // reports a finish. A negative count is passed on unchanged.
            int loops = animation ? animation->getLoopsRemaining() : 0;
            if (loops > 0)
                --loops;
            _playAnimation(mCurrentAnimation, mSoundState, 0.0f, APM_LOOP, loops, false);
        }
        // Sent before the next group starts below, so a finish is reported under the name of the
        // animation that ended.
        _fireCallback(event.type, event.value);
    }

    // Zero means that no next group is waiting.
    if (mNextGroup != 0)
    {
        const int group = mNextGroup;
        const int loops = mNextGroupLoops;
        const bool crossFade = mNextGroupCrossFade;
        // Reset before playing, so a follow-up chosen while the new animation starts is not wiped
        // out.
        mNextGroup = 0;
        mNextGroupLoops = 0;
        mNextGroupProbability = 1;
        mNextGroupCrossFade = true;
        _playAnimationFromGroup(group, mSoundState, loops != 0 ? APM_LOOP : APM_ONCE, loops, crossFade);
    }

    // Drops the references to sounds that have ended, which keeps the list from growing as
    // animations play.
    mSounds.erase(std::remove_if(mSounds.begin(), mSounds.end(),
                                 [](const SharedPtr<SoundEffectInstance>& sound)
                                 { return !sound || sound->getState() == SoundEffectInstance::STATE_STOPPED; }),
                  mSounds.end());
}

// The bits of parts choose what is drawn: 1 the skeleton, 4 the active props, 8 the emitters. A
// value of 13 draws all three.
void SkeletonActor::draw(SpriteBatch* batch, int parts)
{
    // The caller's batch mode is remembered, since drawing here switches to depth mode.
    const SpriteBatch::BatchMode previous = batch->getBatchMode();
    batch->flush();
    batch->start(SpriteBatch::BM_DEPTH);
    if ((parts & 1) && mSkeleton)
        mSkeleton->draw(batch);
    if (parts & 4)
    {
        for (auto& entry : mActiveProps)
            entry.second->mPropObject->draw(batch);
    }
    if (parts & 8)
    {
        for (ParticleEmitter* emitter : mEmitters)
            emitter->draw(batch);
    }
    batch->flush();
    // A batch that was closed on entry is not started again.
    if (previous != SpriteBatch::BM_CLOSED)
        batch->start(previous);
}

// ---- sounds ----

void SkeletonActor::stopAllSounds()
{
    for (auto& sound : mSounds)
        if (sound)
            sound->stop();
    mSounds.clear();
}

void SkeletonActor::pauseSounds()
{
    for (auto& sound : mSounds)
        if (sound)
            sound->pause();
}

void SkeletonActor::resumeSounds()
{
    for (auto& sound : mSounds)
        if (sound)
            sound->resume();
}

// The sounds stay in the list; update removes those that have stopped.
void SkeletonActor::stopAllLoopingSFX()
{
    for (auto& sound : mSounds)
        if (sound)
            sound->stopIfLooping();
}

// Common end of both sound routes. Pitch and volume are set before play, so the sound does not
// start with the wrong values.
void SkeletonActor::_deliverSound(const SharedPtr<SoundEffectInstance>& instance, const PropertyList& userData)
{
    if (!instance)
        return;
    mSounds.push_back(instance);
    // A request without a pitch, such as one for a group sound, leaves the instance's own pitch
    // alone, while a missing volume counts as 1.
    const Property* pitch = userData.getValueForKey("pitch");
    if (pitch && pitch->asFloat() != 1.0f)
        instance->setPitch(pitch->asFloat());
    const Property* volume = userData.getValueForKey("vol");
    instance->setVolume(volume ? volume->asFloat() : 1.0f);
    const Property* playOnLoad = userData.getValueForKey("playOnLoad");
    if (playOnLoad && playOnLoad->asBool())
        instance->play(1.0f);
}

void SkeletonActor::_soundLoaded(void* parameters)
{
    auto* loaded = static_cast<SoundManager::GroupSoundLoadedParameters*>(parameters);
    _deliverSound(loaded->mInstance, loaded->mUserData);
}

// Result 1 brings a usable instance and 3 means the file was not found; other values are logged as
// a playback error.
void SkeletonActor::_gotSoundFile(void* parameters)
{
    auto* loaded = static_cast<SoundManager::SoundFileInstanceLoadedParameters*>(parameters);
    if (loaded->mResult == 1)
        _deliverSound(loaded->mInstance, loaded->mUserData);
    else if (loaded->mResult == 3)
        Logger::printf("Animation", Logger::LS_ERROR, "Cannot find sound file: [ %s ]\n", loaded->mPath.c_str());
    else
        Logger::printf("Animation", Logger::LS_ERROR, "Error playing sound [ %s ]\n", loaded->mPath.c_str());
}

} // namespace Orvel
