// Per-texture load and sampling options.
#pragma once

#include <cstdint>
#include <string>

#include "Graphics/Textures/TextureFormats.h"
#include "Math/Color.h"

namespace Orvel
{

// Each flag is a separate bit, so options combine with | into the one value a TextureSettings is
// constructed from; the struct then carries the individual pixel-conversion and sampling values.
enum TextureSettingsFlags : uint32_t
{
    TSF_PREMULTIPLY_ALPHA = 1,
    TSF_LINEAR_FILTER = 2,
    TSF_CLAMP_TO_EDGE = 4,
    TSF_GREY = 8,
    TSF_TINT = 16,
};

struct TextureSettings
{
    bool needsReload = false;  // the file must be decoded again
    bool needsReapply = false; // only the GL sampling parameters changed
    bool alwaysInMemory = false;
    bool premultiplyAlpha = false;
    bool grey = false;
    float alphaClip = 0.0f;
    Color clipColor = Color::Black;
    float clipTolerance = 0.0f;
    TextureInMemoryColorspace colorspace = TIMC_R8G8B8A8;
    uint32_t minFilter = 0;
    uint32_t magFilter = 0;
    uint32_t wrapU = 0;
    uint32_t wrapV = 0;
    std::string uncompressedExt;
    bool tint = false;
    float tintR = 1.0f, tintG = 1.0f, tintB = 1.0f, tintA = 1.0f;
    float tintIntensity = 1.0f;

    // The default is 2 | 4 = 6, linear filtering with edge clamping, leaving the premultiply, grey
    // and tint bits clear. Being explicit, it stops a bare integer from silently becoming
    // settings.
    explicit TextureSettings(uint32_t flags = TSF_LINEAR_FILTER | TSF_CLAMP_TO_EDGE);

    void debugLog() const;
};

} // namespace Orvel
