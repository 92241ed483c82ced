#pragma once

#include "engine/core/TimeSpan.h"

namespace quillory {

// When the game asks the player to rate it: at most two requests, shared between single-player
// progress and team-match wins, none after the player rated, and a 12-hour wait after a dismissed
// first request. Its whole state is the save record's rate-app block, so the manager holds nothing;
// nothing here saves the record (the hub's next save does).
class RateAppManager {
public:
    static constexpr int WAIT_HOURS = 12;
    // The map whose first paint leads to the first request.
    static constexpr int FIRST_REQUEST_LEVEL = 3;

    // The wait's end minus now; passed when not positive (an unset end counts as passed).
    static engine::TimeSpan RemainingTime();
    static void RatedUs();
    // The request was closed without rating: the wait starts, unless it was the second request.
    static void CloseRatePopUp();
    // A car was bought or given: counts toward the second request once a first one was made.
    static void BoughtNewCar();
    // A round with paint ended.
    static void FinishedNewLevel();
    // The colour team won a team match.
    static void WonMultiplayerGame();
    // Decides whether to ask now and, when so, queues the request.
    static void Check();

private:
    static bool WaitPassed();
};

} // namespace quillory
