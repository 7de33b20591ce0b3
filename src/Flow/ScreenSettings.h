// Every screen change of the game: each operation queues pops and pushes of screen ids on the screen
// manager, gives the pushed screen its properties and commits the queue at once or behind a
// transition whose default look it fills in. Also the text fitting and widget cloning that screens
// use when they build their layouts.
#pragma once

#include <string>

#include "Containers/PropertyList.h"
#include "Flow/ScreenTypes.h"
#include "Math/Vector2.h"

namespace Orvel
{
class Widget_Label;
class Widget_PushButton;
class WidgetManager;
} // namespace Orvel

namespace Dadez
{

class ScreenSettings
{
public:
    static void goLoadingScreen();
    static void goMainMenu(bool firstLoad);
    static void goMainMenu_v2(bool firstLoad);
    static void goHub(bool, Orvel::PropertyList properties);
    static void goChapterSelect(bool, Orvel::PropertyList properties);
    static void goChapterSelect_v2(Orvel::PropertyList properties);
    // The current pack's level list over its playable background; false (and nothing done) for a
    // pack without one, such as the bonus pack, whose levels are reached from the collectibles shelf.
    static bool goLevelSelect(Orvel::PropertyList properties);
    static bool goGameSandbox(Orvel::PropertyList properties);
    static void goInspiredByLevelSelect();
    static void goCollectibles(int, bool popAll);
    static void goChallenges(int widgetPressed);
    static void goAchievements(int);
    static void goGame(Orvel::PropertyList properties);
    static void goGameMenu(Orvel::PropertyList properties);
    static void goLevelResults(Orvel::PropertyList properties);
    static void goDialogue(Orvel::PropertyList properties);
    static void goNoInternetDownloadRequiredDialogue();
    static void goNoInternetDialogue();
    static void goLOTWProcessing();
    static void goIAPProcessing();
    static void goPayoff(int packIndex);
    static void goPreoff(int packIndex, const std::string& nextLevelName);
    static void goVexlerDownload(Orvel::PropertyList properties);
    static void goSettings(bool, Orvel::PropertyList properties);
    static void goSettingsReset(bool);
    static void goCredits(bool);
    static void goEditorLevelSelect(Orvel::PropertyList properties);
    static void goDebugMenu(bool showVersion);
    static void goPerformanceTest();
    static void goTimedPromotion(bool isAvailable);
    static void popToRevealScreen(ScreenTypes id, Orvel::PropertyList properties);
    // Pops every screen behind a fade and pushes again all but the top `dropCount`, bottom first.
    static void refreshStack(Orvel::PropertyList properties, int dropCount, bool withText);

    // Text fitting. A missing font "normal" is logged and the text is left as it is.
    static void wrapTextInLabel(Orvel::Widget_Label* label, float sizeFactor);
    static void wrapTextInButton(Orvel::Widget_PushButton* button, float sizeFactor);
    // widgetKind: 10 labels, 1 push buttons, -1 both.
    static void setTextToSmallestScale(Orvel::WidgetManager* manager, int firstId, int lastId, int widgetKind);

    // Widget cloning; the caller owns what is returned.
    static Orvel::Widget_Label* copyAndFormatLabel(Orvel::Widget_Label* model, int id, int index,
                                                   const Orvel::Vector2& step, const std::string& text,
                                                   const std::string& texture, bool requireText, bool requireTexture,
                                                   bool localize);
    static Orvel::Widget_Label* copyAndFormatLabel(Orvel::Widget_Label* model, int id, const Orvel::Vector2& offset,
                                                   const std::string& text, const std::string& texture);
    // A copy of a template button moved by step x index, with its two textures and its text (fitted);
    // none when `requireText` is set and the text is empty. The short form sets no text.
    static Orvel::Widget_PushButton* copyAndFormatButton(Orvel::Widget_PushButton* model, int id, int index,
                                                         const Orvel::Vector2& step, const std::string& text,
                                                         const std::string& texture,
                                                         const std::string& highlightTexture, bool requireText,
                                                         bool localize);
    static Orvel::Widget_PushButton* copyAndFormatButton(Orvel::Widget_PushButton* model, int id,
                                                         const Orvel::Vector2& offset, const std::string& texture,
                                                         const std::string& highlightTexture);

    // The screen factor 1 + min(1, (W - 320) / 448) for a screen width W above 320, else 1.
    static float screenFactor();

    // Building blocks.
    static bool _popToRevealScreen(ScreenTypes id, Orvel::PropertyList properties);
    static void _goMenuScreen(ScreenTypes id, bool, Orvel::PropertyList properties, bool popAll);
    static void _goSettingsScreen(ScreenTypes id, bool, Orvel::PropertyList properties);
    static void _fadeCommitScreen(bool withText);
    static void _slideCommitScreen(Orvel::PropertyList properties, int transitionId);
    static void _setDefaultTransitionProperties(Orvel::PropertyList& properties, bool withText);
    static void _payoffFileExists(void* result);

private:
    static void _goPlayScreen(ScreenTypes id, const Orvel::PropertyList& properties);
    static bool _isStacked(unsigned int id);
    static void _pushAtOnce(ScreenTypes id, const Orvel::PropertyList& properties);
    static void _goPackMovie(int packIndex, bool intro, const std::string& nextLevelName);
};

} // namespace Dadez
