// The notice that tells the player their saved progress was damaged, as the start shows it on the
// game's own notice layout, fonts and text table: the no-sound-device notice of the same start
// queues behind it instead of replacing it, and the drawn notice can be read: its letters are of a
// readable height and every line stays on its box.
#include "Screens/PackScreensTestSupport.h"

#include <GLES/gl.h>

#include <algorithm>
#include <string>

#include "Flow/NotificationSingleton.h"
#include "Screens/Menus/Screen_Loading.h"
#include "Widgets/Widget_Label.h"
#include "support/FrameCapture.h"
#include "support/GameStartLoads.h"

using namespace PackTest;

namespace
{

class DamagedProgressNotice : public PackScreensFixture
{
protected:
    void TearDown() override
    {
        Dadez::NotificationSingleton::getInstancePtr()->clearNotifications();
        TestSupport::forgetWhatTheGameStartLoaded();
        PackScreensFixture::TearDown();
    }
};

bool light(Dadez::Rgba8 p)
{
    return p.r > 200 && p.g > 190 && p.b > 160;
}

TEST_F(DamagedProgressNotice, ItStaysUpUntilItsTimeAndCanBeRead)
{
    Dadez::GameSettings::reloadGameFonts();
    Dadez::Screen_Loading::installNotices();
    Dadez::NotificationSingleton& notices = *Dadez::NotificationSingleton::getInstancePtr();
    // As the start words it: the kept file named by its file name.
    std::string text = Orvel::TextManager::getString("DATABASE_RESTARTED");
    ASSERT_NE(text.find("%s"), std::string::npos) << text;
    text.replace(text.find("%s"), 2, "danto.db.damaged-20261218-081500");
    notices.notify(text, "standard", 8.0f, 1, Orvel::Vector2(0.0f, 0.0f));
    float dt = 0.1f;
    for (int i = 0; i < 3; ++i)
        notices.update(&dt);
    // The no-sound-device notice, 0.3 s later, as the shell sends it.
    notices.notify(Orvel::TextManager::getString("NO_SOUND_DEVICE"), "standard", 4.0f, 1, Orvel::Vector2(0.0f, 0.0f));
    for (int i = 0; i < 10; ++i)
        notices.update(&dt);
    ASSERT_NE(notices.noticeOnShow(), nullptr);
    const Orvel::Widget_Label* label = notices.noticeOnShow()->getLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_NE(label->getText().find("afresh"), std::string::npos) << "still the damaged-progress notice";
    EXPECT_EQ(notices.queuedNotices(), 1u) << "the sound notice waits its turn";

    glViewport(0, 0, 320, 480);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    notices.draw(nullptr);
    const TestSupport::FrameCapture frame = TestSupport::FrameCapture::read(0, 0, 320, 480);
    const Orvel::AABB box = label->getAABB();
    // The letters: the tallest run of the text's light colour in any column is a letter's height.
    int tallest = 0;
    int lightOutside = 0;
    for (int x = 0; x < 320; ++x)
    {
        int run = 0;
        for (int y = 0; y < 480; ++y)
        {
            const bool isLight = light(frame.pixel(x, y));
            run = isLight ? run + 1 : 0;
            tallest = std::max(tallest, run);
            if (isLight && (x < box.mMin.x - 1 || x > box.mMax.x + 1 || y < box.mMin.y - 1 || y > box.mMax.y + 1))
                ++lightOutside;
        }
    }
    EXPECT_GE(tallest, 7) << "letters of " << tallest << " pixels cannot be read";
    EXPECT_EQ(lightOutside, 0) << "text spills off the notice's box";
    EXPECT_GE(box.mMin.y, 0.0f) << "the box grows downwards, its top on the screen";
}

} // namespace
