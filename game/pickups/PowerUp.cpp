/*
 * Dresses a pick-up for its power-up type, runs down its lifetime and tells PowerUpManager when it
 * comes and goes. Init takes icon and aura from powerUpData, swaps in the grey materials for an
 * unfriendly pick-up and registers it; Update then drains actualTTL and drives the timer ring. The
 * pick-up leaves the manager's list by expiry or through CustomOperationsBeforeDestroy, and the
 * flag passed there selects the delay before the next spawn.
 */
#include "game/pickups/PowerUp.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "game/core/GameStateManager.h"
#include "game/pickups/PowerUpAura.h"
#include "game/pickups/PowerUpManager.h"

namespace quillory {

ENGINE_COMPONENT(PowerUp);

namespace {

// An empty name gives null quietly, a name that fails to load gives null with an error logged.
// Init tests for null and then keeps the look it already has.
std::shared_ptr<engine::Material> LoadMaterial(const std::string& name, const std::string& owner) {
    if (name.empty()) {
        return nullptr;
    }
    auto loaded = engine::Material::Load(name);
    if (!loaded) {
        engine::Log::Error("PowerUp on '{}': no material \"{}\"", owner, name);
        return nullptr;
    }
    return loaded.value();
}

} // namespace

void PowerUp::PowerUpData::Describe(engine::FieldList<PowerUpData>& f) {
    f.Field("powerUpSprite", &PowerUpData::powerUpSprite)
        .Field("powerUpAuraMaterial", &PowerUpData::powerUpAuraMaterial);
}

void PowerUp::Describe(engine::FieldList<PowerUp>& f) {
    f.Base<Collectable>();
    f.Field("powerUpData", &PowerUp::powerUpData)
        .Field("spriteRenderer", &PowerUp::spriteRenderer)
        .Field("timerRenderer", &PowerUp::timerRenderer)
        .Field("powerUpAura", &PowerUp::powerUpAura)
        .Field("desaturatedSpriteMaterial", &PowerUp::desaturatedSpriteMaterial)
        .Field("desaturatedAuraMaterial", &PowerUp::desaturatedAuraMaterial)
        .Field("timeToLive", &PowerUp::timeToLive);
}

void PowerUp::Awake() {
    Collectable::Awake();
    type = Collectables::powerUp;
    actualTTL = timeToLive;
}

void PowerUp::Start() {
    type = Collectables::powerUp;
    actualTTL = timeToLive;
    // The ring's own copy, made once, so the per-frame fill touches this pick-up only.
    if (engine::MeshRenderer* ring = timerRenderer.Get()) {
        timerMaterial = ring->material();
    }
}

void PowerUp::Init(PowerUpType puType, bool friendly, bool timed) {
    powerUpType = puType;
    // The type travels as a float: type number 3 becomes 3.0, the form
    // PowerUpManager::CollectPowerUp rounds back to a type.
    value = static_cast<float>(static_cast<int>(puType));
    const auto index = static_cast<size_t>(puType);
    if (index < powerUpData.size()) {
        const PowerUpData& data = powerUpData[index];
        if (engine::SpriteRenderer* icon = spriteRenderer.Get(); icon && !data.powerUpSprite.empty()) {
            if (auto texture =
                    std::dynamic_pointer_cast<engine::Texture2D>(engine::Texture::Find(data.powerUpSprite))) {
                // The old sprite's pixelsPerUnit is kept so that the new icon has the same scale;
                // without one, 100 makes 256 pixels span 2.56 units.
                icon->sprite = engine::Sprite::Create(texture, {}, {0.5f, 0.5f},
                                                      icon->sprite ? icon->sprite->pixelsPerUnit : 100.0f);
            } else {
                engine::Log::Error("PowerUp on '{}': no picture \"{}\"", gameObject->name,
                                   data.powerUpSprite);
            }
        }
        auraMaterial = LoadMaterial(data.powerUpAuraMaterial, gameObject->name);
    }
    PowerUpAura* aura = powerUpAura.Get();
    engine::MeshRenderer* auraRenderer = aura ? aura->renderer.Get() : nullptr;
    // Runs after the type's own aura is loaded, so grey wins; if a grey material can't be loaded,
    // the coloured one stays.
    if (!friendly) {
        if (auto grey = LoadMaterial(desaturatedSpriteMaterial, gameObject->name); grey && spriteRenderer) {
            spriteRenderer->SetSharedMaterial(grey);
        }
        if (auto grey = LoadMaterial(desaturatedAuraMaterial, gameObject->name)) {
            auraMaterial = grey;
        }
    }
    if (auraRenderer && auraMaterial) {
        auraRenderer->SetSharedMaterial(auraMaterial);
    } else if (auraRenderer) {
        // With no material chosen, the renderer's own is remembered, so OnDestroy still has one
        // whose alpha it can restore.
        auraMaterial = auraRenderer->sharedMaterial();
    }
    if (!timed) {
        isFrozen = true;
        if (engine::MeshRenderer* ring = timerRenderer.Get()) {
            ring->gameObject->SetActive(false);
        }
    }
    // Registered last because IsPowerUpAlreadySpawned compares powerUpType, which must be set by
    // then.
    if (PowerUpManager* manager = PowerUpManager::Instance()) {
        manager->RegisterPowerUp(this);
    }
}

void PowerUp::Update() {
    if (!GameStateManager::IsRunning() || isFrozen) {
        return;
    }
    actualTTL -= engine::Time::deltaTime;
    if (timerMaterial) {
        // Goes from 0 to 1 over the lifetime: with timeToLive 10 and 7.5 seconds left it is 0.25.
        timerMaterial->SetFloat("_AlphaCutout", 1 - actualTTL / timeToLive);
    }
    if (actualTTL <= 0) {
        if (PowerUpManager* manager = PowerUpManager::Instance()) {
            manager->UnregisterPowerUp(false, this);
        }
        isActive = false;
        engine::Object::Destroy(gameObject);
    }
}

void PowerUp::CustomOperationsBeforeDestroy() {
    if (PowerUpManager* manager = PowerUpManager::Instance()) {
        manager->UnregisterPowerUp(true, this);
    }
}

void PowerUp::OnDestroy() {
    // PowerUpAura writes its pulse into this shared material, which can outlive the pick-up;
    // without the reset it would keep the last alpha, such as 0.3.
    if (auraMaterial) {
        engine::Color c = auraMaterial->color();
        c.a = 1;
        auraMaterial->SetColor(c);
    }
}

} // namespace quillory
