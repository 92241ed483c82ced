#include "game/modes/LocalMultiplayerController.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "game/audio/MusicManager.h"
#include "game/car/Car.h"
#include "game/core/GameStateManager.h"
#include "game/modes/TeamMapRound.h"
#include "game/pickups/Collectable.h"
#include "game/pickups/CollectableManager.h"
#include "game/settings/GameSettings.h"

#include <cmath>

namespace quillory {

ENGINE_COMPONENT(LocalMultiplayerController);

namespace {

void Play(MusicManager::SoundType sound) {
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlaySound(sound);
    }
}

} // namespace

void LocalMultiplayerController::Describe(engine::FieldList<LocalMultiplayerController>& f) {
    f.Field("policePrefabs", &LocalMultiplayerController::policePrefabs)
        .Field("kazisukPrefab", &LocalMultiplayerController::kazisukPrefab);
}

void LocalMultiplayerController::Awake() {
    // Swapped while the map's objects wake, the round controller wakes, enables and starts just
    // where an authored one would.
    if (gameObject->scene().isWaking() && !LobbyPlayersWaiting()) {
        PlayTeamMapAsRound(*this);
        return;
    }
    instance = this;
}

void LocalMultiplayerController::SetLocalPlayerReady() {}

void LocalMultiplayerController::PauseGame() {}

void LocalMultiplayerController::ResumeGame() {}

void LocalMultiplayerController::StopGame(bool earlyGameEnd) {
    (void)earlyGameEnd;
}

void LocalMultiplayerController::OnPlayerSteerLeft(int group) {
    (void)group;
}

void LocalMultiplayerController::OnPlayerSteerRight(int group) {
    (void)group;
}

void LocalMultiplayerController::OnPlayerSteerUp(int group) {
    (void)group;
}

void LocalMultiplayerController::OnGamepadLost() {
    if (GameStateManager::IsRunning()) {
        OnPauseWanted.Invoke();
    }
}

void LocalMultiplayerController::CollectCoin(int value) {
    GameSettings* hub = GameSettings::Instance();
    const float factor = hub ? hub->GetCoinBonusPercentage() : 0.0f;
    coinsCollected += value + static_cast<int>(std::floor(static_cast<float>(value) * factor));
    Play(MusicManager::SoundType::ClaimCoin);
}

void LocalMultiplayerController::CollectFuel(float value, int playerID) {
    (void)value;
    (void)playerID;
    Play(MusicManager::SoundType::ClaimGas);
}

void LocalMultiplayerController::CollectBlueprint(float value) {
    blueprintsCollected += static_cast<int>(value);
    Play(MusicManager::SoundType::RewardStar2);
}

void LocalMultiplayerController::OutOfFuel(Car* car) {
    if (car) {
        car->slowingDown = true;
    }
}

std::array<LocalMultiplayerController::PlayerInfo, 2>
LocalMultiplayerController::GetTeamPlayerInfo(int team) const {
    std::array<PlayerInfo, 2> found{};
    size_t n = 0;
    for (const PlayerInfo& slot : players) {
        if (slot.team == team && n < found.size()) {
            found[n++] = slot;
        }
    }
    return found;
}

std::vector<Car*> LocalMultiplayerController::TeamCars(int team) const {
    std::vector<Car*> cars;
    for (const PlayerInfo& slot : GetTeamPlayerInfo(team)) {
        if (Car* car = slot.carScript.Get()) {
            cars.push_back(car);
        }
    }
    return cars;
}

void LocalMultiplayerController::UpdateCachedCollectables(const std::vector<Collectable*>& cached) {
    for (const PlayerInfo& slot : players) {
        if (Car* car = slot.carScript.Get()) {
            car->CacheAllCollectables(cached);
        }
    }
}

void LocalMultiplayerController::RequestGeneratePowerups(int team, int groupIndex,
                                                         const std::vector<engine::Vector2>& positions) {
    if (CollectableManager* manager = CollectableManager::Instance()) {
        manager->GeneratePowerUpsForTeam(team, groupIndex, positions);
    }
}

} // namespace quillory
