// Screen 546: plays a pack's intro or outro movie. The movie itself is played by the platform shell
// in a view over the game (message 1108); the screen keeps a black backdrop and a skip prompt, tells
// the shell how much of the movie view to leave free for the prompt (1110), learns the end of the
// movie (1112) and moves on: to the level that follows an intro, or to the chapter select after an
// outro. The end is taken from the moment the movie is asked for, so a shell that reports a movie
// that cannot play inside the request still moves the screen on.
#pragma once

#include <string>

#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class Screen_Video : public QelmScreen, public Orvel::MessageReceiver
{
public:
    static constexpr int kMovieTrack = 1;
    static constexpr int kPromptTrack = 0;
    static constexpr float kPromptGrowTime = 0.3f;
    static constexpr float kPromptHoldTime = 2.0f;

    Screen_Video();
    ~Screen_Video() override;

    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void notifyTransitionPhaseChange(unsigned int phase) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    void handleFocus(Orvel::Widget*, Orvel::FocusEvent) override { }
    bool messageRx(const Orvel::Message& message) override;
    // The back key skips the movie at once, as a tap on the shown skip prompt does.
    void backKeyPressed() override;

    void progressToNextScreen(void* = nullptr);
    void _showSkip(void* = nullptr);
    void _hideSkip(void* = nullptr);

    bool isPromptShown() const { return mPromptShown; }
    float getShrinkHeight() const { return mShrinkHeight; }
    int getAnalyticsLevel() const { return mAnalyticsLevel; }
    bool hasMovedOn() const { return mMovedOn; }

private:
    void _buildWidgets();
    void _playMovie();
    void _sendGameAction(const char* action) const;

    std::string mNextLevelName;
    int mPackIndex = 0;
    std::string mMovieURL;
    bool mPromptShown = false;
    float mShrinkHeight = 0.0f;
    float mPromptHeight = 0.0f;
    int mAnalyticsLevel = -1;
    bool mSkipped = false;
    bool mMovieRequested = false;
    bool mMovieFinished = false;
    bool mMovedOn = false;
};

} // namespace Dadez
