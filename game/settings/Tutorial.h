#pragma once

#include "game/core/Singleton.h"
#include "game/settings/SaveData.h"

namespace quillory {

// The first-run path: a new player goes straight into a round on the first map with the starter
// car, and the menu opens only after it. The state lives in the save record so it survives
// restarts: GoToGame (next start goes into a round), GoToMainMenu (the first round is over; the
// next menu arrival finishes the tutorial), Done.
class Tutorial : public Singleton<Tutorial> {
public:
    // The car a first round is played with, whatever is selected.
    static constexpr const char* STARTER_CAR = "Carb_Petite_01";

    TutorialState State() const;
    void SetState(TutorialState state);
    void FirstStart() { SetState(TutorialState::GoToGame); }
};

} // namespace quillory
