// Feeds arbitrary bytes to the binary animation set reader of a small skeleton, then plays what it
// accepted.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "Animation/Skeleton.h"
#include "Animation/SkeletonAnimationManager.h"
#include "IO/XMLReader.h"
#include "Utilities/Logger.h"

namespace
{

Orvel::Skeleton* makeSkeleton()
{
    static const std::string xml
        = "<Skeleton name=\"fuzz\"><Bone name=\"hip\"><Bone name=\"leg\" localPos=\"5 0\"/></Bone></Skeleton>";
    Orvel::XMLDocument document(xml.data(), xml.size(), "Skeleton");
    return Orvel::Skeleton::createFromXmlNode(document.getRoot());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_FATAL;
    static Orvel::Skeleton* skeleton = makeSkeleton();
    Orvel::SkeletonAnimationManager& manager = skeleton->getAnimationManager();
    manager.clear();
    // The first byte picks a name filter so that skipped records are exercised too.
    Orvel::SkeletonAnimationManager::tempAnimationsToLoad.clear();
    if (size > 0 && (data[0] & 1))
        Orvel::SkeletonAnimationManager::tempAnimationsToLoad.insert("walk");
    if (manager.loadAnimationBinFromMemory(data, size))
    {
        for (const char* name : {"walk", "idle", ""})
        {
            if (!manager.getAnimation(name))
                continue;
            manager.playAnimation(name, Orvel::APM_LOOP, 2);
            for (int i = 0; i < 4; ++i)
                skeleton->update(0.3f);
        }
    }
    Orvel::SkeletonAnimationManager::tempAnimationsToLoad.clear();
    manager.clear();
    return 0;
}
