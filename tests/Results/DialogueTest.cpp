// The generic dialogue opened through the screen flow: which buttons each type shows, and the result
// message each button, the back key and the close-only label send.
#include "ResultsTestSupport.h"

#include "Flow/FlowTestSupport.h"
#include "Flow/MessageID.h"
#include "App/ScreenLoader.h"
#include "Flow/ScreenTypes.h"
#include "Screens/Story/Screen_Dialogue.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"

namespace
{

using Dadez::Screen_Dialogue;
using Orvel::ScreenManager;

// Runs Screen_Dialogue on the real ScreenManager stack instead of calling it alone. Each test
// describes a dialogue with properties(), pushes it with open(), and moves time on with run() in
// steps of a sixtieth of a second. It then reads the widgets by number, or presses a button or the
// back key and looks at what mRecorder caught. The loader must be registered before the first
// open(), and the recorder is shared by all cases of a test, so loops clear it first.
class DialogueTest : public ResultsTest::ResultsFixture
{
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be checked here before going on.
        ResultsTest::ResultsFixture::SetUp();
        if (HasFatalFailure())
            return;
        mLoader.registerWithScreenManager();
    }

    // Pushes, commits the change and runs one zero-length update, so the caller gets the dialogue
    // before its opening animation has moved on. The cast gives null when the top screen is not a
    // Screen_Dialogue, which is why callers assert on the result.
    Screen_Dialogue* open(const Orvel::PropertyList& properties)
    {
        ScreenManager::pushScreen(Dadez::SCREEN_DIALOGUE, properties);
        ScreenManager::commitScreenChanges();
        run(0.0f);
        return dynamic_cast<Screen_Dialogue*>(ScreenManager::peekTop());
    }
    void run(float seconds)
    {
        // This update happens even for run(0.0f), whose loop makes no step at all. Other durations
        // are rounded up to whole frames, so 0.6 s is about 36 steps.
        ScreenManager::update(0.0f);
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
            ScreenManager::update(1.0f / 60.0f);
    }
    static Orvel::PropertyList properties(int type, int id)
    {
        Orvel::PropertyList list;
        list.setValueForKey("DialogueType", type);
        list.setValueForKey("Header", "Title");
        list.setValueForKey("Body", "Some words");
        // An id of -2 leaves the key out altogether. It can't be -1, since that is the value the
        // result message carries when no ID was given.
        if (id != -2)
            list.setValueForKey("ID", id);
        return list;
    }
    // A widget number that the layout lacks counts as hidden, the same as one that is there but
    // switched off.
    static bool visible(const Screen_Dialogue& dialogue, int id)
    {
        const Orvel::Widget* widget = dialogue.mWidgetMgr->getWidget(id);
        return widget != nullptr && widget->isVisible();
    }
    static std::string buttonText(const Screen_Dialogue& dialogue, int id)
    {
        const auto* button = dynamic_cast<const Orvel::Widget_PushButton*>(dialogue.mWidgetMgr->getWidget(id));
        return button != nullptr ? button->mText : std::string("<none>");
    }

    Dadez::ScreenLoader mLoader;
    FlowTest::MessageRecorder mRecorder;
};

TEST_F(DialogueTest, EachTypeShowsItsButtonsWithTheirTexts)
{
    using Orvel::TextManager;
    // Widgets a case does not list are not checked: type 3, for instance, pins only the text of
    // 320 and says nothing about those of 300 and 310.
    struct Case
    {
        int type;
        std::vector<int> shown;
        std::vector<int> hidden;
        std::vector<std::pair<int, std::string>> texts;
    };
    // The expected texts are looked up by key, so the test follows a change of wording. Types 0
    // and 4 differ only in the two extra widgets 400 and 410.
    const Case cases[] = {
        {0, {320}, {300, 310, 400, 410}, {{320, TextManager::getString("OK")}}},
        {1, {320}, {300, 310}, {{320, ""}}},
        {2, {300, 310}, {320}, {{300, TextManager::getString("YES")}, {310, TextManager::getString("NO")}}},
        {3, {300, 310, 320}, {400}, {{320, TextManager::getString("RATE_LATER")}}},
        {4, {320, 400, 410}, {300, 310}, {{320, TextManager::getString("OK")}}},
        {5, {300, 310}, {320}, {{300, TextManager::getString("OK")}, {310, TextManager::getString("SETTINGS")}}},
    };
    for (const Case& c : cases)
    {
        Screen_Dialogue* dialogue = open(properties(c.type, 7));
        ASSERT_NE(dialogue, nullptr);
        run(0.6f);
        for (int id : c.shown)
            EXPECT_TRUE(visible(*dialogue, id)) << "type " << c.type << " widget " << id;
        for (int id : c.hidden)
            EXPECT_FALSE(visible(*dialogue, id)) << "type " << c.type << " widget " << id;
        for (const auto& [id, text] : c.texts)
            EXPECT_EQ(buttonText(*dialogue, id), text) << "type " << c.type;
        // No button is pressed here, so the dialogue has to be taken off by hand; the pop takes
        // effect with the commit, and the next case starts on an empty stack.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        run(0.0f);
    }
}

TEST_F(DialogueTest, TypeTwoTakesItsOwnYesText)
{
    Orvel::PropertyList list = properties(2, 1);
    list.setValueForKey("YesText", "Sure");
    Screen_Dialogue* dialogue = open(list);
    ASSERT_NE(dialogue, nullptr);
    // The text is already set when open() returns, so no animation time is needed. Only 300 takes
    // the override; 310 keeps its default.
    EXPECT_EQ(buttonText(*dialogue, 300), "Sure");
    EXPECT_EQ(buttonText(*dialogue, 310), Orvel::TextManager::getString("NO"));
}

TEST_F(DialogueTest, EachButtonClosesTheDialogueAndBroadcastsItsResultWithTheID)
{
    struct Case
    {
        int type;
        int button;
        int message; // -1: none
        int id;      // -2: no "ID" given
    };
    // Type 0 comes twice to cover a dialogue with and without an ID. In the last row, widget 400
    // closes the dialogue but has no message.
    const Case cases[] = {{2, 300, Dadez::MID_NotifyDialogueAccepted, 11},
                          {2, 310, Dadez::MID_NotifyDialogueDeclined, 12},
                          {0, 320, Dadez::MID_NotifyDialogueAlternative, 13},
                          {0, 320, Dadez::MID_NotifyDialogueAlternative, -2},
                          {4, 410, Dadez::MID_RequestTweet, 14},
                          {4, 400, -1, 15}};
    for (const Case& c : cases)
    {
        mRecorder.mReceived.clear();
        Screen_Dialogue* dialogue = open(properties(c.type, c.id));
        ASSERT_NE(dialogue, nullptr);
        run(0.6f);
        // The press is delivered straight to the handler by widget number, without simulating a
        // touch.
        dialogue->handleEvent(c.button, Orvel::Widget::WidgetActionRet(), nullptr);
        // The result is sent only once the closing animation is over: 0.3 s after the press the
        // dialogue is still on top and nothing has been received, and by 0.6 s it has gone.
        run(0.3f);
        EXPECT_EQ(ScreenManager::peekTop(), dialogue) << "still closing";
        EXPECT_TRUE(mRecorder.mReceived.empty());
        run(0.3f);
        EXPECT_EQ(ScreenManager::peekTop(), nullptr) << "button " << c.button;
        if (c.message < 0)
        {
            EXPECT_TRUE(mRecorder.mReceived.empty()) << "the close-only label sends nothing";
            continue;
        }
        // This has to be fatal, because front() on an empty list is undefined.
        ASSERT_EQ(mRecorder.mReceived.size(), 1u) << "button " << c.button;
        const Orvel::Message& sent = mRecorder.mReceived.front();
        EXPECT_EQ(sent.getID(), c.message);
        EXPECT_EQ(sent["ID"].asInt(), c.id == -2 ? -1 : c.id);
        if (c.message == Dadez::MID_RequestTweet)
        {
            // The text is built from the header, a dash, the body and a fixed tag: "Title" and
            // "Some words" from properties() give this string.
            EXPECT_EQ(sent["message"].asString(), "Title-Some words #KQJ");
        }
    }
}

TEST_F(DialogueTest, TheBackKeyAnswersTypesZeroToThreeOnly)
{
    const std::pair<int, int> cases[] = {{0, Dadez::MID_NotifyDialogueAlternative},
                                         {1, Dadez::MID_NotifyDialogueAlternative},
                                         {2, Dadez::MID_NotifyDialogueDeclined},
                                         {3, Dadez::MID_NotifyDialogueAlternative},
                                         {4, -1},
                                         {5, -1}};
    for (const auto& [type, message] : cases)
    {
        mRecorder.mReceived.clear();
        Screen_Dialogue* dialogue = open(properties(type, 3));
        ASSERT_NE(dialogue, nullptr);
        run(0.6f);
        dialogue->backKeyPressed();
        // The second press arrives while the dialogue is already closing. Comparing the whole list
        // of ids below fails if it sends a second message.
        dialogue->backKeyPressed();
        run(0.7f);
        if (message < 0)
        {
            EXPECT_EQ(ScreenManager::peekTop(), dialogue) << "type " << type;
            EXPECT_TRUE(mRecorder.mReceived.empty());
            // Types 4 and 5 ignore the key and stay open, so they must be removed here or they
            // would lie under the next case's dialogue.
            ScreenManager::popAllScreens();
            ScreenManager::commitScreenChanges();
            run(0.0f);
            continue;
        }
        EXPECT_EQ(mRecorder.ids(), (std::vector<int>{message})) << "type " << type;
    }
}

TEST_F(DialogueTest, TheOpeningAnimationSlidesTheButtonsInAndGrowsThePanel)
{
    Screen_Dialogue* dialogue = open(properties(2, 1));
    ASSERT_NE(dialogue, nullptr);
    const Orvel::Widget* left = dialogue->mWidgetMgr->getWidget(300);
    const Orvel::Widget* panel = dialogue->mWidgetMgr->getWidget(20);
    ASSERT_TRUE(left != nullptr && panel != nullptr);
    EXPECT_LT(left->getLocalPosition2D().x, 0.0f); // starts off screen to the left
    // Taken before any animation time has passed; the panel is expected to end at twice this
    // width.
    const float startWidth = panel->getBaseSize().x;
    run(0.6f);
    EXPECT_NEAR(left->getLocalPosition2D().x, 0.3f * ResultsTest::kScreenWidth, 1.0f);
    EXPECT_NEAR(panel->getBaseSize().x, 2.0f * startWidth, 1.0f);
    const auto* header = dynamic_cast<const Orvel::Widget_Label*>(dialogue->mWidgetMgr->getWidget(100));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getText(), "Title");
    // Full alpha shows that the header is opaque by the end of the animation.
    EXPECT_EQ(header->mTextColor.a, 255);
}

} // namespace
