/*
 * Carries a placed level object through each step: it moves the object, keeps its collision shapes
 * in place, updates its sprites and loop sounds, follows touches and draws its layers. In update,
 * gravity, the motor state and dragging settle the velocity, the position is integrated, the motor
 * and constraints then act on the result, and the world shapes are brought up to date last. Touch
 * moves set a target that the next update turns into velocity. Sprites are owned by two lists and
 * also hang in the scene graph, so they are detached before they are released. Object kinds change
 * the behaviour through the virtual methods, several of which are empty here.
 */
#include "Objects/InteractiveObject.h"
#include "Data/DadezConstants.h"

#include <cmath>

#include "Graphics/SpriteBatch.h"
#include "Graphics/Sprites/Sprite.h"
#include "Utilities/SoundEffectInstance.h"
#include "Utilities/SoundManager.h"

#include "Objects/ObjectMath.h"
#include "Objects/ObjectTuning.h"

namespace Dadez
{

namespace
{

// Indexed by InteractiveType, so the order must match the enum. A kind added there without a name
// here would leave a null pointer at the end.
const char* const kInteractiveTypeNames[IT_Count]
    = {"IT_Base",   "IT_Collectible", "IT_Door",          "IT_Generator",     "IT_Portal",    "IT_Spout", "IT_Star",
       "IT_Switch", "IT_Pipe",        "IT_WindGenerator", "IT_WindDecayZone", "IT_Toadstool", "IT_Plant"};

// Accepts a null sound, because the loops are missing until _gotSE has delivered them.
bool soundIsPlaying(const Orvel::SharedPtr<Orvel::SoundEffectInstance>& sound)
{
    return sound && sound->getState() == Orvel::SoundEffectInstance::STATE_PLAYING;
}

// Detaches a node from whatever parent it has.
void detachNode(Orvel::PCSNode* node)
{
    if (node && node->getParent())
        node->getParent()->removeChild(node);
}

} // namespace

InteractiveObject::InteractiveObject(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale, bool on,
                                     bool interactive)
    : Orvel::Node("InteractiveObject", -1)
    , mInteractive(interactive)
    , mOn(on)
    , mBrokenSpeedMultiplier(DadezConstants::BROKEN_SWITCH_SPEED_MULTIPLIER)
    , mPinMinAngle(-ObjectTuning::kPi * 0.5f)
    , mPinMaxAngle(ObjectTuning::kPi * 0.5f)
    , mMaxDragVelocity(DadezConstants::INTERACTIVE_OBJECT_MAX_DRAG_VEL)
{
    setLocalPosition2D(position);
    setLocalAngleZ(angle);
    setLocalScale2D(scale);
    // Taken after the transform is set, so that the first step does not measure a jump from the
    // origin, which would raise the pitch of the loop sounds.
    mLastPosition = getWorldPosition2D();
    mLastAngle = getWorldAngleZ();
    mImpactPosition = mLastPosition;
    // Both loops are requested here and handed over through _gotSE; until then their pointers are
    // null and the sound code passes over them.
    Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr();
    sounds->newSoundFromGroup(ObjectTuning::kSoundMotorLoop,
                              Orvel::CreateMemberCallbackPtr(*this, &InteractiveObject::_gotSE), Orvel::PropertyList());
    sounds->newSoundFromGroup(ObjectTuning::kSoundBrokenMotorLoop,
                              Orvel::CreateMemberCallbackPtr(*this, &InteractiveObject::_gotSE), Orvel::PropertyList());
    mStartAngle = getLocalAngleZ();
}

InteractiveObject::~InteractiveObject()
{
    // Each sprite leaves its parent before the lists are cleared, since clearing frees it and the
    // parent would be left with a dangling child.
    for (auto it = mBackgroundSprites.rbegin(); it != mBackgroundSprites.rend(); ++it)
        detachNode(it->sprite.get());
    for (auto it = mForegroundSprites.rbegin(); it != mForegroundSprites.rend(); ++it)
        detachNode(it->sprite.get());
    mBackgroundSprites.clear();
    mForegroundSprites.clear();
    // Pump nodes sit between the object and its sprites, so they are taken out after the sprites
    // have been detached from them.
    for (auto it = mPumps.rbegin(); it != mPumps.rend(); ++it)
        detachNode(it->node.get());
    for (auto it = mBackgroundPumps.rbegin(); it != mBackgroundPumps.rend(); ++it)
        detachNode(it->node.get());
    mPumps.clear();
    mBackgroundPumps.clear();
    // Objects attached under this one are not owned: they only lose their parent link.
    while (getFirstChild())
        removeChild(getFirstChild());
    // The object's own parent must not keep a link to it once it is gone.
    detachNode(this);
}

const char* InteractiveObject::getInteractiveTypeName(int type)
{
    // The cast turns a negative value into a very large one, so a single comparison rejects both
    // -1 and 13.
    if (static_cast<unsigned>(type) < static_cast<unsigned>(IT_Count))
        return kInteractiveTypeNames[type];
    return "IT_unknown";
}

// One callback serves both requests; the group id tells which loop has arrived, and other ids are
// ignored.
void InteractiveObject::_gotSE(void* parameters)
{
    auto* loaded = static_cast<Orvel::SoundManager::GroupSoundLoadedParameters*>(parameters);
    if (loaded->mGroupId == ObjectTuning::kSoundMotorLoop)
        mMotorSound = loaded->mInstance;
    else if (loaded->mGroupId == ObjectTuning::kSoundBrokenMotorLoop)
        mBrokenMotorSound = loaded->mInstance;
}

// An object that has not been given a world can still be heard: it plays straight through the
// sound manager.
void InteractiveObject::_playSound(int group) const
{
    if (mWorld)
        mWorld->playSound(group);
    else
        Orvel::SoundManager::getInstancePtr()->playSoundFromGroup(static_cast<unsigned>(group), 1.0f, 1.0f);
}

bool InteractiveObject::_transformIsStale() const
{
    // Compared with the transform itself rather than the node's stale flags: any read of the world
    // position clears those flags, which would leave the shapes behind the object.
    return !mShapeTransformKnown || getWorldPosition2D() != mShapePosition || getWorldAngleZ() != mShapeAngle
        || getWorldScale2D() != mShapeScale;
}

// ---- sprites ----

void InteractiveObject::addSprite(Orvel::Sprite* sprite, const Orvel::Vector2& offset, float angle,
                                  const Orvel::Vector2& scale, bool foreground, DrawLayer layer)
{
    sprite->setLocalPosition2D(offset);
    sprite->setLocalAngleZ(angle);
    sprite->setLocalScale2D(scale);
    SpriteInfo info;
    // The list entry becomes the owner, so the caller must not delete the sprite afterwards.
    info.sprite.reset(sprite);
    info.layer = layer;
    (foreground ? mForegroundSprites : mBackgroundSprites).push_back(std::move(info));
    addChild(sprite);
}

// Each sprite is detached from its actual parent, which may be a pump node rather than this
// object. The pump nodes themselves stay.
void InteractiveObject::removeAllSprites()
{
    for (std::vector<SpriteInfo>* list : {&mBackgroundSprites, &mForegroundSprites})
    {
        while (!list->empty())
        {
            detachNode(list->back().sprite.get());
            list->pop_back();
        }
    }
}

Orvel::Sprite* InteractiveObject::getForegroundSprite(int index) const
{
    // Indices often come from properties or default to -1, so one outside the list gives null
    // instead of reading past the end. Callers have to test the result.
    if (index < 0 || static_cast<size_t>(index) >= mForegroundSprites.size())
        return nullptr;
    return mForegroundSprites[static_cast<size_t>(index)].sprite.get();
}

Orvel::Sprite* InteractiveObject::getBackgroundSprite(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mBackgroundSprites.size())
        return nullptr;
    return mBackgroundSprites[static_cast<size_t>(index)].sprite.get();
}

// The background list is asked first. With two background and three foreground sprites, index 1
// measures a background sprite and index 2 a foreground one. An index in neither list gives a zero
// size.
Orvel::Vector2 InteractiveObject::getSpriteWorldSizeAt(int index) const
{
    Orvel::Sprite* sprite = getBackgroundSprite(index);
    if (!sprite)
        sprite = getForegroundSprite(index);
    if (!sprite)
        return Orvel::Vector2::Zero;
    return sprite->getCurrentSize() * sprite->getWorldScale2D();
}

bool InteractiveObject::getGearPosition(Orvel::Vector2& out) const
{
    // The gear is taken to be the last foreground sprite, and a lone sprite does not count as one.
    // On false, out is left untouched.
    if (mForegroundSprites.size() < 2)
        return false;
    out = mForegroundSprites.back().sprite->getWorldPosition2D();
    return true;
}

void InteractiveObject::_playForegroundAnimationIfNew(int index, const std::string& name)
{
    Orvel::Sprite* sprite = getForegroundSprite(index);
    if (!sprite)
        return;
    const auto& current = sprite->getCurrentAnimation();
    if (current && current->getName() == name)
        return;
    sprite->playAnimation(name);
}

// ---- time queue ----

void InteractiveObject::addTimeQueueEntry(bool on, float duration)
{
    // Only the first entry sets the state at once; later ones just join the end of the cycle.
    if (mTimeQueue.empty())
        mOn = on;
    mTimeQueue.push_back(TimerSetting{on, duration});
}

void InteractiveObject::_advanceTimeQueue(float dt)
{
    if (mTimeQueue.empty())
        return;
    mTimeQueueTime += dt;
    const TimerSetting& current = mTimeQueue[static_cast<size_t>(mTimeQueueIndex)];
    // The time left over goes to the next entry, so the cycle does not drift: a duration of 2.0
    // passed at 2.1 starts the next entry at 0.1. At most one entry is passed per step, and the
    // last wraps round to the first.
    if (current.duration < mTimeQueueTime)
    {
        mTimeQueueTime -= current.duration;
        mTimeQueueIndex = (mTimeQueueIndex + 1) % static_cast<int>(mTimeQueue.size());
    }
}

// ---- the step ----

void InteractiveObject::preUpdate(float /*dt*/)
{
}

void InteractiveObject::_updateDrag(float dt)
{
    // The step length is a divisor below, so an empty step must not get that far.
    if (!mDraggable || !mDragging || dt <= 0.0f)
        return;
    // The velocity that would reach the target in exactly one step, before the limit is applied.
    Orvel::Vector2 velocity = (mDragTarget - getWorldPosition2D()) / dt;
    const float length = velocity.length();
    if (length > mMaxDragVelocity && length > 1e-8f)
        velocity *= mMaxDragVelocity / length;
    // Covers nine tenths of the way, so the object closes in on the target smoothly: 1 unit away
    // with a step of 0.1 gives 10, then 9, and a move of 0.9 if the limit allows it.
    mVelocity = velocity * 0.9f;
}

void InteractiveObject::update(float dt)
{
    // A running motor clears the velocity, so that gravity and motion left from earlier steps do
    // not add to the movement it makes.
    if (!mMotorOn)
        mVelocity += mGravityDirection * (DadezConstants::GRAVITY_MAG * mGravityScale * dt);
    else
        mVelocity = Orvel::Vector2::Zero;
    _advanceTimeQueue(dt);
    // Has to follow the gravity step: dragging assigns the velocity instead of adding to it, so a
    // held object does not sag.
    _updateDrag(dt);
    if (mVelocity.x != 0.0f || mVelocity.y != 0.0f)
        setLocalPosition2D(getLocalPosition2D() + mVelocity * dt);
    if (mAngularVelocity != 0.0f)
        setLocalAngleZ(getLocalAngleZ() + mAngularVelocity * dt);
    // The motor and then the constraints run after the integration and so have the last word on
    // the transform. The shapes come after both; computed earlier, they would lag behind the
    // object.
    _updateMotor(dt);
    _applyConstraints();
    _updateGlobalShape(false, false);
    // Damping is applied per step, not per second: at 0.99 about 55 percent of the speed is left
    // after 60 steps, so a different step rate changes how far things coast.
    mVelocity *= mVelDamping;
    mAngularVelocity *= mOmegaDamping;
    for (SpriteInfo& info : mForegroundSprites)
        info.sprite->update(dt);
    for (SpriteInfo& info : mBackgroundSprites)
        info.sprite->update(dt);
    // Must run before mLastPosition is renewed below, because the pitch depends on the distance
    // moved since the last step.
    _updateLoopSounds();
    if (mOn)
    {
        for (std::vector<PumpInfo>* pumps : {&mPumps, &mBackgroundPumps})
        {
            for (size_t i = 0; i < pumps->size(); ++i)
            {
                // Neighbouring pumps are a quarter turn apart, and width and height change in
                // opposite directions. When the first pump is at 1.2 by 0.8, the second is at 1 by
                // 1.
                const float s = 0.2f * std::sin(static_cast<float>(i) * ObjectTuning::kPi * 0.5f + 10.0f * mPumpTime);
                (*pumps)[i].node->setLocalScale2D(Orvel::Vector2(1.0f + s, 1.0f - s));
            }
        }
    }
    mLastPosition = getWorldPosition2D();
    mLastAngle = getLocalAngleZ();
}

void InteractiveObject::_updateLoopSounds()
{
    if (mMute)
        return;
    // Rises with the distance covered in this step and stops at 1.5: a move of 0.2 gives 1.2, a
    // move of 3 gives 1.5.
    const float pitch = 1.0f + std::min(0.5f, getWorldPosition2D().distance(mLastPosition));
    for (auto* sound : {&mMotorSound, &mBrokenMotorSound})
    {
        if (soundIsPlaying(*sound))
            (*sound)->setPitch(pitch);
    }
    if (!mMotorOn)
    {
        for (auto* sound : {&mMotorSound, &mBrokenMotorSound})
        {
            if (soundIsPlaying(*sound))
                (*sound)->pause();
        }
        return;
    }
    // The two loops exclude each other. mBrokenRun picks the one that should sound, and the other
    // is paused below if it was playing.
    Orvel::SharedPtr<Orvel::SoundEffectInstance>& active = mBrokenRun ? mBrokenMotorSound : mMotorSound;
    Orvel::SharedPtr<Orvel::SoundEffectInstance>& other = mBrokenRun ? mMotorSound : mBrokenMotorSound;
    // Runs every step, so it acts on the state: a stopped loop starts, a paused one resumes, and
    // one already playing is left alone.
    if (active)
    {
        const auto state = active->getState();
        if (state == Orvel::SoundEffectInstance::STATE_STOPPED)
            active->play(1.0f);
        else if (state == Orvel::SoundEffectInstance::STATE_PAUSED)
            active->resume();
    }
    if (soundIsPlaying(other))
        other->pause();
}

void InteractiveObject::stopSounds()
{
    if (!mMute && soundIsPlaying(mMotorSound))
        mMotorSound->pause();
}

// ---- touch ----

bool InteractiveObject::handleTouchDown(const Orvel::Vector2& worldPoint)
{
    // An object that cannot be dragged still accepts the touch; it just starts no drag.
    if (!mDraggable)
        return true;
    mDragging = true;
    mDragMoved = false;
    mDragOffset = worldPoint - getWorldPosition2D();
    // Aiming at the present position gives a drag velocity of zero, so the object stays put until
    // the finger moves.
    mDragTarget = getWorldPosition2D();
    mVelocity = Orvel::Vector2::Zero;
    for (int index : mTouchSprites)
    {
        if (Orvel::Sprite* sprite = getForegroundSprite(index))
            sprite->playAnimation("TOUCHED");
    }
    return true;
}

void InteractiveObject::handleTouchMoved(const Orvel::Vector2& worldPoint, const Orvel::Vector2& /*previous*/)
{
    if (!mDraggable || !mDragging)
        return;
    // The first move only takes a new grip at the finger's present place. Without it, the distance
    // between the touch and the first reported move would show as a jump.
    if (!mDragMoved)
    {
        mDragMoved = true;
        mDragOffset = worldPoint - getWorldPosition2D();
        mDragTarget = getWorldPosition2D();
        mVelocity = Orvel::Vector2::Zero;
        return;
    }
    // Keeps the grip point under the finger: gripped at (5, 3) with the object at (4, 3), the
    // offset is (1, 0), so a finger at (7, 3) gives the target (6, 3).
    mDragTarget = worldPoint - mDragOffset;
}

bool InteractiveObject::handleTouchUp(const Orvel::Vector2& /*worldPoint*/)
{
    if (!mDraggable)
        return false;
    mDragging = false;
    // The object stops where it is released instead of flying on at its drag speed.
    mVelocity = Orvel::Vector2::Zero;
    for (int index : mTouchSprites)
    {
        if (Orvel::Sprite* sprite = getForegroundSprite(index))
            sprite->playAnimation("IDLE");
    }
    return false;
}

bool InteractiveObject::handleLostTouch()
{
    return true;
}

float InteractiveObject::getTouchRadiusSlop() const
{
    return DadezConstants::INTERACTIVE_OBJECT_TOUCH_SLOP_RADIUS;
}

bool InteractiveObject::shouldOccludeVacuums() const
{
    return true;
}

// Empty here. A kind that keeps pointers to other objects overrides it to drop them, as Generator
// does with its doors.
void InteractiveObject::notifyObjectDestroyed(InteractiveObject* /*other*/)
{
}

void InteractiveObject::objectHasCollided(int /*shape*/, InteractiveObject* /*other*/)
{
}

void InteractiveObject::_initFromXML(_xmlDoc* /*document*/, _xmlNode* /*root*/)
{
}

void InteractiveObject::_initFinished()
{
}

void InteractiveObject::_spriteHasLoaded(Orvel::Sprite* /*sprite*/)
{
}

// ---- drawing ----

void InteractiveObject::_drawSpriteList(std::vector<SpriteInfo>& list, Orvel::SpriteBatch* batch, DrawLayer layer)
{
    for (SpriteInfo& info : list)
    {
        // Each call draws a single layer in list order, so the caller has to go through the layers
        // to get every visible sprite.
        if (info.layer == layer && info.sprite->isVisible())
            info.sprite->draw(batch);
    }
}

void InteractiveObject::_drawDebug(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth)
{
    // Tied to one layer, so the outlines are not repeated when an object is drawn layer by layer.
    if (layer != DL_Front || !debug)
        return;
    debugDrawShapes(batch, Orvel::Color::Yellow, lineWidth);
    debugDrawConstraints(batch, lineWidth);
}

void InteractiveObject::drawBackground(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth)
{
    _drawSpriteList(mBackgroundSprites, batch, layer);
    // The debug view takes precedence, as it already outlines every shape. Otherwise the vacuum
    // view outlines the last shape in cyan; if its world shape has not been computed yet, the
    // index check in debugDrawShape draws nothing.
    if (layer == DL_Front && debug)
        _drawDebug(batch, layer, debug, lineWidth);
    else if (layer == DL_Front && mWorld && mWorld->isVacuumViewOn() && mVacuumShapeIndex >= 0 && !mShapes.empty())
        debugDrawShape(static_cast<int>(mShapes.size()) - 1, batch, Orvel::Color::Cyan, lineWidth,
                       Orvel::Vector2::Zero);
}

void InteractiveObject::draw(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth)
{
    _drawSpriteList(mForegroundSprites, batch, layer);
    _drawDebug(batch, layer, debug, lineWidth);
}

void InteractiveObject::debugDrawShape(int index, Orvel::SpriteBatch* batch, const Orvel::Color& colour,
                                       float lineWidth, const Orvel::Vector2& offset) const
{
    // Checked against the world shapes, which are the ones drawn, not against the local ones.
    if (index < 0 || static_cast<size_t>(index) >= mGlobalShapes.size())
        return;
    const Polygon& shape = mGlobalShapes[static_cast<size_t>(index)];
    for (size_t i = 0; i < shape.size(); ++i)
    {
        const Orvel::Vector2& a = shape[i];
        // The remainder closes the outline: with four points, the last edge joins point 3 to point
        // 0.
        const Orvel::Vector2& b = shape[(i + 1) % shape.size()];
        batch->drawLineColored(1000, a + offset, b + offset, lineWidth, colour);
    }
}

void InteractiveObject::debugDrawShapes(Orvel::SpriteBatch* batch, const Orvel::Color& colour, float lineWidth) const
{
    for (size_t i = 0; i < mGlobalShapes.size(); ++i)
        debugDrawShape(static_cast<int>(i), batch, colour, lineWidth, Orvel::Vector2::Zero);
}

void InteractiveObject::debugDrawConstraints(Orvel::SpriteBatch* batch, float lineWidth) const
{
    if (mConstraintType == 2)
    {
        // Swings the pin offset round the pin, so the magenta lines show the two limits of the
        // swing and the green one the current angle.
        auto armAt = [this](float angle) { return mPinPosition + rotateVector(mPinOffset, angle); };
        batch->drawLineColored(1000, mPinPosition, armAt(mPinMinAngle), lineWidth, Orvel::Color::Magenta);
        batch->drawLineColored(1000, mPinPosition, armAt(mPinMaxAngle), lineWidth, Orvel::Color::Magenta);
        batch->drawLineColored(1000, mPinPosition, armAt(mPinAngle), lineWidth, Orvel::Color::Green);
    }
    else if (mConstraintType == 1 && mPath.size() > 1)
    {
        for (size_t i = 0; i + 1 < mPath.size(); ++i)
            batch->drawLineColored(1000, mPath[i], mPath[i + 1], lineWidth, Orvel::Color::Green);
        // An open path has no edge from its last point back to its first.
        if (mPathIsClosed)
            batch->drawLineColored(1000, mPath.back(), mPath.front(), lineWidth, Orvel::Color::Green);
    }
}

void InteractiveObject::debugDrawAABB(Orvel::SpriteBatch* batch, const Orvel::Color& colour, float lineWidth) const
{
    // Bounds that are not valid have no usable size or centre, so nothing is drawn.
    if (!mBounds.isValid())
        return;
    const Orvel::Vector2 size = mBounds.getSize();
    const Orvel::Vector2 centre = mBounds.getCenter();
    batch->drawQuadColored(1000, Orvel::Vector2(centre.x, mBounds.mMin.y), 0.0f,
                           Orvel::Vector2(size.x * 1.25f, lineWidth), colour);
    batch->drawQuadColored(1000, Orvel::Vector2(centre.x, mBounds.mMax.y), 0.0f,
                           Orvel::Vector2(size.x * 1.25f, lineWidth), colour);
    batch->drawQuadColored(1000, Orvel::Vector2(mBounds.mMin.x, centre.y), 0.0f,
                           Orvel::Vector2(lineWidth, size.y * 1.25f), colour);
    batch->drawQuadColored(1000, Orvel::Vector2(mBounds.mMax.x, centre.y), 0.0f,
                           Orvel::Vector2(lineWidth, size.y * 1.25f), colour);
}

} // namespace Dadez
