// The achievement test screen (501): pages through the achievements the achievement manager knows (in
// the order of their identifiers), shows each one's name, image and two descriptions, and fires the
// current one's unlock notice without keeping any progress.
#pragma once

#include <string>

#include "Screens/Common/QelmScreen.h"

namespace Orvel
{
struct Achievement;
class Widget_Label;
} // namespace Orvel

namespace Dadez
{

class Screen_AchievementsTest : public QelmScreen
{
public:
    static constexpr const char* kLayout = "/Dadez/Data/SN_AchievementTest.xml";
    static constexpr int W_Next = 0;
    static constexpr int W_Previous = 1;
    static constexpr int W_Back = 2;
    static constexpr int W_Fire = 3;
    static constexpr int W_Name = 4;
    static constexpr int W_Image = 5;
    static constexpr int W_PreEarned = 6;
    static constexpr int W_Earned = 7;
    static constexpr float kNoticeSecondsHere = 10.0f;
    static constexpr float kNoticeSecondsElsewhere = 3.0f;
    static constexpr float kDescriptionScale = 0.7f;
    static constexpr int kReportContext = 501;

    Screen_AchievementsTest();

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    void backKeyPressed() override;

    // The identifier of the achievement shown; empty when the manager knows none.
    std::string currentIdentifier() const;
    bool atFirst() const { return mAtFirst; }

private:
    void _finishedLoadingWidgets(void* result);
    void _updateUIForCurrentAchievement();
    const Orvel::Achievement* _current() const;
    static void _showDescription(Orvel::Widget_Label* label, const std::string& key);

    size_t mCurrent = 0;
    bool mAtFirst = true;
    Orvel::Widget_Label* mNameLabel = nullptr;
    Orvel::Widget* mImage = nullptr;
    Orvel::Widget_Label* mPreEarnedLabel = nullptr;
    Orvel::Widget_Label* mEarnedLabel = nullptr;
};

} // namespace Dadez
