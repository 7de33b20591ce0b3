/*
 * Forwards each request of the play state to ScreenSettings or, for analytics, to the live game
 * root, and keeps no state of its own. The chapter and level choosers are opened with an empty
 * property list.
 */
#include "App/GamePlayFlow.h"

#include "App/DadezGame.h"
#include "Flow/ScreenSettings.h"

namespace Dadez
{

GamePlayFlow& GamePlayFlow::instance()
{
    static GamePlayFlow flow;
    return flow;
}

void GamePlayFlow::goGame(const Orvel::PropertyList& properties)
{
    ScreenSettings::goGame(properties);
}

void GamePlayFlow::goChapterSelect()
{
    ScreenSettings::goChapterSelect_v2(Orvel::PropertyList());
}

void GamePlayFlow::goLevelSelect()
{
    ScreenSettings::goLevelSelect(Orvel::PropertyList());
}

void GamePlayFlow::goPreoff(int packIndex, const std::string& levelFile)
{
    ScreenSettings::goPreoff(packIndex, levelFile);
}

void GamePlayFlow::sendAnalyticsEvent(const std::string& name, const Orvel::PropertyList& parameters)
{
    // Before the root is made and after it is gone, the event is dropped.
    if (DadezGame* root = DadezGame::getInstance())
        root->sendAnalyticsEvent(name.c_str(), parameters);
}

} // namespace Dadez
