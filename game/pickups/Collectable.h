#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/core/Collectables.h"

namespace engine {
class Collider;
}

namespace quillory {

// A pick-up on the street: a player car's pick-up collider (layer PICKUP_LAYER, tagged "Player"
// or "P1".."P4") drives through its trigger, it pays through the round controller (a power-up
// through the power-up manager) and disappears. It pays once.
//
// Authored fields: collectableType (type: coin, fuel, powerUp, blueprint; "type" names the component), value
// (coins, fuel, blueprints, or the power-up type as a number), myCollider (its trigger; its own object's
// collider when left out), team, shouldReward.
class Collectable : public engine::Component {
public:
    // The layer of the cars' pick-up colliders.
    static constexpr int PICKUP_LAYER = 9;
    // Fuel reports the player from the collider's tag.
    static constexpr int FIRST_PLAYER_ID = 33;

    Collectables type = Collectables::coin;
    float value = 0;
    engine::Ref<engine::Collider> myCollider;
    // The owning team of a team-match power-up (1 colour, 2 grey); -1 for none.
    int team = -1;
    // False: the pick-up disappears without paying.
    bool shouldReward = true;
    // False once picked up.
    bool isActive = true;
    engine::Transform* myTransform = nullptr;

    static void Describe(engine::FieldList<Collectable>& f);
    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override;

    void SetValue(float pValue) { value = pValue; }
    // Runs right before the picked-up object is destroyed.
    virtual void CustomOperationsBeforeDestroy() {}

    // The player id a fuel pick-up reports for a collider tag ("Player" and "P1" are 33).
    static int PlayerIdOfTag(std::string_view tag);
    static bool IsPlayerPickupTag(std::string_view tag);

protected:
    void Pay(engine::Collider* other);
};

} // namespace quillory
