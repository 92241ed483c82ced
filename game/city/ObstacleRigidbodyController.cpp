/*
 * Keeps street props kinematic until a car touches their trigger or the player car collides with
 * them, then lets physics move them. When a car's collider leaves the trigger, a coroutine starts
 * that polls the position until the prop is out of the level; a second one then shrinks and
 * destroys it. The flags checkIsRunning and shouldDie keep later exits from starting another
 * check. A separate component spawns copies of its templates when the player enters its trigger.
 */
#include "game/city/ObstacleRigidbodyController.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/audio/MusicManager.h"
#include "game/paint/MaskCamera.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(ObstacleRigidbodyController);
ENGINE_COMPONENT(InstantiateObject);

namespace {

// The level's half-size: the mask camera's orthographic size.
float LevelHalfSize() {
    if (MaskCamera* mask = MaskCamera::Instance()) {
        if (engine::Camera* camera = mask->maskCamera.Get()) {
            return camera->orthographicSize;
        }
    }
    return 0.0f;
}

} // namespace

void ObstacleRigidbodyController::Describe(engine::FieldList<ObstacleRigidbodyController>& f) {
    f.Field("hitForce", &ObstacleRigidbodyController::hitForce)
        .Field("hitMode", &ObstacleRigidbodyController::hitMode)
        .Field("effectGO", &ObstacleRigidbodyController::effectGO)
        .Field("detachFromParent", &ObstacleRigidbodyController::detachFromParent);
}

// Reads the mask camera's size once, so that camera has to be available by now. Without it the
// half-size is 0, the square is empty and InsideLevel is false everywhere.
void ObstacleRigidbodyController::Awake() {
    myRigidbody = GetComponent<engine::Rigidbody>();
    if (myRigidbody) {
        myRigidbody->isKinematic = true;
    }
    myTransform = transform;
    const float L = LevelHalfSize();
    levelBounds = engine::Rect(-L, -L, 2 * L, 2 * L);
}

bool ObstacleRigidbodyController::IsReleasingTag(std::string_view tag) {
    return tag == "ObjectCollider" || tag == "EnemyTeamObjectCollider" || tag == "EnemyObjectCollider" ||
           tag == "ObjectColliderCopTime";
}

// A car of the grey team leaving a prop does not start its check.
bool ObstacleRigidbodyController::IsCheckingTag(std::string_view tag) {
    return tag == "ObjectCollider" || tag == "EnemyObjectCollider" || tag == "ObjectColliderCopTime";
}

// Can be called repeatedly, since clearing the kinematic flag again changes nothing.
void ObstacleRigidbodyController::Release() {
    if (myRigidbody) {
        myRigidbody->isKinematic = false;
    }
}

void ObstacleRigidbodyController::OnTriggerEnter(engine::Collider* other) {
    if (other && other->gameObject && IsReleasingTag(other->gameObject->tag)) {
        Release();
    }
}

// Starts the bounds check unless one is already running or the prop is shrinking, however many
// cars leave the trigger.
void ObstacleRigidbodyController::OnTriggerExit(engine::Collider* other) {
    if (!other || !other->gameObject || !IsCheckingTag(other->gameObject->tag) || checkIsRunning ||
        shouldDie) {
        return;
    }
    StartCoroutine("CheckBounds", CheckBounds());
}

void ObstacleRigidbodyController::OnCollisionEnter(engine::Collision& collision) {
    if (!collision.collider || !collision.collider->gameObject ||
        collision.collider->gameObject->tag != "Player") {
        return;
    }
    if (MusicManager* music = MusicManager::Instance()) {
        const int pick = engine::Random::Range(0, 6);
        // Adds the pick to the first hit sound's value, so the hit sounds must stay consecutive in
        // the enum.
        music->PlayOneShotSound(static_cast<MusicManager::SoundType>(
            static_cast<int>(MusicManager::SoundType::HitDynamObject1) + pick));
    }
    // Must come before AddForce, because a kinematic body does not respond to forces.
    Release();
    if (myRigidbody && hitForce != engine::Vector3::zero) {
        myRigidbody->AddForce(hitForce, hitMode);
    }
    if (engine::GameObject* effect = effectGO.Get()) {
        effect->SetActive(true);
        if (detachFromParent) {
            // The effect is set upright, then detached with its world placement kept, so it no
            // longer follows the tumbling prop or shrinks with it.
            effect->transform->SetRotation(engine::Quaternion::identity);
            effect->transform->SetParent(nullptr, true);
        }
        // Forgetting the effect makes this a one-time release; later hits find no object here.
        effectGO = nullptr;
    }
}

// The rectangle's y range stands for world z. With L = 50, x = -50 is inside and x = 50 is
// outside, while y may go down to -50 and has no upper limit.
bool ObstacleRigidbodyController::InsideLevel() const {
    const engine::Vector3 p = myTransform->position();
    const float L = levelBounds.width * 0.5f;
    const bool insideX = p.x >= levelBounds.xMin() && p.x < levelBounds.xMax();
    const bool insideZ = p.z >= levelBounds.yMin() && p.z < levelBounds.yMax();
    return insideX && insideZ && p.y >= -L;
}

// The first test runs before any wait, then once per interval. A prop that comes to rest inside
// the level stays under check, so a later knock that carries it out is still noticed.
engine::Routine ObstacleRigidbodyController::CheckBounds() {
    checkIsRunning = true;
    while (InsideLevel()) {
        co_await engine::WaitForSeconds(kCheckInterval);
    }
    checkIsRunning = false;
    StartCoroutine("RemoveProp", RemoveProp());
}

engine::Routine ObstacleRigidbodyController::RemoveProp() {
    shouldDie = true;
    // Each step scales this starting size, not the current one, so the shrink is linear: at t =
    // 0.125 of 0.5 seconds the prop has 0.75 of it.
    const engine::Vector3 from = myTransform->localScale();
    float t = 0.0f;
    while (t < kShrinkSeconds) {
        co_await engine::WaitForEndOfFrame{};
        t += engine::Time::deltaTime;
        // The clamp covers a last frame that overshoots: t = 0.6 would give -0.2 and turn the prop
        // inside out.
        myTransform->SetLocalScale(from * std::max(0.0f, 1.0f - t / kShrinkSeconds));
    }
    engine::Object::Destroy(gameObject);
}

void InstantiateObject::Describe(engine::FieldList<InstantiateObject>& f) {
    f.Field("templates", &InstantiateObject::templates)
        .Field("triggerVolume", &InstantiateObject::triggerVolume);
}

void InstantiateObject::OnTriggerEnter(engine::Collider* other) {
    if (!other || !other->gameObject || other->gameObject->tag != "Player") {
        return;
    }
    const engine::Vector3 at = transform->localPosition() + engine::Vector3(0, 1, 0);
    // A template that yields no object is skipped and the others still spawn.
    for (const engine::TemplateRef& ref : templates) {
        if (engine::GameObject* copy = engine::Object::Instantiate(ref.name)) {
            copy->transform->SetPosition(at);
        }
    }
}

} // namespace quillory
