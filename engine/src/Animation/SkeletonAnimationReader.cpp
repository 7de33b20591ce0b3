/*
 * Turns one animation description into an Animation with node and sprite tracks bound to a
 * skeleton. XML is converted directly, element by element. Binary data takes two steps:
 * readRecordBody fills a plain record without touching the skeleton, then buildAnimation checks
 * the record's names against the skeleton and creates the objects, so a damaged record creates
 * none. The two routes differ on a missing bone or sprite: XML leaves out that track, whereas the
 * binary route gives up the whole animation.
 */
#include "Animation/SkeletonAnimationReader.h"

#include <cstring>

#include "Animation/Animation.h"
#include "Animation/AnimationTrack.h"
#include "Animation/Skeleton.h"
#include "Containers/Property.h"
#include "Graphics/Sprites/SpriteCore.h"
#include "IO/BasicBinaryReader.h"
#include "IO/XMLReader.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{

const char* const kTag = "OrvelAnimation";

// The node type test keeps text and comment nodes out, and the cast is needed because libxml2
// stores names as unsigned characters.
bool isElement(xmlNodePtr node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Wraps the attribute's text in a Property so that callers can use its asFloat and asBool
// conversions.
Property attribute(xmlNodePtr element, const char* name)
{
    return Property(XML::getAttribute(element, name));
}

// A string field of a binary set; the text ends at its first zero byte (empty when it is the first).
bool readText(BasicBinaryReader& reader, std::string& text)
{
    text.clear();
    return reader.read(text);
}

// Track order of the thirteen curve paths, and the flag bit that carries each one.
enum TrackSlot
{
    SLOT_POS_X,
    SLOT_POS_Y,
    SLOT_POS_Z,
    SLOT_SCALE_X,
    SLOT_SCALE_Y,
    SLOT_SCALE_Z,
    SLOT_ANGLE_X,
    SLOT_ANGLE_Y,
    SLOT_ANGLE_Z,
    SLOT_PIVOT_X,
    SLOT_PIVOT_Y,
    SLOT_PIVOT_Z,
    // The values run from 0 and index the path arrays, so this one, 12, is the last index of
    // thirteen.
    SLOT_SKEW
};

// The parameter is a reference to an array of exactly thirteen strings, so an array of another
// length does not compile and no slot index can run past the end.
void loadNodeTrackCurves(NodeAnimationTrack* track, const std::string (&paths)[13])
{
    track->loadCurvesPosition(paths[SLOT_POS_X], paths[SLOT_POS_Y], paths[SLOT_POS_Z]);
    track->loadCurvesScale(paths[SLOT_SCALE_X], paths[SLOT_SCALE_Y], paths[SLOT_SCALE_Z]);
    track->loadCurvesAngle(paths[SLOT_ANGLE_X], paths[SLOT_ANGLE_Y], paths[SLOT_ANGLE_Z]);
    track->loadCurvesPivot(paths[SLOT_PIVOT_X], paths[SLOT_PIVOT_Y], paths[SLOT_PIVOT_Z]);
    track->loadCurveSkewGradient(paths[SLOT_SKEW]);
}

// Reads one curve path per set flag bit, in bit order, joined to the base path.
bool readTrackPaths(BasicBinaryReader& reader, uint32_t flags, const std::string& basePath, std::string (&paths)[13])
{
    // One row for each flag bit. Row order is the order in which the strings are stored, so moving
    // a row changes which text goes to which slot. SLOT_ANGLE_Z appears twice, under 0x40 and
    // 0x200, which is why fourteen bits fill thirteen slots.
    struct Bit
    {
        uint32_t mask;
        int slot;
    };
    static const Bit kBits[] = {
        {0x1, SLOT_POS_X},      {0x2, SLOT_POS_Y},     {0x4, SLOT_POS_Z},     {0x8, SLOT_SCALE_X},
        {0x10, SLOT_SCALE_Y},   {0x20, SLOT_SCALE_Z},  {0x40, SLOT_ANGLE_Z},  {0x80, SLOT_ANGLE_X},
        {0x100, SLOT_ANGLE_Y},  {0x200, SLOT_ANGLE_Z}, {0x400, SLOT_PIVOT_X}, {0x800, SLOT_PIVOT_Y},
        {0x1000, SLOT_PIVOT_Z}, {0x2000, SLOT_SKEW},
    };
    // Bit 0x40 rules out the three separate angle bits: no string is read for them even if they
    // are set. Flags 0x2C1 hold 0x1, 0x40, 0x80 and 0x200, yet two strings are read, for
    // SLOT_POS_X and then SLOT_ANGLE_Z.
    const bool singleAngle = (flags & 0x40) != 0;
    for (const Bit& bit : kBits)
    {
        if ((flags & bit.mask) == 0)
            continue;
        if (singleAngle && (bit.mask == 0x80 || bit.mask == 0x100 || bit.mask == 0x200))
            continue;
        std::string relative;
        if (!readText(reader, relative))
            return false;
        // Slots whose bit is clear are not written, so they stay empty in the new record that
        // readRecordBody passes in.
        paths[bit.slot] = StringHelper::appendPath(basePath, relative);
    }
    return true;
}

} // namespace

// Returns an animation even when tracks are skipped, so the result can have fewer tracks than the
// XML, or none.
Animation* SkeletonAnimationReader::createAnimationFromXmlNode(xmlNodePtr element, Skeleton* skeleton,
                                                               AnimationManager* manager)
{
    const std::string name = XML::getAttribute(element, "name");
    Animation* animation = new Animation(name, manager);
    animation->setFramesPerSecond(attribute(element, "fps").asFloat());
    animation->setForceFPS(attribute(element, "forceFPS").asBool());

    for (xmlNodePtr child = element->children; child; child = child->next)
    {
        if (isElement(child, "NodeAnimationTrack"))
        {
            const std::string nodeName = XML::getAttribute(child, "node");
            Node* node = skeleton ? skeleton->getNode(nodeName) : nullptr;
            if (!node)
            {
                if (skeleton)
                    PCSNode::printTree(skeleton);
                Logger::printf(kTag, Logger::LS_ERROR, "Bone [%s] does not exists in skeleton for animation [%s]\n",
                               nodeName.c_str(), name.c_str());
                continue; // the track is left out; the rest of the animation still plays
            }
            auto path = [child](const char* attributeName) { return XML::getAttribute(child, attributeName); };
            // angleZRelCurvePath wins when present; otherwise the Z curve comes from
            // angleRelCurvePath.
            const std::string angleZ = XML::hasAttribute(child, "angleZRelCurvePath") ? path("angleZRelCurvePath")
                                                                                      : path("angleRelCurvePath");
            NodeAnimationTrack* track = new NodeAnimationTrack(node);
            track->loadCurvesAngle(path("angleXRelCurvePath"), path("angleYRelCurvePath"), angleZ);
            track->loadCurvesPosition(path("posXRelCurvePath"), path("posYRelCurvePath"), path("posZRelCurvePath"));
            track->loadCurvesScale(path("scaleXRelCurvePath"), path("scaleYRelCurvePath"), path("scaleZRelCurvePath"));
            track->loadCurveSkewGradient(path("skewRelCurvePath"));
            track->loadCurvesPivot(path("pivotXRelCurvePath"), path("pivotYRelCurvePath"), path("pivotZRelCurvePath"));
            animation->addNodeTrack(track);
        }
        else if (isElement(child, "SpriteAnimationTrack"))
        {
            SharedPtr<SpriteInstance> sprite
                = skeleton ? skeleton->getSprite(XML::getAttribute(child, "sprite")) : SharedPtr<SpriteInstance>();
            // A missing sprite drops the track without a log entry, unlike a missing bone.
            if (!sprite)
                continue;
            SpriteAnimationTrack* track = new SpriteAnimationTrack(sprite);
            for (xmlNodePtr event = child->children; event; event = event->next)
            {
                if (!isElement(event, "SpriteAnimationEvent"))
                    continue;
                // Only time and animationName are required; the other three attributes are read
                // without a presence check.
                if (!XML::hasAttribute(event, "time") || !XML::hasAttribute(event, "animationName"))
                {
                    Logger::printf(kTag, Logger::LS_ERROR,
                                   "Animation [%s]: sprite event without time or animationName skipped\n",
                                   name.c_str());
                    continue;
                }
                track->addSpriteAnimationEvent(
                    attribute(event, "time").asFloat(), XML::getAttribute(event, "animationName"),
                    attribute(event, "loops").asBool(), attribute(event, "playOffset").asFloat(),
                    attribute(event, "singleFrame").asBool());
            }
            animation->addSpriteTrack(track);
        }
    }
    return animation;
}

// Expects the reader at the frame rate, the first field of the body, and reads the node tracks
// before the sprite tracks. On false the record may be partly filled, so callers discard it.
bool SkeletonAnimationReader::readRecordBody(BasicBinaryReader& reader, AnimationRecord& record)
{
    record.fps = reader.readFloat();
    record.forceFPS = reader.readUInt32() != 0;
    const uint32_t nodeTrackCount = reader.readUInt32();
    if (reader.failed())
        return false;
    for (uint32_t i = 0; i < nodeTrackCount; ++i)
    {
        // Every track takes at least 13 bytes; a count beyond the bytes left is a lie, caught before
        // anything is reserved for it.
        if (reader.getBytesLeft() < 13)
            return false;
        NodeTrackRecord track;
        std::string basePath;
        if (!readText(reader, track.node))
            return false;
        const uint32_t flags = reader.readUInt32();
        if (!readText(reader, basePath) || !readTrackPaths(reader, flags, basePath, track.paths))
            return false;
        record.nodeTracks.push_back(std::move(track));
    }
    const uint32_t spriteTrackCount = reader.readUInt32();
    if (reader.failed())
        return false;
    for (uint32_t i = 0; i < spriteTrackCount; ++i)
    {
        if (reader.getBytesLeft() < 9)
            return false;
        SpriteTrackRecord track;
        if (!readText(reader, track.sprite))
            return false;
        const uint32_t eventCount = reader.readUInt32();
        // The failed test keeps the loop from running after a failed count read, and covers the
        // reads inside it, whose results are not checked one at a time. The check after the loop
        // turns either case into a false return.
        for (uint32_t e = 0; e < eventCount && !reader.failed(); ++e)
        {
            if (reader.getBytesLeft() < 17)
                return false;
            SpriteEventRecord event;
            readText(reader, event.animationName);
            // The stored order is play offset, time, single frame, loops, which differs from the
            // argument order of addSpriteAnimationEvent.
            event.playOffset = reader.readFloat();
            event.time = reader.readFloat();
            event.singleFrame = reader.readUInt16() != 0;
            event.loops = reader.readUInt16() != 0;
            track.events.push_back(std::move(event));
        }
        if (reader.failed())
            return false;
        record.spriteTracks.push_back(std::move(track));
    }
    return !reader.failed();
}

Animation* SkeletonAnimationReader::buildAnimation(const AnimationRecord& record, Skeleton* skeleton,
                                                   AnimationManager* manager)
{
    // All names are checked before the Animation is allocated, so an early return has nothing to
    // free and the lookups further down find their node and sprite. A null skeleton fails at the
    // first track; a record without tracks passes and gives an empty animation.
    for (const NodeTrackRecord& track : record.nodeTracks)
    {
        if (!skeleton || !skeleton->getNode(track.node))
        {
            Logger::printf(kTag, Logger::LS_ERROR,
                           "Bone [%s] does not exists in skeleton for animation [%s]; "
                           "animation skipped\n",
                           track.node.c_str(), record.name.c_str());
            return nullptr;
        }
    }
    for (const SpriteTrackRecord& track : record.spriteTracks)
    {
        if (!skeleton || !skeleton->getSprite(track.sprite))
        {
            Logger::printf(kTag, Logger::LS_ERROR,
                           "Sprite [%s] does not exist in skeleton for animation [%s]; "
                           "animation skipped\n",
                           track.sprite.c_str(), record.name.c_str());
            return nullptr;
        }
    }
    Animation* animation = new Animation(record.name, manager);
    animation->setFramesPerSecond(record.fps);
    animation->setForceFPS(record.forceFPS);
    for (const NodeTrackRecord& track : record.nodeTracks)
    {
        NodeAnimationTrack* nodeTrack = new NodeAnimationTrack(skeleton->getNode(track.node));
        loadNodeTrackCurves(nodeTrack, track.paths);
        animation->addNodeTrack(nodeTrack);
    }
    for (const SpriteTrackRecord& track : record.spriteTracks)
    {
        SpriteAnimationTrack* spriteTrack = new SpriteAnimationTrack(skeleton->getSprite(track.sprite));
        for (const SpriteEventRecord& event : track.events)
            spriteTrack->addSpriteAnimationEvent(event.time, event.animationName, event.loops, event.playOffset,
                                                 event.singleFrame);
        animation->addSpriteTrack(spriteTrack);
    }
    return animation;
}

// Reads the body from the reader's current position. The name comes from the caller because the
// body does not hold it, and no record size is compared here, unlike in the set loader.
Animation* SkeletonAnimationReader::createAnimationFromBinary(BasicBinaryReader& reader, const std::string& name,
                                                              Skeleton* skeleton, AnimationManager* manager)
{
    AnimationRecord record;
    record.name = name;
    if (!readRecordBody(reader, record))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Animation [%s]: record runs past the end of the set\n", name.c_str());
        return nullptr;
    }
    return buildAnimation(record, skeleton, manager);
}

} // namespace Orvel
