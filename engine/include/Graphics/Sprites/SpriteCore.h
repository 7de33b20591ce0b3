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
#include "Utilities/Callback.h"

struct _xmlNode;

namespace Orvel
{

class BasicBinaryReader;
class SpriteBatch;

// The frames of a sequence, each stored once and shared by every copy of the sequence.
class SpriteFrames
{
public:
    using AnimationFrame = SpriteFrame;

    const AnimationFrame& getFrame(uint32_t frameIndex) const;
    uint32_t getFrameCount() const { return static_cast<uint32_t>(mFrames.size()); }

    std::vector<AnimationFrame> mFrames;
};

class SpriteAnimationSequence;
template <class Animation>
struct SpriteAnimationLoad;

// Handed to a sequence's load callback; lives only for the call.
struct SpriteSequenceLoadedParameters
{
    int32_t result = 0;
    SpriteAnimationSequence* sequence = nullptr;
};

// A named list of frame indexes over a shared frames block, with its timing and mode.
class SpriteAnimationSequence
{
    template <class Animation>
    friend struct SpriteAnimationLoad;

public:
    using FrameImport = SpriteFrameImport;

    explicit SpriteAnimationSequence(const SharedPtr<SpriteFrames>& frames);
    SpriteAnimationSequence(const SpriteAnimationSequence& other) = default;
    SpriteAnimationSequence& operator=(const SpriteAnimationSequence& other) = default;

    void loadFromXML(_xmlNode* element, const SharedPtr<Callback>& callback);
    void _parseXML(_xmlNode* element);
    void _loadFrames();

    // Appends the frames of a binary sequence record that has already been checked.
    void appendRecord(const std::string& atlas, float framesPerSecond, int16_t loopCount, uint16_t playbackMode,
                      const std::vector<FrameImport>& frames);
    // The same without asking the texture manager for anything: every frame is blank.
    void appendBlankRecord(float framesPerSecond, int16_t loopCount, uint16_t playbackMode,
                           const std::vector<FrameImport>& frames);

    // The time to store for a requested time b (a the stored one) and the event at an end.
    float updateMarkersAndEvents(float oldTime, float newTime, int& event);
    const SpriteFrame& getFrame(uint32_t sequenceIndex) const;

    const std::string& getName() const { return mName; }
    void setName(const std::string& name) { mName = name; }
    float getLength() const { return mLength; }
    float getFramesPerSecond() const { return mFramesPerSecond; }
    uint32_t getSequenceSize() const { return static_cast<uint32_t>(mFrameSequence.size()); }
    const std::vector<uint32_t>& getFrameSequence() const { return mFrameSequence; }
    const SharedPtr<SpriteFrames>& getFrames() const { return mFrames; }
    int32_t getPlaybackMode() const { return mPlaybackMode; }
    void setPlaybackMode(int32_t mode) { mPlaybackMode = mode; }
    int16_t getLoopsRemaining() const { return mLoopsRemaining; }
    void setLoopsRemaining(int16_t loops) { mLoopsRemaining = loops; }

private:
    void _loadedAtlas(void* parameters);
    void _loadedTexture(void* parameters);
    void _finishLoad(int32_t result);
    void _appendFrames(float framesPerSecond, int16_t loopCount, uint16_t playbackMode,
                       const std::vector<FrameImport>& frames, bool blank);

    SharedPtr<SpriteFrames> mFrames;
    std::vector<uint32_t> mFrameSequence;
    std::string mName;
    float mFramesPerSecond = 1.0f;
    float mLength = 0.0f;
    int16_t mLoopCount = -1;
    int16_t mLoopsRemaining = -1;
    std::vector<FrameImport> mFrameImports;
    SharedPtr<Callback> mLoadCallback;
    std::string mTextureName;
    int32_t mPlaybackMode = APM_LOOP;
    bool mAtlas = false;
};

class SpriteCore;

// Handed to a core's load callback; lives only for the call.
struct SpriteCoreLoadedCallbackParameters
{
    std::string path;
    int32_t result = 0; // 1 loaded, 4 the file's root element is not "Sprite"
    SpriteCore* core = nullptr;
};

// A sprite's definition: its named sequences, loaded once and then copied into instances.
class SpriteCore
{
public:
    SpriteCore() = default;
    SpriteCore(const SpriteCore& other) = default;
    SpriteCore& operator=(const SpriteCore& other) = default;

    SpriteAnimationSequence& addAnimation(const std::string& name);
    SpriteAnimationSequence* getAnimation(const std::string& name);
    const std::map<std::string, SpriteAnimationSequence>& getAnimations() const { return mSequences; }

    void loadFromXML(const std::string& path, const SharedPtr<Callback>& callback);
    void loadAnimationsFromXML(const std::string& path);

    const std::string& getPath() const { return mPath; }
    void setPath(const std::string& path) { mPath = path; }

private:
    void _animationFileRead(void* parameters);
    void _loadAnimation(_xmlNode* element);
    void _animationLoaded(void* parameters);
    void _finishOneLoad();

    std::map<std::string, SpriteAnimationSequence> mSequences;
    SharedPtr<Callback> mLoadCallback;
    std::string mPath;
    int mPendingLoads = 0;
};

// A drawable node showing one sequence of its own copy of a core.
class SpriteInstance : public DrawableNode
{
public:
    explicit SpriteInstance(const SpriteCore& core);
    SpriteInstance(const SpriteInstance&) = delete;
    SpriteInstance& operator=(const SpriteInstance&) = delete;
    ~SpriteInstance() override = default;

    bool playAnimation(const std::string& name, float startTime);
    void playCurrentAnimation() { mPlaying = true; }
    void pauseCurrentAnimation() { mPlaying = false; }
    void update(float dt);
    void draw(SpriteBatch* batch) override;

    SpriteAnimationSequence* getCurrentSequence() const { return mCurrentSequence; }
    SpriteCore& getCore() { return mCore; }
    int getCurrentFrameIndex() const { return mCurrentFrameIndex; }
    float getCurrentTime() const { return mCurrentTime; }
    int getDirection() const { return mDirection; }
    bool isPlaying() const { return mPlaying; }
    void setSpeed(float speed) { mSpeed = speed; }
    void setColor(const Color& color) { mColor = color; }
    const Color& getColor() const { return mColor; }

    bool mScreenSpace = false;

private:
    SpriteCore mCore;
    SpriteAnimationSequence* mCurrentSequence = nullptr;
    int mCurrentFrameIndex = 0;
    float mCurrentTime = 0.0f;
    int mDirection = 1;
    float mSpeed = 1.0f;
    Color mColor = Color::White;
    bool mPlaying = false;
};

} // namespace Orvel
