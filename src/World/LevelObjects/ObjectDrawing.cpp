// The level's objects drawn layer by layer, for the world's drawing pass.
#include "Objects/InteractiveObject.h"
#include "World/LevelObjects/LevelObjectWorld.h"
#include "World/World.h"

namespace Dadez
{

// One call draws one layer, in the order the level lists its objects, so within a layer a later
// object covers an earlier one.
void LevelObjectWorld::drawObjects(Orvel::SpriteBatch* batch, int layer, bool background, bool debug,
                                   float lineWidth) const
{
    // The range is checked before the cast, so no object receives a layer outside DL_Default to
    // DL_Front.
    if (batch == nullptr || layer < InteractiveObject::DL_Default || layer > InteractiveObject::DL_Front)
        return;
    const auto drawLayer = static_cast<InteractiveObject::DrawLayer>(layer);
    for (const auto& record : mWorld.mObjects)
    {
        InteractiveObject* object = record->mObject.get();
        // Destroyed records can still be listed.
        if (object == nullptr || record->mDestroyed || object->isLoading())
            continue;
        if (background)
            object->drawBackground(batch, drawLayer, debug, lineWidth);
        else
            object->draw(batch, drawLayer, debug, lineWidth);
    }
}

} // namespace Dadez
