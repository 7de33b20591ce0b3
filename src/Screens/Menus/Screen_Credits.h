// The credits page (505), over the settings backdrop: the credits, the application's version, four
// outside pages (terms of use, privacy policy, customer support, the maker's home page) asked for
// once the connection is known, and three star characters falling through the screen in endless
// waves with changing moods.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ActionTimeline.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class StarSeed;

class Screen_Credits : public QelmScreen, public Orvel::MessageReceiver
{
public:
    enum WidgetIds
    {
        W_Back = 50,
        W_Version = 200,
        W_Terms = 300,
        W_Privacy = 301,
        W_FirstText = 400,
        W_Support = 402,
        W_LastText = 403,
        W_Home = 404,
    };
    // The outside pages, by the shell's "URLName" numbers; kNoLink while none is asked for.
    enum Link
    {
        L_Support = 0,
        L_Home = 1,
        L_Terms = 2,
        L_Privacy = 3,
        kNoLink = 4,
    };
    static constexpr int kStarCount = 3;
    static constexpr const char* kLayout = "/Dadez/Data/SN_Credits.xml";

    Screen_Credits();
    ~Screen_Credits() override;

    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;

    // The "URLName" the shell is asked to open for a link.
    static int urlNameForLink(int link);

    // Read back by tests.
    int chosenLink() const { return mChosenLink; }
    const std::vector<std::unique_ptr<StarSeed>>& stars() const { return mStars; }
    bool firstWave() const { return mFirstWave; }

private:
    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _makeStars();
    void _resetStars();
    void _chooseLink(int link);
    // The outside-page buttons show their text at the support button's (common) scale, or smaller
    // where their own text would not fit their box at that scale.
    void _matchLinkButtonsToSupport();

    int mChosenLink = kNoLink;
    bool mFirstWave = true;
    std::vector<std::unique_ptr<StarSeed>> mStars;
    Orvel::ActionTimeline mStarTimeline;
    // The layout's version line before the version is put in: a later reply formats it again.
    std::string mVersionFormat;
};

} // namespace Dadez
