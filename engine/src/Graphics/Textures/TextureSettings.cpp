/*
 * Turns a set of texture flag bits into concrete GL filter and wrap values plus a few switches,
 * and can dump the resulting settings to the debug log. One flag drives both filters and one
 * drives both wrap axes, so the constructor cannot set them apart.
 */
#include "Graphics/Textures/TextureSettings.h"

#include "Utilities/Logger.h"

#include <GLES/gl.h>

namespace Orvel
{

// An unset flag has a meaning too: with only TSF_TINT given, both filters are GL_NEAREST and both
// axes GL_REPEAT.
TextureSettings::TextureSettings(uint32_t flags)
    : premultiplyAlpha((flags & TSF_PREMULTIPLY_ALPHA) != 0)
    , grey((flags & TSF_GREY) != 0)
    , minFilter((flags & TSF_LINEAR_FILTER) ? GL_LINEAR : GL_NEAREST)
    , magFilter((flags & TSF_LINEAR_FILTER) ? GL_LINEAR : GL_NEAREST)
    , wrapU((flags & TSF_CLAMP_TO_EDGE) ? GL_CLAMP_TO_EDGE : GL_REPEAT)
    , wrapV((flags & TSF_CLAMP_TO_EDGE) ? GL_CLAMP_TO_EDGE : GL_REPEAT)
    , tint((flags & TSF_TINT) != 0)
{
}

void TextureSettings::debugLog() const
{
    const auto d = Logger::LS_DEBUG;
    Logger::printf("Orvel", d, "needsReload: %d needsReapply: %d alwaysInMemory: %d\n", needsReload, needsReapply,
                   alwaysInMemory);
    Logger::printf("Orvel", d, "premultiplyAlpha: %d grey: %d alphaClip: %f clipColor: %d %d %d clipTolerance: %f\n",
                   premultiplyAlpha, grey, alphaClip, clipColor.r, clipColor.g, clipColor.b, clipTolerance);
    Logger::printf("Orvel", d, "colorspace: %d minFilter: 0x%x magFilter: 0x%x wrapU: 0x%x wrapV: 0x%x\n",
                   int(colorspace), minFilter, magFilter, wrapU, wrapV);
    Logger::printf("Orvel", d, "uncompressedExt: %s tint: %d (%f %f %f %f) intensity: %f\n", uncompressedExt.c_str(),
                   tint, tintR, tintG, tintB, tintA, tintIntensity);
}

} // namespace Orvel
