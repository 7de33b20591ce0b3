/*
 * Runs the command-line parser over a table of argument lists, each paired with the options it
 * should give or with a rejection. An expected result is built by editing a default HostOptions,
 * so a case names just the fields that differ. The loop first compares success with the
 * expectation, then either asks for an error message or compares the options field by field. A
 * last test covers the argc/argv form, which has the program's name in front.
 */
#include "HostOptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using Dadez::HostOptions;
using Dadez::parseHostOptions;

namespace
{

// The options expected from defaults changed by the given edit.
template <typename Edit>
std::optional<HostOptions> expect(Edit edit)
{
    // Starting from the defaults means a case also checks that its arguments leave the other
    // compared fields alone.
    HostOptions options;
    edit(options);
    return options;
}

const std::optional<HostOptions> kDefaults = HostOptions();
// An empty optional stands for a parse that must fail, while kDefaults stands for one that
// succeeds and changes nothing.
const std::optional<HostOptions> kRejected = std::nullopt;

// One row of the table: the arguments without the program's name, and the options they should
// give, or kRejected.
struct OptionsCase
{
    std::vector<std::string> arguments;
    std::optional<HostOptions> expected;
};

} // namespace

TEST(HostOptions, ParsesEveryForm)
{
    // Values may follow as the next argument or after an equals sign, but a plain switch such as
    // --pace refuses a value. The number cases sit around the limits: 1000000000 frames pass,
    // while 99999999999 does not fit a 32-bit int and is refused; scale 4 passes, 5 and 0 do not.
    // Size and scale are also judged together: 4096x4096 at scale 3 would be 12288 pixels a side
    // and is refused.
    const std::vector<OptionsCase> cases = {
        {{}, kDefaults},
        {{"--headless"}, expect([](HostOptions& o) { o.headless = true; })},
        {{"--window", "800x500"},
         expect(
             [](HostOptions& o)
             {
                 // The window's size is kept apart from the view's, which stays at its default
                 // here.
                 o.windowWidth = 800;
                 o.windowHeight = 500;
             })},
        {{"--window", "800"}, kRejected},
        {{"--frames", "3"}, expect([](HostOptions& o) { o.frames = 3; })},
        {{"--frames=120"}, expect([](HostOptions& o) { o.frames = 120; })},
        {{"--frames", "1000000000"}, expect([](HostOptions& o) { o.frames = 1000000000; })},
        {{"--screenshot", "out.png"}, expect([](HostOptions& o) { o.screenshotPath = "out.png"; })},
        {{"--screenshot=/tmp/a b.png"}, expect([](HostOptions& o) { o.screenshotPath = "/tmp/a b.png"; })},
        {{"--headless", "--frames", "3", "--screenshot", "s.png"},
         expect(
             [](HostOptions& o)
             {
                 o.headless = true;
                 o.frames = 3;
                 o.screenshotPath = "s.png";
             })},
        {{"--size", "640x960"},
         expect(
             [](HostOptions& o)
             {
                 o.viewWidth = 640;
                 o.viewHeight = 960;
             })},
        {{"--size=768x1024", "--scale", "2"},
         expect(
             [](HostOptions& o)
             {
                 o.viewWidth = 768;
                 o.viewHeight = 1024;
                 // The scale does not change the view's size: 768x1024 stays as given.
                 o.scale = 2;
             })},
        {{"--scale=4"}, expect([](HostOptions& o) { o.scale = 4; })},
        {{"--help"}, expect([](HostOptions& o) { o.showHelp = true; })},
        {{"-h"}, expect([](HostOptions& o) { o.showHelp = true; })},
        {{"--verbose"}, expect([](HostOptions& o) { o.verbose = true; })},
        {{"--headless", "--pace"},
         expect(
             [](HostOptions& o)
             {
                 o.headless = true;
                 o.pace = true;
             })},
        {{"--lose-context", "300"}, expect([](HostOptions& o) { o.loseContextAtFrame = 300; })},
        {{"--lose-context=1"}, expect([](HostOptions& o) { o.loseContextAtFrame = 1; })},
        {{"--lose-context", "0"}, kRejected},
        {{"--lose-context"}, kRejected},
        {{"--pace=60"}, kRejected},
        {{"--frames"}, kRejected},
        {{"--frames", "0"}, kRejected},
        {{"--frames", "-3"}, kRejected},
        {{"--frames", "3x"}, kRejected},
        {{"--frames", ""}, kRejected},
        {{"--frames", "99999999999"}, kRejected},
        {{"--screenshot"}, kRejected},
        {{"--screenshot="}, kRejected},
        {{"--size", "320"}, kRejected},
        {{"--size", "0x480"}, kRejected},
        {{"--size", "320x"}, kRejected},
        {{"--size", "x480"}, kRejected},
        {{"--size", "9000x480"}, kRejected},
        {{"--size", "320x480x2"}, kRejected},
        {{"--size", "4096x4096", "--scale", "3"}, kRejected},
        {{"--scale", "5"}, kRejected},
        {{"--scale", "0"}, kRejected},
        {{"--headless=yes"}, kRejected},
        {{"--fullscreen"}, kRejected},
        {{"frames"}, kRejected},
    };
    for (const OptionsCase& c : cases)
    {
        // Brackets make empty arguments and blanks visible in a failure message: {"--frames", ""}
        // shows as [--frames] [].
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += "[" + a + "] ";
        SCOPED_TRACE(shown);
        const Dadez::HostOptionsParse parse = parseHostOptions(c.arguments);
        // Fatal, unlike the field checks below, because those read the expected options and need
        // both sides to have succeeded.
        ASSERT_EQ(parse.ok(), c.expected.has_value()) << parse.error;
        if (!c.expected)
        {
            // A rejection has to say why. The case ends here, as there are no expected options to
            // compare.
            EXPECT_FALSE(parse.error.empty());
            continue;
        }
        const HostOptions& o = parse.options;
        const HostOptions& e = *c.expected;
        // Fields are compared one at a time so that a failure names the field. A new option needs
        // its own line here, or its cases pass whatever the parser stores.
        EXPECT_EQ(o.headless, e.headless);
        EXPECT_EQ(o.frames, e.frames);
        EXPECT_EQ(o.screenshotPath, e.screenshotPath);
        EXPECT_EQ(o.viewWidth, e.viewWidth);
        EXPECT_EQ(o.viewHeight, e.viewHeight);
        EXPECT_EQ(o.scale, e.scale);
        EXPECT_EQ(o.windowWidth, e.windowWidth);
        EXPECT_EQ(o.windowHeight, e.windowHeight);
        EXPECT_EQ(o.showHelp, e.showHelp);
        EXPECT_EQ(o.verbose, e.verbose);
        EXPECT_EQ(o.pace, e.pace);
        EXPECT_EQ(o.loseContextAtFrame, e.loseContextAtFrame);
    }
}

TEST(HostOptions, ArgvFormSkipsTheProgramName)
{
    const char* argv[] = {"dadez", "--frames", "7", nullptr};
    // The count of 3 includes the program's name and leaves out the closing null, so two arguments
    // reach the parser.
    const Dadez::HostOptionsParse parse = parseHostOptions(3, argv);
    ASSERT_TRUE(parse.ok()) << parse.error;
    EXPECT_EQ(parse.options.frames, 7);
}
