/*
 * Plays frame-by-frame animations on a drawable scene node. A Sprite keeps its animations in a map
 * keyed by name and holds one of them as current. Time, direction, speed and loop counters live in
 * the SpriteAnimation, not in the Sprite, so each animation keeps its own playback position when
 * another becomes current. Animations are held by SharedPtr, so one object given to two sprites
 * would share a single clock. Load results and playback events go out through Callback objects,
 * each with a small parameter struct.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"
#include "Graphics/DrawableNode.h"
#include "Graphics/Sprites/SpriteFrame.h"
#include "Math/Color.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

// Declared outside Orvel so that it names libxml2's global struct; declared inside the namespace
// it would be a different type. Pointers are all this header needs, so the libxml2 headers stay
// out of it.
struct _xmlNode;

namespace Orvel
{

class SpriteBatch;
class SpriteAnimation;
// Declared ahead of the class because the friend declaration in SpriteAnimation must refer to this
// Orvel template.
template <class Animation>
struct SpriteAnimationLoad;

// Handed to a SpriteAnimation's load callback; lives only for the call.
struct SpriteAnimationLoadedParameters
{
    int32_t result = 0;
    SpriteAnimation* animation = nullptr;
};

// A named frame animation of a Sprite, with its own frames, time, direction and mode.
class SpriteAnimation
{
    // Every specialization of the loader may touch the private import list, texture name and load
    // callback.
    template <class Animation>
    friend struct SpriteAnimationLoad;

public:
    using AnimationFrame = SpriteFrame;
    using FrameImport = SpriteFrameImport;

    SpriteAnimation();
    SpriteAnimation(const std::string& name, const SharedPtr<Texture>& texture, const Vector2& size);

    void loadFromXML(_xmlNode* element, const SharedPtr<Callback>& callback);
    static AnimationPlaybackMode _parsePlaybackMode(const std::string& text);

    // Advances the time; returns AET_LOOPED, AET_STOPPED or 0.
    int update(float dt);
    // Sets only the flag: time, direction and remaining loops stay as they are. An animation
    // paused at 0.4 s therefore still stands at 0.4 s when this is called.
    void play() { mPlaying = true; }
    void play(float startTime);
    // The loop count is 16-bit, so 32767 is the largest value that fits.
    void play(float startTime, AnimationPlaybackMode mode, int16_t loops);
    void pause() { mPlaying = false; }
    void stop();

    SharedPtr<Texture> getTexture() const;
    Vector2 getFrameSize() const;
    Vector2 getCurrentFrameOffset() const;
    Color getCurrentFrameColor() const;
    Rect getCurrentFrameUVs() const;
    void projectCurrentFrame(const Vector2& position, float angle, const Vector2& scale, Vector2& outPosition,
                             float& outAngle, Vector2& outSize, Rect& outUVs, bool mirrored) const;
    const AnimationFrame* getCurrentFrame() const;

    const std::string& getName() const { return mName; }
    bool isPlaying() const { return mPlaying; }
    AnimationPlaybackMode getPlaybackMode() const { return mPlaybackMode; }
    float getFramesPerSecond() const { return mFramesPerSecond; }
    float getLength() const { return mLength; }
    // Starts at 0 even while there are no frames, so check getFrameCount() before using it as an
    // index.
    int getCurrentFrameIndex() const { return mCurrentFrameIndex; }
    float getCurrentTime() const { return mCurrentTime; }
    int getDirection() const { return mDirection; }
    size_t getFrameCount() const { return mFrames.size(); }
    // Gives the stored loop count, not how many loops are left; that number is in mLoopsRemaining.
    int16_t getLoopCount() const { return mLoopCount; }
    // Stored as given, with no range check, and kept until the next call.
    void setSpeed(float speed) { mSpeed = speed; }

private:
    void _parseXML(_xmlNode* element);
    void _loadFrames();
    void _loadedAtlas(void* parameters);
    void _loadedTexture(void* parameters);
    void _finishLoad(int32_t result);

    std::string mName = "NO_NAME";
    bool mPlaying = false;
    bool mAtlas = false;
    AnimationPlaybackMode mPlaybackMode = APM_LOOP;
    float mFramesPerSecond = 1.0f;
    std::vector<AnimationFrame> mFrames;
    int mCurrentFrameIndex = 0;
    float mCurrentTime = 0.0f;
    int mDirection = 1;
    float mSpeed = 1.0f;
    float mLength = 0.0f;
    int16_t mLoopCount = -1;
    int16_t mLoopsRemaining = -1;
    std::vector<FrameImport> mFrameImports;
    std::string mTextureName;
    SharedPtr<Callback> mLoadCallback;
};

class Sprite;

// Handed to a sprite's event callback; lives only for the call.
struct SpriteCallbackParameters
{
    Sprite* sprite = nullptr;
    // Copying this pointer keeps the animation alive after the callback returns; the raw sprite
    // pointer beside it gives no such hold.
    SharedPtr<SpriteAnimation> animation;
    int32_t type = 0; // an AnimationEventType
    int32_t value = -1;
};

// Handed to a sprite's load callback; lives only for the call.
struct SpriteLoadedCallbackParameters
{
    std::string path;
    int32_t result = 0; // 1 loaded, 4 the file's root element is not "Sprite"
    Sprite* sprite = nullptr;
};

// A drawable node with its own table of frame animations, playing one at a time.
class Sprite : public DrawableNode
{
public:
    Sprite(const std::string& name, const Vector2& position, float angle, const Vector2& scale, int32_t id);
    Sprite(const std::string& name, const SharedPtr<Texture>& texture, const Vector2& position, const Vector2& size,
           float angle, const std::string& animationName, int32_t id);
    ~Sprite() override;

    void loadFromXML(const std::string& path, const SharedPtr<Callback>& callback);
    void loadAnimationsFromXML(const std::string& path);

    SharedPtr<SpriteAnimation> addAnimation(const SharedPtr<SpriteAnimation>& animation);
    SharedPtr<SpriteAnimation> setAnimation(const std::string& name);
    SharedPtr<SpriteAnimation> getAnimation(const std::string& name) const;
    SharedPtr<SpriteAnimation> playAnimation(const std::string& name);
    SharedPtr<SpriteAnimation> playAnimation(const std::string& name, float startTime);
    SharedPtr<SpriteAnimation> playAnimation(const std::string& name, float startTime, AnimationPlaybackMode mode,
                                             int16_t loops);
    // Refers to the member itself, so it shows later changes of the current animation. Copy the
    // SharedPtr to hold on to one particular animation.
    const SharedPtr<SpriteAnimation>& getCurrentAnimation() const { return mCurrentAnimation; }

    void update(float dt);
    void draw(SpriteBatch* batch) override;
    Vector2 getCurrentSize() const;
    void removeEventCallback() { mEventCallback.reset(); }
    void setTint(const Color& tint) { mTint = tint; }
    const std::string& getFileName() const { return mFileName; }

    // Set directly by the owner.
    SharedPtr<Callback> mEventCallback;

private:
    void _animationFileRead(void* parameters);
    void _animationLoaded(void* parameters);
    void _finishOneLoad();
    void _reportEvent(int type);

    std::string mFileName;
    std::map<std::string, SharedPtr<SpriteAnimation>> mAnimations;
    // Shares ownership with the map, so the current animation stays alive even if its map entry is
    // replaced.
    SharedPtr<SpriteAnimation> mCurrentAnimation;
    std::vector<SharedPtr<SpriteAnimation>> mLoading;
    int mPendingLoads = 0;
    SharedPtr<Callback> mLoadCallback;
    Color mTint = Color::White;
};

} // namespace Orvel
