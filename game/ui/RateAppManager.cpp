/*
 * Decides when to show the rating popup from flags and a wait time in the save record. Game events
 * set the flags through the small methods, and Check reads them, marks an attempt as used and
 * queues the popup. Single-player progress and team wins have separate attempt flags, but Check
 * sets both of a pair together, so a request on one side uses up the other's.
 */
#include "game/ui/RateAppManager.h"

#include "engine/core/DateTime.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/popups/PopupManager.h"

namespace quillory {

namespace {

// Points into the hub's data rather than at a copy, so callers' writes change the record itself.
SL_RateApp* Block() {
    GameSettings* hub = GameSettings::Instance();
    return hub ? &hub->data.rateApp : nullptr;
}

void Request() {
    if (PopupManager* popups = PopupManager::Instance()) {
        popups->ShowRateAppPopup();
    }
}

} // namespace

// Without a hub the result is zero, which WaitPassed takes as passed.
engine::TimeSpan RateAppManager::RemainingTime() {
    SL_RateApp* rate = Block();
    if (!rate) {
        return engine::TimeSpan();
    }
    engine::DateTime end = rate->time;
    // The subtraction works on raw ticks, so a local time must become UTC first or the offset
    // would distort the wait.
    if (end.Kind() == engine::DateTimeKind::Local) {
        end = end.ToUniversalTime();
    }
    return engine::TimeSpan(end.Ticks() - engine::DateTime::UtcNow().Ticks());
}

bool RateAppManager::WaitPassed() {
    return RemainingTime().Ticks() <= 0;
}

void RateAppManager::RatedUs() {
    if (SL_RateApp* rate = Block()) {
        rate->ratedUs = true;
    }
}

void RateAppManager::CloseRatePopUp() {
    SL_RateApp* rate = Block();
    if (rate && !rate->showedAttempt2) {
        rate->time = engine::DateTime::UtcNow().AddHours(WAIT_HOURS);
    }
}

void RateAppManager::BoughtNewCar() {
    if (SL_RateApp* rate = Block()) {
        rate->NoteBoughtNewCar();
    }
}

// Levels finished before the first request, the new car or the end of the wait leave no mark.
void RateAppManager::FinishedNewLevel() {
    SL_RateApp* rate = Block();
    if (rate && !rate->ratedUs && rate->showedAttempt1 && rate->boughtNewCar && WaitPassed()) {
        rate->finishedNewLevel = true;
    }
}

void RateAppManager::WonMultiplayerGame() {
    SL_RateApp* rate = Block();
    if (!rate || rate->ratedUs) {
        return;
    }
    // After the first request, a win counts only once the second is due: not yet shown, car
    // bought, wait over.
    if (rate->showedAttemptMp1 && !(!rate->showedAttemptMp2 && rate->boughtNewCar && WaitPassed())) {
        return;
    }
    rate->wonMultiplayer = true;
}

void RateAppManager::Check() {
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return;
    }
    SL_RateApp& rate = hub->data.rateApp;
    BuildPreferences* profile = BuildPreferences::Instance();
    if (rate.ratedUs || !profile || !profile->showRateUpPopUp) {
        return;
    }
    const auto& levels = hub->data.levels;
    // Index 3 needs at least four levels; the size test guards the access.
    const bool fourthMapPainted = static_cast<int>(levels.size()) > FIRST_REQUEST_LEVEL &&
                                  levels[FIRST_REQUEST_LEVEL].percentCompleted > 0.0f;
    if (fourthMapPainted && !rate.showedAttempt1) {
        rate.showedAttempt1 = true;
        rate.showedAttemptMp1 = true;
        Request();
        return;
    }
    if (!rate.showedAttempt2 && WaitPassed() && rate.boughtNewCar && rate.finishedNewLevel) {
        rate.showedAttempt2 = true;
        rate.showedAttemptMp2 = true;
        Request();
        return;
    }
    if (!rate.wonMultiplayer) {
        return;
    }
    if (!rate.showedAttemptMp1) {
        rate.showedAttemptMp1 = true;
        rate.showedAttempt1 = true;
    } else if (!rate.showedAttemptMp2 && rate.boughtNewCar && WaitPassed()) {
        rate.showedAttemptMp2 = true;
        rate.showedAttempt2 = true;
    } else {
        // The win stays recorded here, so a later Check can still use it.
        return;
    }
    Request();
    rate.wonMultiplayer = false;
}

} // namespace quillory
