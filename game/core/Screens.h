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

// The screen's name as the logs and the menu walk write it.
constexpr const char* ScreenName(Screens screen) {
    switch (screen) {
    case Screens::None:
        return "None";
    case Screens::MainMenu:
        return "MainMenu";
    case Screens::Lobby:
        return "Lobby";
    case Screens::Options:
        return "Options";
    case Screens::StoreCars:
        return "StoreCars";
    case Screens::StoreMaps:
        return "StoreMaps";
    case Screens::StoreBattery:
        return "StoreBattery";
    case Screens::Achievements:
        return "Achievements";
    case Screens::MpMain:
        return "MpMain";
    case Screens::MpAfter:
        return "MpAfter";
    case Screens::MpLeaderboard:
        return "MpLeaderboard";
    }
    return "unknown";
}

} // namespace quillory
