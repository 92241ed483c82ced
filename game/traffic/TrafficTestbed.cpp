/*
 * Stages traffic and shell fire without a player: Start sets the static game flags and launches
 * Fire, which shoots on a timer, while Update turns some of the spawner's cars friendly by calling
 * their player contact directly.
 */
#include "game/traffic/TrafficTestbed.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Transform.h"
#include "game/core/GameStateManager.h"
#include "game/traffic/RouteController.h"
#include "game/traffic/TankProjectile.h"
#include "game/traffic/WaypointCarFollow.h"

namespace quillory {

ENGINE_COMPONENT(TrafficTestbed);

void TrafficTestbed::Describe(engine::FieldList<TrafficTestbed>& f) {
    f.Field("spawner", &TrafficTestbed::spawner)
        .Field("turret", &TrafficTestbed::turret)
        .Field("shells", &TrafficTestbed::shells)
        .Field("targets", &TrafficTestbed::targets)
        .Field("shellInterval", &TrafficTestbed::shellInterval);
}

void TrafficTestbed::Start() {
    GameStateManager::gamePaused = false;
    GameStateManager::gameStarted = true;
    StartCoroutine("Fire", Fire());
}

void TrafficTestbed::Update() {
    RouteController* route = spawner.Get();
    if (!route) {
        return;
    }
    // Cars with trafficID 0, 2 or 4 are turned and those with 1 or 3 stay enemies. A friendly car
    // is skipped, so the change is not replayed each frame.
    for (const auto& ref : route->spawnedCars) {
        WaypointCarFollow* car = ref.Get();
        if (car && car->runUpdate && !car->particlesFriendly && car->trafficID % 2 == 0) {
            car->CollisionWithPlayer();
        }
    }
}

engine::Routine TrafficTestbed::Fire() {
    size_t shot = 0;
    // An empty list or an interval of zero or less ends the routine, and nothing here starts it
    // again.
    while (!shells.empty() && !targets.empty() && shellInterval > 0) {
        co_await engine::WaitForSeconds(shellInterval);
        engine::Transform* from = turret.Get();
        if (!from) {
            continue;
        }
        // One counter steps through both lists: with 2 templates and 3 targets, shot 4 takes
        // template 0 and target 1.
        const engine::Vector3 target = targets[shot % targets.size()];
        const engine::Vector3 start = from->position();
        const engine::Vector3 aim = target - start;
        const engine::Quaternion facing = engine::Quaternion::LookRotation(engine::Vector3(aim.x, 0, aim.z));
        if (engine::GameObject* go =
                engine::Object::Instantiate(shells[shot % shells.size()].name, start, facing)) {
            if (auto* shell = go->GetComponent<TankProjectile>()) {
                shell->SetDestinationPos(target);
            }
        }
        ++shot;
    }
}

} // namespace quillory
