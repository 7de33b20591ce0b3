// Empty bodies of the world's drawing and sound entry points, so that the play screen links before
// the world draws itself. World drawing replaces this file.
#include "World/World.h"

namespace Dadez
{

void World::draw(Orvel::SpriteBatch*, Orvel::Vector2, Orvel::Vector2, Orvel::Vector2, int)
{
}

void World::recreateGraphicsContext()
{
}

void World::stopSounds()
{
}

void World::checkOneTimeAchievements()
{
}

} // namespace Dadez
