// The credits page as a player meets it, headless: the star characters that fall through it stand
// upright on its screen, whose y runs downwards: each creature's belly lies below its middle, as in
// its picture.
#include <string>

#include "CreatureShape.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/Sprites/Sprite.h"
#include "LinuxRootSession.h"
#include "Objects/Star.h"
#include "Screens/Menus/Screen_Credits.h"

namespace
{

// The star seed's creature among its foreground sprites.
constexpr int kCreatureSprite = 2;
// Around a falling star, in pixels: its creature is some fifteen pixels across.
constexpr int kHalfBox = 14;

class CreditsLooks : public FlowTest::LinuxRootSession
{
protected:
    Dadez::Screen_Credits* openCredits()
    {
        start();
        auto menuReady = []
        {
            const auto* menu = dynamic_cast<Dadez::Screen_MainMenu_v2*>(
                Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2));
            return menu != nullptr && menu->widgetsLoaded()
                && menu->state() == Dadez::Screen_MainMenu_v2::MENU_STATE_PAGES
                && !Orvel::ScreenManager::isTransitioning();
        };
        if (!runUntil(menuReady))
            return nullptr;
        // What the settings page's credits button does.
        Dadez::ScreenSettings::goCredits(true);
        auto creditsReady = []
        {
            const Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
            return top != nullptr && top->mScreenName == Dadez::SCREEN_CREDITS && top->mWidgetMgr != nullptr
                && !Orvel::ScreenManager::isTransitioning();
        };
        if (!runUntil(creditsReady))
            return nullptr;
        return dynamic_cast<Dadez::Screen_Credits*>(Orvel::ScreenManager::peekTop());
    }
};

// The first wave of three happy stars falls into the page; once all three are well inside it, each
// creature's beige belly lies below the creature's middle.
TEST_F(CreditsLooks, TheFallingStarsStandUpright)
{
    Dadez::Screen_Credits* credits = openCredits();
    ASSERT_NE(credits, nullptr) << "the credits open";
    ASSERT_EQ(credits->stars().size(), size_t(Dadez::Screen_Credits::kStarCount));
    auto allInside = [credits]
    {
        for (const auto& star : credits->stars())
        {
            const float y = star->getWorldPosition2D().y;
            if (y < 2.0f * kHalfBox || y > static_cast<float>(kHeight) / 2.0f)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(runUntil(allInside)) << "the first wave falls into the page";
    redraw();
    const TestSupport::FrameCapture with = TestSupport::FrameCapture::read();

    for (size_t i = 0; i < credits->stars().size(); ++i)
    {
        SCOPED_TRACE("star " + std::to_string(i));
        const Dadez::StarSeed& star = *credits->stars()[i];
        Orvel::Sprite* creature = star.getForegroundSprite(kCreatureSprite);
        ASSERT_NE(creature, nullptr);
        creature->setVisible(false);
        redraw();
        const TestSupport::FrameCapture without = TestSupport::FrameCapture::read();
        creature->setVisible(true);

        // The belly's beige: darker than the head's cream, far lighter than the outline.
        const Orvel::Vector2 at = star.getWorldPosition2D();
        const FlowTest::CreatureShape shape = FlowTest::CreatureShape::between(
            with, without, int(at.x) - kHalfBox, int(at.y) - kHalfBox, int(at.x) + kHalfBox, int(at.y) + kHalfBox,
            [](Dadez::Rgba8 seen) { return seen.r > 180 && seen.r < 248; });
        ASSERT_GT(shape.height(), 6) << "the creature is drawn";
        ASSERT_GT(shape.bellyPixels, 10) << "the belly shows";
        EXPECT_GT(shape.bellyY, shape.middleY() + 0.5f) << "the belly below the middle";
    }
}

} // namespace
