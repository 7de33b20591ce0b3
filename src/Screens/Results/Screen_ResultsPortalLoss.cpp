// The results screen's side of a lost level. The portal's failure payoff used to replay the level at
// once, with no word of why; now a dialogue says what went wrong (no water reached the goal, the
// machine broke, or the challenge's own rule was broken) and the player chooses: try again (the replay the payoff led to before) or the
// level list. The back key answers as "levels" does.
#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Screens/Results/FloatingPortal.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

void Screen_ResultsPortal::_explainLoss()
{
    mExplainingLoss = true;
    const bool broken = mLastEndState == FloatingPortal::GES_WRONG_LIQUID;
    const char* reason = mLostByChallengeRule ? "LOSS_CHALLENGE_RULE" : (broken ? "LOSS_BROKEN" : "LOSS_NO_WATER");
    Orvel::PropertyList dialogue;
    dialogue.setValueForKey("DialogueType", 2);
    dialogue.setValueForKey("Header", Orvel::TextManager::getString("LEVEL_LOST"));
    dialogue.setValueForKey("Body", Orvel::TextManager::getString(reason));
    dialogue.setValueForKey("YesText", Orvel::TextManager::getString("RETRY"));
    dialogue.setValueForKey("NoText", Orvel::TextManager::getString("RESULTS_LEVELS"));
    dialogue.setValueForKey("ID", kLossDialogueId);
    ScreenSettings::goDialogue(dialogue);
}

bool Screen_ResultsPortal::_lossAnswered(const Orvel::Message& message)
{
    const int id = message.getID();
    if (!mExplainingLoss || (id != MID_NotifyDialogueAccepted && id != MID_NotifyDialogueDeclined))
        return false;
    const Orvel::Property* dialogueId = message.getValueForKey("ID");
    if (dialogueId == nullptr || dialogueId->asInt() != kLossDialogueId)
        return false;
    mExplainingLoss = false;
    if (id == MID_NotifyDialogueAccepted)
        _replayAfterLoss();
    else
        _levelsPressed();
    return true;
}

} // namespace Dadez
