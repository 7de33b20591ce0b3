/*
 * Turns the portal's XML document into maps keyed by pack name, or by pack name and level number,
 * and answers lookups from them. The constructor asks for the file, the read callback hands the
 * bytes to loadFromBuffer, and the parse descends from the root to packs and then to their levels.
 * Loading does not clear the maps, so a second document is merged into the first. Lookups that
 * take a level try its own entry before the pack's, while transitions and ambient loops are kept
 * per pack. Pointers and references handed out point into this object and die with it.
 */
#include "Flow/PortalSettings.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "IO/FileManager.h"
#include "IO/XMLReader.h"
#include "Utilities/Logger.h"

namespace Dadez
{

using Orvel::Logger;

// Null until the first getInstance or replaceInstance, and null again after replaceInstance is
// given null, in which case the next getInstance builds a new object.
std::unique_ptr<PortalSettings> PortalSettings::mInstance;

namespace
{

constexpr const char* kTag = "Dadez-Portal";

bool isElement(xmlNodePtr node, const char* name)
{
    // The type is tested first because libxml2 also gives names to nodes that are not elements,
    // such as "text" for the white space between tags.
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::string nameOf(xmlNodePtr node)
{
    return reinterpret_cast<const char*>(node->name);
}

// "%d" as scanf reads it; 0 when the text holds no number.
int decimalOrZero(const std::string& text)
{
    int value = 0;
    // Comparing with 1 also covers empty text, for which sscanf returns EOF (-1) and not 0.
    // Trailing characters are ignored: "12b" gives 12, "b12" gives 0.
    return std::sscanf(text.c_str(), "%d", &value) == 1 ? value : 0;
}

// "%f %f": a number that cannot be read is 0.
Orvel::Vector2 pairOrZeros(const std::string& text)
{
    float x = 0.0f;
    float y = 0.0f;
    // Only white space may separate the numbers: "3 4" gives (3, 4), but "3,4" stops at the comma
    // after one number and gives (3, 0). Empty text returns EOF, which the "read < 1" test below
    // also catches.
    const int read = std::sscanf(text.c_str(), "%f %f", &x, &y);
    if (read < 1)
        x = 0.0f;
    if (read < 2)
        y = 0.0f;
    return Orvel::Vector2(x, y);
}

float floatOrZero(const std::string& text)
{
    float value = 0.0f;
    return std::sscanf(text.c_str(), "%f", &value) == 1 ? value : 0.0f;
}

// Each of the seven attributes present sets the field of that name.
void readActor(xmlNodePtr element, PortalSettings::SkeletonActorData& actor)
{
    // Pairs each attribute name with a pointer to the member it fills, so a new attribute needs
    // one more row here and a field in SkeletonActorData.
    const struct
    {
        const char* attribute;
        std::string PortalSettings::SkeletonActorData::*field;
    } fields[] = {
        {"channel", &PortalSettings::SkeletonActorData::channel},
        {"id", &PortalSettings::SkeletonActorData::id},
        {"skeleton", &PortalSettings::SkeletonActorData::skeleton},
        {"animation", &PortalSettings::SkeletonActorData::animation},
        {"scene", &PortalSettings::SkeletonActorData::scene},
        {"groupsToLoad", &PortalSettings::SkeletonActorData::groupsToLoad},
        {"scenesToLoad", &PortalSettings::SkeletonActorData::scenesToLoad},
    };
    // An absent attribute leaves its field as it was. A second SkeletonActor element for the same
    // record therefore overlays the first instead of replacing it.
    for (const auto& field : fields)
        if (Orvel::XML::hasAttribute(element, field.attribute))
            actor.*field.field = Orvel::XML::getAttribute(element, field.attribute);
}

template <class Map>
const typename Map::mapped_type* findIn(const Map& map, const typename Map::key_type& key)
{
    // Returns a pointer into the map, or null when the key is absent. Unlike operator[], it
    // inserts nothing, which lets the const getters use it and keeps a lookup from creating an
    // entry that would later count as present.
    const auto found = map.find(key);
    return found != map.end() ? &found->second : nullptr;
}

} // namespace

PortalSettings* PortalSettings::getInstance()
{
    if (!mInstance)
        mInstance = std::make_unique<PortalSettings>(Orvel::FileManager::getInstancePtr());
    return mInstance.get();
}

void PortalSettings::replaceInstance(std::unique_ptr<PortalSettings> fresh)
{
    // The previous object is destroyed here, so pointers obtained earlier from getInstance, and
    // what its getters returned by pointer or reference, must not be used afterwards.
    mInstance = std::move(fresh);
}

PortalSettings::PortalSettings(Orvel::FileManager* fileManager, const std::string& path)
    : mFileManager(fileManager)
{
    loadFromXml(path);
}

void PortalSettings::loadFromXml(const std::string& path)
{
    // Without a file manager the object stays empty and the getters give their "nothing found"
    // answers; loadFromBuffer can still fill it.
    if (mFileManager == nullptr)
        return;
    mFileManager->readFile(path, Orvel::CreateMemberCallbackPtr(*this, &PortalSettings::_settingsFileLoaded),
                           Orvel::PropertyList(), Orvel::PP_PLAIN_NAME_ONLY);
}

void PortalSettings::_settingsFileLoaded(void* result)
{
    // The callback signature is untyped; the parameter has to be the ReadFileCallbackParameters of
    // a file read. On failure the maps stay as they were.
    auto* read = static_cast<Orvel::ReadFileCallbackParameters*>(result);
    if (read->result != Orvel::ResultCode_Success)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "PortalSettings: %s not found; the portal uses no settings\n",
                       read->path.c_str());
        return;
    }
    // The receiver owns the buffer.
    std::unique_ptr<unsigned char[]> buffer(read->buffer);
    // Cleared so that the parameters no longer refer to memory that the unique_ptr releases with
    // delete[] when this method returns. Parsing ends before that, and the maps hold their own
    // strings.
    read->buffer = nullptr;
    loadFromBuffer(buffer.get(), read->length, read->path);
}

void PortalSettings::loadFromBuffer(const unsigned char* buffer, size_t length, const std::string& path)
{
    xmlDocPtr document = nullptr;
    // xmlReadMemory takes an int length, so a size above INT_MAX is refused before the cast could
    // change it. The options keep the parser off the network and silence its own messages.
    if (buffer != nullptr && length > 0 && length <= static_cast<size_t>(INT_MAX))
        document = xmlReadMemory(reinterpret_cast<const char*>(buffer), static_cast<int>(length), nullptr, nullptr,
                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Null, empty, oversized and malformed input all end up here as a null root and share the one
    // error below. xmlFreeDoc accepts null, so that path needs no test of its own. The name of the
    // root element is not checked.
    xmlNodePtr root = document != nullptr ? xmlDocGetRootElement(document) : nullptr;
    if (root == nullptr)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR! no root element in XML (%s)\n", path.c_str());
        xmlFreeDoc(document);
        return;
    }
    Logger::printf(kTag, Logger::LS_DEBUG, "PortalSettings::_settingsFileLoaded - filename:%s\n", path.c_str());
    _loadFromXmlNode(root);
    // The whole tree goes at once, which is why the load methods copy attribute values into
    // strings and keep no node pointers.
    xmlFreeDoc(document);
}

void PortalSettings::_loadFromXmlNode(xmlNodePtr root)
{
    for (xmlNodePtr child = root->children; child != nullptr; child = child->next)
    {
        // Direct children of the root are considered; a LevelPack nested deeper is not found, and
        // other elements are passed over without a message.
        if (!isElement(child, "LevelPack"))
            continue;
        if (!Orvel::XML::hasAttribute(child, "name"))
        {
            Logger::printf(kTag, Logger::LS_ERROR, "PortalSettings: a LevelPack without a name is skipped\n");
            continue;
        }
        _loadPack(child, Orvel::XML::getAttribute(child, "name"));
    }
}

void PortalSettings::_loadPack(xmlNodePtr packElement, const std::string& pack)
{
    // Creates the entry even if the element has no children, so a listed pack is distinguishable
    // from an unknown one. Two LevelPack elements with the same name fill the same entry.
    EpisodeContainerType& settings = mPacks[pack];
    for (xmlNodePtr child = packElement->children; child != nullptr; child = child->next)
    {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const std::string name = nameOf(child);
        if (name == "SkeletonActor")
            readActor(child, settings.actor);
        else if (name == "InitialSceneProps")
            _loadScenePropsFromXMLNode(child, settings.initialSceneProps);
        else if (name == "Animations")
            _loadAnimationsFromXMLNode(child, settings.animations);
        else if (name == "AmbientSoundLoop")
        {
            // A groupID that is present but unreadable is stored as 0, which getAmbientLoop
            // returns as a real id; only a pack without an entry answers -1.
            if (Orvel::XML::hasAttribute(child, "groupID"))
                mAmbientLoops[pack] = decimalOrZero(Orvel::XML::getAttribute(child, "groupID"));
            else
                Logger::printf(kTag, Logger::LS_ERROR, "PortalSettings: %s: AmbientSoundLoop without groupID\n",
                               pack.c_str());
        }
        else if (name == "Portal")
        {
            for (xmlNodePtr list = child->children; list != nullptr; list = list->next)
                if (isElement(list, "Transitions"))
                    _loadTransitionsFromXMLNode(list, settings.transitions);
        }
        else if (name == "Level")
            _loadLevel(child, pack);
    }
}

void PortalSettings::_loadLevel(xmlNodePtr levelElement, const std::string& pack)
{
    if (!Orvel::XML::hasAttribute(levelElement, "id"))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "PortalSettings: %s: a Level without an id is skipped\n", pack.c_str());
        return;
    }
    // The id becomes a number, so "7" and "07" name the same level, and text without a number
    // lands on level 0.
    const LevelKey key(pack, decimalOrZero(Orvel::XML::getAttribute(levelElement, "id")));
    for (xmlNodePtr child = levelElement->children; child != nullptr; child = child->next)
    {
        // Each operator[] creates the level's entry as soon as the element appears, even if it is
        // empty. For props and the actor that entry then hides the pack's whole record; animations
        // still fall back id by id.
        if (isElement(child, "InitialSceneProps"))
            _loadScenePropsFromXMLNode(child, mLevelSceneProps[key]);
        else if (isElement(child, "Animations"))
            _loadAnimationsFromXMLNode(child, mLevelAnimations[key]);
        else if (isElement(child, "SkeletonActor"))
            readActor(child, mLevelActors[key]);
    }
}

void PortalSettings::_loadScenePropsFromXMLNode(xmlNodePtr element, ScenePropMap& props)
{
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next)
    {
        if (!isElement(child, "Prop"))
            continue;
        if (!Orvel::XML::hasAttribute(child, "name") || !Orvel::XML::hasAttribute(child, "scenes")
            || !Orvel::XML::hasAttribute(child, "animation"))
            continue;
        // A repeated name reuses its entry: the animation is replaced, while the scenes of both
        // elements are collected in order.
        PropData& prop = props[Orvel::XML::getAttribute(child, "name")];
        prop.animation = Orvel::XML::getAttribute(child, "animation");
        const std::string scenes = Orvel::XML::getAttribute(child, "scenes");
        size_t start = 0;
        while (true)
        {
            // Splits at each bar: for "hall|stairs" the bar is at 4, which gives "hall", and the
            // search resumes at 5 and takes "stairs" to the end. Empty parts are kept, so "a|"
            // gives "a" and "", and an empty attribute gives one empty scene.
            const size_t bar = scenes.find('|', start);
            prop.scenes.push_back(scenes.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
    }
}

void PortalSettings::_loadAnimationsFromXMLNode(xmlNodePtr element, AnimationMap& animations)
{
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next)
    {
        if (!isElement(child, "Animation") || !Orvel::XML::hasAttribute(child, "id")
            || !Orvel::XML::hasAttribute(child, "name"))
            continue;
        const std::string id = Orvel::XML::getAttribute(child, "id");
        const std::string name = Orvel::XML::getAttribute(child, "name");
        // The last element with a given id wins.
        animations[id] = name;
        Logger::printf(kTag, Logger::LS_DEBUG, "PortalSettings::animation[%s] = %s\n", id.c_str(), name.c_str());
    }
}

void PortalSettings::_loadTransitionsFromXMLNode(xmlNodePtr element, TransitionMap& transitions)
{
    for (xmlNodePtr transition = element->children; transition != nullptr; transition = transition->next)
    {
        if (!isElement(transition, "Transition") || !Orvel::XML::hasAttribute(transition, "id"))
            continue;
        // The entry is made before its children are read, so a Transition with no usable children
        // still satisfies hasTransition.
        auto& properties = transitions[Orvel::XML::getAttribute(transition, "id")];
        for (xmlNodePtr child = transition->children; child != nullptr; child = child->next)
        {
            const bool position = isElement(child, "Position");
            if (!position && !isElement(child, "Scale") && !isElement(child, "Time"))
                continue;
            if (!Orvel::XML::hasAttribute(child, "id") || !Orvel::XML::hasAttribute(child, "value"))
            {
                Logger::printf(kTag, Logger::LS_ERROR, "PortalSettings: a %s without id or value is skipped\n",
                               nameOf(child).c_str());
                continue;
            }
            const std::string value = Orvel::XML::getAttribute(child, "value");
            // Position, Scale and Time share one map per transition, so their ids must differ from
            // each other; a later element with the same id replaces the earlier one, whatever its
            // kind.
            properties[Orvel::XML::getAttribute(child, "id")]
                = position ? Orvel::Property(pairOrZeros(value)) : Orvel::Property(floatOrZero(value));
        }
    }
}

const PortalSettings::ScenePropMap* PortalSettings::getInitialSceneProps(std::string pack, int level) const
{
    // The level's map is returned whole and is not merged with the pack's: a prop listed only for
    // the pack is absent from the result once the level has its own map.
    if (const ScenePropMap* levelProps = findIn(mLevelSceneProps, LevelKey(pack, level)))
        return levelProps;
    const EpisodeContainerType* settings = findIn(mPacks, pack);
    return settings != nullptr ? &settings->initialSceneProps : nullptr;
}

std::string PortalSettings::getAnimation(std::string pack, int level, const std::string& animationId) const
{
    // The fallback works per animation id: if the level names only "idle", a request for "wave"
    // goes on to the pack's map.
    if (const AnimationMap* levelAnimations = findIn(mLevelAnimations, LevelKey(pack, level)))
        if (const std::string* name = findIn(*levelAnimations, animationId))
            return *name;
    if (const EpisodeContainerType* settings = findIn(mPacks, pack))
        if (const std::string* name = findIn(settings->animations, animationId))
            return *name;
    return std::string();
}

const PortalSettings::SkeletonActorData& PortalSettings::getAnimationSkeletonActorData(std::string pack,
                                                                                       int level) const
{
    // The record is taken as a whole, so attributes missing from a level's actor stay empty and
    // are not filled from the pack.
    if (level != -1)
        if (const SkeletonActorData* actor = findIn(mLevelActors, LevelKey(pack, level)))
            return *actor;
    if (const EpisodeContainerType* settings = findIn(mPacks, pack))
        return settings->actor;
    return mEmptyActor;
}

const PortalSettings::EpisodeContainerType* PortalSettings::_transitionPack(const std::string& pack) const
{
    // The fallback depends on the pack alone. A known pack that lacks a transition is still the
    // one returned, and no other pack is searched for it.
    if (const EpisodeContainerType* named = pack.empty() ? nullptr : findIn(mPacks, pack))
        return named;
    return mPacks.empty() ? nullptr : &mPacks.begin()->second;
}

bool PortalSettings::hasTransition(const std::string& pack, std::string transitionId) const
{
    // Logs nothing when the answer is no, so callers can probe for an optional transition before
    // asking for its properties.
    const EpisodeContainerType* settings = _transitionPack(pack);
    return settings != nullptr && settings->transitions.count(transitionId) != 0;
}

const Orvel::Property* PortalSettings::_findTransitionProperty(const std::string& pack, const std::string& transitionId,
                                                               const std::string& propertyId) const
{
    // The messages below print the pack name as requested, which may be empty or differ from the
    // pack that _transitionPack chose.
    const EpisodeContainerType* settings = _transitionPack(pack);
    if (settings == nullptr)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "PortalSettings: no pack to take transition %s from\n",
                       transitionId.c_str());
        return nullptr;
    }
    const auto* properties = findIn(settings->transitions, transitionId);
    if (properties == nullptr)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "PortalSettings: pack %s has no transition %s\n", pack.c_str(),
                       transitionId.c_str());
        return nullptr;
    }
    const Orvel::Property* property = findIn(*properties, propertyId);
    if (property == nullptr)
        Logger::printf(kTag, Logger::LS_ERROR, "PortalSettings: transition %s of pack %s has no %s\n",
                       transitionId.c_str(), pack.c_str(), propertyId.c_str());
    return property;
}

Orvel::Property PortalSettings::getTransitionProperty(const std::string& pack, std::string transitionId,
                                                      std::string propertyId) const
{
    const Orvel::Property* property = _findTransitionProperty(pack, transitionId, propertyId);
    return property != nullptr ? *property : Orvel::Property(0.0f);
}

Orvel::Vector2 PortalSettings::getTransitionPosition(const std::string& pack, const std::string& transitionId,
                                                     const std::string& propertyId) const
{
    return getTransitionProperty(pack, transitionId, propertyId).asVector2();
}

float PortalSettings::getTransitionScale(const std::string& pack, const std::string& transitionId,
                                         const std::string& propertyId) const
{
    // Works on the pointer and not on getTransitionProperty, whose zero default could not be told
    // from a stored 0. A scale that is present but unreadable was stored as 0 and is returned as
    // 0, not 1.
    const Orvel::Property* property = _findTransitionProperty(pack, transitionId, propertyId);
    return property != nullptr ? property->asFloat() : 1.0f;
}

float PortalSettings::getTransitionTime(const std::string& pack, const std::string& transitionId,
                                        const std::string& propertyId) const
{
    return getTransitionProperty(pack, transitionId, propertyId).asFloat();
}

int PortalSettings::getAmbientLoop(std::string pack) const
{
    const int* group = findIn(mAmbientLoops, pack);
    return group != nullptr ? *group : -1;
}

} // namespace Dadez
