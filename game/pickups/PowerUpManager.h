#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/core/PowerUpType.h"
#include "game/core/Singleton.h"

#include <vector>

namespace quillory {

class Car;
class PathfindingCarFollow;
class PowerUp;

// Keeps the power-up pick-ups lying on the map and the running effects, starts and ends the
// effects on the cars and the police, and runs the respawn countdowns. A single-player round has
// at most five pick-ups of different types, each lying 10 seconds; collecting one clears the
// others until its effect ends. A team match places each team's chosen power-ups again and again.
//
// Authored fields: powerUpDurations (seconds per type, 8 values), respawnTime,
// respawnWhenPickedUpTime.
class PowerUpManager : public Singleton<PowerUpManager> {
public:
    struct RunningPuData {
        PowerUpType type = PowerUpType::Count;
        float actualDuration = 0;
        // 1 colour, 2 grey, -1 single player.
        int team = -1;
    };
    struct PuReturn {
        PowerUpType type = PowerUpType::Count;
        float duration = 0;
    };

    std::vector<float> powerUpDurations = std::vector<float>(static_cast<size_t>(PowerUpType::Count), 10.0f);
    float respawnTime = 15;
    float respawnWhenPickedUpTime = 10;
    float actualRespawnTime = 0;
    float actualMPRespawnTime = 20;
    // Oldest first.
    std::vector<RunningPuData> activePowerUps;
    std::vector<engine::Ref<PowerUp>> spawnedPowerUps;
    bool canSpawnNextPu = false;
    // Found the first time a police power-up is collected.
    std::vector<engine::Ref<PathfindingCarFollow>> allPoliceCars;
    engine::Ref<Car> playerCar;

    static void Describe(engine::FieldList<PowerUpManager>& f);
    void Awake() override;
    void Start() override;
    void Update() override;

    // A pick-up was collected: value carries its type, team the team it belongs to (-1 none).
    void CollectPowerUp(float value, int team);
    void RegisterPowerUp(PowerUp* pu);
    void UnregisterPowerUp(bool pickedUp, PowerUp* pu);
    // Whether the type's unlock upgrade is claimed; false for a value that is no type.
    static bool IsPowerUpUnlocked(PowerUpType puType);
    bool IsPowerUpAlreadySpawned(PowerUpType puType) const;
    // The oldest running effect and its seconds left; Count and 0 while none runs.
    PuReturn GetActivePowerUps() const;

private:
    void DeactivatePowerUp(const RunningPuData& r);
    void FindPoliceCars();
    void RemoveLyingPowerUps();
    // Team match: each team without one of its power-ups lying gets new ones.
    void RequestGeneratePowerups();
    // The cars of a team's occupied slots; none outside a team match.
    int TeamCars(int team, Car* (&cars)[2]) const;
    bool IsMultiplayer() const;
};

} // namespace quillory
