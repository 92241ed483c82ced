#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/core/ControllerMode.h"
#include "game/core/PowerUpType.h"
#include "game/core/Singleton.h"
#include "game/settings/LevelPreferences.h"

#include <array>
#include <vector>

namespace quillory {

// Defined with the team match; the carrier only keeps handles to the lobby's players.
class LocalPlayer;

// What the local lobby hands a team match and its results screen, the team match's tuning, and
// each team's wins while the same players stay together. One for the whole run, in the "Loader"
// scene: it keeps itself alive across loads, and the menu's lobby loader writes into it before
// the lobby scene loads.
//
// Authored fields: gameTime, puRespawnTime, the four revive prices and levelSettings (the team
// maps' coin and fuel values). The rest is written by the lobby, the menu's lobby loader and the
// results screen.
class LocalMultiplayerSettings : public Singleton<LocalMultiplayerSettings> {
public:
    float gameTime = 300;
    float puRespawnTime = 20;
    int reviveFriendMinPrice = 5;
    int reviveFriendMaxPrice = 100;
    int reviveYourMinPrice = 10;
    int reviveYourMaxPrice = 200;
    LevelSettings levelSettings;
    // The lobby's players in position order, as of the last match start.
    std::vector<engine::Ref<LocalPlayer>> localPlayers;
    // The four lobby slots: 0 and 1 the colour team's, 2 and 3 the grey team's; Count for none.
    std::array<PowerUpType, 4> selectedPowerups{PowerUpType::Count, PowerUpType::Count, PowerUpType::Count,
                                                PowerUpType::Count};
    ControllerMode controllerMode = ControllerMode::Keyboard;
    int colorTeamWins = 0;
    int grayTeamWins = 0;
    int gamesPlayed = 0;
    bool ReturningFromAfterscreen = false;

    static void Describe(engine::FieldList<LocalMultiplayerSettings>& f);

    void Awake() override;

    int GamesPlayed() const { return gamesPlayed; }
    int ColorTeamWins() const { return colorTeamWins; }
    int GrayTeamWins() const { return grayTeamWins; }
    const std::vector<engine::Ref<LocalPlayer>>& LocalPlayers() const { return localPlayers; }
    const std::array<PowerUpType, 4>& SelectedPowerups() const { return selectedPowerups; }
    ControllerMode GetControllerMode() const { return controllerMode; }
    void SetLocalPlayers(std::vector<engine::Ref<LocalPlayer>> players) { localPlayers = std::move(players); }
    void SetPowerUps(const std::array<PowerUpType, 4>& powerUps) { selectedPowerups = powerUps; }
    void SetControllerMode(ControllerMode mode) { controllerMode = mode; }

    // The team's chosen power-ups in slot order, without the empty slots: 0 to 2 entries. The
    // match's team 1 (colour) has slots 0 and 1, any other team slots 2 and 3.
    std::vector<PowerUpType> GetTeamPowerups(int team) const;

    void IncreaseColorWins() { ++colorTeamWins; }
    void IncreaseGrayWins() { ++grayTeamWins; }
    void IncreaseGamesPlayed() { ++gamesPlayed; }
    // The players left the lobby for the main menu: the next group counts from nothing.
    void ResetWins();
};

} // namespace quillory
