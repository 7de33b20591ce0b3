// The score is revealed only once the play screen has handed the results over. The portal asks for
// the score at the end of its gag and receives the results part-way through its growth, so a gag
// shorter than the growth (or a scene without that animation) asks first: the reveal then waits,
// and runs when the results arrive, with the gag's progress as it stood.
#include "Screens/Results/Screen_ResultsPortal.h"

namespace Dadez
{

bool Screen_ResultsPortal::_scoreRevealWaitsForResults()
{
    if (mResultsArrived)
        return false;
    mScoreRevealPending = true;
    return true;
}

void Screen_ResultsPortal::_resultsArrived(bool revealWaiting, bool gagFinished)
{
    mResultsArrived = true;
    if (!revealWaiting)
        return;
    mGagFinished = gagFinished;
    _showScoreUI(nullptr);
}

void Screen_ResultsPortal::_forgetResults()
{
    mResultsArrived = false;
    mScoreRevealPending = false;
}

} // namespace Dadez
