/*
 * Plays frame animations and draws the current frame of the chosen one as a scene node. A
 * SpriteAnimation holds the frames, the clock and the direction; a Sprite keeps animations by
 * name, advances the current one in update(), passes loop and stop results to its event callback
 * and queues the frame in draw(). Loading runs from the file to _animationFileRead(), then one
 * load per Animation element, each ending in _animationLoaded(). mPendingLoads ties these
 * together: the load callback runs when it falls to zero. Parsing and frame arithmetic shared with
 * SpriteAnimationSequence sit in SpriteAnimationLoad and SpriteFrames_.
 */
#include "Graphics/Sprites/Sprite.h"

#include <cmath>

#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "IO/XMLReader.h"
#include "SpriteAnimationLoad.h"
#include "SpriteDrawing.h"
#include "SpriteFile.h"

namespace Orvel
{

// ---------------------------------------------------------------------------------------------
// Animations

SpriteAnimation::SpriteAnimation() = default;

SpriteAnimation::SpriteAnimation(const std::string& name, const SharedPtr<Texture>& texture, const Vector2& size)
    : mName(name)
{
    AnimationFrame frame;
    frame.size = size;
    frame.texture = texture;
    mFrames.push_back(frame);
}

AnimationPlaybackMode SpriteAnimation::_parsePlaybackMode(const std::string& text)
{
    return SpriteFrames_::parsePlaybackMode(text);
}

void SpriteAnimation::_parseXML(_xmlNode* element)
{
    SpriteAnimationLoad<SpriteAnimation>::parse(*this, element);
}

// The callback can run before this returns: an element that names neither an atlas nor a texture
// builds its frames at once.
void SpriteAnimation::loadFromXML(_xmlNode* element, const SharedPtr<Callback>& callback)
{
    SpriteAnimationLoad<SpriteAnimation>::start(*this, element, callback);
}

void SpriteAnimation::_loadedAtlas(void* data)
{
    SpriteAnimationLoad<SpriteAnimation>::loadedAtlas(*this, data);
}

void SpriteAnimation::_loadedTexture(void* data)
{
    SpriteAnimationLoad<SpriteAnimation>::loadedTexture(*this, data);
}

void SpriteAnimation::_finishLoad(int32_t result)
{
    SpriteAnimationLoad<SpriteAnimation>::finish<SpriteAnimationLoadedParameters>(*this, result);
}

void SpriteAnimation::_loadFrames()
{
    // Each import is built once and its copy repeated count times, so a longer showing is just
    // more entries of equal duration. Counts of 3 and 1 at 2 frames per second give 4 entries and
    // a length of 2 seconds; a count of 0 adds none.
    for (const FrameImport& import : mFrameImports)
    {
        const AnimationFrame frame = SpriteFrames_::buildFrame(import);
        mFrames.insert(mFrames.end(), import.count, frame);
    }
    mLength = static_cast<float>(mFrames.size()) / mFramesPerSecond;
    mFrameImports.clear();
    mTextureName.clear();
}

void SpriteAnimation::play(float startTime)
{
    mPlaying = true;
    mCurrentTime = startTime;
    // The start time uses the rounding variant, so a time computed as frame / rate does not land
    // one frame early through float error.
    mCurrentFrameIndex
        = SpriteFrames_::frameIndexForStartTime(startTime, mFramesPerSecond, static_cast<int>(mFrames.size()));
}

void SpriteAnimation::play(float startTime, AnimationPlaybackMode mode, int16_t loops)
{
    play(startTime);
    mPlaybackMode = mode;
    mLoopsRemaining = loops;
}

void SpriteAnimation::stop()
{
    mPlaying = false;
    // play() does not touch the direction, so a ping-pong stopped on its way back has to be turned
    // forward here.
    mDirection = 1;
    mCurrentTime = 0.0f;
    mCurrentFrameIndex = 0;
    mLoopsRemaining = mLoopCount;
}

int SpriteAnimation::update(float dt)
{
    if (mFrames.empty() || !mPlaying)
        return 0;
    const float t = mCurrentTime;
    const float L = mLength;
    // F is the duration of one frame. The examples below take 4 frames at 2 per second: L is 2 and
    // F is 0.5.
    const float F = L / static_cast<float>(mFrames.size());
    float next = t + mSpeed * (static_cast<float>(mDirection) * dt);
    int result = 0;
    if (next >= L)
    {
        switch (mPlaybackMode)
        {
        case APM_PINGPONG:
            mDirection = -1;
            // Folds the overshoot back and steps one frame further, so that the end frame is not
            // shown twice: 2.1 becomes 1.4, which is frame 2 and not frame 3 again.
            next = L + (L - next) - F;
            result = AET_LOOPED;
            break;
        case APM_LOOP:
            // Keeps the overshoot, so the rhythm does not drift: 2.1 becomes 0.1.
            next -= L;
            result = AET_LOOPED;
            break;
        default:
            // Time is pinned to L, so later updates find t equal to L and the stop is reported
            // once.
            result = t < L ? AET_STOPPED : 0;
            next = L;
            break;
        }
    }
    else if (next <= 0.0f)
    {
        switch (mPlaybackMode)
        {
        case APM_PINGPONG:
            mDirection = 1;
            next = F - next;
            result = AET_LOOPED;
            break;
        case APM_LOOP:
            next = L + next;
            result = AET_LOOPED;
            break;
        default:
            result = t > 0.0f ? AET_STOPPED : 0;
            next = L;
            break;
        }
    }
    mCurrentTime = next;
    // At time L the product reaches the frame count, one past the last index; frameIndexForTime()
    // clamps it to the last frame.
    mCurrentFrameIndex = SpriteFrames_::frameIndexForTime(next, mFramesPerSecond, static_cast<int>(mFrames.size()));
    return result;
}

// Returns null when there are no frames; the getters below turn that into neutral values. The
// pointer refers into mFrames and must not be kept across a change to it.
const SpriteAnimation::AnimationFrame* SpriteAnimation::getCurrentFrame() const
{
    if (mFrames.empty())
        return nullptr;
    return &mFrames[static_cast<size_t>(mCurrentFrameIndex)];
}

SharedPtr<Texture> SpriteAnimation::getTexture() const
{
    const AnimationFrame* frame = getCurrentFrame();
    return frame ? frame->texture : SharedPtr<Texture>();
}

Vector2 SpriteAnimation::getFrameSize() const
{
    const AnimationFrame* frame = getCurrentFrame();
    return frame ? frame->size : Vector2::Zero;
}

Vector2 SpriteAnimation::getCurrentFrameOffset() const
{
    const AnimationFrame* frame = getCurrentFrame();
    return frame ? frame->offset : Vector2::Zero;
}

Color SpriteAnimation::getCurrentFrameColor() const
{
    const AnimationFrame* frame = getCurrentFrame();
    return frame ? frame->color : Color::White;
}

Rect SpriteAnimation::getCurrentFrameUVs() const
{
    const AnimationFrame* frame = getCurrentFrame();
    return frame ? SpriteFrames_::frameUVs(*frame) : Rect::UnitRect;
}

// Leaves the outputs untouched when there is no frame, so callers must initialise them.
void SpriteAnimation::projectCurrentFrame(const Vector2& position, float angle, const Vector2& scale,
                                          Vector2& outPosition, float& outAngle, Vector2& outSize, Rect& outUVs,
                                          bool mirrored) const
{
    const AnimationFrame* frame = getCurrentFrame();
    if (!frame)
        return;
    outSize = frame->size * scale;
    outAngle = angle + (mirrored ? -1.0f : 1.0f) * frame->angle;
    // The offset is scaled first, then turned by the passed angle alone: at scale 1, an offset of
    // (1, 0) and a quarter turn move the position by (0, 1).
    const Vector2 o = frame->offset * scale;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    outPosition = position + Vector2(o.x * c - o.y * s, o.y * c + o.x * s);
    outUVs = SpriteFrames_::frameUVs(*frame);
}

// ---------------------------------------------------------------------------------------------
// Sprites

Sprite::Sprite(const std::string& name, const Vector2& position, float angle, const Vector2& scale, int32_t id)
    : DrawableNode(name, id)
{
    setLocalPosition2D(position);
    setLocalScale2D(scale);
    setLocalAngleZ(angle);
}

Sprite::Sprite(const std::string& name, const SharedPtr<Texture>& texture, const Vector2& position, const Vector2& size,
               float angle, const std::string& animationName, int32_t id)
    : DrawableNode(name, id)
{
    setLocalPosition2D(position);
    setLocalAngleZ(angle);
    SharedPtr<SpriteAnimation> animation(new SpriteAnimation(animationName, texture, size));
    addAnimation(animation);
    mCurrentAnimation = animation;
}

Sprite::~Sprite()
{
    mEventCallback.reset();
    mLoadCallback.reset();
    mCurrentAnimation.reset();
    mAnimations.clear();
}

void Sprite::loadFromXML(const std::string& path, const SharedPtr<Callback>& callback)
{
    mLoadCallback = callback;
    mFileName = path;
    // The extra 1 stands for this call itself and keeps the count above zero while elements are
    // being started. If the file is read during the call and its two animations finish at once,
    // the count goes 1, 3, 2, 1, and the _finishOneLoad() below brings it to 0.
    mPendingLoads = 1;
    loadAnimationsFromXML(path);
    _finishOneLoad();
}

void Sprite::loadAnimationsFromXML(const std::string& path)
{
    FileManager::getInstancePtr()->readFile(path, CreateMemberCallbackPtr(*this, &Sprite::_animationFileRead),
                                            PropertyList(), PP_PLAIN_NAME_ONLY);
}

void Sprite::_animationFileRead(void* data)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(data);
    // The elements belong to this object's document, which is freed on return; each animation
    // reads what it needs inside loadFromXML(), before it asks for a texture.
    SpriteFile file(*read);
    if (file.readFailed())
        return;
    if (!file.parsed())
    {
        if (mPendingLoads == 0 && mLoadCallback)
        {
            SpriteLoadedCallbackParameters parameters{read->path, 4, this};
            mLoadCallback->invoke(&parameters);
        }
        return;
    }
    // The elements are counted before the first is started, since a load can finish inside
    // loadFromXML() and could otherwise bring the count to zero early.
    mPendingLoads += static_cast<int>(file.getAnimations().size());
    for (xmlNodePtr element : file.getAnimations())
    {
        SharedPtr<SpriteAnimation> animation(new SpriteAnimation());
        // Must come before loadFromXML(): _animationLoaded() searches mLoading and may run inside
        // that call. The list also holds a reference while the texture is loading.
        mLoading.push_back(animation);
        animation->loadFromXML(element, CreateMemberCallbackPtr(*this, &Sprite::_animationLoaded));
    }
}

void Sprite::_animationLoaded(void* data)
{
    auto* parameters = static_cast<SpriteAnimationLoadedParameters*>(data);
    // The animation is added whether or not its frames could be built.
    for (auto it = mLoading.begin(); it != mLoading.end(); ++it)
    {
        if (it->get() == parameters->animation)
        {
            // Takes a reference before erase() drops the list's own; the loop then ends at once
            // because the iterator is no longer valid.
            SharedPtr<SpriteAnimation> animation = *it;
            mLoading.erase(it);
            addAnimation(animation);
            break;
        }
    }
    _finishOneLoad();
}

void Sprite::_finishOneLoad()
{
    --mPendingLoads;
    if (mPendingLoads == 0 && mLoadCallback)
    {
        // The local copy keeps the callback alive if the handler replaces mLoadCallback, for
        // example by starting another load.
        SharedPtr<Callback> callback = mLoadCallback;
        SpriteLoadedCallbackParameters parameters{mFileName, 1, this};
        callback->invoke(&parameters);
    }
}

SharedPtr<SpriteAnimation> Sprite::addAnimation(const SharedPtr<SpriteAnimation>& animation)
{
    // An animation of the same name is replaced. The first one added becomes current, so a sprite
    // has something to draw without setAnimation().
    mAnimations[animation->getName()] = animation;
    if (mAnimations.size() == 1)
        mCurrentAnimation = animation;
    return animation;
}

// An unknown name returns null and leaves the current animation as it was.
SharedPtr<SpriteAnimation> Sprite::setAnimation(const std::string& name)
{
    auto it = mAnimations.find(name);
    if (it == mAnimations.end())
        return SharedPtr<SpriteAnimation>();
    mCurrentAnimation = it->second;
    return it->second;
}

SharedPtr<SpriteAnimation> Sprite::getAnimation(const std::string& name) const
{
    auto it = mAnimations.find(name);
    return it == mAnimations.end() ? SharedPtr<SpriteAnimation>() : it->second;
}

SharedPtr<SpriteAnimation> Sprite::playAnimation(const std::string& name)
{
    return playAnimation(name, 0.0f);
}

SharedPtr<SpriteAnimation> Sprite::playAnimation(const std::string& name, float startTime)
{
    SharedPtr<SpriteAnimation> animation = setAnimation(name);
    if (!animation)
        return animation;
    animation->play(startTime);
    _reportEvent(AET_BEGAN);
    return animation;
}

SharedPtr<SpriteAnimation> Sprite::playAnimation(const std::string& name, float startTime, AnimationPlaybackMode mode,
                                                 int16_t loops)
{
    SharedPtr<SpriteAnimation> animation = setAnimation(name);
    if (!animation)
        return animation;
    animation->play(startTime, mode, loops);
    _reportEvent(AET_BEGAN);
    return animation;
}

void Sprite::_reportEvent(int type)
{
    if (!mEventCallback)
        return;
    SharedPtr<Callback> callback = mEventCallback;
    SpriteCallbackParameters parameters{this, mCurrentAnimation, type, -1};
    callback->invoke(&parameters);
}

void Sprite::update(float dt)
{
    if (!mCurrentAnimation)
        return;
    const int result = mCurrentAnimation->update(dt);
    if (result == AET_STOPPED || result == AET_LOOPED)
        _reportEvent(result);
}

void Sprite::draw(SpriteBatch* batch)
{
    if (!mVisible || !mCurrentAnimation)
        return;
    const SpriteAnimation::AnimationFrame* frame = mCurrentAnimation->getCurrentFrame();
    if (!frame)
    {
        // An animation without frames (its atlas did not load) queues a quad of size zero.
        SpriteFrame empty;
        SpriteDrawing::drawFrame(*this, batch, empty, mTint);
        return;
    }
    SpriteDrawing::drawFrame(*this, batch, *frame, mTint);
}

Vector2 Sprite::getCurrentSize() const
{
    return mCurrentAnimation ? mCurrentAnimation->getFrameSize() : Vector2::Zero;
}

} // namespace Orvel
