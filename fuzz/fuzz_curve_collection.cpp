// Feeds arbitrary bytes to the binary curve collection reader and evaluates what it accepts.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "Animation/CurveManager.h"
#include "Utilities/Logger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_FATAL;
    Orvel::CurveManager* manager = Orvel::CurveManager::getManager();
    // The first byte picks a folder filter so that skipped folders are exercised too.
    std::set<std::string> filter;
    if (size > 0 && (data[0] & 1))
        filter.insert("A");
    const std::string path = "/fuzz/curves.bin";
    if (manager->loadCurveCollectionFromMemory(path, data, size, filter))
    {
        for (const char* key : {"A/x", "R/A/B/c", "R/D/e", "x"})
        {
            Orvel::SharedPtr<Orvel::Curve> curve = manager->findCachedCurve(key);
            if (curve)
            {
                for (float x : {-3.5f, -0.25f, 0.0f, 0.5f, 1.0f, 7.25f, 1e9f})
                    (void)curve->evaluate(x);
            }
        }
        manager->unloadCurveCollection(path);
    }
    return 0;
}
