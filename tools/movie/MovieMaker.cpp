// dadez_moviemaker: draws one of the game's movies and encodes it into the content tree.
//   dadez_moviemaker --root <content> --list <list> --out Dadez/Movies/intro.mp4
//                    [--width 320] [--height 180] [--fps 24] [--frames 96] [--art <picture.png>]
// With --art the movie is a pack's intro, made around that picture (the pack's own art).
#include "IntroMovie.h"
#include "PackIntroMovie.h"
#include "ToolKit.h"

namespace
{

int run(int argc, char** argv)
{
    DadezTools::Arguments arguments(argc, argv);
    DadezTools::OutputList list(arguments.require("root"), arguments.require("list"));
    const std::string out = arguments.require("out");
    DadezTools::MovieSettings settings;
    settings.width = std::stoi(arguments.get("width", "320"));
    settings.height = std::stoi(arguments.get("height", "180"));
    settings.framesPerSecond = std::stoi(arguments.get("fps", "24"));
    settings.frameCount = std::stoi(arguments.get("frames", "96"));
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 != 0 || settings.height % 2 != 0
        || settings.framesPerSecond <= 0 || settings.frameCount <= 0)
        DadezTools::fail("the movie needs an even, positive size, rate and length");
    const std::string path = list.absolute(out);
    DadezTools::makeParentFolders(path);
    std::string error;
    bool written = false;
    if (arguments.has("art"))
    {
        DadezTools::Image image;
        if (!DadezTools::loadImage(arguments.get("art"), image))
            DadezTools::fail("cannot read the pack's picture %s", arguments.get("art").c_str());
        DadezTools::PackArt art {image.width, image.height, std::move(image.rgba)};
        written = DadezTools::encodePackIntroMovie(path, settings, art, &error);
    }
    else
        written = DadezTools::encodeIntroMovie(path, settings, &error);
    if (!written)
        DadezTools::fail("%s: %s", out.c_str(), error.c_str());
    list.add(out);
    list.save();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    DadezTools::setToolName("dadez_moviemaker");
    return DadezTools::guardedMain(argc, argv, run);
}
