/*
 * Runs a buried item's exposure, collection and animation as a small state machine stepped by
 * update. setExposed only records the state and raises mCollectPending; the next update invokes
 * the callback and starts the fade. mFadeTime holds the phase: below zero while not collected,
 * then 0 to 1 while fading, after which mShouldDestroy is set. Background sprite 0 is the item and
 * sprite 1 the shine, and either may be missing.
 */
#include "Objects/Collectible.h"
#include "Data/DadezConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Graphics/Sprites/Sprite.h"

namespace Dadez
{

namespace
{

const Orvel::Color kGhostColor(0.5f, 0.5f, 0.5f, 0.5f);
const Orvel::Color kTransparent(0, 0, 0, 0);

float randomWobbleStep()
{
    // The remainder 0 to 10000 maps to a step of 0.01 to 0.015, so no item stands still; 4000
    // gives 0.012. The second draw picks the direction.
    float step = static_cast<float>(std::rand() % 10001) * 5e-7f + 0.01f;
    if (std::rand() % 2 == 0)
        step = -step;
    return step;
}

} // namespace

Collectible::Collectible(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale)
    : InteractiveObject(position, angle, scale, false, true)
    , mWobbleStep(randomWobbleStep())
{
    mInteractiveType = IT_Collectible;
}

void Collectible::setProperties(const Orvel::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    if (const Orvel::Property* p = properties.getValueForKey("CollectibleID"))
    {
        mCollectibleID = p->asString();
        // The world answers from the player's database; the id reaches it only as a value.
        if (mWorld && mWorld->isCollectibleFound(mCollectibleID))
            turnToGhost();
    }
}

void Collectible::setExposed(int state)
{
    // Repeating a state must not restart mAnimTime, or the shine would be held at the start of its
    // swing.
    if (state == mExposedState)
        return;
    mExposedState = state;
    mAnimTime = 0.0f;
    if (state == ES_Exposed)
        mCollectPending = true;
}

void Collectible::turnToGhost()
{
    // mAlphaScale below matches this tint, so a ghost's fade starts at (1 - 0) * 0.5 = 0.5 without
    // a jump in brightness.
    mColor = kGhostColor;
    for (int i = 0; i < 2; ++i)
    {
        if (Orvel::Sprite* sprite = getBackgroundSprite(i))
            sprite->setTint(mColor);
    }
    mAlphaScale = 0.5f;
    mIsGhost = true;
}

Orvel::Vector2 Collectible::getSpriteWorldSize() const
{
    Orvel::Sprite* shine = getBackgroundSprite(1);
    return shine ? shine->getCurrentSize() * shine->getWorldScale2D() : Orvel::Vector2::Zero;
}

void Collectible::_initFinished()
{
    // _animate scales from this saved value; scaling the current one would compound from frame to
    // frame.
    if (Orvel::Sprite* shine = getBackgroundSprite(1))
        mShineBaseScale = shine->getLocalScale2D();
}

bool Collectible::handleTouchDown(const Orvel::Vector2& worldPoint)
{
    if (mFadeTime < 0.0f)
    {
        mTapPosition = worldPoint;
        mTapTimer = DadezConstants::COLLECTIBLE_TAP_DURATION;
    }
    return true;
}

void Collectible::handleTouchMoved(const Orvel::Vector2& /*worldPoint*/, const Orvel::Vector2& /*previous*/)
{
}

bool Collectible::handleTouchUp(const Orvel::Vector2& /*worldPoint*/)
{
    return false;
}

bool Collectible::handleLostTouch()
{
    return true;
}

void Collectible::particleHasCollided(ObjectFluids& /*fluids*/, ObjectParticle& /*particle*/, int /*shape*/,
                                      bool& consumed)
{
    // Fluid passes through collectibles.
    consumed = false;
}

void Collectible::update(float dt)
{
    InteractiveObject::update(dt);
    mAnimTime += dt;
    mTapTimer -= dt;
    Orvel::Sprite* item = getBackgroundSprite(0);
    Orvel::Sprite* shine = getBackgroundSprite(1);
    // Runs ahead of the collect step below, so a fade begun in this update first advances in the
    // next one.
    if (mFadeTime >= 0.0f && !mFadeDone)
    {
        mFadeTime += dt;
        if (mFadeTime >= 1.0f)
        {
            if (shine)
                shine->setTint(kTransparent);
            mFadeDone = true;
            mShouldDestroy = true;
        }
        else
        {
            // At mFadeTime 0.25 a normal item gets 0.75 and a ghost 0.375.
            const float c = (1.0f - mFadeTime) * mAlphaScale;
            if (shine)
                shine->setTint(kTransparent);
            if (item)
                item->setTint(Orvel::Color(c, c, c, c));
        }
    }
    if (mCollectPending)
    {
        mCollectPending = false;
        // Collected once: uncovering it again during the fade-out changes nothing.
        if (mExposedState == ES_Exposed && mFadeTime < 0.0f)
        {
            if (mCollectedCallback)
            {
                // The local copy keeps the callback alive if the handler replaces
                // mCollectedCallback. mFadeTime is still negative during the call.
                Orvel::SharedPtr<Orvel::Callback> callback = mCollectedCallback;
                callback->invoke(this);
            }
            mFadeTime = 0.0f;
        }
    }
    if (item && shine)
        _animate();
}

void Collectible::_animate()
{
    Orvel::Sprite* item = getBackgroundSprite(0);
    Orvel::Sprite* shine = getBackgroundSprite(1);
    if (mFadeTime < 0.0f)
    {
        if (mExposedState == ES_Partial)
            shine->setLocalAngleZ(std::sin(8.0f * mAnimTime) * 0.13962634f);
        else if (mExposedState == ES_Exposed)
        {
            // s stays between -0.1 and 0.1, so the shine pulses between 0.9 and 1.1 of its base
            // scale.
            const float s = std::min(1.0f, 0.1f * std::sin(8.0f * mAnimTime));
            shine->setLocalAngleZ(0.0f);
            shine->setLocalPosition2D(Orvel::Vector2::Zero);
            shine->setLocalScale2D(mShineBaseScale * (1.0f + s));
        }
        else
        {
            item->setLocalPosition2D(Orvel::Vector2::Zero);
            shine->setLocalPosition2D(Orvel::Vector2::Zero);
        }
    }
    // The item goes on turning during the fade, by one fixed step per update.
    item->setLocalAngleZ(item->getLocalAngleZ() + mWobbleStep);
}

} // namespace Dadez
