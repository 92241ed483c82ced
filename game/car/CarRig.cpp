/*
 * Finds the movable parts of a car body by object name and turns them by the lean, spin and steer
 * angles a caller supplies. FindParts has to run before Lean or RollAndSteer can move anything,
 * because both skip null parts. CacheRenderers works independently of it, so the two setup calls
 * can come in either order.
 */
#include "game/car/CarRig.h"

#include "engine/core/GameObject.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"

#include <initializer_list>
#include <string_view>

namespace quillory {

namespace {

// Depth first, a child before its own children.
engine::Transform* FindByName(engine::Transform* root, std::string_view name) {
    if (!root) {
        return nullptr;
    }
    for (engine::Transform* child : *root) {
        if (child->gameObject->name == name) {
            return child;
        }
        if (engine::Transform* found = FindByName(child, name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

void CarRig::FindParts(engine::Transform* body) {
    myLeanPivot = FindByName(body, "Pivot");
    wheelFLPivot = FindByName(body, "WheelFLPivot");
    wheelFRPivot = FindByName(body, "WheelFRPivot");
    // Searched under its own pivot, so a missing pivot leaves its wheel null too, even if the body
    // has one elsewhere.
    wheelFL = FindByName(wheelFLPivot, "WheelFL");
    wheelFR = FindByName(wheelFRPivot, "WheelFR");
    wheelsRear = FindByName(body, "WheelsRear");
}

void CarRig::CacheRenderers(engine::GameObject* body) {
    // Cleared before the null check, so a null body leaves an empty list and not the previous
    // body's renderers.
    myCachedRenderers.clear();
    if (!body) {
        return;
    }
    for (engine::MeshRenderer* r : body->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        myCachedRenderers.emplace_back(r);
    }
}

void CarRig::Lean(float degrees) const {
    if (myLeanPivot) {
        myLeanPivot->SetLocalRotation(engine::Quaternion::AngleAxis(degrees, engine::Vector3::forward));
    }
}

void CarRig::RollAndSteer(float spin, float steer) const {
    // The roll adds to the wheel's current rotation, while the steer below replaces the pivot's:
    // spin is a step per call, steer an absolute angle.
    for (engine::Transform* wheel : {wheelsRear, wheelFL, wheelFR}) {
        if (wheel) {
            wheel->Rotate(engine::Vector3::right, spin, engine::Space::Self);
        }
    }
    for (engine::Transform* pivot : {wheelFLPivot, wheelFRPivot}) {
        if (pivot) {
            pivot->SetLocalRotation(engine::Quaternion::AngleAxis(steer, engine::Vector3::up));
        }
    }
}

} // namespace quillory
