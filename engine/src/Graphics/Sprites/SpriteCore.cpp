/*
 * Keeps named animations as index sequences over pools of frames, loads them from a sprite file or
 * from records, and plays them through scene nodes. A SpriteFrames pool stores one frame per
 * import, and a SpriteAnimationSequence stores the playing order as indices into it, together with
 * rate, mode and loop count. SpriteCore owns the sequences by name and counts pending loads to
 * know when to run its callback. A SpriteInstance holds the clock and direction: update() hands
 * old and new time to updateMarkersAndEvents(), which folds the time into range and names the
 * event, and draw() shows the indexed frame.
 */
#include "Graphics/Sprites/SpriteCore.h"

#include <cassert>

#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "IO/XMLReader.h"
#include "SpriteAnimationLoad.h"
#include "SpriteDrawing.h"
#include "SpriteFile.h"

namespace Orvel
{

const SpriteFrames::AnimationFrame& SpriteFrames::getFrame(uint32_t frameIndex) const
{
    assert(frameIndex < mFrames.size() && "frameIndex < mFrames.size()");
    return mFrames[frameIndex];
}

// ---------------------------------------------------------------------------------------------
// Sequences

SpriteAnimationSequence::SpriteAnimationSequence(const SharedPtr<SpriteFrames>& frames)
    : mFrames(frames)
{
}

void SpriteAnimationSequence::_parseXML(_xmlNode* element)
{
    SpriteAnimationLoad<SpriteAnimationSequence>::parse(*this, element);
}

void SpriteAnimationSequence::loadFromXML(_xmlNode* element, const SharedPtr<Callback>& callback)
{
    SpriteAnimationLoad<SpriteAnimationSequence>::start(*this, element, callback);
}

void SpriteAnimationSequence::_loadedAtlas(void* data)
{
    SpriteAnimationLoad<SpriteAnimationSequence>::loadedAtlas(*this, data);
}

void SpriteAnimationSequence::_loadedTexture(void* data)
{
    SpriteAnimationLoad<SpriteAnimationSequence>::loadedTexture(*this, data);
}

void SpriteAnimationSequence::_finishLoad(int32_t result)
{
    SpriteAnimationLoad<SpriteAnimationSequence>::finish<SpriteSequenceLoadedParameters>(*this, result);
}

void SpriteAnimationSequence::_loadFrames()
{
    // Each import adds one frame to the pool, and its repeats are only indices: counts of 3 and 1
    // on an empty pool give two frames and the sequence 0, 0, 0, 1.
    for (const FrameImport& import : mFrameImports)
    {
        mFrames->mFrames.push_back(SpriteFrames_::buildFrame(import));
        const uint32_t index = static_cast<uint32_t>(mFrames->mFrames.size() - 1);
        mFrameSequence.insert(mFrameSequence.end(), import.count, index);
    }
    mLength = static_cast<float>(mFrameSequence.size()) / mFramesPerSecond;
    mFrameImports.clear();
    mTextureName.clear();
}

void SpriteAnimationSequence::appendRecord(const std::string& atlas, float framesPerSecond, int16_t loopCount,
                                           uint16_t playbackMode, const std::vector<FrameImport>& frames)
{
    // The atlas is requested before the frames are built, because buildFrame() asks the texture
    // manager for each texture by name.
    TextureManager::getManager()->loadTextureAtlas(atlas, SharedPtr<Callback>());
    _appendFrames(framesPerSecond, loopCount, playbackMode, frames, false);
}

// Frames built without a texture are transparent and measure one by one, but keep the timing of
// the record.
void SpriteAnimationSequence::appendBlankRecord(float framesPerSecond, int16_t loopCount, uint16_t playbackMode,
                                                const std::vector<FrameImport>& frames)
{
    _appendFrames(framesPerSecond, loopCount, playbackMode, frames, true);
}

// Adds to whatever the sequence already holds, while rate, mode and loop count are replaced; the
// length is then recomputed over the whole sequence at the new rate.
void SpriteAnimationSequence::_appendFrames(float framesPerSecond, int16_t loopCount, uint16_t playbackMode,
                                            const std::vector<FrameImport>& frames, bool blank)
{
    mFramesPerSecond = framesPerSecond;
    mLoopCount = mLoopsRemaining = loopCount;
    mPlaybackMode = playbackMode;
    mFrames->mFrames.reserve(mFrames->mFrames.size() + frames.size());
    for (const FrameImport& import : frames)
    {
        mFrames->mFrames.push_back(blank ? SpriteFrames_::buildFrame(import, SharedPtr<Texture>())
                                         : SpriteFrames_::buildFrame(import));
        const uint32_t index = static_cast<uint32_t>(mFrames->mFrames.size() - 1);
        mFrameSequence.insert(mFrameSequence.end(), import.count, index);
    }
    mLength = static_cast<float>(mFrameSequence.size()) / mFramesPerSecond;
    mTextureName.clear();
}

// Takes the time before (a) and after (b) a step, returns the time to continue from, and sets
// event. A step that stays between 0 and L returns b unchanged. The direction belongs to the
// caller, which must reverse it on AET_LOOPED in ping-pong mode.
float SpriteAnimationSequence::updateMarkersAndEvents(float a, float b, int& event)
{
    event = AET_NONE;
    const float L = mLength;
    const float n = static_cast<float>(mFrameSequence.empty() ? 1 : mFrameSequence.size());
    const float F = L / n;
    // Loop counting: a positive count ends the sequence after that many wraps, 0 at the next
    // end, a negative count never.
    auto consumeLoop = [this]()
    {
        if (mLoopsRemaining == 0)
            return false;
        if (mLoopsRemaining > 0)
            --mLoopsRemaining;
        return true;
    };
    if (b < L && b > 0.0f)
        return b;
    if (b < L)
    {
        // The start was reached. With 4 frames at 2 per second, L is 2 and F is 0.5: b of -0.1
        // gives 0.6 in ping-pong mode, so frame 0 is not repeated, and 1.9 in loop mode.
        switch (mPlaybackMode)
        {
        case APM_PINGPONG:
            if (!consumeLoop())
            {
                event = AET_FINISHED;
                return 0.0f;
            }
            event = AET_LOOPED;
            return F - b;
        case APM_LOOP:
            if (!consumeLoop())
            {
                event = AET_FINISHED;
                return 0.0f;
            }
            event = AET_LOOPED;
            return L + b;
        default:
            if (a > 0.0f)
                event = AET_FINISHED;
            return L;
        }
    }
    switch (mPlaybackMode)
    {
    case APM_PINGPONG:
        // This turn uses up no loop; only the turn at the start does, so one ping-pong loop is a
        // full trip there and back. With the same numbers, b of 2.1 gives 1.4, one frame before
        // the last.
        event = AET_LOOPED;
        return L + (L - b) - F;
    case APM_LOOP:
        if (!consumeLoop())
        {
            event = AET_FINISHED;
            return L;
        }
        event = AET_LOOPED;
        return b - L;
    default:
        // a equals L once the end has been returned, so the event is not raised again while the
        // time stays there.
        if (a < L)
            event = AET_FINISHED;
        return L;
    }
}

const SpriteFrame& SpriteAnimationSequence::getFrame(uint32_t sequenceIndex) const
{
    assert(sequenceIndex < mFrameSequence.size() && "frameIndex < mFrameSequence.size()");
    return mFrames->getFrame(mFrameSequence[sequenceIndex]);
}

// ---------------------------------------------------------------------------------------------
// Cores

SpriteAnimationSequence& SpriteCore::addAnimation(const std::string& name)
{
    // An existing name gives back the same sequence, so a second load under that name appends to
    // its frames.
    auto it = mSequences.find(name);
    if (it == mSequences.end())
    {
        it = mSequences.emplace(name, SpriteAnimationSequence(SharedPtr<SpriteFrames>(new SpriteFrames()))).first;
        it->second.setName(name);
    }
    return it->second;
}

SpriteAnimationSequence* SpriteCore::getAnimation(const std::string& name)
{
    auto it = mSequences.find(name);
    return it == mSequences.end() ? nullptr : &it->second;
}

void SpriteCore::loadFromXML(const std::string& path, const SharedPtr<Callback>& callback)
{
    mLoadCallback = callback;
    mPath = path;
    // The starting 1 is released by the _finishOneLoad() below, so animations that finish during
    // the call cannot run the callback early.
    mPendingLoads = 1;
    loadAnimationsFromXML(path);
    _finishOneLoad();
}

void SpriteCore::loadAnimationsFromXML(const std::string& path)
{
    FileManager::getInstancePtr()->readFile(path, CreateMemberCallbackPtr(*this, &SpriteCore::_animationFileRead),
                                            PropertyList(), PP_PLAIN_NAME_ONLY);
}

void SpriteCore::_animationFileRead(void* data)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(data);
    SpriteFile file(*read);
    if (file.readFailed())
        return;
    if (!file.parsed())
    {
        if (mPendingLoads == 0 && mLoadCallback)
        {
            SpriteCoreLoadedCallbackParameters parameters{read->path, 4, this};
            mLoadCallback->invoke(&parameters);
        }
        return;
    }
    mPendingLoads += static_cast<int>(file.getAnimations().size());
    for (xmlNodePtr element : file.getAnimations())
        _loadAnimation(element);
}

void SpriteCore::_loadAnimation(_xmlNode* element)
{
    // The load callbacks are bound to the sequence stored in mSequences, so that entry must stay
    // in place until its load has finished.
    SpriteAnimationSequence& sequence = addAnimation(XML::getAttribute(element, "name"));
    sequence.loadFromXML(element, CreateMemberCallbackPtr(*this, &SpriteCore::_animationLoaded));
}

void SpriteCore::_animationLoaded(void*)
{
    _finishOneLoad();
}

void SpriteCore::_finishOneLoad()
{
    --mPendingLoads;
    if (mPendingLoads == 0 && mLoadCallback)
    {
        SharedPtr<Callback> callback = mLoadCallback;
        SpriteCoreLoadedCallbackParameters parameters{mPath, 1, this};
        callback->invoke(&parameters);
    }
}

// ---------------------------------------------------------------------------------------------
// Instances

SpriteInstance::SpriteInstance(const SpriteCore& core)
    : DrawableNode("", 0)
    , mCore(core)
{
}

bool SpriteInstance::playAnimation(const std::string& name, float startTime)
{
    // An unknown name clears the current sequence, after which update() and draw() do nothing.
    mCurrentSequence = mCore.getAnimation(name);
    if (!mCurrentSequence)
        return false;
    mPlaying = true;
    mCurrentTime = startTime;
    mCurrentFrameIndex = SpriteFrames_::frameIndexForStartTime(startTime, mCurrentSequence->getFramesPerSecond(),
                                                               static_cast<int>(mCurrentSequence->getSequenceSize()));
    return true;
}

void SpriteInstance::update(float dt)
{
    if (!mPlaying || !mCurrentSequence || mCurrentSequence->getSequenceSize() == 0)
        return;
    int event = AET_NONE;
    mCurrentTime = mCurrentSequence->updateMarkersAndEvents(
        mCurrentTime, mCurrentTime + mSpeed * (static_cast<float>(mDirection) * dt), event);
    // Loop mode also raises AET_LOOPED but must keep its direction, hence the test of the mode.
    if (event == AET_LOOPED && mCurrentSequence->getPlaybackMode() == APM_PINGPONG)
        mDirection = -mDirection;
    mCurrentFrameIndex = SpriteFrames_::frameIndexForTime(mCurrentTime, mCurrentSequence->getFramesPerSecond(),
                                                          static_cast<int>(mCurrentSequence->getSequenceSize()));
}

void SpriteInstance::draw(SpriteBatch* batch)
{
    // getFrame() needs a valid index, so an empty sequence has to be turned away here; for others
    // the clamping in SpriteFrames_ keeps the index in range.
    if (!mVisible || !mCurrentSequence || mCurrentSequence->getSequenceSize() == 0)
        return;
    const SpriteFrame& frame = mCurrentSequence->getFrame(static_cast<uint32_t>(mCurrentFrameIndex));
    SpriteDrawing::drawFrame(*this, batch, frame, mColor);
}

} // namespace Orvel
