// Touch routing: every finger gets an owner when it goes down (an object that claims it, a cloud,
// or nobody), keeps it while it moves unless it leaves its cloud or its object lets go, and loses
// it when it lifts. A finger on nobody cuts dirt; a finger on a cloud rains.
#include <bit>
#include <cstdint>

#include "Data/GameSettings.h"
#include "Objects/Collectible.h"
#include "Objects/InteractiveObject.h"
#include "Objects/Star.h"
#include "Utilities/AchievementManager.h"
#include "World/World.h"

namespace Dadez
{

namespace
{

// Square root from the float's bit pattern: good to a few per cent, enough for finger travel.
float approximateSqrt(float x)
{
    const int32_t bits = std::bit_cast<int32_t>(x);
    // Halving the distance of the bits from those of 1.0 halves the exponent. 4 gives exactly 2; 2
    // gives 1.5 instead of about 1.414. Zero gives a tiny positive number, about 8e-20, which does
    // not matter in a sum of travel.
    return std::bit_cast<float>(((bits - 0x3f800000) >> 1) + 0x3f800000);
}

constexpr int kSoundTapCloud = 604;
constexpr int kSoundTapCloudDry = 606;
constexpr float kRainFadeInVolume = 0.6f;
constexpr float kRainFadeTime = 0.5f;
constexpr float kBackCutFactor = 1.5f;

// The requests for the rain loop collected while the queue is worked through.
struct RainFadeRequests
{
    bool fadeIn = false;
    bool fadeOut = false;
};

} // namespace

// Touches are queued here and handled later by _processTouchEvents. Kind 0 is down, 1 moved, 2 up.
// While touches are not allowed, lifts are dropped as well.
void World::handleTouchDown(int touchId, const Orvel::Vector2& pos)
{
    if (mTouchesAllowed)
        mTouchEvents.push_back({0, touchId, pos, pos});
}

void World::handleTouchMoved(int touchId, const Orvel::Vector2& pos, const Orvel::Vector2& prevPos)
{
    if (mTouchesAllowed)
        mTouchEvents.push_back({1, touchId, pos, prevPos});
}

void World::handleTouchUp(int touchId, const Orvel::Vector2& pos)
{
    if (mTouchesAllowed)
        mTouchEvents.push_back({2, touchId, pos, pos});
}

// There is one finger for all stars: with several down, the last event handled sets the position,
// and the lift of one clears it even if others remain.
void World::_tellStarsOfFinger(const Orvel::Vector2* finger)
{
    // Stars keep the last finger position while a finger is down (null: the finger lifted).
    for (const auto& record : mObjects)
    {
        auto* star = dynamic_cast<StarSeed*>(record->mObject.get());
        if (star == nullptr)
            continue;
        if (finger != nullptr)
            star->trackPlayerFinger(*finger);
        else
            star->untrackPlayerFinger();
    }
}

void World::_playSound(int group)
{
    playWorldSoundFromGroup(group, mSoundListener);
}

FluidParticle* World::_firstParticleInCell(const Orvel::Vector2& pos) const
{
    if (!mFluidSimulation)
        return nullptr;
    const auto& list = mFluidSimulation->getParticleListForFluidCell(mFluidSimulation->mGrid.getCellForPos(pos));
    return list.empty() ? nullptr : list.front();
}

// Turns a particle into its cloud, or null when it has none or the cloud's slot is not in use. The
// index comes from pointer distance, so the tracker's pointer must point into mClouds; slots
// beyond mLastCloudIndex do not count even if they still look active.
Cloud* World::_liveCloudOf(const FluidParticle* particle)
{
    if (particle == nullptr)
        return nullptr;
    Cloud* cloud = mCloudTracker.cloudOf(*particle);
    if (cloud == nullptr)
        return nullptr;
    const long index = cloud - mCloudTracker.mClouds.data();
    if (index > mCloudTracker.mLastCloudIndex || !cloud->mActive)
        return nullptr;
    return cloud;
}

// A cloud wins over an object. The object argument is written just for TO_Object, so callers set
// it to null first. A hit object without a record in mObjects counts as nobody.
int World::_getTouchOwnerForPos(const Orvel::Vector2& pos, WorldObject*& object)
{
    if (!mObjectWorld)
        return TO_None;
    const LevelObjectWorld::TouchHit hit = mObjectWorld->findTouchOwner(pos);
    if (hit.onCloud)
        return TO_Cloud;
    if (hit.object == nullptr)
        return TO_None;
    for (const auto& record : mObjects)
    {
        if (record->mObject.get() == hit.object)
        {
            object = record.get();
            return TO_Object;
        }
    }
    return TO_None;
}

// Null for an unknown finger as well as for one that holds a cloud or nothing. The record keeps
// ownership of the object.
InteractiveObject* World::heldObject(int touchId) const
{
    const auto found = mTouchOwners.find(touchId);
    if (found == mTouchOwners.end() || found->second.object == nullptr)
        return nullptr;
    return found->second.object->mObject.get();
}

void World::_bounceCloud(const TouchEvent& event)
{
    FluidParticle* p = _firstParticleInCell(event.position);
    // The first particle of the cell decides: if it is of another type, the cloud does not bounce.
    if (p == nullptr || (p->mFluidType != WorldDefs::FT_CloudWater && p->mFluidType != WorldDefs::FT_Cloud))
        return;
    if (Cloud* cloud = _liveCloudOf(p))
        cloud->bounceCloud();
}

bool World::hasFluidInTutorialCloud()
{
    Cloud* cloud = _liveCloudOf(_firstParticleInCell(Orvel::Vector2(8.0f, 28.0f)));
    return cloud != nullptr && cloud->hasWater();
}

// Counts the cells whose centre lies inside the object's shape and how many of them are empty. Of
// 12 such cells, 12 empty means exposed, 5 partial and 0 covered.
void World::_collectibleIsRevealedCheck(WorldObject* collectible)
{
    if (collectible == nullptr || !mGrid || !mMaterialGrid)
        return;
    auto* object = dynamic_cast<Collectible*>(collectible->mObject.get());
    if (object == nullptr)
        return;
    const Orvel::AABB& box = object->getBounds();
    // Rows grow as y falls, so the first cell comes from the box's left and upper edge and the
    // last from its right and lower edge.
    const GridCell first = mGrid->getCellForPos(Orvel::Vector2(box.mMin.x, box.mMax.y));
    const GridCell last = mGrid->getCellForPos(Orvel::Vector2(box.mMax.x, box.mMin.y));
    int counted = 0;
    int open = 0;
    for (int row = first.row; row <= last.row; ++row)
    {
        for (int column = first.column; column <= last.column; ++column)
        {
            const GridCell cell(column, row);
            int shape = -1;
            if (!object->contains(mGrid->getCellPos(cell), shape))
                continue;
            ++counted;
            if (mMaterialGrid->at(cell).material == WorldDefs::MT_Empty)
                ++open;
        }
    }
    // The test for equality comes first, so an object that contains no cell centre, with 0 of 0
    // open, counts as exposed.
    const int state
        = open == counted ? Collectible::ES_Exposed : (open > 0 ? Collectible::ES_Partial : Collectible::ES_Covered);
    object->setExposed(state);
}

// Works through the queued touches in order of arrival. Sound fades are collected and applied once
// at the end, so several fingers do not restart them within one call.
void World::_processTouchEvents(float dt)
{
    // Taking the queue over first means that touches added while these are handled wait for the
    // next call and do not disturb the loop.
    const std::vector<TouchEvent> events = std::move(mTouchEvents);
    mTouchEvents.clear();
    int downOrMoved = 0;
    for (const TouchEvent& event : events)
        downOrMoved += event.kind != 2 ? 1 : 0;
    RainFadeRequests fades;

    auto tell = [&](const TouchListenerRecord& record)
    {
        if (mTouchListener)
        {
            // The listener gets a copy, so changes it makes do not reach the caller's record.
            TouchListenerRecord copy = record;
            mTouchListener->invoke(&copy);
        }
    };
    // The first finger to cut is remembered until it lifts. If a different finger cuts while this
    // batch holds at least two down or move events, outside the sandbox, the achievement is
    // reported.
    auto cutBookkeeping = [&](int touchId)
    {
        if (mCutTouchId == -1)
            mCutTouchId = touchId;
        else if (mCutTouchId != touchId && !GameSettings::currentLevelIsSandbox && downOrMoved >= 2)
            Orvel::AchievementManager::getInstancePtr()->reportAchievement("ACH_EFFICIENT_CUT", -1, 100.0f, true);
        mStrokeCut = true;
        mPlayerInteracted = true;
        mDirtDrawn = true;
    };
    // A finger raining from the cloud it holds: rain, pull the cloud's water, keep the sound.
    auto rainWhileHeld = [&](const TouchEvent& event)
    {
        const bool rained = _rainAtTouchX(event, dt, true, -1);
        // The pull on the cloud's water is added whether or not it rained.
        mCloudWaterMagnets.push_back({WorldDefs::CLOUD_WATER_MAGNET_TOUCH_RADIUS, event.position});
        if (!rained)
        {
            if (mRainLoop.isPlaying())
                fades.fadeOut = true;
            return;
        }
        if (!mRained)
            return;
        // A stopped or paused loop starts from the beginning and asks for a fade-in; one already
        // playing is left alone, so a held finger does not restart it with each move.
        if (mRainLoop.isStopped())
        {
            mRainLoop.play(1.0f);
            fades.fadeIn = true;
        }
        else if (mRainLoop.isPaused())
        {
            mRainLoop.rewind();
            mRainLoop.play(1.0f);
            fades.fadeIn = true;
        }
    };
    // Ends the hold of a finger that goes down again without a lift. It leaves mTouchOwners alone,
    // because the caller overwrites the entry.
    auto liftOwner = [&](const TouchEvent& event, const TouchOwner& owner)
    {
        const bool holdsObject = owner.kind == TO_Object && owner.object != nullptr;
        if (holdsObject && owner.object->mObject)
            owner.object->mObject->handleTouchUp(event.position);
        tell({event.touchId, 2, event.previousPosition, event.position, holdsObject, false, -1});
    };

    for (TouchEvent event : events)
    {
        if (event.kind == 2)
        {
            // Done before the owner is looked up, so the cutting role is freed even when the
            // finger has no entry.
            if (mCutTouchId == event.touchId)
                mCutTouchId = -1;
            const auto found = mTouchOwners.find(event.touchId);
            if (found == mTouchOwners.end())
                continue;
            // Copied because the entry is erased below while the listener still has to be told
            // about it.
            const TouchOwner owner = found->second;
            if (owner.kind == TO_Object && owner.object != nullptr && owner.object->mObject)
                owner.object->mObject->handleTouchUp(event.position);
            // These two flags are shared by all fingers, so one finger's lift resets them for the
            // others too.
            mTouchStartedOnCloud = false;
            mRainFromStoredParticle = false;
            mTouchOwners.erase(found);
            mTouchTravel.erase(event.touchId);
            if (mDigLoop.isPlaying())
                mDigLoop.pause();
            if (mRainLoop.isPlaying())
                fades.fadeOut = true;
            // A stroke counts once, at the lift, however many moves of it cut dirt.
            if (mStrokeCut)
            {
                ++mCutStrokeCount;
                mStrokeCut = false;
            }
            _tellStarsOfFinger(nullptr);
            if (mGameState)
                mGameState->_notifyTouch();
            tell({event.touchId, 2, event.previousPosition, event.position,
                  owner.kind == TO_Object && owner.object != nullptr, false, -1});
            continue;
        }

        if (event.kind == 0)
        {
            const auto previous = mTouchOwners.find(event.touchId);
            // The earlier lift may have been dropped while touches were not allowed; the old owner
            // is told now, before the new one takes the entry.
            if (previous != mTouchOwners.end())
                liftOwner(event, previous->second);
            WorldObject* object = nullptr;
            TouchOwner owner;
            owner.kind = _getTouchOwnerForPos(event.position, object);
            bool cutDirt = false;
            bool onCloud = false;
            int objectKind = -1;
            if (owner.kind == TO_Cloud)
            {
                mTouchStartedOnCloud = true;
                _bounceCloud(event);
                // While the lock is on, a tap still bounces the cloud but makes no rain, just the
                // dry sound.
                if (mTapLock)
                {
                    _playSound(kSoundTapCloudDry);
                }
                else
                {
                    _generateRandomTapSequenceForRain(event);
                    const bool rained = _rainAtTouchX(event, dt, false, event.rainColumns[0]);
                    mThrowOutLock = true;
                    mTapLock = true;
                    mTapSequences[event] = 2;
                    _playSound(rained ? kSoundTapCloud : kSoundTapCloudDry);
                }
                mPlayerInteracted = true;
                onCloud = true;
            }
            else if (owner.kind == TO_Object)
            {
                InteractiveObject* target = object != nullptr ? object->mObject.get() : nullptr;
                // An object that does not take touches leaves the finger with nobody. This event
                // cuts nothing, but the finger's next move can.
                if (target != nullptr && target->isInteractive())
                {
                    owner.object = object;
                    target->handleTouchDown(event.position);
                    mPlayerInteracted = true;
                    objectKind = target->getInteractiveType();
                }
                else
                {
                    owner = TouchOwner();
                }
            }
            else
            {
                // Both ends are the same point, so a tap clears a spot the size of the capsule's
                // round end.
                cutDirt = !_clearMaterialInCapsule(mMaterialGrid.get(), event.position, event.position).empty();
                if (cutDirt)
                    cutBookkeeping(event.touchId);
                else if (mIsBonusLevel)
                    _blowBreezeAtFinger(event.position);
            }
            // Stored even for nobody: moves and lifts of a finger without an entry are ignored.
            mTouchOwners[event.touchId] = owner;
            mTouchTravel[event.touchId] = 0.0f;
            _tellStarsOfFinger(&event.position);
            tell({event.touchId, 0, event.position, event.position, cutDirt || owner.kind != TO_None, onCloud,
                  objectKind});
            continue;
        }

        const auto found = mTouchOwners.find(event.touchId);
        if (found == mTouchOwners.end())
            continue;
        TouchOwner& owner = found->second;
        const Orvel::Vector2 move = event.position - event.previousPosition;
        float& travel = mTouchTravel[event.touchId];
        travel += approximateSqrt(move.lengthSquared());
        bool converted = false;
        Orvel::Vector2 backCut;
        // A cloud's finger is let go once it has travelled far enough and is over neither cloud
        // nor object. The owner changes before the branches below, so this same move can already
        // cut.
        if (owner.kind == TO_Cloud && travel >= WorldDefs::TOUCH_CONVERSION_DISTANCE)
        {
            WorldObject* ignored = nullptr;
            if (_getTouchOwnerForPos(event.position, ignored) == TO_None)
            {
                owner = TouchOwner();
                if (mRainLoop.isPlaying())
                    fades.fadeOut = true;
                const float length = move.length();
                const Orvel::Vector2 direction = length > 1e-8f ? move / length : move;
                // Reaches back along the move to cover ground crossed while the finger still
                // belonged to the cloud: a conversion distance of 2 gives a cut 3 units long. It
                // is applied below only if the move itself cut something.
                backCut = direction * (WorldDefs::TOUCH_CONVERSION_DISTANCE * kBackCutFactor);
                converted = true;
            }
        }
        bool cutDirt = false;
        if (owner.kind == TO_Cloud)
        {
            mPlayerInteracted = true;
            if (!mThrowOutLock)
                rainWhileHeld(event);
        }
        else if (owner.kind == TO_Object)
        {
            InteractiveObject* held = owner.object != nullptr ? owner.object->mObject.get() : nullptr;
            if (held != nullptr)
            {
                held->handleTouchMoved(event.position, event.previousPosition);
                mPlayerInteracted = true;
                WorldObject* now = nullptr;
                const int kind = _getTouchOwnerForPos(event.position, now);
                // handleLostTouch is asked just when the finger is no longer on its object; a true
                // answer keeps the hold. Otherwise the finger passes to an interactive object
                // under it, or to nobody.
                if (!(kind == TO_Object && now == owner.object) && !held->handleLostTouch())
                {
                    if (kind == TO_Object && now != nullptr && now->mObject && now->mObject->isInteractive())
                        owner = {TO_Object, now};
                    else
                        owner = TouchOwner();
                }
            }
        }
        else
        {
            // The capsule runs from the previous position to the new one, so a fast finger leaves
            // no gaps between events.
            cutDirt = !_clearMaterialInCapsule(mMaterialGrid.get(), event.previousPosition, event.position).empty();
            if (cutDirt)
            {
                cutBookkeeping(event.touchId);
                if (converted)
                    _clearMaterialInCapsule(mMaterialGrid.get(), event.position, event.position - backCut);
            }
            else if (mStrokeCut)
            {
                // A stroke that has cut does not start raining.
            }
            else if (mFluidSimulation && mFluidSimulation->positionInFluid(event.position))
            {
                mRainFromStoredParticle = false;
                if (!mThrowOutLock)
                {
                    rainWhileHeld(event);
                    // From now on the finger counts as a cloud's and its moves rain. Its travel is
                    // not reset, so it may be let go as soon as it is over nothing.
                    owner.kind = TO_Cloud;
                }
            }
            else if (mIsBonusLevel && !(mBreezeCooldown > 0.0f))
            {
                // The cooldown starts only after a breeze has really blown, so a failed try can be
                // repeated on the next move.
                if (_blowBreezeAtFinger(event.position))
                    mBreezeCooldown = BREEZE_COOLDOWN;
            }
            else if (mTouchStartedOnCloud)
            {
                // Reached when the touch began on a cloud and the finger is now over neither dirt
                // nor fluid: the rain goes on, with this flag set for _rainAtTouchX to find.
                mRainFromStoredParticle = true;
                if (!mThrowOutLock)
                {
                    rainWhileHeld(event);
                    owner.kind = TO_Cloud;
                }
            }
        }
        _tellStarsOfFinger(&event.position);
        tell({event.touchId, 1, event.previousPosition, event.position,
              cutDirt || (owner.kind == TO_Object && owner.object != nullptr), false, -1});
    }

    if (fades.fadeIn)
    {
        // The loop was started at full volume, so it is silenced before it fades up.
        mRainLoop.setVolume(0.0f);
        mRainLoop.fadeTo(kRainFadeInVolume, kRainFadeTime, false);
    }
    // Comes after the fade-in, so when both were asked for in one call the fade-out is the last to
    // be issued.
    if (fades.fadeOut)
        mRainLoop.fadeTo(0.0f, kRainFadeTime, true);
}

} // namespace Dadez
