#pragma once

namespace quillory {

class LocalMultiplayerController;

// A team map loaded with no lobby's players in the settings carrier (named on the command line,
// by a benchmark or a map test) plays as a single-player round: as its objects wake, the round
// controller takes the team controller's place on its object. A team controller added to a scene
// already loaded (a test's own) stays what it is.
bool LobbyPlayersWaiting();
// Swaps at once; the team controller is gone afterwards.
void PlayTeamMapAsRound(LocalMultiplayerController& controller);

} // namespace quillory
