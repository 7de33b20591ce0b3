// Feeds arbitrary bytes to the binary sprite collection reader. The reader checks the whole file
// before anything is registered; the frames it accepts are then played on instances built
// without images, so the timing code sees the parsed values too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Graphics/Sprites/SpriteManager.h"
#include "Utilities/Logger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_FATAL;
    std::vector<Orvel::SpriteManager::ParsedSprite> sprites;
    const char* error = "";
    if (!Orvel::SpriteManager::readCollection(data, size, sprites, error))
        return 0;
    for (const Orvel::SpriteManager::ParsedSprite& sprite : sprites)
    {
        Orvel::SpriteCore core;
        for (const Orvel::SpriteManager::ParsedSequence& parsed : sprite.sequences)
        {
            Orvel::SpriteAnimationSequence& sequence = core.addAnimation(parsed.name);
            // Blank frames only: no texture is asked for.
            sequence.appendBlankRecord(parsed.framesPerSecond, parsed.loopCount, parsed.playbackMode, parsed.frames);
        }
        Orvel::SpriteInstance instance(core);
        for (const Orvel::SpriteManager::ParsedSequence& parsed : sprite.sequences)
        {
            if (!instance.playAnimation(parsed.name, 0.3f))
                continue;
            for (float dt : {0.016f, 0.5f, -0.2f, 3.0f, 0.0f})
                instance.update(dt);
        }
    }
    return 0;
}
