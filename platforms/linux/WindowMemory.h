// The desktop window's size and fullscreen state, kept from one run to the next in a small JSON file
// of the user's data folder ("window.json"): {"width": 480, "height": 720, "fullscreen": false}.
// A missing file gives no remembered size; a malformed one is logged and ignored.
#pragma once

#include <string>

namespace Dadez
{

struct WindowMemory
{
    static constexpr const char* kFileName = "window.json";
    // Sizes outside this range are not taken (a broken file must not open a huge or tiny window).
    static constexpr int kSmallestSide = 160;
    static constexpr int kLargestSide = 16384;

    // The window's size in window coordinates; 0 when none is remembered.
    int width = 0;
    int height = 0;
    bool fullscreen = false;

    bool hasSize() const { return width > 0 && height > 0; }

    static WindowMemory load(const std::string& folder);
    static WindowMemory parse(const std::string& text, const std::string& nameForLog);
    std::string text() const;
    // Writes the file whole (a temporary file renamed over the old one); false, logged, on failure.
    bool save(const std::string& folder) const;
};

} // namespace Dadez
