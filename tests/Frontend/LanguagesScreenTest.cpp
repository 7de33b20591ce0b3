// The languages page: the grid of eleven buttons with the current language disabled, picking and
// confirming, and the change applied over the following frames.
#include "FrontendTestSupport.h"

#include "Flow/MessageID.h"
#include "Flow/ScreenTypes.h"
#include "Screens/Menus/Screen_Languages.h"

namespace
{

using Dadez::Screen_Languages;
using FrontendTest::FrontendFixture;

// These tests drive the languages page by handing widget events straight to the screen, then check
// its buttons, the current language, the database row and the queued screens. Picking a button
// only moves the selection. Confirming a different language starts a change that advances one step
// per frame, so the tests call frame() between checks, while confirming the current language
// leaves within the press itself. The fixture starts each test in ENGLISH_NTSC, so a test wanting
// another starting language must set it before opening the page.
class LanguagesScreenTest : public FrontendFixture
{
protected:
    Screen_Languages* openLanguages() { return open<Screen_Languages>(Dadez::SCREEN_LANGUAGES); }
    // Button ids follow the order of mLanguageList, so the language at index 3 has the id
    // W_FirstButton + 3. A language not in the list gives -1.
    static int buttonFor(Orvel::Language language)
    {
        for (int i = 0; i < Dadez::GameSettings::mLanguageCount; ++i)
            if (Dadez::GameSettings::mLanguageList[size_t(i)] == language)
                return Screen_Languages::W_FirstButton + i;
        return -1;
    }
    // A missing widget reads as not enabled, just like a disabled one.
    static bool enabled(const Screen_Languages& screen, int id)
    {
        const Orvel::Widget* widget = screen.mWidgetMgr->getWidget(id);
        return widget != nullptr && widget->isEnabled();
    }
    // The count runs from the start of the test, so an unchanged value between two checks means no
    // further message was sent.
    int languageChanges() const
    {
        const std::vector<int> ids = mRecorder.ids();
        return static_cast<int>(std::count(ids.begin(), ids.end(), Dadez::MID_NotifyLanguageChanged));
    }
};

TEST_F(LanguagesScreenTest, TheGridHasTwoColumnsOfFiveAndTheEleventhCentred)
{
    Screen_Languages* languages = openLanguages();
    ASSERT_NE(languages, nullptr);
    ASSERT_EQ(languages->buttonCount(), 11);
    auto at = [&](int place)
    { return languages->mWidgetMgr->getWidget(Screen_Languages::W_FirstButton + place)->getLocalPosition2D(); };
    const Orvel::Vector2 start
        = languages->mWidgetMgr->getWidget(Screen_Languages::W_ButtonTemplate)->getLocalPosition2D();
    // A row is 48 units high. The hidden template marks the row above the grid, so place 0 lies at
    // start.y + 48, place 4 at start.y + 240 and the eleventh button at start.y + 288.
    const float row = 0.1f * FrontendTest::kHeight;
    for (int place = 0; place < 5; ++place)
    {
        EXPECT_FLOAT_EQ(at(place).x, start.x) << place;
        EXPECT_FLOAT_EQ(at(place).y, start.y + row * float(place + 1)) << place;
        EXPECT_FLOAT_EQ(at(place + 5).x, start.x + 0.46f * FrontendTest::kWidth) << place;
        EXPECT_FLOAT_EQ(at(place + 5).y, start.y + row * float(place + 1)) << place;
    }
    EXPECT_FLOAT_EQ(at(10).x, FrontendTest::kWidth / 2.0f);
    EXPECT_FLOAT_EQ(at(10).y, start.y + row * 6.0f);
    EXPECT_FALSE(languages->mWidgetMgr->getWidget(Screen_Languages::W_ButtonTemplate)->isVisible());
    EXPECT_FALSE(languages->mWidgetMgr->getWidget(Screen_Languages::W_PictureTemplate)->isVisible());
    EXPECT_EQ(Screen_Languages::_getTextureNameForLanguage(Orvel::GERMAN), "KQJ_UI_lg_german.png");
    // A language without a picture of its own falls back to the English one.
    EXPECT_EQ(Screen_Languages::_getTextureNameForLanguage(Orvel::FRENCH_PAL), "KQJ_UI_lg_english.png");
}

TEST_F(LanguagesScreenTest, PickingMovesTheDisabledButtonAndConfirmingAppliesOnce)
{
    Orvel::TextManager::mCurrentLanguage = Orvel::GERMAN;
    Screen_Languages* languages = openLanguages();
    ASSERT_NE(languages, nullptr);
    const int german = buttonFor(Orvel::GERMAN);
    const int french = buttonFor(Orvel::FRENCH_NTSC);
    EXPECT_FALSE(enabled(*languages, german));
    press(*languages, french);
    EXPECT_FALSE(enabled(*languages, french));
    EXPECT_TRUE(enabled(*languages, german));
    // press() bypasses the widget's disabled state, so this checks that the screen itself keeps
    // the selection when the same button comes again.
    press(*languages, french);
    EXPECT_EQ(languages->selectedButton(), french);

    press(*languages, Screen_Languages::W_Confirm);
    EXPECT_TRUE(languages->isApplying());
    press(*languages, german);
    EXPECT_EQ(languages->selectedLanguage(), Orvel::FRENCH_NTSC) << "taps do nothing once applying";
    frame(); // step 1: the notice shows
    EXPECT_TRUE(languages->mWidgetMgr->getWidget(Screen_Languages::W_Applying)->isVisible());
    EXPECT_EQ(languageChanges(), 0);
    frame(); // step 2: the language changes
    EXPECT_EQ(Orvel::TextManager::mCurrentLanguage, Orvel::FRENCH_NTSC);
    EXPECT_EQ(languageChanges(), 1);
    EXPECT_EQ(text("SELECT EventStringValue FROM PlayerData WHERE EventName = 'PreferredLanguage'"), "FRENCH_NTSC");
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_SETTINGS), 0);
    frame(); // step 3: back to the settings page over its backdrop
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_SETTINGS_BACKGROUND), 1);
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_SETTINGS), 1);
    EXPECT_EQ(languageChanges(), 1);
}

TEST_F(LanguagesScreenTest, ConfirmingWithoutAChangeLeavesAtOnce)
{
    Screen_Languages* languages = openLanguages();
    ASSERT_NE(languages, nullptr);
    // Picking German and then going back to English shows that the final choice is compared with
    // the current language, not whether any button was pressed.
    press(*languages, buttonFor(Orvel::GERMAN));
    press(*languages, buttonFor(Orvel::ENGLISH_NTSC));
    press(*languages, Screen_Languages::W_Confirm);
    EXPECT_FALSE(languages->isApplying());
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_SETTINGS), 1);
    EXPECT_EQ(languageChanges(), 0);
}

} // namespace
