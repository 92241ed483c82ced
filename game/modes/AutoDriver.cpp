#include "game/modes/AutoDriver.h"

#include "engine/core/GameObject.h"
#include "engine/core/Mathf.h"
#include "engine/core/Transform.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/car/Car.h"
#include "game/paint/ColorizeObject.h"
#include "game/paint/MaskCamera.h"
#include "game/pickups/Collectable.h"
#include "game/pickups/CollectableManager.h"
#include "game/pickups/PowerUp.h"
#include "game/pickups/PowerUpManager.h"

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

void Play(engine::InputScript script) {
    if (engine::InputSystem* devices = engine::InputSystem::Current()) {
        devices->Play(std::move(script));
    }
}

} // namespace

void AutoDriver::Tap() {
    Play(engine::InputScript().KeyDown(0, engine::KeyCode::Space).KeyUp(1, engine::KeyCode::Space));
}

void AutoDriver::Release() {
    Send(SteerKey::None);
}

void AutoDriver::Steer(Car* car) {
    ++frame;
    if (!car) {
        return;
    }
    if (frame % PICK_UP_REFRESH == 1) {
        RefreshPickUps();
    }
    if (frame % DECISION_EVERY != 0) {
        return;
    }
    const float yaw = car->transform->eulerAngles().y;
    if (frame >= holdUntil || FreeDistance(car, yaw) < 7) {
        chosenHeading = Choose(car, yaw);
        holdUntil = frame + COMMIT_FRAMES;
    }
    const float turn = engine::Mathf::DeltaAngle(yaw, chosenHeading);
    Send(turn > DEAD_BAND ? SteerKey::Right : (turn < -DEAD_BAND ? SteerKey::Left : SteerKey::None));
}

void AutoDriver::Send(SteerKey steer) {
    if (steer == held) {
        return;
    }
    engine::InputScript script;
    if (held == SteerKey::Left) {
        script.KeyUp(0, engine::KeyCode::LeftArrow);
    } else if (held == SteerKey::Right) {
        script.KeyUp(0, engine::KeyCode::RightArrow);
    }
    if (steer == SteerKey::Left) {
        script.KeyDown(0, engine::KeyCode::LeftArrow);
    } else if (steer == SteerKey::Right) {
        script.KeyDown(0, engine::KeyCode::RightArrow);
    }
    Play(std::move(script));
    held = steer;
}

void AutoDriver::RefreshPickUps() {
    pickUps.clear();
    // The collectable manager's power-up list holds only its last batch; the power-up manager
    // knows every one still lying.
    if (const CollectableManager* collectables = CollectableManager::Instance()) {
        for (Collectable* c : collectables->AllCollectables()) {
            if (c->type != Collectables::powerUp) {
                pickUps.emplace_back(c->transform);
            }
        }
    }
    if (const PowerUpManager* powerUps = PowerUpManager::Instance()) {
        for (const engine::Ref<PowerUp>& pu : powerUps->spawnedPowerUps) {
            if (const PowerUp* lying = pu.Get()) {
                pickUps.emplace_back(lying->transform);
            }
        }
    }
}

engine::Vector3 AutoDriver::Heading(float yawDegrees) {
    const float r = yawDegrees * engine::Mathf::Deg2Rad;
    return {std::sin(r), 0, std::cos(r)};
}

float AutoDriver::FreeDistance(Car* car, float heading) {
    const engine::Vector3 dir = Heading(heading);
    const engine::Vector3 from = car->transform->position() + engine::Vector3(0, 0.6f, 0);
    float free = LOOK_AHEAD;
    for (const engine::RaycastHit& hit :
         engine::Physics::RaycastAll(from, dir, LOOK_AHEAD, engine::Physics::DefaultRaycastLayers,
                                     engine::QueryTriggerInteraction::Collide)) {
        engine::GameObject* other = hit.collider->gameObject;
        if (hit.collider->transform->IsChildOf(car->transform) || other->CompareTag("Ground")) {
            continue;
        }
        const bool building = hit.collider->GetComponentInParent<ColorizeObject>() != nullptr;
        if (hit.collider->isTrigger && !building) {
            continue;
        }
        free = std::min(free, hit.distance);
    }
    if (const MaskCamera* mask = MaskCamera::Instance(); mask && mask->Grid().Size() > 0) {
        const float edge = mask->Grid().CellSize() * static_cast<float>(mask->Grid().Size()) * 0.5f - 3;
        for (float s = 0; s < free; s += 1) {
            const engine::Vector3 at = from + dir * s;
            if (std::fabs(at.x) > edge || std::fabs(at.z) > edge) {
                free = s;
                break;
            }
        }
    }
    return free;
}

bool AutoDriver::Unpainted(const CoverageGrid& grid, float x, float z) {
    const float cell = grid.CellSize();
    const int i = engine::Mathf::RoundToInt(static_cast<float>(grid.GridHalfSize()) - x / cell);
    const int j = engine::Mathf::RoundToInt(static_cast<float>(grid.GridHalfSize()) - z / cell);
    return i >= 0 && j >= 0 && i < grid.Size() && j < grid.Size() && !grid.Cell(i, j);
}

float AutoDriver::Choose(Car* car, float yaw) const {
    const engine::Vector3 at = car->transform->position();
    const MaskCamera* mask = MaskCamera::Instance();
    float bestScore = -1e9f;
    float best = yaw;
    for (float turn = -150; turn <= 150; turn += 15) {
        const float heading = yaw + turn;
        const float free = FreeDistance(car, heading);
        const engine::Vector3 dir = Heading(heading);
        const engine::Vector3 side(dir.z, 0, -dir.x);
        float score = free < 6 ? -100.0f : 0.0f;
        if (mask && mask->Grid().Size() > 0) {
            for (float s = 3; s <= std::min(free, LOOK_AHEAD); s += 3) {
                const float weight = 1 / (1 + s / 15);
                for (float lane : {-3.0f, 0.0f, 3.0f}) {
                    const engine::Vector3 p = at + dir * s + side * lane;
                    if (Unpainted(mask->Grid(), p.x, p.z)) {
                        score += weight;
                    }
                }
            }
        } else {
            score += free / 6;
        }
        for (const engine::Ref<engine::Transform>& pickUp : pickUps) {
            const engine::Transform* t = pickUp.Get();
            if (!t || !t->gameObject->activeInHierarchy()) {
                continue;
            }
            engine::Vector3 to = t->position() - at;
            to.y = 0;
            const float distance = to.magnitude();
            if (distance < 1 || distance > free + 1) {
                continue;
            }
            if (engine::Vector3::Angle(dir, to) < 12) {
                score += 10 / (1 + distance / 10);
            }
        }
        // Going on straight is a little better than turning, so the car does not weave.
        score -= std::fabs(turn) * 0.01f;
        if (score > bestScore) {
            bestScore = score;
            best = heading;
        }
    }
    return best;
}

} // namespace quillory
