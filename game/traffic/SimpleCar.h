#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/car/CarRig.h"
#include "game/car/ITankTarget.h"

#include <memory>
#include <vector>

namespace engine {
class Collision;
class Material;
class MeshRenderer;
class ParticleSystem;
class Rigidbody;
} // namespace engine

namespace quillory {

// What makes a civil car part of the painting game: a brush whose marks are white while the car
// is friendly (it paints for the player) and black while it is an enemy (it greys the city), the
// matching 5 x 5 stamp on the coverage grid, a one-time snapshot request when the car is thrown
// into the air, and the fades and blink that show a change of side. A civil car starts as an enemy.
//
// Its body (myGraphicsParent) carries renderers whose materials read "_Lerp" (1 grey, 0 coloured)
// and "_LightAtten" (the blink), and parts named "Pivot", "WheelFLPivot"/"WheelFL",
// "WheelFRPivot"/"WheelFR" and "WheelsRear".
//
// Authored fields: carSpeed (units per second along a route, 3), maxLeanAngle (degrees, 5),
// brushParticles (path), myGraphicsParent (path), particlesFriendly (false).
class SimpleCar : public engine::Component, public CarRig, public ITankTarget {
public:
    static constexpr float kStampSize = 5.0f;
    static constexpr float kSnapshotHeight = 0.5f;

    engine::Transform* myTransform = nullptr;
    float carSpeed = 3;
    float maxLeanAngle = 5;
    engine::Ref<engine::ParticleSystem> brushParticles;
    engine::Ref<engine::GameObject> myGraphicsParent;
    bool particlesFriendly = false;
    bool alreadySnapped = false;
    float originalCarSpeed = 0;
    // The body's "_LightAtten" at creation.
    float originalLight = 1;

    engine::Transform* MyTransform() const { return myTransform; }
    // Changes what the grid stamp does, not the brush colour.
    bool ParticlesFriendly() const { return particlesFriendly; }
    void SetParticlesFriendlyFlag(bool value) { particlesFriendly = value; }
    // A tank aims only at cars that still grey the city.
    bool MayBeAimedAt() const override { return !particlesFriendly; }

    void StartParticles();
    void StopParticles();
    bool BrushEmitting() const;
    void SetParticlesFriendly();
    void SetParticlesEnemy();
    void BaseUpdateGrid();
    void CheckIfShouldTakeASnapshot();
    // Takes the car out of play; here only the brush stops.
    virtual void RemoveCar();

    static void Describe(engine::FieldList<SimpleCar>& f);

protected:
    void BaseAwake();
    void BaseUpdate() { CheckIfShouldTakeASnapshot(); }
    void BaseOnTriggerEnter(engine::Collider* c);
    // Renderers and their own materials (grey at first), the blink's light and the body parts.
    void SetUpBody();
    // The body's look from grey to coloured in about a third of a second, or back.
    engine::Routine ColourFade();
    engine::Routine GreyFade();
    engine::Routine BlinkUpdate();
    // The look of a change of side: the colour or grey fade, the blink and one particle of burst.
    void ShowSideChange(bool friendly, engine::ParticleSystem* burst);
    // A contact that crashes a civil car: the collider's own object is a player, police or civil car.
    static bool IsCrashContact(const engine::Collision& collision);
    // The crash: the brush stops, the smoke starts and the body, made dynamic, is thrown back from
    // the first contact point.
    void ThrowOff(engine::Rigidbody* body, engine::ParticleSystem* smoke, engine::Collision& collision);
    // The smoke of a wreck that vanishes stays behind on its own for a while.
    static void LeaveSmoke(engine::ParticleSystem* smoke);

private:
    void SetLerp(float value);
    void SetLight(float value);

    // The renderers' own materials, in the order of myCachedRenderers.
    std::vector<std::shared_ptr<engine::Material>> bodyMaterials;
};

} // namespace quillory
