// What a player reads in the game's dialogues and notices, read back from real frames of the Linux
// root (headless): the screen behind a dialogue is dimmed, not turned white; the body's ink stands out
// from the panel (it used to be the header's white or pale yellow on cream); the only button of the
// one-button notices ("no connection", support) says what it does (the quit prompt, the lost level's
// dialogue, the reset's last notice, and the trophy's and the collectible's dialogues with their own
// layouts too); the text of a dialogue and of
// the "level could not be opened" notice is upright. Frames go to <build>/test-frames/dialog_*.png.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "LinuxRootSession.h"
#include "App/DesktopKeys.h"
#include "Screens/Story/Screen_Dialogue.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Text/TextManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "support/FrameCapture.h"
#include "support/InkContrast.h"

namespace
{

constexpr int kBody = 110;
constexpr int kHeader = 100;

double luminance(const Dadez::Rgba8& p)
{
    return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
}

struct Box
{
    int x0, y0, x1, y1;
};

Box boxOf(const Orvel::Widget& widget, const TestSupport::FrameCapture& frame)
{
    const Orvel::AABB box = widget.getAABB();
    return {std::max(0, static_cast<int>(box.mMin.x)), std::max(0, static_cast<int>(box.mMin.y)),
            std::min(frame.width(), static_cast<int>(box.mMax.x)), std::min(frame.height(), static_cast<int>(box.mMax.y))};
}

// What a text adds to a frame: the pixels that differ with and without it, how far their brightness
// moves on average (how well the ink reads against what lies under it), and the ink of each row.
struct Ink
{
    int pixels = 0;
    double contrast = 0.0;
    std::vector<int> rows;
};

Ink inkBetween(const TestSupport::FrameCapture& with, const TestSupport::FrameCapture& without, const Box& box)
{
    Ink ink;
    double sum = 0.0;
    for (int y = box.y0; y < box.y1; ++y)
    {
        int row = 0;
        for (int x = box.x0; x < box.x1; ++x)
            if (!(with.pixel(x, y) == without.pixel(x, y)))
            {
                ++row;
                sum += std::abs(luminance(with.pixel(x, y)) - luminance(without.pixel(x, y)));
            }
        ink.rows.push_back(row);
        ink.pixels += row;
    }
    ink.contrast = ink.pixels > 0 ? sum / ink.pixels : 0.0;
    return ink;
}

// The ink's rows from its first to its last inked row, resampled to a fixed number of bins.
std::vector<double> profile(const Ink& ink)
{
    constexpr int kBins = 24;
    size_t first = 0;
    while (first < ink.rows.size() && ink.rows[first] == 0)
        ++first;
    size_t last = ink.rows.size();
    while (last > first && ink.rows[last - 1] == 0)
        --last;
    std::vector<double> bins(kBins, 0.0);
    if (last <= first)
        return bins;
    const double span = static_cast<double>(last - first);
    for (size_t y = first; y < last; ++y)
        bins[std::min<size_t>(kBins - 1, static_cast<size_t>((y - first) * kBins / span))] += ink.rows[y];
    return bins;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t n = a.size();
    double ma = 0.0, mb = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        ma += a[i] / n;
        mb += b[i] / n;
    }
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// A dialogue's properties as the game's screens set them: its type, header and body text keys.
Orvel::PropertyList dialogueProperties(int type, const char* header, const char* body)
{
    Orvel::PropertyList properties;
    properties.setValueForKey("DialogueType", type);
    properties.setValueForKey("Header", Orvel::TextManager::getString(header));
    properties.setValueForKey("Body", Orvel::TextManager::getString(body));
    return properties;
}

void openDialogue(int type, const char* header, const char* body)
{
    Dadez::ScreenSettings::goDialogue(dialogueProperties(type, header, body));
}

class DialogsLook : public FlowTest::LinuxRootSession
{
protected:
    bool reachMenu()
    {
        auto ready = []
        {
            const auto* menu = dynamic_cast<Dadez::Screen_MainMenu_v2*>(
                Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2));
            return menu != nullptr && menu->widgetsLoaded()
                && menu->state() == Dadez::Screen_MainMenu_v2::MENU_STATE_PAGES
                && !Orvel::ScreenManager::isTransitioning();
        };
        if (!runUntil(ready))
            return false;
        runUntil([] { return false; }, 20);
        return true;
    }

    // The dialogue on top, opened to its end.
    Dadez::Screen_Dialogue* openedDialogue()
    {
        auto open = []
        {
            auto* dialogue = dynamic_cast<Dadez::Screen_Dialogue*>(Orvel::ScreenManager::peekTop());
            return dialogue != nullptr && dialogue->focusedButton() >= 0 && dialogue->getAnimationTimer() == 0.0f;
        };
        if (!runUntil(open, 120))
            return nullptr;
        return dynamic_cast<Dadez::Screen_Dialogue*>(Orvel::ScreenManager::peekTop());
    }

    TestSupport::FrameCapture drawn()
    {
        redraw();
        return TestSupport::FrameCapture::read();
    }

    // Whether the label's text reads upright: the rows of its ink follow those of the same text drawn
    // by the same font with positive scales (upright by construction) rather than those reversed.
    bool drawnUpright(Orvel::Widget_Label& label, std::string& detail)
    {
        const Ink shown = inkOf(label);
        const float textScale = label.mTextScale;
        const float fitted = label.mFittedTextScale;
        const Orvel::Vector2 scale = label.getLocalScale2D();
        label.mTextScale = std::fabs(textScale);
        label.mFittedTextScale = std::fabs(fitted);
        label.setLocalScale2D(Orvel::Vector2(std::fabs(scale.x), std::fabs(scale.y)));
        const Ink reference = inkOf(label);
        label.mTextScale = textScale;
        label.mFittedTextScale = fitted;
        label.setLocalScale2D(scale);
        std::vector<double> upright = profile(reference);
        std::vector<double> reversed(upright.rbegin(), upright.rend());
        const double same = correlation(profile(shown), upright);
        const double flipped = correlation(profile(shown), reversed);
        detail = "correlation with the upright text " + std::to_string(same) + ", with it upside down "
            + std::to_string(flipped);
        return same > flipped;
    }

    // The frame with the label's text, and without it.
    Ink inkOf(Orvel::Widget_Label& label)
    {
        const TestSupport::FrameCapture with = drawn();
        const std::string text = label.getText();
        label.setText("");
        const TestSupport::FrameCapture without = drawn();
        label.setText(text);
        return inkBetween(with, without, boxOf(label, with));
    }
};

TEST_F(DialogsLook, EveryDialogueDimsWhatLiesBehindAndItsTextsReadUprightOnTheirPanel)
{
    start();
    ASSERT_TRUE(reachMenu());
    const TestSupport::FrameCapture menu = drawn();
    // The menu shows no button that could only lead to the "no connection" dialogue.
    auto* mainMenu = dynamic_cast<Dadez::Screen_MainMenu_v2*>(
        Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2));
    for (int id : {Dadez::Screen_MainMenu_v2::W_OtherApps, Dadez::Screen_MainMenu_v2::W_Social,
                   Dadez::Screen_MainMenu_v2::W_Tweet})
    {
        const Orvel::Widget* button = mainMenu->widgets()->getWidget(id);
        EXPECT_TRUE(button == nullptr || !button->isVisible()) << "main menu button " << id;
    }

    struct Case
    {
        const char* name;
        void (*open)();
    };
    const Case cases[] = {
        {"no_connection", [] { Dadez::ScreenSettings::goNoInternetDialogue(); }},
        {"download_needs_connection", [] { Dadez::ScreenSettings::goNoInternetDownloadRequiredDialogue(); }},
        {"prompt",
         []
         {
             Orvel::PropertyList properties;
             properties.setValueForKey("DialogueType", 2);
             properties.setValueForKey("Header", Orvel::TextManager::getString("RESET_PROGRESS"));
             properties.setValueForKey("Body", Orvel::TextManager::getString("ARE_YOU_SURE"));
             Dadez::ScreenSettings::goDialogue(properties);
         }},
        {"notice",
         []
         {
             Orvel::PropertyList properties;
             properties.setValueForKey("DialogueType", 0);
             properties.setValueForKey("Header", Orvel::TextManager::getString("WHOOPS"));
             properties.setValueForKey("Body", Orvel::TextManager::getString("LEVEL_NOT_LOADED"));
             Dadez::ScreenSettings::goDialogue(properties);
         }},
        {"quit_prompt", [] { openDialogue(2, "QUIT_GAME", "QUIT_GAME_PROMPT"); }},
        {"level_lost",
         []
         {
             Orvel::PropertyList properties = dialogueProperties(2, "LEVEL_LOST", "LOSS_NO_WATER");
             properties.setValueForKey("YesText", Orvel::TextManager::getString("RETRY"));
             properties.setValueForKey("NoText", Orvel::TextManager::getString("RESULTS_LEVELS"));
             Dadez::ScreenSettings::goDialogue(properties);
         }},
        {"game_is_reset", [] { openDialogue(0, "RESET", "GAME_IS_RESET"); }},
        // The trophy shelf's and the collectibles shelf's dialogues ask for their own layouts.
        {"trophy",
         []
         {
             Orvel::PropertyList properties = dialogueProperties(1, "LEVEL_LOST", "LOSS_BROKEN");
             properties.setValueForKey("Image", std::string("/Dadez/Textures/ACH_FIRST_DIG.png"));
             properties.setValueForKey("Layout", std::string("/Dadez/Data/SN_Dialogue_Achievements.xml"));
             Dadez::ScreenSettings::goDialogue(properties);
         }},
        {"collectible",
         []
         {
             Orvel::PropertyList properties = dialogueProperties(1, "LEVEL_LOST", "LOSS_BROKEN");
             properties.setValueForKey("Image", std::string("/Dadez/Textures/ACH_FIRST_DIG.png"));
             properties.setValueForKey("ImageFrame", 1);
             properties.setValueForKey("Layout", std::string("/Dadez/Data/SN_Dialogue_Collection.xml"));
             Dadez::ScreenSettings::goDialogue(properties);
         }},
        // The villain's look, as the challenge of the first level opens it: light ink on the dark
        // plum panel (the body was dark plum on it).
        {"villain",
         []
         {
             Orvel::PropertyList properties = dialogueProperties(2, "LEVEL_LOST", "CHALLENGE_FIRST_STEPS_DESC");
             properties.setValueForKey("VexlerUI", 1);
             Dadez::ScreenSettings::goDialogue(properties);
         }},
        {"villain_picture",
         []
         {
             Orvel::PropertyList properties = dialogueProperties(1, "LEVEL_LOST", "CHALLENGE_FIRST_STEPS_DESC");
             properties.setValueForKey("VexlerUI", 1);
             properties.setValueForKey("Image", std::string("/Dadez/Textures/ACH_FIRST_DIG.png"));
             Dadez::ScreenSettings::goDialogue(properties);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.open();
        Dadez::Screen_Dialogue* dialogue = openedDialogue();
        ASSERT_NE(dialogue, nullptr);
        const TestSupport::FrameCapture frame = drawn();
        frame.saveForInspection(std::string("dialog_") + c.name);

        // Behind the dialogue the menu is dimmed: darker than it was, and nowhere near white.
        for (const auto& [x, y] : {std::pair{4, 4}, std::pair{kWidth - 5, kHeight - 5}, std::pair{kWidth / 2, 8}})
        {
            EXPECT_LT(luminance(frame.pixel(x, y)), luminance(menu.pixel(x, y))) << x << ", " << y;
            EXPECT_LT(luminance(frame.pixel(x, y)), 170.0) << x << ", " << y;
        }

        // The body's ink stands out from the panel and stands upright.
        auto* body = dynamic_cast<Orvel::Widget_Label*>(dialogue->mWidgetMgr->getWidget(kBody));
        ASSERT_NE(body, nullptr);
        ASSERT_FALSE(body->getText().empty());
        const Ink bodyInk = inkOf(*body);
        EXPECT_GT(bodyInk.pixels, 50);
        EXPECT_GT(bodyInk.contrast, 90.0) << "the body's text hardly shows on its panel";
        {
            const TestSupport::FrameCapture withBody = drawn();
            const std::string text = body->getText();
            body->setText("");
            const TestSupport::FrameCapture withoutBody = drawn();
            body->setText(text);
            const Box box = boxOf(*body, withBody);
            EXPECT_GE(TestSupport::readInk(withBody, withoutBody, {box.x0, box.y0, box.x1, box.y1}).contrast,
                      TestSupport::kReadableContrast)
                << "the body's text does not read at 4.5 : 1 on its panel";
        }
        std::string detail;
        EXPECT_TRUE(drawnUpright(*body, detail)) << detail;
        auto* header = dynamic_cast<Orvel::Widget_Label*>(dialogue->mWidgetMgr->getWidget(kHeader));
        ASSERT_NE(header, nullptr);
        const Ink headerInk = inkOf(*header);
        EXPECT_GT(headerInk.pixels, 30);
        EXPECT_GT(headerInk.contrast, 60.0) << "the header's text hardly shows";

        // The button Enter presses has a label, and the label is drawn.
        const int buttonId = dialogue->focusedButton();
        auto* button = dynamic_cast<Orvel::Widget_PushButton*>(dialogue->mWidgetMgr->getWidget(buttonId));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->mText.empty()) << "button " << buttonId << " has no label";
        const TestSupport::FrameCapture withLabel = drawn();
        const std::string label = button->mText;
        button->setText("");
        const TestSupport::FrameCapture withoutLabel = drawn();
        button->setText(label);
        const Ink buttonInk = inkBetween(withLabel, withoutLabel, boxOf(*button, withLabel));
        EXPECT_GT(buttonInk.pixels, 20) << "the button's label is not drawn";
        EXPECT_GT(buttonInk.contrast, 60.0);

        // Enter closes it as its button does.
        EXPECT_TRUE(Dadez::pressDesktopKey(Dadez::DesktopKey::Confirm));
        EXPECT_TRUE(runUntil([] { return Orvel::ScreenManager::peekTop()->mScreenName != Dadez::SCREEN_DIALOGUE; }, 120));
    }
}

TEST_F(DialogsLook, TheLevelCouldNotBeOpenedNoticeReadsUpright)
{
    start();
    ASSERT_TRUE(reachMenu());
    Dadez::NotificationSingleton* notices = Dadez::NotificationSingleton::getInstancePtr();
    notices->notify(Orvel::TextManager::getString("LEVEL_NOT_LOADED"), "standard", 3.0f, 0, Orvel::Vector2(0.0f, 0.0f));
    ASSERT_TRUE(runUntil([notices] { return notices->noticeOnShow() != nullptr; }, 60));
    runUntil([] { return false; }, 40); // the notice has grown in
    Orvel::Widget_Label* label = notices->noticeOnShow()->getLabel();
    ASSERT_NE(label, nullptr);
    const TestSupport::FrameCapture frame = drawn();
    frame.saveForInspection("dialog_level_not_opened_notice");
    const Ink ink = inkOf(*label);
    EXPECT_GT(ink.pixels, 50);
    EXPECT_GT(ink.contrast, 60.0);
    std::string detail;
    EXPECT_TRUE(drawnUpright(*label, detail)) << detail;
    // The notice's box is dark under its light text, not white.
    const Orvel::AABB box = label->getAABB();
    EXPECT_LT(luminance(frame.pixel(static_cast<int>(box.mMin.x) + 3, static_cast<int>(box.mMin.y) + 3)), 120.0);
}

} // namespace
