#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <libxml/tree.h>

namespace Orvel
{

class Animation;
class AnimationManager;
class BasicBinaryReader;
class Skeleton;

// The readers of one skeleton animation, from an "Animation" element or from a record of a binary
// animation set, and the structural check of a whole binary set.
class SkeletonAnimationReader
{
public:
    // One node track of a binary record: the node's name and its thirteen curve paths in track
    // order (position xyz, scale xyz, angles xyz, pivot xyz, skew), already joined to the base path.
    struct NodeTrackRecord
    {
        std::string node;
        std::string paths[13];
    };
    struct SpriteEventRecord
    {
        std::string animationName;
        float playOffset = 0.0f;
        float time = 0.0f;
        bool singleFrame = false;
        bool loops = false;
    };
    struct SpriteTrackRecord
    {
        std::string sprite;
        std::vector<SpriteEventRecord> events;
    };
    struct AnimationRecord
    {
        std::string name;
        float fps = 0.0f;
        bool forceFPS = false;
        std::vector<NodeTrackRecord> nodeTracks;
        std::vector<SpriteTrackRecord> spriteTracks;
    };

    // A new animation from an "Animation" element; a node the skeleton lacks is logged (ERROR) and
    // its track left out, a sprite it lacks skips that sprite track.
    static Animation* createAnimationFromXmlNode(xmlNodePtr element, Skeleton* skeleton, AnimationManager* manager);
    // Reads the rest of a record whose name and size were read; null when the record does not fit
    // the buffer or names a node or sprite the skeleton lacks (logged).
    static Animation* createAnimationFromBinary(BasicBinaryReader& reader, const std::string& name, Skeleton* skeleton,
                                                AnimationManager* manager);

    // Reads the fields after the record size; false when the bytes run out.
    static bool readRecordBody(BasicBinaryReader& reader, AnimationRecord& record);
    // Builds an animation from a parsed record; null (logged) when a node or sprite is missing.
    static Animation* buildAnimation(const AnimationRecord& record, Skeleton* skeleton, AnimationManager* manager);
};

} // namespace Orvel
