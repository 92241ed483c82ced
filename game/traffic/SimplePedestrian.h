#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"
#include "game/traffic/PathGoal.h"

#include <cstdint>

namespace engine {
class NavMeshAgent;
} // namespace engine

namespace quillory {

// A walker of the navigation mesh that heads for the player car. It sets off towards a mesh point
// near where it stands, then, every frame the game is not paused, makes the car tagged "Player" its
// destination; it asks its agent for a new path only once the car has moved a unit or more from the
// goal of the one it walks.
//
// Authored fields: timeToRepath (seconds, 5; kept for the scene data, not used).
class SimplePedestrian : public engine::Component {
public:
    static constexpr float kWanderRadius = 10.0f;

    engine::NavMeshAgent* nmAgent = nullptr;
    float timeToRepath = 5;
    float timeCounter = 0;

    static void Describe(engine::FieldList<SimplePedestrian>& f);
    void Start() override;
    void Update() override;

private:
    engine::GameObject* Player();
    void HeadFor(engine::Vector3 where);

    engine::Ref<engine::GameObject> player;
    // The find generation at which the last search for the player found none.
    uint64_t missedAt = 0;
    bool missed = false;
    PathGoal goal;
};

} // namespace quillory
