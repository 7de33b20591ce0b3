#include "World/WorldObject.h"

#include <algorithm>

#include "IO/FileManager.h"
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
    detachFromParent();
    for (WorldObject* child : mChildren) child->mParent = nullptr;
}

void WorldObject::init(const std::string& definitionPath, const Orvel::PropertyList& properties,
                       const Orvel::SharedPtr<Orvel::Callback>& loaded)
{
    mDefinitionPath = definitionPath;
    mProperties = properties;
    _updateBoundingBox();
    bool read = false;
    if (ContentPath::acceptOrLog(definitionPath, "an object definition"))
    {
        struct Reader
        {
            bool* read;
            void onRead(void* data)
            {
                auto* params = static_cast<Orvel::ReadFileCallbackParameters*>(data);
                *read = params->result == Orvel::ResultCode_Success;
                delete[] params->buffer;
                params->buffer = nullptr;
            }
        } reader{&read};
        Orvel::FileManager::getInstancePtr()->readFile(definitionPath,
                                                       Orvel::CreateMemberCallbackPtr(reader, &Reader::onRead));
    }
    mLoaded = read;
    ObjectLoadedData data{read ? 1 : 0, this};
    if (loaded) loaded->invoke(&data);
}

std::string WorldObject::getParentName() const
{
    const Orvel::Property* parent = mProperties.getValueForKey("Parent");
    return parent ? parent->asString() : std::string();
}

void WorldObject::attachChild(WorldObject* child)
{
    child->detachFromParent();
    child->mParent = this;
    mChildren.insert(mChildren.begin(), child);
}

void WorldObject::detachFromParent()
{
    if (mParent == nullptr) return;
    auto& siblings = mParent->mChildren;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    mParent = nullptr;
}

void WorldObject::_updateBoundingBox()
{
    // Without a definition's shapes the object covers a "Radius" (default one cell) around it.
    const Orvel::Property* radius = mProperties.getValueForKey("Radius");
    const float r = radius ? radius->asFloat() : std::max(mCellSize.x, mCellSize.y);
    mBoundingBox = Orvel::AABB(mPosition - Orvel::Vector2(r, r), mPosition + Orvel::Vector2(r, r));
}

} // namespace Dadez
