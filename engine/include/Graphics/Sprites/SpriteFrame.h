#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Color.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"

struct _xmlNode;

namespace Orvel
{

// One frame as drawn: offset from the node's origin to the frame's centre, quad size, angle,
// colour and texture (empty for a blank frame).
struct SpriteFrame
{
    Vector2 offset;
    Vector2 size;
    float angle = 0.0f;
    Color color = Color::White;
    SharedPtr<Texture> texture;
};

// One "Frame" element (or binary frame record) as read, kept until the frames are built.
struct SpriteFrameImport
{
    std::string textureName;
    Vector2 offset;
    Vector2 scale = Vector2::One;
    float angle = 0.0f;
    Color color = Color::White;
    uint32_t count = 1;
};

// What an "Animation" element of a sprite file says.
struct SpriteAnimationDescription
{
    std::string name;
    AnimationPlaybackMode playbackMode = APM_LOOP;
    float framesPerSecond = 1.0f;
    int16_t loopCount = -1;
    bool atlas = false;
    bool hasTexture = false;
    std::string textureName;
    std::vector<SpriteFrameImport> imports;
};

namespace SpriteFrames_
{

// The playback-mode rule of sprite files: "loop"/"loops" loop, "pinpong"/"pingpongs" ping-pong,
// anything else once (compared lower-cased).
AnimationPlaybackMode parsePlaybackMode(const std::string& text);
// Reads an "Animation" element and its "Frame" children.
void parseAnimationElement(_xmlNode* element, SpriteAnimationDescription& description);
// Builds the drawn frame of an import through the texture manager (a blank frame for no name).
SpriteFrame buildFrame(const SpriteFrameImport& import);
// The drawn frame of a record whose texture is already known.
SpriteFrame buildFrame(const SpriteFrameImport& import, const SharedPtr<Texture>& texture);
// The texture's UVs as (u, v, w, h); the unit rectangle without a texture.
Rect frameUVs(const SpriteFrame& frame);
// The index of a start time: within 0.001 frames of a boundary counts as the later frame.
int frameIndexForStartTime(float time, float framesPerSecond, int frameCount);
// The index while playing: the time in frames truncated, clamped to the frames.
int frameIndexForTime(float time, float framesPerSecond, int frameCount);

// Most times a frame may follow itself in one sequence; more is treated as broken data.
constexpr uint32_t kMaxFrameRepeat = 100000;

} // namespace SpriteFrames_

} // namespace Orvel
