/*
 * Handles one pick-up from contact to removal. OnTriggerEnter filters the touching collider by
 * layer and tag, closes the pick-up to further contacts, lets Pay send the value to the round
 * controller or the power-up manager, and then destroys the object. In a multiplayer round the
 * collectable manager is told before that last step, because it reads the pick-up's type, team and
 * position.
 */
#include "game/pickups/Collectable.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/core/GameControllerManager.h"
#include "game/pickups/CollectableManager.h"
#include "game/pickups/PowerUpManager.h"

#include <array>
#include <string_view>

namespace quillory {

ENGINE_COMPONENT(Collectable);

namespace {

constexpr std::array<std::string_view, 5> kPlayerTags = {"Player", "P1", "P2", "P3", "P4"};

bool IsMultiplayerRound() {
    IGameController* controller = GameControllerManager::Current();
    return controller && controller->IsMultiplayer();
}

} // namespace

void Collectable::Describe(engine::FieldList<Collectable>& f) {
    f.EnumNames<Collectables>({{"coin", Collectables::coin},
                               {"fuel", Collectables::fuel},
                               {"powerUp", Collectables::powerUp},
                               {"blueprint", Collectables::blueprint}});
    f.Field("collectableType", &Collectable::type)
        .Field("value", &Collectable::value)
        .Field("myCollider", &Collectable::myCollider)
        .Field("team", &Collectable::team)
        .Field("shouldReward", &Collectable::shouldReward);
}

void Collectable::Awake() {
    myTransform = transform;
    if (!myCollider) {
        myCollider = GetComponent<engine::Collider>();
    }
}

bool Collectable::IsPlayerPickupTag(std::string_view tag) {
    for (std::string_view t : kPlayerTags) {
        if (t == tag) {
            return true;
        }
    }
    return false;
}

// Any tag not tested here gets the first id as well, so tags have to be filtered beforehand, as
// OnTriggerEnter does. P3 gives 33 + 2 = 35.
int Collectable::PlayerIdOfTag(std::string_view tag) {
    if (tag == "P2") {
        return FIRST_PLAYER_ID + 1;
    }
    if (tag == "P3") {
        return FIRST_PLAYER_ID + 2;
    }
    if (tag == "P4") {
        return FIRST_PLAYER_ID + 3;
    }
    return FIRST_PLAYER_ID;
}

void Collectable::OnTriggerEnter(engine::Collider* other) {
    if (!isActive || !other || !other->gameObject) {
        return;
    }
    if (other->gameObject->layer != PICKUP_LAYER || !IsPlayerPickupTag(other->gameObject->tag)) {
        return;
    }
    // Cleared before the payment, so a second contact, even one raised while the payment runs,
    // returns at the top and cannot pay again.
    isActive = false;
    if (engine::Collider* own = myCollider.Get()) {
        own->enabled = false;
    }
    if (shouldReward) {
        Pay(other);
    }
    // The object may have gone during the payment (a round that ended and cleared its scene).
    if (!gameObject) {
        return;
    }
    if (IsMultiplayerRound()) {
        if (CollectableManager* manager = CollectableManager::Instance()) {
            manager->RequestDestroyCollectable(this);
        }
    }
    CustomOperationsBeforeDestroy();
    engine::Object::Destroy(gameObject);
}

// Without a controller or manager the payment is dropped silently; the pick-up still disappears,
// because OnTriggerEnter carries on regardless.
void Collectable::Pay(engine::Collider* other) {
    IGameController* controller = GameControllerManager::Current();
    switch (type) {
    case Collectables::coin:
        if (controller) {
            // The cast cuts off a fraction, so 12.9 would pay 12 coins; fuel and blueprint values
            // are passed on without one.
            controller->CollectCoin(static_cast<int>(value));
        }
        break;
    case Collectables::fuel:
        if (controller) {
            controller->CollectFuel(value, PlayerIdOfTag(other->gameObject->tag));
        }
        break;
    case Collectables::powerUp:
        if (PowerUpManager* manager = PowerUpManager::Instance()) {
            manager->CollectPowerUp(value, team);
        }
        break;
    case Collectables::blueprint:
        if (controller) {
            controller->CollectBlueprint(value);
        }
        break;
    }
}

} // namespace quillory
