/*
 * Holds the shared root pointer, null until a derived class sets it.
 */
#include "Flow/GameRoot.h"

namespace Dadez
{

GameRoot* GameRoot::mInstance = nullptr;

GameRoot* GameRoot::getInstance()
{
    return mInstance;
}

} // namespace Dadez
