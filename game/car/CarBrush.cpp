// The car's brush: the particles the paint camera draws, the grid stamps, and the car's looks by
// team and skin.
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "game/car/Car.h"
#include "game/paint/MaskCamera.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"

#include <string>

namespace quillory {

namespace {

// About 4.47 units a second: slower cars neither show the brush nor stamp.
constexpr float kBrushSquaredSpeed = 20;

} // namespace

void Car::Brush() {
    const float v2 = myRigidbody ? myRigidbody->velocity.sqrMagnitude() : 0.0f;
    if (v2 > kBrushSquaredSpeed && !particlesEnabled && !copTimeActive) {
        particlesEnabled = true;
        if (engine::ParticleSystem* ps = brushPS.Get()) {
            ps->emission.enabled = true;
            if (!ps->isPlaying()) {
                ps->Play();
            }
        }
    } else if ((v2 < kBrushSquaredSpeed && particlesEnabled) || copTimeActive) {
        particlesEnabled = false;
        if (engine::ParticleSystem* ps = brushPS.Get()) {
            ps->emission.enabled = false;
        }
    }
    if (!particlesEnabled) {
        return;
    }
    // Every third frame of brush-on movement; a stop keeps the partial count.
    if (++gridUpdateFrame % 3 == 0) {
        gridUpdateFrame = 0;
        if (MaskCamera* mask = maskCamera.Get()) {
            mask->UpdateGrid(GetBrushPosition(), brushSize, gridUpdateState);
        }
    }
}

engine::Vector3 Car::GetBrushPosition() const {
    return transform->position() + transform->forward() * brushOffset.z + transform->right() * brushOffset.x +
           transform->up() * brushOffset.y;
}

void Car::SetGridUpdateState(bool state) {
    gridUpdateState = state;
    if (engine::ParticleSystem* ps = brushPS.Get()) {
        ps->Clear();
        ps->main.startColor = state ? engine::Color(1, 1, 1, 1) : engine::Color(0, 0, 0, 1);
    }
}

void Car::SetNickname(const std::string& name, engine::Color color) {
    nickname = name;
    nicknameColor = color;
}

void Car::SetPlayerIndex(int index) {
    playerID = index;
    // The pick-up collider (layer 9) carries the player's tag, so fuel finds its car.
    for (engine::Collider* collider : gameObject->GetComponentsInChildren<engine::Collider>(true)) {
        if (collider->gameObject->layer == 9) {
            collider->gameObject->tag = "P" + std::to_string(index + 1);
        }
    }
}

void Car::SetDesaturationByTeam() {
    if (!isLocalTeam) {
        if (engine::BoxCollider* object = myObjectCollider.Get()) {
            object->gameObject->tag = "EnemyTeamObjectCollider";
        }
    }
    for (engine::MeshRenderer* renderer : myCachedRenderers) {
        const std::shared_ptr<engine::Material> material = renderer->material();
        if (!material) {
            continue;
        }
        if (!isLocalTeam) {
            material->EnableKeyword("DESATURATION_ON");
        } else if (material->IsKeywordEnabled("DESATURATION_ON")) {
            material->DisableKeyword("DESATURATION_ON");
        }
    }
}

void Car::CheckCarSkin() {
    int selected = -1;
    if (GameSettings* hub = GameSettings::Instance(); hub && hub->carPreferences) {
        CarPreferences& cars = *hub->carPreferences;
        const int index = cars.SelectedCarIndex();
        if (cars.IsCarIndex(index)) {
            selected = cars.carSettings[static_cast<size_t>(index)].selectedSkin;
        }
    }
    SetCarSkin(selected + 1);
}

void Car::SetCarSkin(int index) {
    if (index < 0) {
        index = 0;
    }
    if (!myMaterial || index >= static_cast<int>(skins.size())) {
        return;
    }
    if (std::shared_ptr<engine::Texture> skin = engine::Texture::Find(skins[static_cast<size_t>(index)])) {
        myMaterial->SetMainTexture(skin);
    }
}

} // namespace quillory
