// The modal waiting overlay (550) and the time-limited promotion pop-up (553), built by the game's
// factory over the desktop shell: the overlay's network check against the shell's connectivity (the
// offline look at once, or the turning spinner and the give-up after its wait), leaving only from
// the failure look; the pop-up pushed by the navigation with its availability, fading in with the
// offer or the ended text drawn, and fading out and leaving once at a tap on its close button.
#include "FactoryScreensSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Screens/Menus/Screen_Processing.h"
#include "Screens/Menus/Screen_TimedPromotion.h"
#include "Text/TextManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"

namespace
{

using Dadez::Screen_Processing;
using Dadez::Screen_TimedPromotion;
using FactoryScreensTest::FactoryScreensFixture;

class WaitingAndPromotionScreens : public FactoryScreensFixture
{
protected:
    void SetUp() override
    {
        // The desktop shell answers the connection question from its settings file.
        std::filesystem::create_directories(mDataHome.dataFolder());
        if (online())
            std::ofstream(mDataHome.dataFolder() + "/settings.json") << R"({"connectivity": "wifi"})";
        FactoryScreensFixture::SetUp();
        mDictionary = Orvel::TextManager::mDictionary;
        Orvel::TextManager::loadScriptFromTSV("/Dadez/Script/Qelm.txt", {Orvel::ENGLISH_NTSC});
    }
    void TearDown() override
    {
        Orvel::TextManager::mDictionary = mDictionary;
        FactoryScreensFixture::TearDown();
    }
    virtual bool online() const { return false; }

    static Orvel::GameScreen* stacked(unsigned int id) { return Orvel::ScreenManager::getScreenWithName(id); }
    static Orvel::Widget* widget(Orvel::GameScreen* screen, int id)
    {
        auto* qelm = dynamic_cast<Dadez::QelmScreen*>(screen);
        return qelm != nullptr ? qelm->mWidgetMgr->getWidget(id) : nullptr;
    }
    // A label's words, whatever lines the wrapping into its box broke them into.
    static std::string textOf(Orvel::GameScreen* screen, int id)
    {
        auto* label = dynamic_cast<Orvel::Widget_Label*>(widget(screen, id));
        return label != nullptr ? words(label->getText()) : std::string("<no label>");
    }
    static std::string words(const std::string& text)
    {
        std::istringstream in(text);
        std::string word;
        std::string joined;
        while (in >> word)
            joined += (joined.empty() ? "" : " ") + word;
        return joined;
    }
    static std::string localised(const char* id) { return words(Orvel::TextManager::getString(id)); }

    std::map<Orvel::Language, std::map<std::string, std::string>> mDictionary;
};

class WaitingOnline : public WaitingAndPromotionScreens
{
protected:
    bool online() const override { return true; }
};

TEST_F(WaitingAndPromotionScreens, TheWaitingOverlayOfflineShowsTheReasonAndLeavesAtItsCloseButton)
{
    auto* overlay = open<Screen_Processing>(Dadez::SCREEN_PROCESSING);
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->widgetsLoaded());
    EXPECT_NE(mRecorder.find(Dadez::MID_RequestConnectionStatus), nullptr) << "the network check";
    frames(30);
    EXPECT_EQ(overlay->state(), Screen_Processing::State::Offline);
    EXPECT_FALSE(widget(overlay, Screen_Processing::W_Spinner)->isVisible());
    EXPECT_FALSE(widget(overlay, Screen_Processing::W_WaitText)->isVisible());
    Orvel::Widget* reason = widget(overlay, Screen_Processing::W_FailText);
    ASSERT_TRUE(reason->isVisible());
    EXPECT_EQ(textOf(overlay, Screen_Processing::W_FailText), localised("ERROR_NETWORK"));
    EXPECT_GT(shareDrawn(*reason), 0.02) << "the reason is drawn";
    Orvel::Widget* close = widget(overlay, Screen_Processing::W_Close);
    ASSERT_TRUE(close->isVisible());
    EXPECT_GT(shareDrawn(*close), 0.2);
    tap(*close);
    frame();
    EXPECT_EQ(stacked(Dadez::SCREEN_PROCESSING), nullptr);
}

TEST_F(WaitingOnline, TheWaitingOverlayTurnsItsSpinnerHoldsThePlayerAndGivesUpAfterItsWait)
{
    auto* overlay = open<Screen_Processing>(Dadez::SCREEN_PROCESSING);
    ASSERT_NE(overlay, nullptr);
    EXPECT_NE(mRecorder.find(Dadez::MID_RequestConnectionStatus), nullptr);
    Orvel::Widget* spinner = widget(overlay, Screen_Processing::W_Spinner);
    ASSERT_NE(spinner, nullptr);
    const float before = spinner->getLocalAngleZ();
    frames(45);
    EXPECT_EQ(overlay->state(), Screen_Processing::State::Waiting);
    EXPECT_GT(std::abs(spinner->getLocalAngleZ() - before), 0.5f) << "a quarter turn in 0.75 s";
    EXPECT_GT(shareDrawn(*spinner), 0.1);
    EXPECT_EQ(textOf(overlay, Screen_Processing::W_WaitText), localised("PLEASE_WAIT"));
    EXPECT_FALSE(widget(overlay, Screen_Processing::W_Close)->isVisible());

    // The back key does not leave while waiting: the overlay is modal.
    overlay->backKeyPressed();
    frame();
    ASSERT_EQ(stacked(Dadez::SCREEN_PROCESSING), overlay);

    for (int i = 0; i < 100 && overlay->state() == Screen_Processing::State::Waiting; ++i)
        frame(0.25f);
    EXPECT_EQ(overlay->state(), Screen_Processing::State::GivenUp);
    EXPECT_EQ(textOf(overlay, Screen_Processing::W_FailText), localised("ERROR_OCCURED"));
    EXPECT_TRUE(widget(overlay, Screen_Processing::W_Close)->isVisible());
    // A late offline report changes nothing any more.
    Orvel::PropertyList offline;
    offline.setValueForKey("IsConnected", 0);
    send(Dadez::MID_NotifyConnectionStatus, offline);
    EXPECT_EQ(overlay->state(), Screen_Processing::State::GivenUp);
    overlay->backKeyPressed();
    overlay->backKeyPressed();
    frame();
    EXPECT_EQ(stacked(Dadez::SCREEN_PROCESSING), nullptr);
}

TEST_F(WaitingAndPromotionScreens, ThePromotionShowsTheOfferOrItsEndAndFadesOutOnceAtItsCloseButton)
{
    struct Case
    {
        bool available;
        int shownText;
        int hiddenText;
        const char* textId;
    };
    const Case cases[] = {
        {true, Screen_TimedPromotion::W_OfferText, Screen_TimedPromotion::W_EndedText, "TIMED_PROMOTION_OFFER"},
        {false, Screen_TimedPromotion::W_EndedText, Screen_TimedPromotion::W_OfferText, "TIMED_PROMOTION_ENDED"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.available ? "available" : "ended");
        Dadez::ScreenSettings::goTimedPromotion(c.available);
        frame(0.0f);
        auto* promotion = dynamic_cast<Screen_TimedPromotion*>(stacked(Dadez::SCREEN_TIMED_PROMOTION));
        ASSERT_NE(promotion, nullptr) << "the factory builds 553";
        EXPECT_EQ(promotion->isAvailable(), c.available);
        ASSERT_TRUE(promotion->widgetsLoaded());
        EXPECT_LT(promotion->opacity(), 0.1f) << "it starts faded out";
        frames(10);
        EXPECT_GT(promotion->opacity(), 0.3f);
        EXPECT_LT(promotion->opacity(), 0.8f) << "fading in";
        frames(20);
        EXPECT_FLOAT_EQ(promotion->opacity(), 1.0f);

        Orvel::Widget* shown = widget(promotion, c.shownText);
        ASSERT_TRUE(shown->isVisible());
        EXPECT_FALSE(widget(promotion, c.hiddenText)->isVisible());
        EXPECT_EQ(widget(promotion, Screen_TimedPromotion::W_Title)->isVisible(), c.available);
        EXPECT_EQ(textOf(promotion, c.shownText), localised(c.textId));
        EXPECT_GT(shareDrawn(*shown), 0.02) << "its text is drawn";
        EXPECT_GT(shareDrawn(*widget(promotion, Screen_TimedPromotion::W_Card)), 0.3) << "the card is drawn";

        tap(*widget(promotion, Screen_TimedPromotion::W_Close), 1.0f / 60.0f);
        promotion->backKeyPressed(); // a second way out at the same time leaves once
        EXPECT_TRUE(promotion->closing());
        const size_t depth = Orvel::ScreenManager::mScreenStack.size();
        frames(30);
        EXPECT_EQ(stacked(Dadez::SCREEN_TIMED_PROMOTION), nullptr) << "faded out and popped";
        EXPECT_EQ(Orvel::ScreenManager::mScreenStack.size(), depth - 1);
    }
}

} // namespace
