// dadez_moviemaker: draws the game's intro movie and encodes it into the content tree.
//   dadez_moviemaker --root <content> --list <list> --out Dadez/Movies/intro.mp4
//                    [--width 320] [--height 180] [--fps 24] [--frames 96]
#include "IntroMovie.h"
#include "ToolKit.h"

namespace
{

// Without size, rate or length options the result is 96 pictures at 24 a second, which is 4
// seconds.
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
    // The encoder's YUV 4:2:0 format keeps one colour sample for each 2x2 block of pixels, hence
    // the even sides. A rate of zero would also break the time base and the length in seconds.
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 != 0 || settings.height % 2 != 0
        || settings.framesPerSecond <= 0 || settings.frameCount <= 0)
        DadezTools::fail("the movie needs an even, positive size, rate and length");
    const std::string path = list.absolute(out);
    DadezTools::makeParentFolders(path);
    std::string error;
    if (!DadezTools::encodeIntroMovie(path, settings, &error))
        DadezTools::fail("%s: %s", out.c_str(), error.c_str());
    // The list is extended and saved after the encoding has succeeded, so a failed run does not
    // record the movie.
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
