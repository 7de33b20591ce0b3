// The challenges screen (545) of the villain storyline: the rows of the challenge table as panels of
// three challenges on one vertically scrolling page, each with its level's label, name and
// description and a level button. A panel whose three challenges are completed shows its number on
// its badge and unlocks the matching level of the villain bonus pack. It is the next screen of the
// sliding transition and draws the frame's pieces above its own content.
#pragma once

#include <map>
#include <string>

#include "Screens/Packs/Screen_ScrollGroup.h"

namespace Orvel
{
class Widget_Label;
} // namespace Orvel

namespace Dadez
{

class Screen_Challenges : public Screen_ScrollGroup
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_Challenges.xml";
    static constexpr const char* kBonusPack = "LP_BONUS_VEXLER";

    Screen_Challenges();

    void enter() override;
    void exit() override { }
    void regainedTop() override { }
    void loadPropertyList(const Orvel::PropertyList&) override { }
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;

    void _finishedChallengesLayout(void* result);

    int panelCount() const { return mPanels; }
    const std::map<Orvel::Widget*, int>& challengeButtons() const { return mChallengeButtons; }
    const std::map<Orvel::Widget*, std::string>& bonusButtons() const { return mBonusButtons; }

private:
    struct Row
    {
        int id = 0;
        std::string desc;
        std::string levelName;
        bool completed = false;
    };

    template <class Kind>
    Kind* _copy(int templateId, int newId, int panel, int touchPriority);
    void _fitText(Orvel::Widget_Label* label, const std::string& text, float factor) const;
    void _buildPanel(int panel, const std::vector<Row>& rows, size_t& next);
    void _buildPage();

    std::string mPanelTexture = "/Dadez/Textures/vexler_challenge_panel.png";
    std::map<Orvel::Widget*, int> mChallengeButtons;
    std::map<Orvel::Widget*, std::string> mBonusButtons;
    float mPanelStep = 0.0f;
    int mPanels = 0;
};

} // namespace Dadez
