// The puppet-show file and player as a show meets its screen: files refused when incomplete, layers
// from depths, boolean words, when the cues fire, the camera moves, the end of a show and
// the bounded render buffer. Sprites come from the built content tree, in a headless GL context.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Animation/MemoryFileHandler.h"
#include "Graphics/DrawableNode.h"
#include "Results/ResultsTestSupport.h"
#include "Shows/ParallaxPuppetShow.h"
#include "Shows/PuppetShowFile.h"

namespace
{

using Dadez::ParallaxPuppetShow;

const char* const kPath = "/Test/show.ps";
const char* const kImage = "/Dadez/Textures/show_hero.png";

// The text in extra is pasted unescaped as further attributes, so it must be well-formed
// name="value" pairs.
std::string sprite(const std::string& name, const std::string& extra)
{
    return "<Element type=\"sprite\" name=\"" + name + "\" spriteImage=\"" + kImage + "\" size=\"10 -10\" " + extra
        + "/>";
}

// The body comes after a Scene that already declares CAMERA at 320 by 480. Tests that need scene
// settings add a second Scene in the body, so the player has to accept several Scene blocks in one
// show. CameraMovesKeepOrSetTheViewHeightAtTheCameraAspect relies on this camera size for its
// expected width.
std::string show(const std::string& body)
{
    return "<?xml version=\"1.0\"?><PuppetShow><Scene><Camera name=\"CAMERA\" size=\"320 480\" isMainCamera=\"yes\"/>"
           "</Scene>"
        + body + "</PuppetShow>";
}

class PuppetShowTest : public ResultsTest::ResultsFixture
{
protected:
    // Loads the text as a show, taking every loading step; started unless told otherwise.
    std::unique_ptr<ParallaxPuppetShow> load(const std::string& text, bool start = true)
    {
        // The text has to be in place before init() names its path. Tests that loop call load()
        // again with the same path, so each new text must replace the one before it.
        mFiles.addFile(kPath, text);
        auto player = std::make_unique<ParallaxPuppetShow>();
        player->init(kPath);
        // start() comes before the loading steps on purpose: it only arms the show, which begins
        // once loading is done.
        if (start)
            player->start();
        // Steps of 0 s drive the loading without using up show time, so a test's first own
        // update() starts from time 0. The limit of 20 keeps a show that neither loads nor fails
        // from hanging the test; callers check isLoaded() or hasFailed() afterwards.
        for (int i = 0; i < 20 && !player->isLoaded() && !player->hasFailed(); ++i)
            player->update(0.0f);
        return player;
    }

    // Belongs to the fixture, so it outlives the players, which are locals of the test bodies.
    TestSupport::MemoryFileHandler mFiles;
};

TEST_F(PuppetShowTest, AShowWithAnyRequiredAttributeMissingIsRefusedWhole)
{
    // Each body leaves out something its element needs. The first element has no type and the
    // second no name, the visibility cue has no time, the first ElementAnimation has no element,
    // and the Movement has a startPos but no endPos.
    const char* const broken[] = {
        "<Elements><Element name=\"a\"/></Elements>",
        "<Elements><Element type=\"sprite\"/></Elements>",
        "<Elements><Element type=\"skeleton\" name=\"s\" skeletonFile=\"/s\" animFile=\"/a\"/></Elements>",
        "<Elements><Element type=\"camera_quad\" name=\"q\" camera=\"CAMERA\"/></Elements>",
        "<CameraMoves><CameraMove time=\"1\" cameraName=\"CAMERA\" duration=\"1\"/></CameraMoves>",
        "<Transitions><Transition time=\"1\" duration=\"1\"/></Transitions>",
        "<AnimationCues><Cue time=\"1\" element=\"a\"/></AnimationCues>",
        "<ColorCues><Cue time=\"1\" element=\"a\"/></ColorCues>",
        "<VisibilityCues><Cue element=\"a\" visible=\"yes\"/></VisibilityCues>",
        "<Choreography><ElementAnimation name=\"x\"/></Choreography>",
        "<Choreography><ElementAnimation name=\"x\" element=\"a\"><Movement time=\"0\" startPos=\"0 0\" "
        "duration=\"1\"/></ElementAnimation></Choreography>",
        "<Choreography><ElementAnimation name=\"x\" element=\"a\"><SpriteAnimation time=\"0\" anim=\"b\"/>"
        "</ElementAnimation></Choreography>",
        "<Scene><Duration/></Scene>",
        "<Scene><CameraCurves pos_x=\"/x\" pos_y=\"/y\"/></Scene>",
    };
    for (const char* body : broken)
    {
        auto player = load(show(body));
        EXPECT_TRUE(player->hasFailed()) << body;
        EXPECT_FALSE(player->isLoaded()) << body;
        // update() returns true while the show has not ended, and a failed show keeps returning
        // true. A caller that waits for false must therefore check hasFailed() as well.
        EXPECT_TRUE(player->update(1.0f)) << "a failed show never reports an end by itself";
    }
    // An empty text, a wrong root element and XML that breaks off are refused in the same way as a
    // missing attribute.
    for (const char* text : {"", "<NotAShow/>", "<PuppetShow><Scene>"})
        EXPECT_TRUE(load(text)->hasFailed()) << text;
}

TEST_F(PuppetShowTest, DepthsAndBiasesGiveTheNodeLayers)
{
    struct Case
    {
        std::string elements;
        std::vector<std::pair<std::string, int>> layers;
    };
    // The numbers fit layer = 100 * (depth + shift) + bias, where shift is the whole part of the
    // lowest negative depth without its sign. A lowest depth of -2.7 gives shift 2, so -2.7
    // becomes -70, 0 becomes 200 and 1.5 becomes 350. With -3 the shift is 3, and 0.5 with bias 4
    // becomes 354. Without a negative depth nothing shifts: 0.25 becomes 25, and a bias of -2
    // alone gives -2.
    const Case cases[] = {
        {sprite("back", "depth=\"-2.7\"") + sprite("mid", "depth=\"0\"") + sprite("front", "depth=\"1.5\""),
         {{"back", -70}, {"mid", 200}, {"front", 350}}},
        {sprite("far", "depth=\"-3\"") + sprite("near", "depth=\"0.5\" layer_bias=\"4\""), {{"far", 0}, {"near", 354}}},
        {sprite("a", "depth=\"0.25\"") + sprite("b", "layer_bias=\"-2\""), {{"a", 25}, {"b", -2}}},
    };
    for (const Case& c : cases)
    {
        auto player = load(show("<Elements>" + c.elements + "</Elements>"));
        ASSERT_TRUE(player->isLoaded());
        for (const auto& [name, layer] : c.layers)
        {
            const ParallaxPuppetShow::ShowElement* element = player->getElement(name);
            ASSERT_NE(element, nullptr) << name;
            ASSERT_NE(element->node, nullptr) << name;
            EXPECT_EQ(element->node->getLayer(), layer) << name;
        }
    }
}

TEST_F(PuppetShowTest, OnlyTheSixTrueWordsAreTrue)
{
    const std::pair<const char*, bool> cases[]
        = {{"true", true}, {"True", true}, {"TRUE", true},  {"yes", true}, {"Yes", true}, {"YES", true},
           {"Y", false},   {"1", false},   {"tRUE", false}, {"on", false}, {"", false}};
    std::string elements;
    for (size_t i = 0; i < std::size(cases); ++i)
        elements += sprite("e" + std::to_string(i), std::string("visible=\"") + cases[i].first + "\"");
    // An attribute that is left out differs from an empty one: visible="" is false, while a sprite
    // without the attribute is visible.
    elements += sprite("unset", "");
    auto player = load(show("<Elements>" + elements + "</Elements>"));
    ASSERT_TRUE(player->isLoaded());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(player->getElement("e" + std::to_string(i))->visible, cases[i].second) << cases[i].first;
    EXPECT_TRUE(player->getElement("unset")->visible);
}

TEST_F(PuppetShowTest, CuesFireOnceInTheirWindowAndAnimationCuesAlsoAtTimeZero)
{
    // The hero starts hidden at the origin, so both a visibility change and a movement would show.
    // The cue for "nobody" names an element that does not exist; the show must still load and
    // play.
    const std::string text = show(
        "<Elements>" + sprite("hero", "pos=\"0 0\" visible=\"no\"") + sprite("ghost", "")
        + "</Elements>"
          "<Choreography><ElementAnimation name=\"walk\" element=\"hero\">"
          "<Movement time=\"0\" startPos=\"0 0\" endPos=\"100 0\" duration=\"1\"/></ElementAnimation></Choreography>"
          "<AnimationCues><Cue time=\"0\" element=\"hero\" name=\"walk\"/><Cue time=\"0\" element=\"nobody\" "
          "name=\"walk\"/></AnimationCues>"
          "<VisibilityCues><Cue time=\"0\" element=\"hero\" visible=\"yes\"/><Cue time=\"0.5\" element=\"ghost\" "
          "visible=\"no\"/><Cue time=\"0.75\" element=\"ghost\" visible=\"yes\"/></VisibilityCues>");
    auto player = load(text);
    ASSERT_TRUE(player->isLoaded());
    ASSERT_TRUE(player->isPlaying());
    // The pointers are fetched once and read after each update, so the player must keep its
    // elements at the same address while it plays.
    const ParallaxPuppetShow::ShowElement* hero = player->getElement("hero");
    const ParallaxPuppetShow::ShowElement* ghost = player->getElement("ghost");

    // The steps are binary fractions, so their sums hit 0.5 and 0.75 exactly. A visibility cue
    // fires when its time lies after the previous time and not after the new one, which is why
    // time 0 falls outside the first window (0, 0.25].
    EXPECT_TRUE(player->update(0.25f));
    EXPECT_FALSE(hero->visible) << "a visibility cue at time 0 never fires";
    EXPECT_GT(hero->node->getLocalPosition2D().x, 0.0f) << "an animation cue at time 0 fires on the first step";
    EXPECT_TRUE(ghost->visible);
    player->update(0.25f); // 0.5: the window (0.25, 0.5] holds the first ghost cue
    EXPECT_FALSE(ghost->visible);
    player->update(0.125f); // 0.625
    EXPECT_FALSE(ghost->visible);
    player->update(0.125f); // 0.75
    EXPECT_TRUE(ghost->visible);
    // This brings the show to 1.75 s, well past the one-second movement, and the hero must rest
    // exactly on endPos instead of running beyond it.
    player->update(1.0f);
    EXPECT_FLOAT_EQ(hero->node->getLocalPosition2D().x, 100.0f);
}

TEST_F(PuppetShowTest, CameraMovesKeepOrSetTheViewHeightAtTheCameraAspect)
{
    auto player = load(show("<CameraMoves>"
                            "<CameraMove time=\"1\" cameraName=\"CAMERA\" startPos=\"10 20\" duration=\"1\"/>"
                            "<CameraMove time=\"3\" cameraName=\"CAMERA\" startPos=\"0 0\" startHeight=\"100\" "
                            "duration=\"1\"/>"
                            "<CameraMove time=\"3.5\" cameraName=\"NOBODY\" startPos=\"0 0\" duration=\"1\"/>"
                            "</CameraMoves>"));
    ASSERT_TRUE(player->isLoaded());
    // A reference into the player's own camera, so the sizes read below are the current ones after
    // each update.
    const Orvel::Camera& camera = player->getCamera("CAMERA")->camera;
    // The first move falls exactly on this step's end. It has no startHeight, so the view keeps
    // its 320 by 480.
    player->update(1.0f);
    EXPECT_EQ(camera.getSize(), Orvel::Vector2(320.0f, 480.0f));
    // Twenty steps of 0.125 s add 2.5 s to the first second, which also takes in the move at 3.5 s
    // for a camera that does not exist. That move must change nothing; the move at 3 s sets the
    // height to 100, and the width follows as 100 * 320 / 480, about 66.67.
    for (int i = 0; i < 20; ++i)
        player->update(0.125f); // past 3.5 s
    EXPECT_FLOAT_EQ(camera.getSize().y, 100.0f);
    EXPECT_NEAR(camera.getSize().x, 100.0f * 320.0f / 480.0f, 1e-3f);
}

TEST_F(PuppetShowTest, AShowEndsAfterItsDurationAndAWaitingStartBeginsWhenLoaded)
{
    auto player = load(show("<Scene><Duration value=\"2\"/></Scene>"), false);
    ASSERT_TRUE(player->isLoaded());
    // Time passed before start() must not count. If this second did, the show would already be
    // past its 2 s after the next update of 1.5 s.
    EXPECT_FALSE(player->update(1.0f)) << "not started";
    player->start();
    EXPECT_TRUE(player->update(1.5f));
    EXPECT_TRUE(player->update(0.5f)) << "exactly at the duration it still plays";
    // The update that crosses the duration (2.0 to 2.1 s) still returns true; the end is reported
    // by the one after it.
    EXPECT_TRUE(player->update(0.1f));
    EXPECT_FALSE(player->update(0.1f));

    auto waiting = load(show(""));
    EXPECT_TRUE(waiting->isPlaying()) << "start() before loading arms the start";
    EXPECT_TRUE(waiting->update(100.0f)) << "without a duration it plays on";
}

TEST_F(PuppetShowTest, TheRenderBufferSizeIsBounded)
{
    struct Case
    {
        const char* attributes;
        Orvel::Vector2 size;
    };
    // The numbers fit a 320 by 480 screen. Half the width is 160, and the aspect 2:1 makes the
    // height 80; without an aspect the buffer is square, and without a percentage it is the whole
    // screen. Sides stay between 1 and 2048: a width factor of 1000 gives 320000, cut to 2048, and
    // 4:1 then gives 512, so the aspect holds after the cut. 1e30 must be bounded as well.
    const Case cases[] = {
        {"sizeByScreenWidthPercent=\"0.5\" aspect=\"2:1\"", {160.0f, 80.0f}},
        {"sizeByScreenHeightPercent=\"0.5\"", {240.0f, 240.0f}},
        {"", {320.0f, 480.0f}},
        {"sizeByScreenWidthPercent=\"1000\"", {2048.0f, 2048.0f}},
        {"sizeByScreenWidthPercent=\"1000\" aspect=\"4:1\"", {2048.0f, 512.0f}},
        {"sizeByScreenWidthPercent=\"-3\"", {1.0f, 1.0f}},
        {"sizeByScreenHeightPercent=\"1e30\"", {2048.0f, 2048.0f}},
    };
    for (const Case& c : cases)
    {
        auto player = load(show(std::string("<Scene><RenderBuffer ") + c.attributes + "/></Scene>"));
        ASSERT_TRUE(player->isLoaded()) << c.attributes;
        EXPECT_EQ(player->getRenderBufferSize(), c.size) << c.attributes;
    }
}

// Plain TEST without the fixture, since these parsers need neither files nor a GL context.
// Transition names match in any case. Colour channels are capped at 255 (300 becomes 255), missing
// ones are 0, and a missing alpha is 255.
TEST(PuppetShowFile, QuadPointsNeedExactlyFourCorners)
{
    EXPECT_TRUE(Dadez::PuppetShowFile::quadPoints("0 0;1 0;0 1;1 1").has_value());
    EXPECT_FALSE(Dadez::PuppetShowFile::quadPoints("0 0;1 0;0 1").has_value());
    EXPECT_FALSE(Dadez::PuppetShowFile::quadPoints("0 0;1 0;0 1;1 1;2 2").has_value());
    EXPECT_EQ(Dadez::PuppetShowFile::transitionType("WIPE"), 0u);
    EXPECT_EQ(Dadez::PuppetShowFile::transitionType("Block"), 2u);
    EXPECT_EQ(Dadez::PuppetShowFile::transitionType("iris"), 1u);
    EXPECT_EQ(Dadez::PuppetShowFile::colorValue("10 20 300"), Orvel::Color(10, 20, 255, 255));
    EXPECT_EQ(Dadez::PuppetShowFile::colorValue("7"), Orvel::Color(7, 0, 0, 255));
}

} // namespace
