// A graphics context lost and made again in the middle of a level, as on a phone sent to the
// background and brought back: the first level of the first pack is played through the real play
// screen, the context goes (and every GL object of it), a new one is made, and the next frames must
// show the level, its water and the level's title text as the frame before the loss did, with no
// GL error.
#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Flow/ScreenTypes.h"
#include "LinuxRootSession.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetManager.h"
#include "World/World.h"
#include "support/FrameCapture.h"

namespace
{

template <typename Screen>
Screen* screen(unsigned int id)
{
    return dynamic_cast<Screen*>(Orvel::ScreenManager::getScreenWithName(id));
}

// A rectangle of the frame in pixels, row 0 at the top.
struct Region
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::string name;

    Region clipped(int width, int height) const
    {
        return {std::max(left, 0), std::max(top, 0), std::min(right, width), std::min(bottom, height), name};
    }
    int area() const { return std::max(0, right - left) * std::max(0, bottom - top); }
};

// Pixels of the region that differ between the two frames by more than the tolerance in a channel.
int differingPixels(const TestSupport::FrameCapture& a, const TestSupport::FrameCapture& b, const Region& region)
{
    int count = 0;
    for (int y = region.top; y < region.bottom; ++y)
        for (int x = region.left; x < region.right; ++x)
            count += TestSupport::colourNear(a.pixel(x, y), b.pixel(x, y), 12) ? 0 : 1;
    return count;
}

// Distinct colours of the region (at 4 bits a channel): a drawn scene has many, a blank one one.
int distinctColours(const TestSupport::FrameCapture& frame, const Region& region)
{
    std::vector<bool> seen(1 << 12, false);
    int count = 0;
    for (int y = region.top; y < region.bottom; ++y)
        for (int x = region.left; x < region.right; ++x)
        {
            const Dadez::Rgba8 c = frame.pixel(x, y);
            const int key = (c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4);
            count += seen[key] ? 0 : 1;
            seen[key] = true;
        }
    return count;
}

int nearWhitePixels(const TestSupport::FrameCapture& frame, const Region& region)
{
    int count = 0;
    for (int y = region.top; y < region.bottom; ++y)
        for (int x = region.left; x < region.right; ++x)
            count += TestSupport::colourNear(frame.pixel(x, y), Dadez::Rgba8{240, 240, 240, 255}, 16) ? 1 : 0;
    return count;
}

class GraphicsContextRebuild : public FlowTest::LinuxRootSession
{
protected:
    // One more frame, and the GL error after it.
    TestSupport::FrameCapture drawnFrame(GLenum* error)
    {
        frame();
        *error = glGetError();
        return TestSupport::FrameCapture::read();
    }

    static int liveWater(const Dadez::World& world)
    {
        return world.mFluidSimulation
            ? world.mFluidSimulation->getParticlesForFluid(Dadez::WorldDefs::FT_Water).mLiveCount
            : 0;
    }

    // Where the water is on screen: the box around every live water particle, a few pixels wider.
    static Region waterRegion(const Dadez::Screen_Game& game)
    {
        Region box{kWidth, kHeight, 0, 0, "water"};
        Dadez::FluidParticleSet& water
            = game.getWorld()->mFluidSimulation->getParticlesForFluid(Dadez::WorldDefs::FT_Water);
        for (const Dadez::FluidParticle& particle : water.mParticles)
        {
            if (!particle.mAlive)
                continue;
            const Orvel::Vector2 at = game.worldToScreen(particle.mPos);
            box.left = std::min(box.left, int(std::floor(at.x)) - 4);
            box.top = std::min(box.top, int(std::floor(at.y)) - 4);
            box.right = std::max(box.right, int(std::ceil(at.x)) + 4);
            box.bottom = std::max(box.bottom, int(std::ceil(at.y)) + 4);
        }
        return box.clipped(kWidth, kHeight);
    }

    static Region widgetRegion(const Orvel::Widget& widget, const std::string& name)
    {
        const Orvel::AABB& box = widget.getAABB();
        return Region{int(box.mMin.x), int(box.mMin.y), int(std::ceil(box.mMax.x)), int(std::ceil(box.mMax.y)), name}
            .clipped(kWidth, kHeight);
    }
};

TEST_F(GraphicsContextRebuild, TheLevelItsWaterAndItsTitleDrawAsBeforeInTheNewContext)
{
    Dadez::Screen_Game* game = startFirstLevelAsNewPlayer();
    ASSERT_NE(game, nullptr) << "the main menu's play button opens the first level";
    EXPECT_EQ(game->getLevelPath(), "/Dadez/Levels/first_steps.png");
    const Orvel::Widget* title = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Title);
    ASSERT_NE(title, nullptr);
    // The spout pours while the level's title is still up: the frame shows terrain, water and text.
    ASSERT_TRUE(runUntil([&] { return liveWater(*game->getWorld()) >= 30; }, 300)) << "the spout pours";
    ASSERT_TRUE(title->isVisible()) << "the level's title is still shown";

    // The game pauses as the app leaves the screen; the paused level draws the same frame again
    // and again, so the frame before the loss is the frame the new context must draw.
    game->pause(true);
    GLenum error = GL_NO_ERROR;
    const TestSupport::FrameCapture before = drawnFrame(&error);
    ASSERT_EQ(error, GLenum(GL_NO_ERROR));
    before.saveForInspection("context_rebuild_before");
    const Region whole{0, 0, kWidth, kHeight, "the whole frame"};
    const Region water = waterRegion(*game);
    const Region text = widgetRegion(*title, "the title");
    ASSERT_GT(water.area(), 400) << "the water covers part of the frame";
    ASSERT_GT(distinctColours(before, water), 8) << "the water is drawn before the loss";
    ASSERT_GT(nearWhitePixels(before, text), 200) << "the title's letters are drawn before the loss";

    // GL errors are logged at the debug level; the loss and the frames after it are read whole.
    const int32_t severity = Orvel::Logger::mMinimalSeverityToLog;
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_DEBUG;
    testing::internal::CaptureStderr();
    loseGraphicsContext();
    const TestSupport::FrameCapture after = drawnFrame(&error);
    // Back on the screen, the level goes on.
    game->pause(false);
    GLenum laterError = GL_NO_ERROR;
    for (int i = 0; i < 30 && laterError == GL_NO_ERROR; ++i)
    {
        frame();
        laterError = glGetError();
    }
    const TestSupport::FrameCapture later = drawnFrame(&laterError);
    const std::string log = testing::internal::GetCapturedStderr();
    Orvel::Logger::mMinimalSeverityToLog = severity;
    after.saveForInspection("context_rebuild_after");
    later.saveForInspection("context_rebuild_later");

    EXPECT_EQ(error, GLenum(GL_NO_ERROR));
    EXPECT_EQ(laterError, GLenum(GL_NO_ERROR));
    EXPECT_EQ(log.find("OpenGL error"), std::string::npos) << "a GL error was logged after the rebuild";
    EXPECT_EQ(log.find("framebuffer object"), std::string::npos) << "a render target could not be made again";
    // The first frame of the new context is the frame before the loss (a pixel in a hundred may
    // differ; the water, the title and the frame as a whole are each counted).
    for (const Region& region : {whole, water, text})
        EXPECT_LE(differingPixels(before, after, region), region.area() / 100)
            << region.name << " is not drawn as before the loss (see test-frames/context_rebuild_*.png)";
    EXPECT_GT(nearWhitePixels(after, text), 200) << "the title's letters";
    // Half a second on the level runs and draws in the new context.
    EXPECT_GT(distinctColours(later, water), 8) << "the water still draws";
    EXPECT_LE(differingPixels(before, later, Region{0, kHeight / 2, kWidth, kHeight, "the lower half"}),
              kWidth * kHeight / 20)
        << "the level's terrain still draws";
}

} // namespace
