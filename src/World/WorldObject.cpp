/*
 * Keeps a level object's record in step with the interactive object behind it. `init` takes one of
 * three routes (refused path, interactive object, bare file read), and all of them end in
 * `_objectLoaded`, which mirrors the state and then reports to the caller. After that, `update`
 * steps the object and mirrors it again, so the rules read plain fields instead of asking the
 * object. Parent and child links are raw pointers without ownership, kept consistent from both
 * ends.
 */
#include "World/WorldObject.h"

#include <algorithm>

#include "IO/FileManager.h"
#include "Objects/Generator.h"
#include "Objects/InteractiveObject.h"
#include "Objects/Portal.h"
#include "Objects/Spout.h"
#include "World/ContentPath.h"

namespace Dadez
{

WorldObject::WorldObject(int kind, const Orvel::Vector2& position, float angleRadians, const Orvel::Vector2& cellSize)
    : mKind(kind)
    , mPosition(position)
    , mAngle(angleRadians)
    , mCellSize(cellSize)
{
    _updateBoundingBox();
}

WorldObject::~WorldObject()
{
    // Both directions are unhooked, so neither the parent's list nor a child's `mParent` keeps a
    // pointer to this record. The children are not deleted; they stay on without a parent.
    detachFromParent();
    for (WorldObject* child : mChildren)
        child->mParent = nullptr;
}

void WorldObject::init(const std::string& definitionPath, const Orvel::PropertyList& properties,
                       const Orvel::SharedPtr<Orvel::Callback>& loaded)
{
    mDefinitionPath = definitionPath;
    mProperties = properties;
    // The constructor sized the box with an empty property list; only now can a "Radius" be found.
    _updateBoundingBox();
    // Stored before any route starts, because the refused path and the bare read report before
    // `init` returns.
    mLoadedCallback = loaded;
    if (!ContentPath::acceptOrLog(definitionPath, "an object definition"))
    {
        ObjectLoadedParameters refused;
        refused.result = OLR_NotFound;
        _objectLoaded(&refused);
        return;
    }
    if (mObject)
    {
        mObject->init(definitionPath, properties, Orvel::CreateMemberCallbackPtr(this, &WorldObject::_objectLoaded));
        return;
    }
    _readDefinitionOnly(definitionPath);
}

void WorldObject::_readDefinitionOnly(const std::string& definitionPath)
{
    // The flag and the reader live on this stack and the flag is tested right after `readFile`, so
    // the file manager has to call back before that call returns.
    bool read = false;
    struct Reader
    {
        bool* read;
        void onRead(void* data)
        {
            auto* params = static_cast<Orvel::ReadFileCallbackParameters*>(data);
            *read = params->result == Orvel::ResultCode_Success;
            // Only the success of the read matters here, not the contents. The callback frees the
            // buffer and clears the pointer, so that no one uses it afterwards.
            delete[] params->buffer;
            params->buffer = nullptr;
        }
    } reader{&read};
    Orvel::FileManager::getInstancePtr()->readFile(definitionPath,
                                                   Orvel::CreateMemberCallbackPtr(reader, &Reader::onRead));
    ObjectLoadedParameters result;
    result.result = read ? OLR_Loaded : OLR_NotFound;
    _objectLoaded(&result);
}

void WorldObject::_objectLoaded(void* data)
{
    const auto* parameters = static_cast<const ObjectLoadedParameters*>(data);
    mLoaded = parameters->result == OLR_Loaded;
    if (mLoaded)
        mirrorObjectState();
    ObjectLoadedData report{mLoaded ? 1 : 0, this};
    // The callback may delete this record (a failed load): keep it alive only on the stack.
    const Orvel::SharedPtr<Orvel::Callback> callback = mLoadedCallback;
    // Emptied before the call, so a second load report finds no callback. Nothing of this record
    // may be touched once the callback has run.
    mLoadedCallback = Orvel::SharedPtr<Orvel::Callback>();
    if (callback)
        callback->invoke(&report);
}

void WorldObject::preUpdate(float dt)
{
    if (mObject)
        mObject->preUpdate(dt);
}

void WorldObject::update(float step)
{
    if (!mObject)
        return;
    mObject->update(step);
    mirrorObjectState();
}

void WorldObject::notifyObjectDestroyed(WorldObject* object)
{
    // Passed on only when both records hold an interactive object, since that object is what the
    // other one knows.
    if (mObject && object != nullptr && object->mObject)
        mObject->notifyObjectDestroyed(object->mObject.get());
}

bool WorldObject::contains(const Orvel::Vector2& point) const
{
    if (!mObject || mObject->getShapes().empty())
        return mBoundingBox.contains(point);
    int shape = -1;
    return mObject->contains(point, shape);
}

void WorldObject::mirrorObjectState()
{
    if (!mObject)
        return;
    // The flag is only ever raised here: a record the world has marked destroyed stays so even if
    // its object does not agree.
    if (mObject->shouldDestroy())
        mDestroyed = true;
    if (const auto* portal = dynamic_cast<const Portal*>(mObject.get()))
    {
        mComplete = portal->isComplete();
        mOverflow = portal->getOverflow();
    }
    else if (const auto* spout = dynamic_cast<const Spout*>(mObject.get()))
    {
        mMouthBlocked = spout->isMouthBlocked();
        // Each question belongs to one kind of spout (asking another kind is logged as a fault).
        mTouchSpoutFluid = spout->getSpoutType() == Spout::ST_TouchSpout ? spout->getTouchSpoutFluidType() : -1;
        mInfiniteSpoutFluid = spout->getSpoutType() == Spout::ST_OpenSpout ? spout->getInfiniteSpoutFluidType() : -1;
        // The mirrored queue holds at most one entry, the fluid that comes next, and is empty when
        // the spout has none left.
        mFluidQueue.clear();
        if (!spout->mQueue.empty())
            mFluidQueue.push_back(spout->mQueue.front().fluidType);
    }
    else if (const auto* generator = dynamic_cast<const Generator*>(mObject.get()))
    {
        mState = generator->isBroken() ? 1 : 0;
        mFluidQueue.clear();
        // A negative fluid means nothing is queued, so the mirrored queue stays empty.
        if (generator->nextFluidInQueue() >= 0)
            mFluidQueue.push_back(generator->nextFluidInQueue());
    }
}

std::string WorldObject::getParentName() const
{
    const Orvel::Property* parent = mProperties.getValueForKey("Parent");
    return parent ? parent->asString() : std::string();
}

void WorldObject::attachChild(WorldObject* child)
{
    // Leaving the old parent first keeps a child out of two lists at once, and out of the same
    // list twice when it is attached again. The child must not be null.
    child->detachFromParent();
    child->mParent = this;
    mChildren.insert(mChildren.begin(), child);
}

void WorldObject::detachFromParent()
{
    if (mParent == nullptr)
        return;
    auto& siblings = mParent->mChildren;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    mParent = nullptr;
}

void WorldObject::_updateBoundingBox()
{
    // Without a definition's shapes the object covers a "Radius" (default one cell) around it.
    const Orvel::Property* radius = mProperties.getValueForKey("Radius");
    // The box is a square of half-width r: with a cell of 4 by 6 and no "Radius", r is 6, and an
    // object at (10, 10) covers (4, 4) to (16, 16).
    const float r = radius ? radius->asFloat() : std::max(mCellSize.x, mCellSize.y);
    mBoundingBox = Orvel::AABB(mPosition - Orvel::Vector2(r, r), mPosition + Orvel::Vector2(r, r));
}

} // namespace Dadez
