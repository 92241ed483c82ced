#pragma once

#include "app/CommandLine.h"
#include "app/GameHost.h"
#include "engine/input/Gamepad.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quillory {

class LocalPlayer;

struct TeamBenchmarkOutcome {
    // Empty when every match was played and the players came back to the lobby; else the step that
    // was not reached ("lobby", "match", "results", "back in lobby") and why.
    std::string error;
    // One object per match, in the order played.
    std::vector<nlohmann::ordered_json> matches;
    // The carrier's win counts after the players left the lobby for the menu (with quitLobby).
    int colorWinsAfterQuit = -1;
    int grayWinsAfterQuit = -1;
    // The record as the players entered the lobby and as they left the last results screen.
    struct Record {
        int coins = 0;
        int blueprints = 0;
        int mpPlayedGamesCount = 0;
    };
    Record recordBefore;
    Record recordAfter;
};

// The players' pads during a match, by slot (the order they were plugged in).
class TeamBenchmarkPads {
public:
    virtual ~TeamBenchmarkPads() = default;
    // Pulls the slot's pad out; false when there is none (keyboard players).
    virtual bool Detach(int slot) = 0;
    // Plugs a pad in for the slot again.
    virtual bool Attach(int slot) = 0;
    // Down now, up a frame later.
    virtual void Press(int slot, engine::GamepadButton button) = 0;
    // The player playing the slot's pad; none before it joined or while the pad is out.
    virtual LocalPlayer* Player(int slot) const = 0;
};

struct TeamBenchmarkHooks {
    // Each match's figures as it ends.
    std::function<void(const nlohmann::ordered_json&)> onMatch;
    // After each frame of a running match (from 1), before the drivers steer.
    std::function<void(int match, int64_t frame, TeamBenchmarkPads& pads)> duringMatch;
    // At the end the players leave the lobby for the menu (the wins count from nothing).
    bool quitLobby = false;
};

// quillory --benchmark --team N: from the menu's team-play button, N players (2 or 4) form teams
// in the lobby and play options.matches team matches in a row. Keyboard players (--pads none) are
// set up by the lobby's own buttons and steer through their shares (P1 arrows, P2 Q/W, P3 O/P,
// P4 V/B); pads (script: the input script's, sdl: the platform's software pads) join with South,
// choose their team with the d-pad and confirm car and power-ups with South. The round
// benchmark's driver steers each car through its own keys or pad; on the results screen the first
// player's exit (Escape, a pad's Start) brings everyone back to the lobby. With
// options.matchSeconds each match lasts that long.
TeamBenchmarkOutcome PlayTeamBenchmark(GameHost& host, const CommandLine& options,
                                       const TeamBenchmarkHooks& hooks = {});

// The program's entry: one JSON line per match on standard output; status 1, the step named on
// standard error, when a step is not reached.
int RunTeamBenchmark(const CommandLine& options, const std::string& program);

} // namespace quillory
