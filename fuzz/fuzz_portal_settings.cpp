// Reads the input as the portal scene settings file, then asks every look-up of every pack it named.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Flow/PortalSettings.h"
#include "FuzzQuiet.h"

// Runs once per process, ahead of the first input, so the quiet setting holds for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

// Each input gets its own PortalSettings, so nothing carries over between runs. The load result is
// not examined: if no pack was read, the loop has no rounds and only the final look-up runs.
// Results are added to a volatile sink so that the look-ups stay in the build.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Dadez::PortalSettings settings(nullptr);
    settings.loadFromBuffer(data, size, "fuzz");
    volatile float sink = 0.0f;
    for (const auto& [pack, episode] : settings.packs())
    {
        for (int level : {-1, 0, 3})
        {
            if (const auto* props = settings.getInitialSceneProps(pack, level))
                sink = sink + static_cast<float>(props->size());
            sink = sink
                + static_cast<float>(settings.getAnimation(pack, level, "idle").size()
                                     + settings.getAnimationSkeletonActorData(pack, level).id.size());
        }
        // Asks for position, scale and time under each property name, so a getter also meets
        // properties meant for another one.
        for (const auto& [transition, properties] : episode.transitions)
            for (const auto& [property, value] : properties)
                sink = sink + settings.getTransitionPosition(pack, transition, property).x
                    + settings.getTransitionScale(pack, transition, property)
                    + settings.getTransitionTime(pack, transition, property);
        sink = sink + static_cast<float>(settings.getAmbientLoop(pack));
        (void)settings.hasTransition(pack, "payoffFail");
    }
    // Looks up an empty pack name and a property called "missing", even when the input named no
    // packs.
    settings.getTransitionTime("", "payoff", "missing");
    (void)sink;
    return 0;
}
