// Reading of a skeleton actor's animation-list file (root "AnimationList").
#include "Animation/SkeletonActor.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "Animation/Animation.h"
#include "Animation/Skeleton.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprites/Sprite.h"
#include "Graphics/Sprites/SpriteCore.h"
#include "IO/FileManager.h"
#include "IO/XMLReader.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{

const char* const kTag = "Orvel";

// The children of a libxml2 node also include text nodes, such as the whitespace between tags, and
// comments. The loops below use this check to pass over them; null counts as no element.
bool isElement(xmlNodePtr node)
{
    return node && node->type == XML_ELEMENT_NODE;
}

bool isElement(xmlNodePtr node, const char* name)
{
    // libxml2 stores names as unsigned xmlChar, hence the cast. The comparison is case-sensitive.
    return isElement(node) && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The first direct child of that name (sections of the root, "Scenes" and "Groups" of an animation).
xmlNodePtr firstChild(xmlNodePtr parent, const char* name)
{
    // A null parent gives null, as does a missing child, so callers can test the result directly
    // and treat an absent section as empty.
    for (xmlNodePtr child = parent ? parent->children : nullptr; child; child = child->next)
        if (isElement(child, name))
            return child;
    return nullptr;
}

bool has(xmlNodePtr element, const char* name)
{
    return XML::hasAttribute(element, name);
}

std::string text(xmlNodePtr element, const char* name)
{
    return XML::getAttribute(element, name);
}

Property value(xmlNodePtr element, const char* name)
{
    return Property(XML::getAttribute(element, name));
}

// "a|b|c" without empty pieces.
std::vector<std::string> splitList(const std::string& list)
{
    // Dropping empty pieces means that "" and "|" both give an empty list, which the filters in
    // _buildDescription read as "no filter". "a||b" gives a and b.
    std::vector<std::string> pieces;
    for (const std::string& piece : StringHelper::split(list, '|'))
        if (!piece.empty())
            pieces.push_back(piece);
    return pieces;
}

bool contains(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Turns a running number into a mask bit: 0 gives 1, 3 gives 8. From 32 on the result is 0, since
// shifting a 32-bit value by its full width or more is undefined in C++.
uint32_t bitFor(int ordinal)
{
    return ordinal < 32 ? (1u << ordinal) : 0u;
}

// The event type of one name of an entry's "type" list; AET_NONE when unknown.
AnimationEventType eventTypeOf(const std::string& name)
{
    // Matching is done on the lower-case form, so "Began" and "began" are the same type.
    const std::string lower = StringHelper::toLower(name);
    if (lower == "began")
        return AET_BEGAN;
    if (lower == "pause")
        return AET_PAUSE;
    if (lower == "stopped")
        return AET_STOPPED;
    if (lower == "looped")
        return AET_LOOPED;
    if (lower == "finished")
        return AET_FINISHED;
    if (lower == "marker")
        return AET_MARKER;
    return AET_NONE;
}

using ActionPtr = SharedPtr<SkeletonActor::EventActionData>;

// Takes ownership of a freshly allocated action and returns it as the base type that the event
// lists hold. The raw pointer must not be deleted or wrapped a second time afterwards.
template <class T>
ActionPtr asAction(T* action)
{
    return static_pointer_cast<SkeletonActor::EventActionData>(SharedPtr<T>(action));
}

// One action element, or an empty pointer when it is not an action or lacks its required attribute.
ActionPtr readAction(xmlNodePtr element, std::set<std::string>& namedProps)
{
    // "sound" wins over "soundFile" when both are present; mSource records which was used, 0 for
    // the group number and 1 for the file. With neither attribute the action is still returned,
    // with its source fields at their defaults.
    if (isElement(element, "SoundAction"))
    {
        auto* sound = new SkeletonActor::SoundActionData();
        if (has(element, "sound"))
        {
            sound->mSource = 0;
            sound->mSoundGroup = value(element, "sound").asInt();
            if (has(element, "soundSpecific"))
                sound->mSpecificSound = value(element, "soundSpecific").asInt();
        }
        else if (has(element, "soundFile"))
        {
            sound->mSource = 1;
            sound->mSoundFile = text(element, "soundFile");
            sound->mIsVoiceOver = value(element, "isVO").asInt() == 1;
        }
        return asAction(sound);
    }
    if (isElement(element, "PropAction"))
    {
        // Required attributes are tested before the allocation, so the early return has nothing to
        // free.
        if (!has(element, "propName"))
            return ActionPtr();
        auto* prop = new SkeletonActor::PropActionData();
        prop->mPropName = text(element, "propName");
        // Remembered for the "Props" section, which is read later and creates a prop when an
        // action has named it.
        namedProps.insert(prop->mPropName);
        if (has(element, "animationName"))
        {
            prop->mAnimationName = text(element, "animationName");
            // The mGiven bits tell an attribute that was present from a member that merely holds
            // its default, so visible="0" can be distinguished from no "visible" at all.
            prop->mGiven |= SkeletonActor::PropActionData::GIVEN_ANIMATION;
        }
        if (has(element, "playbackMode"))
        {
            prop->mPlaybackMode = SpriteAnimation::_parsePlaybackMode(text(element, "playbackMode"));
            // The loop count is read just when a playback mode is given; numLoops on its own has
            // no effect.
            if (has(element, "numLoops"))
                prop->mLoops = static_cast<int16_t>(value(element, "numLoops").asInt());
        }
        if (has(element, "playOffset"))
            prop->mPlayOffset = value(element, "playOffset").asFloat();
        if (has(element, "visible"))
        {
            prop->mVisible = value(element, "visible").asInt() != 0;
            prop->mGiven |= SkeletonActor::PropActionData::GIVEN_VISIBLE;
        }
        if (has(element, "layer"))
        {
            prop->mLayer = static_cast<int16_t>(value(element, "layer").asInt());
            prop->mGiven |= SkeletonActor::PropActionData::GIVEN_LAYER;
        }
        // Any value other than "show" or "hide", including a missing attribute, leaves
        // mSceneChange at its default.
        const std::string sceneProp = text(element, "sceneProp");
        if (sceneProp == "show")
            prop->mSceneChange = SkeletonActor::PropActionData::SCENE_SHOW;
        else if (sceneProp == "hide")
            prop->mSceneChange = SkeletonActor::PropActionData::SCENE_HIDE;
        return asAction(prop);
    }
    if (isElement(element, "AnimationAction"))
    {
        if (!has(element, "animation"))
            return ActionPtr();
        auto* animation = new SkeletonActor::AnimationActionData();
        animation->mAnimation = text(element, "animation");
        animation->mIsSpecific = value(element, "isSpecific").asInt() != 0;
        // Read conditionally so that a missing attribute keeps the default of mCrossFade instead
        // of turning into false.
        if (has(element, "crossFade"))
            animation->mCrossFade = value(element, "crossFade").asInt() != 0;
        animation->mLoops = value(element, "loops").asInt();
        animation->mPlayOffset = value(element, "playOffset").asFloat();
        return asAction(animation);
    }
    if (isElement(element, "EmitterAction"))
    {
        if (!has(element, "emitterIndex"))
            return ActionPtr();
        auto* emitter = new SkeletonActor::EmitterActionData();
        emitter->mEmitterIndex = value(element, "emitterIndex").asInt();
        emitter->mActive = value(element, "active").asInt() != 0;
        if (has(element, "numParticles"))
            emitter->mParticleCount = value(element, "numParticles").asInt();
        return asAction(emitter);
    }
    return ActionPtr();
}

} // namespace

void SkeletonActor::loadAnimationDescription(const std::string& path, const SharedPtr<Callback>& completion)
{
    loadAnimationDescription(path, std::string(), std::string(), completion);
}

void SkeletonActor::loadAnimationDescription(const std::string& path, const std::string& groupsToLoad,
                                             const std::string& scenesToLoad, const SharedPtr<Callback>& completion)
{
    // A null completion leaves a callback stored by an earlier call in place; a non-null one
    // replaces it.
    if (completion)
        mLoadedCallback = completion;
    // Loading goes on after this message, but without a skeleton the animation files are not
    // loaded, no markers are placed and props and emitters get no parent.
    if (!mSkeleton)
        Logger::printf(kTag, Logger::LS_ERROR, "Skeleton actor: description [%s] read before a skeleton exists\n",
                       path.c_str());
    // The old tables are emptied before the read starts, so they stay empty if the file cannot be
    // read.
    _clearDescription();
    // The filters travel with the read request and come back as its user data in _xmlFileLoaded.
    // An empty filter is left out, and the missing key is turned back into an empty string there.
    PropertyList request;
    if (!groupsToLoad.empty())
        request.setValueForKey(GROUPS_TO_LOAD_KEY, Property(groupsToLoad));
    if (!scenesToLoad.empty())
        request.setValueForKey(SCENES_TO_LOAD_KEY, Property(scenesToLoad));
    FileManager::getInstancePtr()->readFile(path, CreateMemberCallbackPtr(this, &SkeletonActor::_xmlFileLoaded),
                                            request, PP_PLAIN_NAME_ONLY);
}

void SkeletonActor::loadAnimationDescriptionFromMemory(const void* data, size_t size, const std::string& groupsToLoad,
                                                       const std::string& scenesToLoad)
{
    // Same steps as the file route, but all within this call and without taking over the caller's
    // data. A completion callback still stored from an earlier call is invoked at the end here
    // too.
    _clearDescription();
    _buildDescription(data, size, groupsToLoad, scenesToLoad);
    _finishDescriptionLoad();
}

void SkeletonActor::_xmlFileLoaded(void* parameters)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(parameters);
    if (read->result == ResultCode_Success && read->buffer)
    {
        const Property* groups = read->userData->getValueForKey(GROUPS_TO_LOAD_KEY);
        const Property* scenes = read->userData->getValueForKey(SCENES_TO_LOAD_KEY);
        _buildDescription(read->buffer, read->length, groups ? groups->asString() : std::string(),
                          scenes ? scenes->asString() : std::string());
    }
    else
        Logger::printf(kTag, Logger::LS_ERROR, "Animation list [%s] not found\n", read->path.c_str());
    // The buffer is released here after parsing, whether or not the read succeeded, as deleting
    // null is harmless. Setting the pointer to null keeps the parameters from pointing at freed
    // memory.
    delete[] read->buffer;
    read->buffer = nullptr;
    // Runs after a failed read as well, so whoever waits for the completion is not left waiting.
    _finishDescriptionLoad();
}

void SkeletonActor::_clearDescription()
{
    // Empties the name, index, mask and event tables that the next build fills. Follow-up lists
    // and props are not touched, which is why _buildDescription has to deal with entries that
    // already exist in both.
    mAnimationDescriptionLoaded = false;
    mAnimationNames.clear();
    mArmatureNames.clear();
    mAnimationIndices.clear();
    mAnimationNamesByIndex.clear();
    mGroupIdentifiers.clear();
    mSceneIdentifiers.clear();
    mAnimationData.clear();
    mGroupAnimations.clear();
}

void SkeletonActor::_finishDescriptionLoad()
{
    // Means that reading has ended, not that it succeeded: it is also set after a missing file or
    // an invalid document. It is set before the pending initialisation and the callback run, so
    // both see the description as loaded.
    mAnimationDescriptionLoaded = true;
    _runPendingInit();
    if (mLoadedCallback)
    {
        // The member is emptied before the invocation, so the callback fires once and may itself
        // start another load with a new completion without that one being wiped afterwards. The
        // local copy keeps the callback alive while it runs.
        SharedPtr<Callback> completion = mLoadedCallback;
        mLoadedCallback.reset();
        completion->invoke(nullptr);
    }
}

void SkeletonActor::_buildDescription(const void* data, size_t size, const std::string& groupsToLoad,
                                      const std::string& scenesToLoad)
{
    // The sections are read in a fixed order because each builds on earlier ones: animations need
    // the scene and group identifiers, events need the accepted animations and the loaded skeleton
    // animations, and props need the names collected from the event actions.
    XMLDocument document(data, size, "AnimationList");
    if (!document.isValid())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Animation list is not an \"AnimationList\" document; nothing read\n");
        return;
    }
    const xmlNodePtr root = document.getRoot();
    const std::vector<std::string> groupFilter = splitList(groupsToLoad);
    const std::vector<std::string> sceneFilter = splitList(scenesToLoad);
    const bool noFilters = groupFilter.empty() && sceneFilter.empty();

    // Scenes.
    int sceneCount = 0;
    if (xmlNodePtr scenes = firstChild(root, "Scenes"))
    {
        for (xmlNodePtr scene = scenes->children; scene; scene = scene->next)
        {
            if (!isElement(scene) || !has(scene, "name"))
                continue;
            const std::string name = text(scene, "name");
            // A scene is registered once, and just when there are no filters at all or the scene
            // filter names it. With a group filter alone, no scene gets an identifier.
            if (mSceneIdentifiers.count(name) || !(noFilters || contains(sceneFilter, name)))
                continue;
            // The counter advances for accepted scenes only, so the bits are dense: loading "b|c"
            // from a list of a, b and c gives b the bit 1 and c the bit 2. The bits therefore
            // depend on the filter and must not be kept across loads.
            mSceneIdentifiers[name] = bitFor(sceneCount++);
        }
    }

    // Groups and their follow-up entries (by name until every group is known).
    std::set<std::string> noneGroups;
    std::map<int, std::vector<std::pair<std::string, AnimationGroupData>>> followUps;
    int groupCount = 0;
    if (xmlNodePtr groups = firstChild(root, "Groups"))
    {
        for (xmlNodePtr group = groups->children; group; group = group->next)
        {
            if (!isElement(group) || !has(group, "name"))
                continue;
            const std::string name = text(group, "name");
            // A group called "none", in any case, takes no bit and bypasses the group filter. Its
            // spelling is kept so that references to it resolve to identifier 0.
            if (StringHelper::toLower(name) == "none")
            {
                noneGroups.insert(name);
                continue;
            }
            // Unlike scenes, groups are all accepted when the group filter is empty, even if a
            // scene filter is set.
            if (mGroupIdentifiers.count(name) || !(groupFilter.empty() || contains(groupFilter, name)))
                continue;
            const int identifier = static_cast<int>(bitFor(groupCount++));
            mGroupIdentifiers[name] = identifier;
            // The bare index expression creates an empty list, so a group without animations still
            // has an entry.
            mGroupAnimations[identifier];
            for (xmlNodePtr entry = group->children; entry; entry = entry->next)
            {
                if (!isElement(entry, "NextAnimationGroup"))
                    continue;
                AnimationGroupData next;
                // A missing crossFade or probability keeps the default of AnimationGroupData,
                // whereas loops is assigned regardless.
                if (has(entry, "crossFade"))
                    next.mCrossFade = value(entry, "crossFade").asInt() != 0;
                next.mLoops = value(entry, "loops").asInt();
                if (has(entry, "probability"))
                    next.mProbability = value(entry, "probability").asInt();
                if (next.mProbability < 0)
                {
                    Logger::printf(kTag, Logger::LS_WARN, "Group [%s]: negative probability %d counted as 0\n",
                                   name.c_str(), next.mProbability);
                    next.mProbability = 0;
                }
                // An entry may name a group that appears further down in the file, so the name is
                // stored now and resolved after this loop.
                followUps[identifier].push_back({text(entry, "name"), next});
            }
        }
    }
    // Finds the identifier for a group name. A "none" group counts as known with identifier 0; a
    // name that is undeclared or was filtered out gives false, so the caller must check the result
    // and not the identifier.
    auto knownGroup = [this, &noneGroups](const std::string& name, int& identifier)
    {
        auto it = mGroupIdentifiers.find(name);
        if (it != mGroupIdentifiers.end())
        {
            identifier = it->second;
            return true;
        }
        identifier = 0;
        return noneGroups.count(name) != 0;
    };
    for (auto& group : followUps)
    {
        std::vector<AnimationGroupData>& list = mNextGroups[group.first];
        if (!list.empty())
            continue; // an earlier description's list stays
        for (auto& entry : group.second)
        {
            int identifier = 0;
            // A follow-up to a group that was not loaded is dropped, so the final list can be
            // shorter than the one in the file, or empty.
            if (!knownGroup(entry.first, identifier))
                continue;
            entry.second.mNextGroup = identifier;
            list.push_back(entry.second);
        }
    }

    // Animations.
    std::set<std::string> loadFilter;
    std::map<std::string, xmlNodePtr> eventsByName;
    if (xmlNodePtr animations = firstChild(root, "Animations"))
    {
        for (xmlNodePtr element = animations->children; element; element = element->next)
        {
            if (!isElement(element) || !has(element, "name") || !has(element, "armatureName"))
                continue;
            const std::string name = text(element, "name");
            if (mAnimationData.count(name))
            {
                Logger::printf(kTag, Logger::LS_ERROR, "Animation list: animation [%s] declared twice; skipped\n",
                               name.c_str());
                continue;
            }
            AnimationData data;
            // Decides whether the animation is loaded. Scenes are judged first and groups can then
            // still accept it. With groupsToLoad "idle" and no scene filter, no scene is known, so
            // an animation gets in through group "idle" or a "none" group, and one in neither is
            // skipped.
            bool accepted = false;
            if (xmlNodePtr scenes = firstChild(element, "Scenes"))
            {
                bool first = true;
                for (xmlNodePtr scene = scenes->children; scene; scene = scene->next)
                {
                    if (!isElement(scene) || !has(scene, "name"))
                        continue;
                    auto id = mSceneIdentifiers.find(text(scene, "name"));
                    if (id == mSceneIdentifiers.end())
                        continue;
                    // The first known scene replaces the default mask and later ones are added to
                    // it: scenes with bits 1 and 4 give 5. Without a known scene the default
                    // stays.
                    data.mScenes = first ? id->second : (data.mScenes | id->second);
                    first = false;
                    accepted = true;
                }
            }
            else
                accepted = groupFilter.empty() || !sceneFilter.empty();
            if (xmlNodePtr groups = firstChild(element, "Groups"))
            {
                for (xmlNodePtr group = groups->children; group; group = group->next)
                {
                    if (!isElement(group) || !has(group, "name"))
                        continue;
                    // False just when a scene filter stands alone and the scenes have not accepted
                    // the animation. Its groups must not bring it back in then, so they are
                    // ignored.
                    if (!(!groupFilter.empty() || sceneFilter.empty() || accepted))
                        break;
                    int identifier = 0;
                    if (!knownGroup(text(group, "name"), identifier))
                        continue;
                    data.mGroups |= identifier;
                    // Animations of a "none" group are collected under identifier 0. Setting
                    // accepted right after keeps this list consistent with mAnimationData: a name
                    // entered here is loaded.
                    mGroupAnimations[identifier].push_back(name);
                    accepted = true;
                }
            }
            if (!accepted)
                continue;
            const std::string armature = text(element, "armatureName");
            loadFilter.insert(armature);
            if (has(element, "canCrossFade"))
                data.mCanCrossFade = value(element, "canCrossFade").asInt() == 1;
            // Only noted for now: the events are built after the animation files have been
            // requested, as markers go onto the skeleton's animations.
            if (xmlNodePtr events = firstChild(element, "Events"))
                eventsByName[name] = events;
            mAnimationData[name] = data;
            // The index is the position the name is about to take, so the third accepted animation
            // gets 2. mAnimationNames and mArmatureNames must grow together, because the event
            // pass uses this index to look up the armature.
            const int index = static_cast<int>(mAnimationNames.size());
            mAnimationIndices[name] = index;
            mAnimationNamesByIndex[index] = name;
            mAnimationNames.push_back(name);
            mArmatureNames.push_back(armature);
        }
    }

    // Animation files of the skeleton, filtered to the accepted animations.
    const std::vector<std::string> aniFiles = splitList(text(root, "aniFiles"));
    if (mSkeleton)
    {
        for (size_t i = 0; i < aniFiles.size(); ++i)
        {
            const std::string& path = aniFiles[i];
            // The first file replaces the skeleton's animations and the later ones add to them, so
            // the order in "aniFiles" matters.
            const int behaviour = i == 0 ? AnimationManager::ALB_REPLACE : AnimationManager::ALB_ADD;
            const size_t dot = path.rfind('.');
            // The extension has to be exactly ".ani" for the XML reader; "walk.ANI" or a name
            // without a dot goes to the binary one.
            if (dot != std::string::npos && path.compare(dot, std::string::npos, ".ani") == 0)
                mSkeleton->getAnimationManager().loadAnimationsFromXml(path, behaviour, loadFilter);
            else
                mSkeleton->getAnimationManager().loadAnimationsFromBin(path, behaviour, loadFilter);
        }
    }

    // Events of each accepted animation, in order of actor name.
    std::set<std::string> namedProps;
    for (auto& entry : eventsByName)
    {
        AnimationData& data = mAnimationData[entry.first];
        const std::string& armature = mArmatureNames[static_cast<size_t>(mAnimationIndices[entry.first])];
        // May be null, for example without a skeleton. The actions are still stored then; only the
        // markers are left out.
        Animation* skeletonAnimation = mSkeleton ? mSkeleton->getAnimationManager().getAnimation(armature) : nullptr;
        int16_t markerCount = 0;
        for (xmlNodePtr event = entry.second->children; event; event = event->next)
        {
            if (!isElement(event) || !has(event, "type"))
                continue;
            // Built once per event and shared by the types it lists: with type "began|finished"
            // both lists hold pointers to the same action objects, so a change made through one
            // list shows in the other.
            std::vector<ActionPtr> actions;
            for (xmlNodePtr action = event->children; action; action = action->next)
                if (ActionPtr built = readAction(action, namedProps))
                    actions.push_back(built);
            for (const std::string& typeName : splitList(text(event, "type")))
            {
                const AnimationEventType type = eventTypeOf(typeName);
                if (type == AET_NONE)
                    continue;
                if (type == AET_MARKER)
                {
                    // Marker ids count from 0 within one animation. An event without a time uses
                    // up an id as well, so the numbering follows the marker events and not the
                    // markers actually placed.
                    const int16_t id = markerCount++;
                    if (has(event, "time"))
                    {
                        const float time = value(event, "time").asFloat();
                        // A time of -1 places no marker, though the actions below still receive
                        // the id.
                        if (time != -1.0f && skeletonAnimation)
                            skeletonAnimation->addMarker(time, id);
                    }
                    std::vector<ActionPtr>& markers = data.mEvents[AET_MARKER];
                    for (const ActionPtr& action : actions)
                    {
                        action->mMarkerId = id;
                        markers.push_back(action);
                    }
                    // Keeps the list ordered by marker id; the stable sort preserves the file
                    // order of actions that share an id.
                    std::stable_sort(markers.begin(), markers.end(),
                                     [](const ActionPtr& a, const ActionPtr& b)
                                     { return a->mMarkerId < b->mMarkerId; });
                    continue;
                }
                std::vector<ActionPtr>& list = data.mEvents[type];
                list.insert(list.end(), actions.begin(), actions.end());
            }
        }
    }

    // Props that an action names, or scene props of a requested scene.
    int createdProps = 0;
    if (xmlNodePtr props = firstChild(root, "Props"))
    {
        for (xmlNodePtr element = props->children; element; element = element->next)
        {
            if (!isElement(element, "Prop"))
                continue;
            const bool isSprite = has(element, "sprite");
            if (!isSprite && !has(element, "skeleton"))
            {
                Logger::printf(kTag, Logger::LS_ERROR,
                               "Animation list: prop [%s] names no sprite or skeleton; skipped\n",
                               text(element, "name").c_str());
                continue;
            }
            const std::string path = text(element, isSprite ? "sprite" : "skeleton");
            std::string name = text(element, "name");
            if (!has(element, "name"))
            {
                // An unnamed prop is called after its file and the number of props created so far:
                // "props/sword.xml" as the first one becomes "sword_0". Skipped props do not
                // advance the number.
                std::string base
                    = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
                base = StringHelper::removeExtension(base);
                name = base + "_" + std::to_string(createdProps);
            }
            std::vector<std::string> types;
            for (const std::string& type : splitList(text(element, "type")))
                types.push_back(StringHelper::toLower(type));
            const bool attached = contains(types, "skeleton");
            const bool sceneProp = contains(types, "scene");
            const std::vector<std::string> propScenes = splitList(text(element, "scenes"));
            // A prop is created when an action of an accepted animation names it, or when it is a
            // scene prop and one of its scenes is in the scene filter. Without a scene filter,
            // scene props too depend on being named.
            bool wanted = namedProps.count(name) != 0;
            if (!wanted && sceneProp)
                for (const std::string& scene : propScenes)
                    wanted = wanted || contains(sceneFilter, scene);
            if (!wanted)
                continue;
            // mProps outlives _clearDescription, so a prop from an earlier description is met
            // again here and kept instead of being replaced. The check also catches duplicates
            // within one file.
            if (mProps.count(name))
            {
                Logger::printf(kTag, Logger::LS_WARN, "Animation list: prop [%s] already exists; kept\n", name.c_str());
                continue;
            }
            ++createdProps;

            const float angle = value(element, "relativeAngle").asFloat();
            // Starting from 1 by 1 keeps the size unchanged when relativeScale is missing.
            Vector2 scale(1.0f, 1.0f);
            if (has(element, "relativeScale"))
                scale *= value(element, "relativeScale").asVector2();
            auto* prop = new Prop();
            if (isSprite)
            {
                // The sprite gets its vertical scale negated, the skeleton below does not: a
                // relativeScale of 2 by 3 becomes 2 by -3 here and stays 2 by 3 there.
                auto* sprite = new Sprite(name, Vector2(0.0f, 0.0f), angle, Vector2(scale.x, -scale.y), 0);
                sprite->loadFromXML(path, SharedPtr<Callback>());
                sprite->mEventCallback = CreateMemberCallbackPtr(this, &SkeletonActor::_propSpriteEventCallback);
                prop->mPropObject = sprite;
                prop->mType = PropType_Sprite;
            }
            else
            {
                auto* skeleton = new Skeleton(name, Vector2(0.0f, 0.0f), angle, scale);
                skeleton->loadFromXMLFile(path);
                // The listener is keyed by this actor, so the actor has a single entry per prop
                // skeleton.
                skeleton->getAnimationManager().mListeners[this]
                    = CreateMemberCallbackPtr(this, &SkeletonActor::_propSkeletonEventCallback);
                prop->mPropObject = skeleton;
                prop->mType = PropType_Skeleton;
            }
            if (has(element, "visible"))
                prop->mPropObject->setVisible(value(element, "visible").asInt() != 0);
            prop->mFlags = (attached ? PF_ATTACHED : 0u) | (sceneProp ? PF_SCENE_PROP : 0u)
                | (value(element, "pauseOnStart").asBool() ? PF_PAUSE_ON_START : 0u);
            if (attached && mSkeleton)
            {
                Node* parent = mSkeleton;
                if (has(element, "bone"))
                {
                    // An unknown bone falls back to the skeleton node, so an attached prop has a
                    // parent in either case.
                    parent = mSkeleton->getNode(text(element, "bone"));
                    if (!parent)
                    {
                        Logger::printf(kTag, Logger::LS_ERROR,
                                       "Prop [%s]: bone [%s] not in the skeleton; hung on "
                                       "the skeleton node\n",
                                       name.c_str(), text(element, "bone").c_str());
                        parent = mSkeleton;
                    }
                }
                parent->addChild(prop->mPropObject);
            }
            if (sceneProp)
                for (const std::string& scene : propScenes)
                {
                    // Scenes that were not registered contribute no bit, so mScenes covers the
                    // loaded scenes alone.
                    auto id = mSceneIdentifiers.find(scene);
                    if (id != mSceneIdentifiers.end())
                        prop->mScenes |= id->second;
                }
            const Vector2 relative = value(element, "relativePos").asVector2();
            // A prop without any flag is placed relative to the skeleton in world space: with the
            // skeleton at (100, 50), a world scale of 2 and relativePos (10, 5) it lands at (120,
            // 60). Otherwise relativePos is used directly as the local position.
            if (prop->mFlags == 0 && mSkeleton)
                prop->mPropObject->setLocalPosition2D(mSkeleton->getWorldPosition2D()
                                                      + mSkeleton->getWorldScale2D() * relative);
            else
                prop->mPropObject->setLocalPosition2D(relative);
            prop->mLayer = value(element, "layer").asInt();
            prop->mStartAnimation = text(element, "startAnimation");
            mProps[name] = prop;
        }
    }

    // Emitters.
    if (xmlNodePtr emitters = firstChild(root, "Emitters"))
    {
        for (xmlNodePtr element = emitters->children; element; element = element->next)
        {
            // Emitters are appended in file order and an element without a path takes no place, so
            // the position in mEmitters can differ from the position in the file.
            if (!isElement(element, "Emitter") || !has(element, "path"))
                continue;
            auto* emitter = new ParticleEmitter(0);
            emitter->loadFromXML(text(element, "path"), SharedPtr<Callback>());
            if (has(element, "baseNode") && mSkeleton)
            {
                // If the node is not found, the emitter gets no parent here but is still
                // configured and stored.
                if (Node* base = mSkeleton->getNode(text(element, "baseNode")))
                    base->addChild(emitter);
            }
            for (xmlNodePtr zoneElement = element->children; zoneElement; zoneElement = zoneElement->next)
            {
                if (!isElement(zoneElement, "EmitterZone") || !has(zoneElement, "position"))
                    continue;
                ParticleEmitter::EmitterZone zone;
                zone.position = value(zoneElement, "position").asVector2();
                zone.radius = value(zoneElement, "radius").asFloat();
                if (has(zoneElement, "rect"))
                    zone.rect = value(zoneElement, "rect").asVector2();
                // Clamped to at least 1, so a zero or negative value in the file becomes 1; a
                // missing attribute keeps the zone's default.
                if (has(zoneElement, "ringparticles"))
                    zone.ringparticles = std::max(1, value(zoneElement, "ringparticles").asInt());
                zone.ringradius = value(zoneElement, "ringradius").asFloat();
                emitter->mZones.push_back(zone);
            }
            mEmitters.push_back(emitter);
        }
    }
}

} // namespace Orvel
