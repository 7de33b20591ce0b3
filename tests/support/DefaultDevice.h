// The device description a fresh test process starts with: the platform manager's defaults and the
// file manager's variant tags made from them. Fixtures that describe another device (or run code
// that does, such as the performance test screen or the desktop root) put it back on tear-down, so
// that a later test does not load "-HD" files or scale textures for the device an earlier one chose.
#pragma once

#include "IO/FileManager.h"
#include "Utilities/PlatformManager.h"

namespace TestSupport
{

inline void restoreDefaultDevice()
{
    Orvel::PlatformManager::getInstancePtr()->resetToDefaults();
    Orvel::FileManager::getInstancePtr()->updatePlatformTags();
}

} // namespace TestSupport
