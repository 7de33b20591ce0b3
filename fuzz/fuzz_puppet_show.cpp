// Feeds arbitrary bytes to the puppet-show player as a show file, builds its scene section by section
// and plays it for a few steps. Sprite, skeleton and curve files named inside are not found, as in a
// broken content tree. Nothing is drawn, and the attributes that load textures ("spriteImage", a
// transition's "fontName") are renamed first: textures need a graphics context, which this program
// does not have.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzOneFileHandler.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"

#include "FuzzQuiet.h"

#include "Shows/ParallaxPuppetShow.h"

namespace
{
const char* const kPath = "/fuzz/show.ps";
constexpr int kSteps = 40;

void renameAll(std::string& text, const std::string& word)
{
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        text[at] = 'X';
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzOneFileHandler* handler = []
    {
        fuzzQuiet();
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
        auto* created = new FuzzOneFileHandler(kPath);
        Orvel::FileManager::getInstancePtr()->addFileHandler(-1000, created);
        return created;
    }();
    std::string content(reinterpret_cast<const char*>(data), size);
    renameAll(content, "spriteImage");
    renameAll(content, "fontName");
    handler->mContent = content;
    Dadez::ParallaxPuppetShow show;
    show.init(kPath);
    show.start();
    for (int i = 0; i < kSteps; ++i)
        if (!show.update(0.25f))
            break;
    show.pause();
    show.resume();
    return 0;
}
