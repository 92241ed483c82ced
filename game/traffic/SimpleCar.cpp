/*
 * Gives cars their shared look and crash handling: body materials, brush particles, side-change
 * effects, snapshots and the throw after a collision. BaseAwake has to run before the grid and
 * snapshot methods, which read myTransform. SetUpBody collects the materials that SetLerp and
 * SetLight write to, so the fades and the blink change nothing until it has run. ThrowOff starts
 * the crash smoke and LeaveSmoke lets it outlast the car.
 */
#include "game/traffic/SimpleCar.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/car/Car.h"
#include "game/core/GameControllerManager.h"
#include "game/core/IGameController.h"
#include "game/core/IGameGui.h"
#include "game/paint/MaskCamera.h"

namespace quillory {

namespace {

constexpr float kCrashForce = 250.0f;
constexpr float kSmokeLinger = 2.0f;

} // namespace

void SimpleCar::Describe(engine::FieldList<SimpleCar>& f) {
    f.Field("carSpeed", &SimpleCar::carSpeed)
        .Field("maxLeanAngle", &SimpleCar::maxLeanAngle)
        .Field("brushParticles", &SimpleCar::brushParticles)
        .Field("myGraphicsParent", &SimpleCar::myGraphicsParent)
        .Field("particlesFriendly", &SimpleCar::particlesFriendly);
}

void SimpleCar::BaseAwake() {
    myTransform = transform;
    // Remembered as the speed to return to, so carSpeed must still hold its authored value here.
    originalCarSpeed = carSpeed;
}

void SimpleCar::SetUpBody() {
    // Cleared first, so setting up a second time does not list materials twice.
    bodyMaterials.clear();
    engine::GameObject* body = myGraphicsParent.Get();
    CacheRenderers(body);
    if (!body) {
        return;
    }
    if (!myCachedRenderers.empty()) {
        if (const std::shared_ptr<engine::Material> shared = myCachedRenderers.front()->sharedMaterial()) {
            shared->EnableKeyword("SHADOWRT_ON");
        }
    }
    for (const auto& r : myCachedRenderers) {
        std::shared_ptr<engine::Material> own = r->material();
        if (own) {
            own->SetFloat("_Lerp", 1.0f);
        }
        // A null material is stored too, which is why SetLerp and SetLight test each entry.
        bodyMaterials.push_back(own);
    }
    if (!bodyMaterials.empty() && bodyMaterials.front()) {
        // Only the first material's light value is read; BlinkUpdate later restores it on all of
        // them.
        originalLight = bodyMaterials.front()->GetFloat("_LightAtten");
    }
    FindParts(body->transform);
}

void SimpleCar::StartParticles() {
    if (engine::ParticleSystem* brush = brushParticles.Get()) {
        brush->emission.enabled = true;
        brush->Play();
    }
}

void SimpleCar::StopParticles() {
    if (engine::ParticleSystem* brush = brushParticles.Get()) {
        // Only emission is switched off; particles already out are not cleared.
        brush->emission.enabled = false;
    }
}

bool SimpleCar::BrushEmitting() const {
    const engine::ParticleSystem* brush = brushParticles.Get();
    return brush && brush->emission.enabled;
}

void SimpleCar::SetParticlesFriendly() {
    if (engine::ParticleSystem* brush = brushParticles.Get()) {
        // Old particles are cleared because a new start colour affects only those emitted later.
        // The flag below is set even without a brush, since BaseUpdateGrid stamps the mask with
        // it.
        brush->Clear();
        brush->main.startColor = engine::Color(1, 1, 1, 1);
    }
    particlesFriendly = true;
}

void SimpleCar::SetParticlesEnemy() {
    if (engine::ParticleSystem* brush = brushParticles.Get()) {
        brush->Clear();
        brush->main.startColor = engine::Color(0, 0, 0, 1);
    }
    particlesFriendly = false;
}

void SimpleCar::BaseUpdateGrid() {
    if (MaskCamera* mask = MaskCamera::Instance()) {
        mask->UpdateGrid(myTransform->position(), engine::Vector2(kStampSize, kStampSize), particlesFriendly);
    }
}

void SimpleCar::CheckIfShouldTakeASnapshot() {
    if (alreadySnapped || myTransform->position().y <= kSnapshotHeight) {
        return;
    }
    IGameController* controller = GameControllerManager::Current();
    if (!controller || !controller->SnapshotsEnabled()) {
        return;
    }
    // Set only once the controller allows snapshots, so a car that was high while they were
    // disabled can still get its one picture later.
    alreadySnapped = true;
    // A car thrown into the air makes a better photo with a power-up showing on the player's car.
    Car* player = controller->CarScript();
    if (player) {
        player->anyCarInAir = true;
    }
    if (IGameGui* gui = GuiManager::Gui()) {
        gui->RenderSnapshot(player && player->IsAnyPowerupWorthSnapshotActive() ? 6 : 3);
    }
}

void SimpleCar::RemoveCar() {
    StopParticles();
}

void SimpleCar::BaseOnTriggerEnter(engine::Collider* c) {
    if (c && c->gameObject && c->gameObject->tag == "Player") {
        SetParticlesFriendly();
    }
}

void SimpleCar::SetLerp(float value) {
    for (const auto& m : bodyMaterials) {
        if (m) {
            m->SetFloat("_Lerp", value);
        }
    }
}

void SimpleCar::SetLight(float value) {
    for (const auto& m : bodyMaterials) {
        if (m) {
            m->SetFloat("_LightAtten", value);
        }
    }
}

// Takes about a third of a second: at 0.02 s per frame t grows by 0.06 and the last value written
// in the loop is about 0.04. The write after the loop brings it to exactly 0.
engine::Routine SimpleCar::ColourFade() {
    float t = 0.0f;
    while (t < 1.0f) {
        SetLerp(1.0f - t);
        t += 3.0f * engine::Time::deltaTime;
        co_await engine::WaitForSeconds(engine::Time::deltaTime);
    }
    SetLerp(0.0f);
}

engine::Routine SimpleCar::GreyFade() {
    float t = 0.0f;
    while (t < 1.0f) {
        SetLerp(t);
        t += 3.0f * engine::Time::deltaTime;
        co_await engine::WaitForSeconds(engine::Time::deltaTime);
    }
    SetLerp(1.0f);
}

// After 0.3 s the ten steps of 0.2 s alternate, odd ones at 0.8 and even ones at the original
// light: five flashes, over after about 2.3 s.
engine::Routine SimpleCar::BlinkUpdate() {
    co_await engine::WaitForSeconds(0.3f);
    for (int step = 1; step <= 10; ++step) {
        SetLight(step % 2 == 1 ? 0.8f : originalLight);
        co_await engine::WaitForSeconds(0.2f);
    }
    SetLight(originalLight);
}

// Fade and blink can run side by side because they write different material properties.
void SimpleCar::ShowSideChange(bool friendly, engine::ParticleSystem* burst) {
    StartCoroutine(friendly ? ColourFade() : GreyFade());
    StartCoroutine(BlinkUpdate());
    if (burst) {
        burst->Emit(1);
    }
}

bool SimpleCar::IsCrashContact(const engine::Collision& collision) {
    if (!collision.collider || !collision.collider->gameObject) {
        return false;
    }
    const std::string& tag = collision.collider->gameObject->tag;
    return tag == "Player" || tag == "Enemy" || tag == "Civil";
}

void SimpleCar::ThrowOff(engine::Rigidbody* body, engine::ParticleSystem* smoke,
                         engine::Collision& collision) {
    StopParticles();
    if (smoke) {
        smoke->emission.enabled = true;
        smoke->Play();
    }
    if (body) {
        // A kinematic body ignores forces, so it is released before the push. With no contact
        // points it is released but not pushed.
        body->isKinematic = false;
        if (collision.contactCount() > 0) {
            const engine::ContactPoint contact = collision.GetContact(0);
            body->AddForceAtPosition(contact.normal * -kCrashForce, contact.point);
        }
    }
}

void SimpleCar::LeaveSmoke(engine::ParticleSystem* smoke) {
    if (smoke) {
        smoke->emission.enabled = false;
        // Detached with its world placement kept, so the smoke stays where it is when the car
        // moves or goes; its object is destroyed two seconds later, and the pointer must not be
        // used after that.
        smoke->transform->SetParent(nullptr, true);
        engine::Object::Destroy(smoke->gameObject, kSmokeLinger);
    }
}

} // namespace quillory
