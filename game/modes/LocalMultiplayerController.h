#pragma once

#include "engine/core/Event.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/TemplateRef.h"
#include "engine/core/Vector2.h"
#include "game/core/IGameController.h"
#include "game/core/ITeamMatch.h"
#include "game/core/Singleton.h"

#include <array>
#include <vector>

namespace quillory {

class Car;
class Collectable;

// The round controller of a local team match, on the team map's object tagged "GameController":
// four player slots (0-1 the colour team, 2-3 the grey team). Here only what the cars, pick-ups
// and power-ups ask of it.
class LocalMultiplayerController : public Singleton<LocalMultiplayerController>,
                                   public IGameController,
                                   public ITeamMatch {
public:
    struct PlayerInfo {
        engine::Ref<Car> carScript;
        // 1 colour, 2 grey.
        int team = 0;
    };

    std::array<PlayerInfo, 4> players{};
    int coinsCollected = 0;
    int blueprintsCollected = 0;
    std::vector<engine::TemplateRef> policePrefabs;
    engine::TemplateRef kazisukPrefab;

    // Raised when a lost pad should pause the running match; the team HUD opens its pause screen.
    static inline engine::Event<> OnPauseWanted;

    static void Describe(engine::FieldList<LocalMultiplayerController>& f);

    void Awake() override;

    // The team HUD's side of the match.
    bool GUIInitialized() const { return guiInitialized; }
    void SetGUIInitialized(bool value) { guiInitialized = value; }
    // Seated players.
    int PlayerCount() const { return playerCount; }
    float Team1Percent() const { return team1Percent; }
    float Team2Percent() const { return team2Percent; }
    // End of both start paths: the overlay goes and the 3-2-1 countdown starts.
    void SetLocalPlayerReady();
    void PauseGame();
    void ResumeGame();
    void StopGame(bool earlyGameEnd);
    // Touch steering by touch group number, which picks the seat.
    void OnPlayerSteerLeft(int group);
    void OnPlayerSteerRight(int group);
    void OnPlayerSteerUp(int group);
    // A player's pad went away: a running, unpaused match pauses.
    void OnGamepadLost();

    void CollectCoin(int value) override;
    void CollectFuel(float value, int playerID) override;
    void CollectBlueprint(float value) override;
    void OutOfFuel(Car* car) override;
    Car* CarScript() override { return nullptr; }
    bool SnapshotsEnabled() override { return false; }
    bool IsMultiplayer() override { return true; }

    // The slots of that team in slot order; slots left over have no car.
    std::array<PlayerInfo, 2> GetTeamPlayerInfo(int team) const;
    std::vector<Car*> TeamCars(int team) const override;
    // Every match car's magnet pulls these.
    void UpdateCachedCollectables(const std::vector<Collectable*>& cached) override;
    void RequestGeneratePowerups(int team, int groupIndex,
                                 const std::vector<engine::Vector2>& positions) override;

private:
    bool guiInitialized = false;
    int playerCount = 0;
    float team1Percent = 0;
    float team2Percent = 0;
};

} // namespace quillory
