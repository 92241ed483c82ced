#pragma once

#include <cstdint>

namespace quillory {

// The menu screens other parts of the game ask the menu hub to open (7 stays unassigned).
enum class Screens : int32_t {
    None = 0,
    MainMenu = 1,
    Lobby = 2,
    Options = 3,
    StoreCars = 4,
    StoreMaps = 5,
    StoreBattery = 6,
    Achievements = 8,
    MpMain = 9,
    MpAfter = 10,
    MpLeaderboard = 11,
};

} // namespace quillory
