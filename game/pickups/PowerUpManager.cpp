/*
 * Starts and ends power-up effects and times when new pick-ups appear. CollectPowerUp applies an
 * effect to cars or police and adds an entry to activePowerUps; Update counts the entries down and
 * calls DeactivatePowerUp, which must undo the effect on the same targets. Lying pick-ups are
 * tracked apart in spawnedPowerUps through RegisterPowerUp and UnregisterPowerUp. In a team match
 * Update asks for new ones on a repeating timer, while in a single-player round the timer starts
 * again when a pick-up leaves.
 */
#include "game/pickups/PowerUpManager.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "game/audio/MusicManager.h"
#include "game/car/Car.h"
#include "game/core/GameControllerManager.h"
#include "game/core/GameStateManager.h"
#include "game/core/ITeamMatch.h"
#include "game/pickups/CollectableManager.h"
#include "game/pickups/PowerUp.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/LocalMultiplayerSettings.h"
#include "game/traffic/PathfindingCarFollow.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(PowerUpManager);

namespace {

constexpr int kTypeCount = static_cast<int>(PowerUpType::Count);
// Room for every effect that can overlap, so collecting never grows the lists mid-round.
constexpr size_t kReserved = 16;

float Upgrade(AchievementType type) {
    AchievementsPreferences* chain = AchievementsPreferences::Instance();
    return chain ? chain->GetAchievementValue(type) : 0.0f;
}

void PlayPowerUpSound(MusicManager::SoundType sound) {
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlayPowerUPSound(sound);
    }
}

} // namespace

void PowerUpManager::Describe(engine::FieldList<PowerUpManager>& f) {
    f.Field("powerUpDurations", &PowerUpManager::powerUpDurations)
        .Field("respawnTime", &PowerUpManager::respawnTime)
        .Field("respawnWhenPickedUpTime", &PowerUpManager::respawnWhenPickedUpTime)
        .Field("actualMPRespawnTime", &PowerUpManager::actualMPRespawnTime);
}

void PowerUpManager::Awake() {
    instance = this;
    activePowerUps.reserve(kReserved);
    spawnedPowerUps.reserve(kReserved);
    // CollectPowerUp indexes this list by type number, so a short authored list is padded. A
    // padded type lasts 0 seconds plus any upgrade.
    if (powerUpDurations.size() < static_cast<size_t>(kTypeCount)) {
        powerUpDurations.resize(static_cast<size_t>(kTypeCount), 0.0f);
    }
}

void PowerUpManager::Start() {
    // In a team match the match settings replace the authored delay before the first request.
    if (IsMultiplayer()) {
        if (LocalMultiplayerSettings* mp = LocalMultiplayerSettings::Instance()) {
            actualMPRespawnTime = mp->puRespawnTime;
        }
    }
}

bool PowerUpManager::IsMultiplayer() const {
    IGameController* controller = GameControllerManager::Current();
    return controller && controller->IsMultiplayer();
}

bool PowerUpManager::IsPowerUpUnlocked(PowerUpType puType) {
    return AchievementsPreferences::IsPowerUpUnlocked(puType);
}

// A reference whose pick-up is gone counts as not spawned, so a stale entry does not block its
// type.
bool PowerUpManager::IsPowerUpAlreadySpawned(PowerUpType puType) const {
    return std::any_of(spawnedPowerUps.begin(), spawnedPowerUps.end(),
                       [puType](const engine::Ref<PowerUp>& pu) { return pu && pu->powerUpType == puType; });
}

// Reports the entry collected earliest among those still running, with its remaining seconds;
// Count with 0 stands for none.
PowerUpManager::PuReturn PowerUpManager::GetActivePowerUps() const {
    if (activePowerUps.empty()) {
        return {PowerUpType::Count, 0.0f};
    }
    return {activePowerUps.front().type, activePowerUps.front().actualDuration};
}

void PowerUpManager::RegisterPowerUp(PowerUp* pu) {
    spawnedPowerUps.emplace_back(pu);
}

// Restarts the single-player spawn timer even if the pick-up is not in the list;
// RemoveLyingPowerUps relies on that, having already popped the entry.
void PowerUpManager::UnregisterPowerUp(bool pickedUp, PowerUp* pu) {
    auto it = std::find_if(spawnedPowerUps.begin(), spawnedPowerUps.end(),
                           [pu](const engine::Ref<PowerUp>& e) { return e.Get() == pu; });
    if (it != spawnedPowerUps.end()) {
        spawnedPowerUps.erase(it);
    }
    canSpawnNextPu = true;
    actualRespawnTime = pickedUp ? respawnWhenPickedUpTime : respawnTime;
}

void PowerUpManager::FindPoliceCars() {
    // The scene is searched only while the list is empty. DeactivatePowerUp does no search of its
    // own and releases the police cars found here.
    if (!allPoliceCars.empty()) {
        return;
    }
    for (PathfindingCarFollow* police : engine::Object::FindObjectsOfType<PathfindingCarFollow>()) {
        allPoliceCars.emplace_back(police);
    }
}

// Fills at most two entries, the size of the callers' arrays, and ignores further cars. Only the
// first n entries, as returned, may be read; without a match that is 0.
int PowerUpManager::TeamCars(int team, Car* (&cars)[2]) const {
    int n = 0;
    ITeamMatch* match = ITeamMatch::Current();
    if (!match) {
        return 0;
    }
    for (Car* car : match->TeamCars(team)) {
        if (n < 2) {
            cars[n++] = car;
        }
    }
    return n;
}

// Rounds the value to a type, applies its effect, then queues its duration. The team decides in a
// team match who is helped and who is hindered; a single-player round uses the player's car and
// the police instead.
void PowerUpManager::CollectPowerUp(float value, int team) {
    if (!playerCar) {
        if (IGameController* controller = GameControllerManager::Current()) {
            playerCar = controller->CarScript();
        }
    }
    const int typeNumber = engine::Mathf::RoundToInt(value);
    // A value that names no type starts nothing and has no duration to run.
    if (typeNumber < 0 || typeNumber >= kTypeCount) {
        return;
    }
    const auto type = static_cast<PowerUpType>(typeNumber);
    // Any team other than 1 is treated as team 2, so its rivals are team 1.
    const int other = team == 1 ? 2 : 1;
    const bool mp = IsMultiplayer();
    // The upgrade is found by offset: type number 2 reads the achievement two places after
    // copFreezerTime. The achievements from there on must therefore keep the order of PowerUpType.
    // Team matches get no upgrade time.
    const float extra = mp ? 0.0f
                           : Upgrade(static_cast<AchievementType>(
                                 static_cast<int>(AchievementType::copFreezerTime) + typeNumber));

    Car* own[2] = {};
    Car* rivals[2] = {};
    const int ownCount = mp ? TeamCars(team, own) : 0;
    const int rivalCount = mp ? TeamCars(other, rivals) : 0;
    Car* car = playerCar.Get();
    // The player's car in a single-player round, else every car of the collecting team.
    auto forOwn = [&](auto&& apply) {
        if (!mp) {
            if (car) {
                apply(*car);
            }
            return;
        }
        for (int i = 0; i < ownCount; ++i) {
            apply(*own[i]);
        }
    };
    // With no rival team in a single-player round, these effects land on the player's own car.
    auto forRivals = [&](auto&& apply) {
        if (!mp) {
            if (car) {
                apply(*car);
            }
            return;
        }
        for (int i = 0; i < rivalCount; ++i) {
            apply(*rivals[i]);
        }
    };

    switch (type) {
    case PowerUpType::CopFreezer:
        PlayPowerUpSound(MusicManager::SoundType::PUPCopFreezerStart);
        if (mp) {
            for (int i = 0; i < rivalCount; ++i) {
                rivals[i]->ActivateFreeze();
            }
        } else {
            FindPoliceCars();
            for (const auto& police : allPoliceCars) {
                if (police) {
                    police->Freeze();
                }
            }
        }
        break;
    // In a single-player round this reaches both the player's car and the police, so the list of
    // police cars has to be filled before the loop.
    case PowerUpType::CopTime:
        if (!mp) {
            FindPoliceCars();
        }
        forRivals([](Car& c) { c.ActivateCopTime(); });
        if (!mp) {
            for (const auto& police : allPoliceCars) {
                if (police) {
                    police->ActivateCopTime();
                }
            }
        }
        break;
    case PowerUpType::Micromachine:
        forRivals([](Car& c) { c.ActivateMicromachine(); });
        break;
    case PowerUpType::BrushUP:
        forOwn([](Car& c) { c.ActivateBrushUp(); });
        break;
    case PowerUpType::SuperSwitch:
        forOwn([](Car& c) { c.ActivateSuperSwitch(); });
        break;
    case PowerUpType::CashOMagnet:
        forOwn([](Car& c) { c.EnableCashOMagnet(); });
        break;
    case PowerUpType::Turbo:
        forOwn([](Car& c) { c.ActivateTurbo(); });
        break;
    case PowerUpType::Invisible:
        forOwn([](Car& c) { c.ActivateInvisibility(); });
        break;
    // Already excluded by the range check above; returning here keeps a non-type out of
    // activePowerUps.
    case PowerUpType::Count:
        return;
    }
    // A repeat pick-up gets its own entry instead of extending the first. With a 5 second
    // duration, collecting at 0 and 3 seconds ends one entry at about 5 and the other at about 8,
    // and the effect stops with the second.
    activePowerUps.push_back({type, powerUpDurations[static_cast<size_t>(typeNumber)] + extra, team});
}

// The ending entry must still be in activePowerUps, because the count includes it: 1 means it is
// the last of its type for that team.
void PowerUpManager::DeactivatePowerUp(const RunningPuData& r) {
    const auto same =
        std::count_if(activePowerUps.begin(), activePowerUps.end(),
                      [&r](const RunningPuData& e) { return e.team == r.team && e.type == r.type; });
    // A later pick-up of the same type still runs: the effect stays.
    if (same > 1) {
        return;
    }
    const bool mp = IsMultiplayer();
    Car* cars[2] = {};
    // Mirrors the choice made in CollectPowerUp: these three types were put on the other team, so
    // a Micromachine collected by team 1 is undone on team 2. The remaining types are undone on
    // the collecting team.
    const int count = mp ? TeamCars(r.type == PowerUpType::CopFreezer || r.type == PowerUpType::CopTime ||
                                            r.type == PowerUpType::Micromachine
                                        ? (r.team == 1 ? 2 : 1)
                                        : r.team,
                                    cars)
                         : 0;
    Car* car = playerCar.Get();
    auto forCars = [&](auto&& apply) {
        if (!mp) {
            if (car) {
                apply(*car);
            }
            return;
        }
        for (int i = 0; i < count; ++i) {
            apply(*cars[i]);
        }
    };
    switch (r.type) {
    case PowerUpType::CopFreezer:
        if (mp) {
            forCars([](Car& c) { c.DeactivateFreeze(); });
        } else {
            for (const auto& police : allPoliceCars) {
                if (police) {
                    police->Unfreeze();
                }
            }
        }
        break;
    case PowerUpType::CopTime:
        forCars([](Car& c) { c.DeactivateCopTime(); });
        if (!mp) {
            for (const auto& police : allPoliceCars) {
                if (police) {
                    police->DeactivateCopTime();
                }
            }
        }
        break;
    case PowerUpType::Micromachine:
        forCars([](Car& c) { c.DeactivateMicromachine(); });
        break;
    case PowerUpType::BrushUP:
        forCars([](Car& c) { c.DeactivateBrushUp(); });
        break;
    case PowerUpType::SuperSwitch:
        forCars([](Car& c) { c.DeactivateSuperSwitch(); });
        break;
    case PowerUpType::CashOMagnet:
        forCars([](Car& c) { c.DisableCashOMagnet(); });
        break;
    case PowerUpType::Turbo:
        forCars([](Car& c) { c.DeactivateTurbo(); });
        break;
    case PowerUpType::Invisible:
        forCars([](Car& c) { c.DeactivateInvisibility(); });
        break;
    case PowerUpType::Count:
        break;
    }
}

void PowerUpManager::RemoveLyingPowerUps() {
    while (!spawnedPowerUps.empty()) {
        PowerUp* pu = spawnedPowerUps.back().Get();
        if (pu) {
            pu->isActive = false;
            engine::Object::Destroy(pu->gameObject);
        }
        // Also drops an entry whose pick-up is already gone.
        spawnedPowerUps.pop_back();
        // The entry is already popped, so the call matters for the timer: it sets the delay to
        // respawnTime, replacing one set by an earlier pick-up.
        UnregisterPowerUp(false, pu);
    }
}

// Handles each team separately and skips one that still has a pick-up of its chosen types lying.
// The others are asked for through the match with up to two free points, since
// GenerateCollectablePositions may find fewer.
void PowerUpManager::RequestGeneratePowerups() {
    LocalMultiplayerSettings* mp = LocalMultiplayerSettings::Instance();
    CollectableManager* collectables = CollectableManager::Instance();
    ITeamMatch* match = ITeamMatch::Current();
    if (!mp || !collectables || !match) {
        return;
    }
    for (int team = 1; team <= 2; ++team) {
        const std::vector<PowerUpType> types = mp->GetTeamPowerups(team);
        const bool lying =
            std::any_of(spawnedPowerUps.begin(), spawnedPowerUps.end(), [&](const engine::Ref<PowerUp>& pu) {
                return pu && pu->team == team &&
                       std::find(types.begin(), types.end(), pu->powerUpType) != types.end();
            });
        if (lying) {
            continue;
        }
        match->RequestGeneratePowerups(team, 0, collectables->GenerateCollectablePositions(2));
    }
}

// Effects are counted down first in both modes, then the spawn timer of the current mode runs.
// While the game is paused neither moves.
void PowerUpManager::Update() {
    if (GameStateManager::gamePaused) {
        return;
    }
    const float dt = engine::Time::deltaTime;
    for (size_t i = 0; i < activePowerUps.size();) {
        // An entry that drops to 0 or below is ended on the next pass: with 0.01 left and a 0.02
        // second frame it becomes -0.01 and is removed one Update later.
        if (activePowerUps[i].actualDuration > 0) {
            activePowerUps[i].actualDuration -= dt;
            ++i;
            continue;
        }
        // Copied because the erase below destroys the entry. The erase comes after
        // DeactivatePowerUp, which counts the entry, and i stays put since the next entry moves
        // into its place.
        const RunningPuData ending = activePowerUps[i];
        DeactivatePowerUp(ending);
        activePowerUps.erase(activePowerUps.begin() + static_cast<std::ptrdiff_t>(i));
    }

    if (IsMultiplayer()) {
        // A negative value keeps the timer off. Otherwise each drop below 0 reloads it and sends
        // one request, with 20 seconds as the delay when there are no settings.
        if (actualMPRespawnTime >= 0) {
            actualMPRespawnTime -= dt;
            if (actualMPRespawnTime < 0) {
                LocalMultiplayerSettings* mp = LocalMultiplayerSettings::Instance();
                actualMPRespawnTime = mp ? mp->puRespawnTime : 20.0f;
                RequestGeneratePowerups();
            }
        }
        return;
    }

    // In a single-player round, pick-ups do not stay on the ground while an effect is running.
    if (!activePowerUps.empty()) {
        RemoveLyingPowerUps();
    }
    if (canSpawnNextPu) {
        actualRespawnTime -= dt;
        if (actualRespawnTime <= 0) {
            actualRespawnTime = 0;
            // Cleared so that one expired delay generates once; UnregisterPowerUp sets it again
            // along with a new delay when a pick-up leaves.
            canSpawnNextPu = false;
            if (CollectableManager* collectables = CollectableManager::Instance()) {
                collectables->GeneratePowerUps();
            }
        }
    }
}

} // namespace quillory
