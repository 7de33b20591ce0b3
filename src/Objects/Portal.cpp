/*
 * Builds a level's goal and decides when it is reached. Loading makes the doors at the guide
 * sprite and keeps them in two lists: owning pointers waiting for takeNewDoors, and plain pointers
 * the portal goes on reading. Each update asks those doors whether they are full and latches mOn
 * once they all are.
 */
#include "Objects/Portal.h"

#include <algorithm>

#include "Graphics/Sprites/Sprite.h"

#include "Objects/Door.h"

namespace Dadez
{

Portal::Portal(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale)
    : InteractiveObject(position, angle, scale, false, false)
{
    mInteractiveType = IT_Portal;
}

void Portal::setProperties(const Orvel::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    if (const Orvel::Property* p = properties.getValueForKey("NumberDoors"))
    {
        // A count of zero or less is ignored, so the earlier number of doors stays.
        if (p->asInt() > 0)
            mNumberDoors = p->asInt();
    }
    if (const Orvel::Property* p = properties.getValueForKey("DoorGuideSpriteIndex"))
        mDoorGuideSpriteIndex = p->asInt();
    if (const Orvel::Property* p = properties.getValueForKey("BeamSpriteIndex"))
        mBeamSpriteIndex = p->asInt();
}

void Portal::_initFinished()
{
    Orvel::Vector2 position = Orvel::Vector2::Zero;
    // Without a guide sprite the doors are placed at the world origin.
    if (Orvel::Sprite* guide = getForegroundSprite(mDoorGuideSpriteIndex))
    {
        guide->setVisible(false);
        position = guide->getWorldPosition2D();
    }
    mPortalDoors.clear();
    mNewDoors.clear();
    for (int i = 0; i < mNumberDoors; ++i)
    {
        auto door = std::make_unique<Door>(position, getWorldAngleZ(), getWorldScale2D());
        mPortalDoors.push_back(door.get());
        mNewDoors.push_back(std::move(door));
    }
    if (Orvel::Sprite* beam = getForegroundSprite(mBeamSpriteIndex))
        beam->playAnimation("DEFAULT");
}

std::vector<std::unique_ptr<Door>> Portal::takeNewDoors()
{
    // The doors stay at the same heap addresses when their owners move, so mPortalDoors remains
    // valid.
    return std::move(mNewDoors);
}

std::set<int> Portal::getAcceptableFluids() const
{
    std::set<int> fluids;
    for (const Door* door : mPortalDoors)
    {
        const std::set<int> accepted = door->getAcceptableFluids();
        fluids.insert(accepted.begin(), accepted.end());
    }
    return fluids;
}

int Portal::getOverflow() const
{
    int overflow = 0;
    for (const Door* door : mPortalDoors)
        overflow += door->getOverflow();
    return overflow;
}

void Portal::notifyObjectDestroyed(InteractiveObject* other)
{
    // Must happen before the next update, which would otherwise call isFull through a dangling
    // pointer.
    mPortalDoors.erase(std::remove(mPortalDoors.begin(), mPortalDoors.end(), other), mPortalDoors.end());
}

void Portal::update(float dt)
{
    InteractiveObject::update(dt);
    // all_of is true for an empty list, so a portal without doors has to leave here or it would
    // complete at once.
    if (mOn || mPortalDoors.empty())
        return;
    const bool allFull
        = std::all_of(mPortalDoors.begin(), mPortalDoors.end(), [](const Door* door) { return door->isFull(); });
    if (allFull)
        mOn = true;
}

void Portal::draw(Orvel::SpriteBatch* /*batch*/, DrawLayer /*layer*/, bool /*debug*/, float /*lineWidth*/)
{
}

} // namespace Dadez
