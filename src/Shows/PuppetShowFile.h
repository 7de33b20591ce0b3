// Reading helpers of the puppet-show file (root "PuppetShow"): the check that every element the
// player reads carries the attributes it cannot do without, and the small value formats of the file
// (pairs "x y", aspects "w:h", corner lists "x y;x y;x y;x y", colours "r g b", transition names).
// The check runs over the whole document before anything is built, so a broken file is refused with
// one logged error instead of half a scene.
#pragma once

#include <array>
#include <optional>
#include <string>

#include <libxml/tree.h>

#include "Math/Color.h"
#include "Math/Vector2.h"

namespace Dadez
{

namespace PuppetShowFile
{

inline constexpr const char* kRootName = "PuppetShow";
// The largest side of the camera-quad render buffer, in pixels; larger requests are scaled down.
inline constexpr float kMaxRenderBufferSide = 2048.0f;

// Empty when every element is complete; otherwise "<Element>: missing \"attribute\"" for the first
// element found without a required attribute.
std::string findMissingAttribute(xmlNodePtr root);

// Two decimal numbers separated by blanks, x first; `fallback` when the attribute is missing.
Orvel::Vector2 pairAttribute(xmlNodePtr element, const char* name, const Orvel::Vector2& fallback);
float floatAttribute(xmlNodePtr element, const char* name, float fallback);
// Width over height from "w:h" or one number; `fallback` when missing or not positive.
float aspectAttribute(xmlNodePtr element, const char* name, float fallback);
// Exactly four "x y" corners separated by ";"; none for any other count.
std::optional<std::array<Orvel::Vector2, 4>> quadPoints(const std::string& text);
// "r g b" as whole numbers 0-255 (clamped), alpha 255.
Orvel::Color colorValue(const std::string& text);
// "wipe" 0, "block" 2, anything else fade (1); case-insensitive.
unsigned int transitionType(const std::string& text);
// Case-insensitive text equality.
bool sameWord(const std::string& a, const char* b);
// The render buffer's pixel size for a requested size, each side at least 1 and at most
// kMaxRenderBufferSide (both scaled together when one is too large).
Orvel::Vector2 boundedRenderBufferSize(float width, float height);

} // namespace PuppetShowFile

} // namespace Dadez
