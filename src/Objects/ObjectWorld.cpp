/*
 * Default sound playback for level objects; a negative group number plays nothing.
 */
#include "Objects/ObjectWorld.h"

#include "Utilities/SoundManager.h"

namespace Dadez
{

void ObjectWorld::playSound(int group)
{
    if (group >= 0)
        Orvel::SoundManager::getInstancePtr()->playSoundFromGroup(static_cast<unsigned>(group), 1.0f, 1.0f);
}

} // namespace Dadez
