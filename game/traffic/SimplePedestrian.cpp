/*
 * Keeps a navigation agent walking: Start sends it to one sampled mesh point, and Update then aims
 * it at the player's object on each running frame. Player caches both a found object and a failed
 * search, and HeadFor hands the goal to PathGoal only while the agent can take one.
 */
#include "game/traffic/SimplePedestrian.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/core/GameStateManager.h"

namespace quillory {

ENGINE_COMPONENT(SimplePedestrian);

void SimplePedestrian::Describe(engine::FieldList<SimplePedestrian>& f) {
    f.Field("timeToRepath", &SimplePedestrian::timeToRepath);
}

void SimplePedestrian::Start() {
    nmAgent = GetComponent<engine::NavMeshAgent>();
    if (!nmAgent) {
        return;
    }
    const engine::Vector3 pick = transform->position() + engine::Random::InsideUnitSphere() * kWanderRadius;
    engine::NavMeshHit hit;
    // The random point may lie off the mesh, and the search reaches just 1 unit around it. With no
    // mesh there the walker gets no first goal.
    if (engine::NavMesh::SamplePosition(pick, hit, 1.0f, 1)) {
        HeadFor(hit.position);
    }
}

void SimplePedestrian::Update() {
    if (GameStateManager::gamePaused || !nmAgent) {
        return;
    }
    if (engine::GameObject* target = Player()) {
        HeadFor(target->transform->position());
    }
}

engine::GameObject* SimplePedestrian::Player() {
    engine::GameObject* found = player.Get();
    // A cached object that has been switched off or retagged no longer counts, which lets a new
    // player car take its place.
    if (found && found->activeInHierarchy() && found->tag == "Player") {
        return found;
    }
    // Searching every object each frame is costly on a big map: a miss stands until something new
    // could be found.
    const uint64_t generation = engine::Object::FindGeneration();
    if (missed && generation == missedAt) {
        return nullptr;
    }
    found = engine::GameObject::FindWithTag("Player");
    player = found;
    missed = !found;
    missedAt = generation;
    return found;
}

void SimplePedestrian::HeadFor(engine::Vector3 where) {
    if (nmAgent->isActiveAndEnabled() && nmAgent->isOnNavMesh()) {
        goal.HeadFor(*nmAgent, where);
    }
}

} // namespace quillory
