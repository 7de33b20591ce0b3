// Loads the input as a tweakable-values file, with variables bound, then reads every value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzQuiet.h"
#include "Utilities/ValueTweaker.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Orvel;
    // Both names get a value of a known type before they are bound and before the input is loaded,
    // so the input can meet entries that already exist and have variables attached.
    ValueTweaker::setTweakableValue("GRAVITY", "0 -9.8", VDT_VECTOR2);
    ValueTweaker::setTweakableValue("COLLISION_DISTANCE", "0.2", VDT_FLOAT);
    Vector2 gravity;
    float distance = 0.0f;
    int owner = 0;
    ValueTweaker::mapTweakableValue("GRAVITY", gravity, &owner);
    ValueTweaker::mapTweakableValue("COLLISION_DISTANCE", distance, &owner);

    ValueTweaker::loadFromText(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& entry : ValueTweaker::mTweakables)
    {
        const TweakableValue& value = entry.second;
        // Each value is read through every accessor, whatever its type. The volatile sink keeps
        // the compiler from dropping the reads.
        volatile float sink = static_cast<float>(value.asInt()) + value.asFloat() + value.asVector2().x
            + value.asRect().size.y + static_cast<float>(value.asColor().a);
        (void)sink;
    }
    // The address of a local marks the owner, so the mappings are removed under that same address
    // before the bound locals go out of scope.
    ValueTweaker::removeMappingsForOwner(&owner);
    ValueTweaker::clear();
    return 0;
}
