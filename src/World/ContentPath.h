// Paths that level files name (object definitions, textures, linked levels) may come from
// downloads. They are accepted only as paths inside the content tree ("/Dadez/..."), without ".."
// components, backslashes or control characters.
#pragma once

#include <string>

namespace Dadez::ContentPath
{

constexpr const char* CONTENT_ROOT = "/Dadez/";

// True when the path stays inside the content tree.
bool isInsideContentTree(const std::string& path);

// The same, logging the refusal (with what named the path) when it does not.
bool acceptOrLog(const std::string& path, const char* namedBy);

} // namespace Dadez::ContentPath
