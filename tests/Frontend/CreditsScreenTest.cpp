// The credits page: the version put into the layout's text without reading it as a printf format, the
// outside pages asked for once the connection is known, the first wave of falling stars, the moods
// of the stars over many waves as they fall through drawn frames, and leaving.
#include "FrontendTestSupport.h"

#include <GLES/gl.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>

#include "Flow/MessageID.h"
#include "Flow/ScreenTypes.h"
#include "Objects/Star.h"
#include "Screens/Common/FrontendHelpers.h"
#include "Screens/Menus/Screen_Credits.h"
#include "Widgets/Widget_Label.h"
#include "Graphics/Sprites/Sprite.h"
#include "ScreenManagement/ScreenManager.h"
#include "support/FrameCapture.h"

namespace
{

using Dadez::Screen_Credits;
using FrontendTest::FrontendFixture;

TEST(FrontendFormat, OnlyTheFirstStringConversionIsFilled)
{
    struct Case
    {
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {"Version %s", "Version 1.2"},      {"%s", "1.2"},
        {"no conversion", "no conversion"}, {"%s and %s", "1.2 and %s"},
        {"%d %n %x %s", "%d %n %x 1.2"},    {"100%% %s", "100% 1.2"},
        {"ends with %", "ends with %"},     {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dadez::Frontend::formatWithOneString(c.format, "1.2"), c.expected) << c.format;
}

class CreditsScreenTest : public FrontendFixture
{
protected:
    // The desktop shell reports the connection its settings file names: online here.
    void SetUp() override
    {
        std::filesystem::create_directories(mDataHome.dataFolder());
        std::ofstream(mDataHome.dataFolder() + "/settings.json") << R"({"connectivity": "wifi"})";
        FrontendFixture::SetUp();
    }
    Screen_Credits* openCredits()
    {
        open<Orvel::GameScreen>(Dadez::SCREEN_SETTINGS_BACKGROUND);
        return open<Screen_Credits>(Dadez::SCREEN_CREDITS);
    }
    static void connection(bool connected)
    {
        Orvel::PropertyList properties;
        properties.setValueForKey("IsConnected", connected ? 1 : 0);
        send(Dadez::MID_NotifyConnectionStatus, properties);
    }
};

TEST_F(CreditsScreenTest, TheVersionLineTakesTheVersionOnce)
{
    // The layout's line is the game's text "VERSION_LINE"; the dictionary is put back afterwards.
    const auto dictionary = Orvel::TextManager::mDictionary;
    Orvel::TextManager::loadScriptFromTSV("/Dadez/Script/Qelm.txt", {Orvel::ENGLISH_NTSC});
    Orvel::TextManager::mCurrentLanguage = Orvel::ENGLISH_NTSC;
    Screen_Credits* credits = openCredits();
    Orvel::TextManager::mDictionary = dictionary;
    ASSERT_NE(credits, nullptr);
    EXPECT_NE(mRecorder.find(Dadez::MID_RequestVersion), nullptr);
    auto* line = dynamic_cast<Orvel::Widget_Label*>(credits->mWidgetMgr->getWidget(Screen_Credits::W_Version));
    ASSERT_NE(line, nullptr);
    for (const char* version : {"1.0 %s %n", "2.0"})
    {
        Orvel::PropertyList properties;
        properties.setValueForKey("version", std::string(version));
        send(Dadez::MID_NotifyVersion, properties);
        EXPECT_EQ(line->getText(), "Version " + std::string(version));
    }
}

TEST_F(CreditsScreenTest, ALinkOpensOnlyWhenConnected)
{
    Screen_Credits* credits = openCredits();
    ASSERT_NE(credits, nullptr);
    Orvel::ScreenManager::mPrepList.clear();
    // The shell on this machine answers the connection request at once, connected.
    mRecorder.mReceived.clear();
    press(*credits, Screen_Credits::W_Privacy);
    ASSERT_NE(mRecorder.find(Dadez::MID_RequestConnectionStatus), nullptr);
    const Orvel::Message* open = mRecorder.find(Dadez::MID_RequestOpenLocalizedURL);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->getValueForKey("URLName")->asInt(), 3);
    EXPECT_EQ(credits->chosenLink(), Screen_Credits::kNoLink);
    // A report with no link chosen opens nothing when connected, and the dialogue when not.
    mRecorder.mReceived.clear();
    connection(true);
    EXPECT_EQ(mRecorder.find(Dadez::MID_RequestOpenLocalizedURL), nullptr);
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_DIALOGUE), 0);
    connection(false);
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_DIALOGUE), 1);
    for (const auto& [link, name] : std::vector<std::pair<int, int>>{{0, 4}, {1, 5}, {2, 2}, {3, 3}})
        EXPECT_EQ(Screen_Credits::urlNameForLink(link), name);
}

TEST_F(CreditsScreenTest, TheFirstWaveStartsAboveTheScreenAndTheBackKeyLeavesOnce)
{
    Screen_Credits* credits = openCredits();
    ASSERT_NE(credits, nullptr);
    ASSERT_EQ(credits->stars().size(), 3u);
    const float fractions[] = {0.19f, 0.5f, 0.81f};
    for (size_t i = 0; i < 3; ++i)
    {
        const Orvel::Vector2 at = credits->stars()[i]->getLocalPosition2D();
        EXPECT_NEAR(at.x, fractions[i] * FrontendTest::kWidth, 0.01f) << i;
        EXPECT_NEAR(at.y, -0.3f * FrontendTest::kHeight, 0.01f) << i;
    }
    frames(30);
    EXPECT_GT(credits->stars()[0]->getLocalPosition2D().y, -0.3f * FrontendTest::kHeight) << "falling";
    Orvel::ScreenManager::mPrepList.clear();
    credits->backKeyPressed();
    credits->backKeyPressed();
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_SETTINGS), 1);
}

// The name of the animation a star's mouth (its mood sprite) plays: the face of its mood.
std::string mouthOf(const Dadez::StarSeed& star)
{
    const Orvel::Sprite* mouth = star.mMoodSpriteA;
    return mouth != nullptr && mouth->getCurrentAnimation() ? mouth->getCurrentAnimation()->getName()
                                                            : std::string("<none>");
}

// Pixels around a star that change when it is not drawn: the star as the player sees it.
int starPixels(Dadez::StarSeed& star)
{
    auto render = []
    {
        glViewport(0, 0, FrontendTest::kWidth, FrontendTest::kHeight);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL);
        return TestSupport::FrameCapture::read();
    };
    const TestSupport::FrameCapture with = render();
    star.mVisible = false;
    const TestSupport::FrameCapture without = render();
    star.mVisible = true;
    const Orvel::Vector2 at = star.getLocalPosition2D();
    int changed = 0;
    for (int y = std::max(0, int(at.y) - 30); y < std::min(with.height(), int(at.y) + 30); ++y)
        for (int x = std::max(0, int(at.x) - 30); x < std::min(with.width(), int(at.x) + 30); ++x)
            changed += with.pixel(x, y) == without.pixel(x, y) ? 0 : 1;
    return changed;
}

// Wave after wave the stars fall with a mood each: all happy in the first wave, then happy, sad,
// abandoned or afraid, and only the afraid ones spin as they fall. A star keeps the face of its
// mood all the way down (a star shown on a screen does not react as in a level).
TEST_F(CreditsScreenTest, EveryWaveOfStarsFallsWithItsMoodsAndOnlyTheAfraidOnesSpin)
{
    std::srand(33);
    Orvel::ScreenManager::mLayerCount = 2; // the game's two screen layers: the credits draw on the second
    Screen_Credits* credits = openCredits();
    ASSERT_NE(credits, nullptr);
    ASSERT_EQ(credits->stars().size(), 3u);
    const std::string happy = "Collecting (transition from Rivez Nearby)";
    const std::map<std::string, std::string> moods = {
        {happy, "happy"},
        {"Rivez No longer Nearby", "sad"},
        {"Abandoned", "abandoned"},
        {"Acid Nearby", "afraid"},
    };
    struct Fall
    {
        std::string face;
        bool faceKept = true;
        float turned = 0.0f;
        float lowest = -1.0e9f;
    };
    std::vector<std::vector<Fall>> waves(3);
    for (size_t i = 0; i < 3; ++i)
        waves[i].push_back(Fall{mouthOf(*credits->stars()[i])});
    bool drawnChecked = false;
    const float height = float(FrontendTest::kHeight);
    for (int frameIndex = 0; frameIndex < 30 * 110; ++frameIndex)
    {
        std::vector<float> before;
        for (const auto& star : credits->stars())
            before.push_back(star->getLocalPosition2D().y);
        frame(1.0f / 30.0f);
        for (size_t i = 0; i < 3; ++i)
        {
            Dadez::StarSeed& star = *credits->stars()[i];
            const float y = star.getLocalPosition2D().y;
            if (y < before[i] - 0.5f * height)
            {
                // Put back above the screen: a new wave, a new mood.
                waves[i].push_back(Fall{mouthOf(star)});
                continue;
            }
            Fall& fall = waves[i].back();
            fall.faceKept = fall.faceKept && mouthOf(star) == fall.face;
            fall.turned = std::max(fall.turned, std::abs(star.getLocalAngleZ()));
            fall.lowest = std::max(fall.lowest, y);
            if (!drawnChecked && waves[i].size() == 1 && y > 0.4f * height)
            {
                EXPECT_GT(starPixels(star), 100) << "the falling star is drawn";
                drawnChecked = true;
            }
        }
    }
    EXPECT_TRUE(drawnChecked);
    std::map<std::string, int> seen;
    for (size_t i = 0; i < 3; ++i)
    {
        ASSERT_GE(waves[i].size(), 5u) << "star " << i << " fell again and again";
        for (size_t w = 0; w + 1 < waves[i].size(); ++w) // the last fall may still be going on
        {
            const Fall& fall = waves[i][w];
            SCOPED_TRACE(testing::Message() << "star " << i << ", wave " << w << ", face " << fall.face);
            const auto mood = moods.find(fall.face);
            ASSERT_NE(mood, moods.end()) << "a face of one of the four moods";
            if (w == 0)
                EXPECT_EQ(mood->second, "happy") << "the first wave is all happy";
            else
                ++seen[mood->second];
            EXPECT_TRUE(fall.faceKept) << "the mood holds all the way down";
            EXPECT_GT(fall.lowest, height) << "the star fell through the whole screen";
            if (mood->second == "afraid")
                EXPECT_GT(fall.turned, 1.0f) << "an afraid star spins";
            else
                EXPECT_LT(fall.turned, 1e-3f) << "only afraid stars spin";
        }
    }
    EXPECT_GE(seen.size(), 3u) << "later waves mix the moods";
}

} // namespace
