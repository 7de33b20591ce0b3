// The play screen's side of the visual hints: the level's hint check while loading, opening the
// hints screen or the visual hints screen from the hint button, spending one hint to unlock the
// level's hint, and drawing the hint over the level while the visual hints screen is passive.
#include "Data/GameSettings.h"
#include "Data/PlayerDatabasePlay.h"
#include "Data/DadezConstants.h"
#include "Flow/ScreenTypes.h"
#include "IO/DatabaseTransaction.h"
#include "Hints/VisualHint.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Play/Screen_VisualHints.h"

namespace Dadez
{

Screen_VisualHints* Screen_Game::_visualHintsScreen() const
{
    return dynamic_cast<Screen_VisualHints*>(Orvel::ScreenManager::getScreenWithName(SCREEN_VISUAL_HINTS));
}

void Screen_Game::_startHintCheck()
{
    mHintsLoaded = false;
    if (!mVisualHint)
        mVisualHint = std::make_unique<VisualHint>();
    mVisualHint->reset();
    if (Screen_VisualHints* hints = _visualHintsScreen())
        hints->resetHints();
    mVisualHint->initHints(mCamera.get(), &mHomeCameraSize, mLevelPath, mCameFromEditor);
    mVisualHint->checkHintFileExists(true, Orvel::CreateMemberCallbackPtr(*this, &Screen_Game::_onHintFileChecked));
}

void Screen_Game::_onHintFileChecked(void*)
{
    _onHintsLoaded();
}

void Screen_Game::_activateVisualHints(bool on)
{
    _showTopMenuBar(!on);
    if (!on)
        return;
    if (Screen_VisualHints* hints = _visualHintsScreen())
    {
        hints->reEnter();
        return;
    }
    Orvel::PropertyList properties;
    properties.setValueForKey("Hints", Orvel::Property(static_cast<const void*>(mVisualHint.get())));
    Orvel::ScreenManager::pushScreen(SCREEN_VISUAL_HINTS, properties);
    Orvel::ScreenManager::commitScreenChanges();
}

void Screen_Game::_unlockLevelHints()
{
    // A level whose hint is already unlocked shows it without spending another hint.
    const bool unlocked = PlayRecords::levelHintsUnlocked(_levelFile());
    if (!unlocked && !mCameFromEditor)
    {
        // The hint spent and the level's hint unlocked are kept together.
        Orvel::DatabaseTransaction spend(DadezConstants::PLAYER_DATABASE_KEY);
        if (!GameSettings::currency.decreaseCount(CurrencySystem::CT_Hint))
            return;
        PlayRecords::unlockLevelHints(_levelFile());
        spend.commit();
    }
    // From the pause menu's skip, the menu goes too (the hints screen above it has already asked to
    // be popped).
    if (Orvel::ScreenManager::getScreenWithName(SCREEN_MENU_OVERLAY) != nullptr)
    {
        Orvel::ScreenManager::popScreen(false);
        Orvel::ScreenManager::commitScreenChanges();
    }
    _activateVisualHints(true);
}

void Screen_Game::_drawVisualHints(int layer)
{
    Screen_VisualHints* hints = _visualHintsScreen();
    if (hints == nullptr || hints->consumesInput() || !hints->isShowing())
        return;
    hints->drawHints(layer);
    // The hint leaves its own projection behind; the widgets above it are drawn in screen points.
    if (layer == 1)
        applyScreenProjection();
}

} // namespace Dadez
