#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/core/PowerUpType.h"
#include "game/pickups/Collectable.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Material;
class MeshRenderer;
class SpriteRenderer;
} // namespace engine

namespace quillory {

class PowerUpAura;

// A power-up pick-up: a collectable of kind powerUp that carries its type in value, shows the
// type's icon and aura, and, when timed, lies for timeToLive seconds of running round while its
// timer ring ("_AlphaCutout" on the ring's own material) fills.
//
// Authored fields: powerUpData (per type: powerUpSprite, a texture; powerUpAuraMaterial, a
// material), spriteRenderer, timerRenderer, powerUpAura (paths), desaturatedSpriteMaterial and
// desaturatedAuraMaterial (the grey team's looks), timeToLive, and the collectable's fields.
class PowerUp : public Collectable {
public:
    struct PowerUpData {
        std::string powerUpSprite;
        std::string powerUpAuraMaterial;
        static void Describe(engine::FieldList<PowerUpData>& f);
    };

    PowerUpType powerUpType = PowerUpType::Count;
    std::vector<PowerUpData> powerUpData;
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    engine::Ref<engine::MeshRenderer> timerRenderer;
    engine::Ref<PowerUpAura> powerUpAura;
    std::string desaturatedSpriteMaterial;
    std::string desaturatedAuraMaterial;
    float timeToLive = 10;
    float actualTTL = 0;
    // The lifetime does not run (team-match pick-ups).
    bool isFrozen = false;

    static void Describe(engine::FieldList<PowerUp>& f);
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Gives a new pick-up its type and looks and registers it with the power-up manager.
    void Init(PowerUpType puType, bool friendly, bool timed);
    void CustomOperationsBeforeDestroy() override;

private:
    // The aura material this pick-up pulses; its alpha is put back to 1 when the pick-up goes.
    std::shared_ptr<engine::Material> auraMaterial;
    std::shared_ptr<engine::Material> timerMaterial;
};

} // namespace quillory
