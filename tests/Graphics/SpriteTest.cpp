/*
 * Checks sprite animation at three levels: parsing XML into frame descriptions, playing animations
 * through Sprite, and playing SpriteInstance objects over one SpriteCore. Most tests build a small
 * sprite file as text, register it with an in-memory file handler and load it by path. They then
 * start an animation, step it with chosen time deltas and compare time, direction, frame index and
 * reported events. Blank frames keep image files out of the tests. Event lists build up over a
 * test, so later expectations include the events of earlier steps.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <memory>
#include <string>
#include <vector>

#include "../Animation/MemoryFileHandler.h"
#include "Graphics/Sprites/Sprite.h"
#include "Graphics/Sprites/SpriteCore.h"

using namespace Orvel;

namespace
{

// Copies the integers out of each callback's data. The data arrives as an untyped pointer, so
// _event may only be bound to a sprite's event callback and _loaded only to a load callback;
// swapping them would cast to the wrong struct.
struct EventLog
{
    std::vector<int> types;
    std::vector<int> loadResults;
    void _event(void* data) { types.push_back(static_cast<SpriteCallbackParameters*>(data)->type); }
    void _loaded(void* data) { loadResults.push_back(static_cast<SpriteLoadedCallbackParameters*>(data)->result); }
};

// An "Animation" element of blank frames (no images needed).
std::string blankAnimation(const std::string& name, const std::string& mode, float fps, int frames, int loopCount = -1,
                           const std::string& extraFrames = "")
{
    std::string xml = "<Animation name=\"" + name + "\" playbackMode=\"" + mode + "\" fps=\"" + std::to_string(fps)
        + "\" loopCount=\"" + std::to_string(loopCount) + "\" textureBasePath=\"\">";
    // With frames at 0 the element holds only extraFrames, which lets a test supply its own frame
    // attributes.
    for (int i = 0; i < frames; ++i)
        xml += "<Frame/>";
    return xml + extraFrames + "</Animation>";
}

// The sprite's callbacks write into the fixture's log. Tests keep the returned sprite in a local
// variable, so it is destroyed before the log.
class SpriteTest : public ::testing::Test
{
protected:
    // A sprite loaded from a sprite file holding the given animation elements.
    std::unique_ptr<Sprite> loadSprite(const std::string& path, const std::string& animations)
    {
        files.addFile(path, "<Sprite>" + animations + "</Sprite>");
        auto sprite = std::make_unique<Sprite>("sprite", Vector2::Zero, 0.0f, Vector2::One, 1);
        // Attached before loading, so an event raised by the load itself would be recorded too;
        // NamesNotInTheTable relies on this when it expects an empty list.
        sprite->mEventCallback = CreateMemberCallbackPtr(log, &EventLog::_event);
        sprite->loadFromXML(path, CreateMemberCallbackPtr(log, &EventLog::_loaded));
        return sprite;
    }

    TestSupport::MemoryFileHandler files;
    EventLog log;
};

} // namespace

TEST(SpriteFrames, PlaybackModeTexts)
{
    // Case is ignored, but spelling matters: "pingpong" without the final s gives APM_ONCE. The
    // sprite files built below therefore use "PingPongs" or "pinpong".
    EXPECT_EQ(SpriteAnimation::_parsePlaybackMode("PINGPONGS"), APM_PINGPONG);
    EXPECT_EQ(SpriteAnimation::_parsePlaybackMode("PinPong"), APM_PINGPONG);
    EXPECT_EQ(SpriteAnimation::_parsePlaybackMode("pingpong"), APM_ONCE);
    EXPECT_EQ(SpriteAnimation::_parsePlaybackMode("Loops"), APM_LOOP);
    EXPECT_EQ(SpriteAnimation::_parsePlaybackMode("once"), APM_ONCE);
}

TEST(SpriteFrames, FrameAttributes)
{
    const std::string xml =
        R"(<Animation name="a" playbackMode="loop" fps="10" loopCount="2" texture="t.png"
             textureBasePath="img/"><Frame name="x.png" repeat="2" color="255 255 255"
             alphaPercent="0.5" offset="1 2" scale="2 3" angleDeg="90"/><Frame/>
             <Frame name="y.png" angleRad="0.5"/></Animation>)";
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "a.xml", nullptr, 0);
    SpriteAnimationDescription description;
    SpriteFrames_::parseAnimationElement(xmlDocGetRootElement(doc), description);
    // The description is read after the document is freed, so it must own its strings and not
    // point into the XML tree.
    xmlFreeDoc(doc);
    ASSERT_EQ(description.imports.size(), 3u);
    const SpriteFrameImport& first = description.imports[0];
    EXPECT_EQ(first.textureName, "img/x.png");
    // The repeat value counts extra showings: 1 + 2 = 3.
    EXPECT_EQ(first.count, 3u);
    // Alpha scales the colour channels as well: 255 * 0.5 = 127.5, cut to 127 for both red and
    // alpha.
    EXPECT_EQ(first.color.r, 127);
    EXPECT_EQ(first.color.a, 127);
    EXPECT_EQ(first.offset, Vector2(1.0f, 2.0f));
    EXPECT_EQ(first.scale, Vector2(2.0f, 3.0f));
    EXPECT_NEAR(first.angle, 1.5707964f, 1e-6f);
    // A frame without a name stays without a texture, even though the animation has a base path
    // and a texture of its own.
    EXPECT_TRUE(description.imports[1].textureName.empty());
    EXPECT_FLOAT_EQ(description.imports[2].angle, 0.5f);
    EXPECT_EQ(description.loopCount, 2);
    EXPECT_TRUE(description.hasTexture);

    const SpriteFrame blank = SpriteFrames_::buildFrame(description.imports[1]);
    EXPECT_FALSE(blank.texture);
    EXPECT_EQ(blank.size, Vector2::One);
    EXPECT_EQ(blank.color.a, 0);
}

TEST(SpriteFrames, StartTimeIndex)
{
    // Time times fps is cut to a whole index, except just below the next one: 2.9995 counts as 3,
    // while 2.95 stays 2. Results outside the animation are clamped to 0 and 9.
    EXPECT_EQ(SpriteFrames_::frameIndexForStartTime(0.29995f, 10.0f, 10), 3);
    EXPECT_EQ(SpriteFrames_::frameIndexForStartTime(0.295f, 10.0f, 10), 2);
    EXPECT_EQ(SpriteFrames_::frameIndexForStartTime(10.0f, 10.0f, 10), 9);
    EXPECT_EQ(SpriteFrames_::frameIndexForStartTime(-1.0f, 10.0f, 10), 0);
}

TEST(Sprite, OneTextureSpriteLoopsEveryUpdate)
{
    Sprite sprite("one", SharedPtr<Texture>(), Vector2(3.0f, 4.0f), Vector2(8.0f, 8.0f), 0.0f, "idle", 2);
    EventLog log;
    sprite.mEventCallback = CreateMemberCallbackPtr(log, &EventLog::_event);
    sprite.playAnimation("idle");
    // Each update reports a loop, however short the step, because there is only one frame to show.
    for (int i = 0; i < 3; ++i)
        sprite.update(0.016f);
    EXPECT_EQ(log.types, (std::vector<int>{AET_BEGAN, AET_LOOPED, AET_LOOPED, AET_LOOPED}));
    EXPECT_EQ(sprite.getCurrentAnimation()->getCurrentFrameIndex(), 0);
    EXPECT_EQ(sprite.getCurrentSize(), Vector2(8.0f, 8.0f));
}

TEST_F(SpriteTest, LoadsEveryAnimationAndReportsOnce)
{
    auto sprite = loadSprite("/sprites/two.sprite",
                             blankAnimation("walk", "loop", 10.0f, 0, -1, "<Frame repeat=\"2\"/>")
                                 + blankAnimation("jump", "once", 5.0f, 2));
    EXPECT_EQ(log.loadResults, std::vector<int>{1});
    ASSERT_TRUE(sprite->getAnimation("walk"));
    ASSERT_TRUE(sprite->getAnimation("jump"));
    // The single Frame element counts three times, so at 10 fps the length is 3 / 10 = 0.3
    // seconds.
    EXPECT_EQ(sprite->getAnimation("walk")->getFrameCount(), 3u);
    EXPECT_FLOAT_EQ(sprite->getAnimation("walk")->getLength(), 0.3f);
    // The first animation added stays current.
    EXPECT_EQ(sprite->getCurrentAnimation()->getName(), "walk");

    auto missing = std::make_unique<Sprite>("m", Vector2::Zero, 0.0f, Vector2::One, 3);
    missing->loadFromXML("/sprites/none.sprite", CreateMemberCallbackPtr(log, &EventLog::_loaded));
    // A file that does not exist also reports 1, so here only the null current animation tells the
    // two cases apart.
    EXPECT_EQ(log.loadResults, (std::vector<int>{1, 1}));
    EXPECT_FALSE(missing->getCurrentAnimation());
}

TEST_F(SpriteTest, PingPongTimingAndEvents)
{
    auto sprite = loadSprite("/sprites/pp.sprite", blankAnimation("pp", "PingPongs", 10.0f, 5));
    SharedPtr<SpriteAnimation> animation = sprite->playAnimation("pp", 0.45f);
    ASSERT_TRUE(animation);
    // A turn mirrors the time at the end and skips one frame, so the end frame is not shown twice:
    // 0.5 - 0.05 - 0.1 = 0.35. At the start it is 0.05 + 0.1 = 0.15.
    sprite->update(0.1f); // to 0.55: turned back to 0.35
    EXPECT_NEAR(animation->getCurrentTime(), 0.35f, 1e-5f);
    EXPECT_EQ(animation->getDirection(), -1);
    EXPECT_EQ(animation->getCurrentFrameIndex(), 3);
    sprite->update(0.4f); // to -0.05: turned forward to 0.15
    EXPECT_NEAR(animation->getCurrentTime(), 0.15f, 1e-5f);
    EXPECT_EQ(animation->getDirection(), 1);
    EXPECT_EQ(log.types, (std::vector<int>{AET_BEGAN, AET_LOOPED, AET_LOOPED}));

    // Playing the animation again reports AET_BEGAN again and restarts at the start time.
    sprite->playAnimation("pp", 0.0f);
    EXPECT_EQ(animation->getCurrentTime(), 0.0f);
    EXPECT_EQ(log.types.back(), AET_BEGAN);
}

TEST_F(SpriteTest, OnceModeEndsSilentlyWhenItLandsOnZero)
{
    auto sprite = loadSprite("/sprites/once.sprite", blankAnimation("o", "once", 10.0f, 4));
    SharedPtr<SpriteAnimation> animation = sprite->playAnimation("o", 0.0f);
    // A zero step leaves the time at exactly 0, which a once animation treats as finished: it
    // jumps to its last frame without an event.
    sprite->update(0.0f);
    EXPECT_FLOAT_EQ(animation->getCurrentTime(), animation->getLength());
    EXPECT_EQ(animation->getCurrentFrameIndex(), 3);
    sprite->update(0.1f);
    sprite->update(0.1f);
    EXPECT_EQ(log.types, std::vector<int>{AET_BEGAN});

    // Running off the end of a once animation reports AET_STOPPED once.
    sprite->playAnimation("o", 0.35f);
    // 0.35 + 0.1 passes the length of 0.4 and reports the stop; the second update must add
    // nothing.
    sprite->update(0.1f);
    sprite->update(0.1f);
    EXPECT_EQ(log.types, (std::vector<int>{AET_BEGAN, AET_BEGAN, AET_STOPPED}));
}

TEST_F(SpriteTest, NamesNotInTheTable)
{
    auto sprite = loadSprite("/sprites/names.sprite",
                             blankAnimation("a", "loop", 10.0f, 2) + blankAnimation("b", "loop", 10.0f, 2));
    // An unknown name leaves the current animation in place and raises no event, unlike
    // SpriteInstance, which drops its sequence.
    EXPECT_FALSE(sprite->setAnimation("zzz"));
    EXPECT_FALSE(sprite->playAnimation("zzz"));
    EXPECT_EQ(sprite->getCurrentAnimation()->getName(), "a");
    EXPECT_TRUE(log.types.empty());
}

// ---------------------------------------------------------------------------------------------
// Shared definitions and instances

namespace
{

SpriteCore loadCore(TestSupport::MemoryFileHandler& files, const std::string& path, const std::string& animations)
{
    files.addFile(path, "<Sprite>" + animations + "</Sprite>");
    SpriteCore core;
    core.loadFromXML(path, SharedPtr<Callback>());
    return core;
}

} // namespace

TEST(SpriteInstance, PingPongWithLoopsRemainingZero)
{
    TestSupport::MemoryFileHandler files;
    SpriteCore core = loadCore(files, "/sprites/core_pp.sprite", blankAnimation("pp", "pinpong", 8.0f, 4, 0));
    SpriteAnimationSequence* sequence = core.getAnimation("pp");
    ASSERT_NE(sequence, nullptr);
    EXPECT_FLOAT_EQ(sequence->getLength(), 0.5f);

    SpriteInstance instance(core);
    ASSERT_TRUE(instance.playAnimation("pp", 0.45f));
    // The turn at the far end happens even with a loop count of 0; the count only matters on
    // returning to the start. One frame is 0.125 seconds here, so 0.5 - 0.05 - 0.125 = 0.325.
    instance.update(0.1f); // to 0.55: back to 0.325, direction flipped
    EXPECT_NEAR(instance.getCurrentTime(), 0.325f, 1e-5f);
    EXPECT_EQ(instance.getDirection(), -1);
    instance.update(0.375f); // to -0.05 with no loops left: rests at 0
    EXPECT_EQ(instance.getCurrentTime(), 0.0f);
    EXPECT_EQ(instance.getDirection(), -1);
    EXPECT_EQ(instance.getCurrentFrameIndex(), 0);

    int event = AET_NONE;
    // Works on a copy so that changing the loops remaining does not touch the core's own sequence.
    // The call returns the corrected time and writes the event through its last argument.
    SpriteAnimationSequence copy(*sequence);
    copy.setLoopsRemaining(0);
    EXPECT_EQ(copy.updateMarkersAndEvents(0.1f, -0.05f, event), 0.0f);
    EXPECT_EQ(event, AET_FINISHED);
}

TEST(SpriteInstance, InstancesAreIndependentAndShareFrames)
{
    TestSupport::MemoryFileHandler files;
    SpriteCore core = loadCore(files, "/sprites/core_two.sprite",
                               blankAnimation("a", "loop", 10.0f, 4) + blankAnimation("b", "once", 4.0f, 4));
    SpriteInstance first(core);
    SpriteInstance second(core);
    first.playAnimation("a", 0.0f);
    second.playAnimation("b", 0.0f);
    second.setSpeed(2.0f);
    first.update(0.25f);
    second.update(0.25f);
    // Both reach frame 2 by different routes: 0.25 * 10 = 2.5, cut to 2, and 0.25 * 2 * 4 = 2 with
    // the doubled speed.
    EXPECT_EQ(first.getCurrentFrameIndex(), 2);
    EXPECT_EQ(second.getCurrentFrameIndex(), 2);
    // Compares addresses, not contents: both instances must reach the same frame storage.
    EXPECT_EQ(first.getCore().getAnimation("a")->getFrames().get(),
              second.getCore().getAnimation("a")->getFrames().get());

    // A name the core lacks leaves the instance without a sequence; update does nothing.
    EXPECT_FALSE(first.playAnimation("zzz", 0.0f));
    EXPECT_EQ(first.getCurrentSequence(), nullptr);
    first.update(0.5f);
    // The null batch shows that drawing without a sequence returns before using it.
    first.draw(nullptr);

    // Starting past the end shows the last frame; the next update applies the end rule.
    second.playAnimation("b", 10.0f);
    EXPECT_EQ(second.getCurrentFrameIndex(), 3);
}

TEST(SpriteInstance, FramesThatAreNeverShown)
{
    TestSupport::MemoryFileHandler files;
    // A repeat of -1 gives a count of 1 - 1 = 0, so the animation exists and can be played but has
    // no frames and no length. Update must hold the time at 0, and draw must not look up a frame.
    SpriteCore core = loadCore(files, "/sprites/core_zero.sprite",
                               blankAnimation("z", "loop", 10.0f, 0, -1, R"(<Frame repeat="-1"/>)"));
    SpriteInstance instance(core);
    ASSERT_TRUE(instance.playAnimation("z", 0.0f));
    EXPECT_EQ(instance.getCurrentSequence()->getSequenceSize(), 0u);
    instance.update(1.0f);
    EXPECT_EQ(instance.getCurrentTime(), 0.0f);
    instance.draw(nullptr);
}
