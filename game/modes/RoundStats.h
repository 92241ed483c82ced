#pragma once

#include <cstdint>

namespace quillory {

// What happened to the player in one round beyond its pick-ups and metres, counted for the
// benchmark's figures; traffic reports it through IGameController.
struct RoundStats {
    // Contacts begun with the player car by police cars.
    int64_t policeRams = 0;
    // Tank shells that came into play.
    int64_t shellsFired = 0;

    void Reset() { *this = RoundStats(); }
};

} // namespace quillory
