// The sliding transition (screen 533): opens a frame out of a pressed tile of the screen below. Its
// pieces take the tile's place and look, slide to their layout x, split to the top and bottom edges
// with a coloured panel stretched between them, and then the next screen is pushed once. Leaving
// plays the same movement backwards; at its end the screen removes itself and shows the tile again.
// The challenges screen derives from it and borrows the frame's pieces.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Screens/Common/QelmScreen.h"

namespace Dadez
{

class Screen_ScrollGroup : public QelmScreen
{
public:
    struct TransitionInfo
    {
        int kind = 0; // 0 upper piece, 1 lower piece, 2 panel
        Orvel::Vector2 start;
        Orvel::Vector2 end;
    };

    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_ScrollGroup_Transition.xml";
    static constexpr const char* kVillainLayoutPath = "/Dadez/Data/SN_ScrollGroup_Transition_vexler.xml";
    static constexpr float kOpenTime = 0.5f;
    static constexpr int W_Tile = 10;
    static constexpr int W_Cap = 20;
    static constexpr int W_Panel = 30;

    explicit Screen_ScrollGroup(int screenId);

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void backKeyPressed() override;

    void _finishedLoadingWidgets(void* result);
    void _setupWidgets();
    void _readyTransition();

    // Read-back for tests.
    float transitionTimer() const { return mTransitionTimer; }
    bool goingBack() const { return mGoingBack; }
    const std::map<Orvel::Widget*, TransitionInfo>& transitionInfos() const { return mTransitionInfos; }
    Orvel::Widget* widgetPressed() const { return mWidgetPressed; }
    Orvel::Vector2 lowerStart() const { return mLowerStart; }
    Orvel::Vector2 lowerEnd() const { return mLowerEnd; }
    Orvel::Vector2 upperStart() const { return mUpperStart; }
    Orvel::Vector2 upperEnd() const { return mUpperEnd; }

protected:
    // Phase values of a timer (see the .cpp).
    static float phaseA(float p);
    static float phaseB(float p);
    static float phaseC(float p);
    static float ease(float v);
    void _animationStep(float dt);
    void _idleStep(float dt);
    void _fade(float f);

    bool mIsScrollGroup = false;
    int mNextScreen = -1;
    Orvel::Color mBackgroundColor = Orvel::Color::White;
    Orvel::Widget* mWidgetPressed = nullptr;
    int mTabValue = 0;
    float mTransitionTimer = 0.0f;
    bool mGoingBack = false;
    Orvel::Vector2 mLowerStart;
    Orvel::Vector2 mLowerEnd;
    Orvel::Vector2 mUpperStart;
    Orvel::Vector2 mUpperEnd;
    Orvel::Color mFadeTargetColor{0, 0, 0, 0};
    std::map<Orvel::Widget*, TransitionInfo> mTransitionInfos;
    std::map<Orvel::Widget*, std::pair<Orvel::Color, Orvel::Color>> mFadeColors;
    std::vector<Orvel::Widget*> mBorrowedWidgets;
    Orvel::Vector2 mTileAnimation{0.0f, 0.0f};
};

} // namespace Dadez
