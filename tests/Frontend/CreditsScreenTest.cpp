// The credits page: the version put into the layout's text without reading it as a printf format, the
// outside pages asked for once the connection is known, the first wave of falling stars, and leaving.
#include "FrontendTestSupport.h"

#include <fstream>

#include "Flow/MessageID.h"
#include "Flow/ScreenTypes.h"
#include "Objects/Star.h"
#include "Screens/Common/FrontendHelpers.h"
#include "Screens/Menus/Screen_Credits.h"
#include "Widgets/Widget_Label.h"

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

} // namespace
