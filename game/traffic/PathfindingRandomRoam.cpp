/*
 * While runUpdate is true the car asks its agent for one random mesh point after another. A crash
 * contact clears it, switches the agent off and leaves the car to physics, and Settle then times
 * its removal; no code here sets runUpdate back. Outside a running round Update stops the agent
 * and returns early, which holds up both phases. The car's side lives in particlesFriendly, which
 * the two collision messages check before they change anything.
 */
#include "game/traffic/PathfindingRandomRoam.h"

#include "engine/audio/AudioSourceComponent.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/MusicManager.h"
#include "game/core/GameStateManager.h"
#include "game/fx/ScaleObject.h"
#include "game/utility/AwakeList.h"

namespace quillory {

ENGINE_COMPONENT(PathfindingRandomRoam);

namespace {

constexpr float kFadeInSeconds = 3.0f;
constexpr float kRestingSpeed = 0.05f;

// The sender may be a component or an object itself; anything else, null included, gives null.
const engine::GameObject* ObjectOf(engine::Object* sender) {
    if (auto* component = dynamic_cast<engine::Component*>(sender)) {
        return component->gameObject;
    }
    return dynamic_cast<engine::GameObject*>(sender);
}

} // namespace

void PathfindingRandomRoam::Describe(engine::FieldList<PathfindingRandomRoam>& f) {
    using P = PathfindingRandomRoam;
    f.Base<SimpleCar>();
    f.Field("myObjectCollider", &P::myObjectCollider)
        .Field("scaler", &P::scaler)
        .Field("particleBurst", &P::particleBurst)
        .Field("smokeParticles", &P::smokeParticles)
        .Field("minTime", &P::minTime)
        .Field("maxTime", &P::maxTime)
        .Field("runUpdate", &P::runUpdate);
    f.Method("CollisionWithPlayer", &P::CollisionWithPlayer);
    f.Method("CollisionWithEnemy", &P::CollisionWithEnemy);
    f.Method("SetColorTeam", &P::SetColorTeam);
    f.Method("SetGrayTeam", &P::SetGrayTeam);
    f.Method("SetRandomStartingColor", &P::SetRandomStartingColor);
}

namespace {

AwakeList<PathfindingRandomRoam> awakeCars;

} // namespace

std::vector<PathfindingRandomRoam*> PathfindingRandomRoam::AllActive() {
    return awakeCars.Active();
}

void PathfindingRandomRoam::Awake() {
    awakeCars.Add(this);
    BaseAwake();
    nmAgent = GetComponent<engine::NavMeshAgent>();
    myRigidbody = GetComponent<engine::Rigidbody>();
    myCollider = GetComponent<engine::BoxCollider>();
    audioSource = GetComponent<engine::AudioSourceComponent>();
    if (nmAgent) {
        // Saved before SlowDown can scale it, because scaling loses the original.
        nmAgentOrigSpeed = nmAgent->speed;
    } else {
        engine::Log::Warning("Roaming car '{}' has no navigation agent; it stands", gameObject->name);
    }
}

// The body's renderers take their materials when they wake, after the car's own object.
void PathfindingRandomRoam::Start() {
    SetUpBody();
    // The target starts at the car's own position, so the first driving update finds it within
    // kArriveDistance and picks a real one.
    finalPosition = myTransform->position();
    StartParticles();
    if (audioSource) {
        if (MusicManager* music = MusicManager::Instance()) {
            const MusicManager::Sound sound = music->GetSound(MusicManager::SoundType::CivilRoamingEngine);
            audioSource->clip = sound.audioClip;
            engineVolume = sound.volume;
        }
        audioSource->volume = 0;
        audioSource->mute = !GameStateManager::IsRunning();
        audioSource->loop = true;
        audioSource->Play();
    }
}

void PathfindingRandomRoam::Update() {
    BaseUpdate();
    const float dt = engine::Time::deltaTime;
    const bool running = GameStateManager::IsRunning();
    if (audioSource) {
        audioSource->mute = !running;
        // The timer counts running time only, so a pause does not restart the fade. Each update
        // closes a tenth of the gap, giving 10 and then 19 percent of engineVolume; after three
        // seconds the volume is left as it is.
        if (running && unmuteTimer < kFadeInSeconds) {
            unmuteTimer += dt;
            audioSource->volume += (engineVolume - audioSource->volume) * 0.1f;
        }
    }
    if (!running) {
        if (!sleeping) {
            sleeping = true;
            if (nmAgent && nmAgent->isOnNavMesh()) {
                nmAgent->isStopped = true;
            }
        }
        return;
    }
    // The flag is cleared only once the agent is on the mesh, so an agent that is off it gets
    // another try each update.
    if (sleeping && nmAgent && nmAgent->isOnNavMesh()) {
        sleeping = false;
        nmAgent->isStopped = false;
    }

    if (runUpdate) {
        if (nmAgent && nmAgent->isActiveAndEnabled() && !nmAgent->isOnNavMesh()) {
            WarnUnplaced();
        }
        if (retryTarget || (myTransform->position() - finalPosition).magnitude() < kArriveDistance) {
            PickTarget();
        }
        if (++gridUpdateFrame % 3 == 0) {
            gridUpdateFrame = 0;
            BaseUpdateGrid();
        }
    } else if (myRigidbody && !myRigidbody->isKinematic) {
        Settle(dt);
    }
    motion.Step(myTransform, myLeanPivot, maxLeanAngle, dt);
    TurnWheels();
}

void PathfindingRandomRoam::PickTarget() {
    // The draw is round the world origin, not the car, and may lie up to 60 above or below it; the
    // sampling moves it onto the mesh.
    const engine::Vector3 pick = engine::Random::InsideUnitSphere() * kRoamRadius;
    engine::NavMeshHit hit;
    if (!engine::NavMesh::SamplePosition(pick, hit, kRoamRadius, kRoamAreaMask)) {
        // No mesh near this draw: the car drives on to the target it has and draws again next frame.
        retryTarget = true;
        return;
    }
    retryTarget = false;
    finalPosition = hit.position;
    if (!nmAgent || !nmAgent->isActiveAndEnabled()) {
        return;
    }
    if (!nmAgent->isOnNavMesh() || !nmAgent->SetDestination(finalPosition)) {
        WarnUnplaced();
    }
}

void PathfindingRandomRoam::WarnUnplaced() {
    // The agent parks itself and tries again when the mesh or the car moves; the car stands.
    if (!warnedUnplaced) {
        engine::Log::Warning("Roaming car '{}' is not on the navigation mesh; it is parked",
                             gameObject->name);
        warnedUnplaced = true;
    }
}

void PathfindingRandomRoam::Settle(float dt) {
    const float before = derailTimer;
    derailTimer += dt;
    // The first 1.5 seconds are left to the tumble. After that the car goes once it is slower than
    // 0.05, or at the latest when the timer passes 3: at 2 seconds and speed 1 it still waits.
    // shouldDie keeps this to one run while the delayed destruction is pending.
    if (before < kDerailSeconds || shouldDie) {
        return;
    }
    if (myRigidbody->velocity.magnitude() >= kRestingSpeed && derailTimer <= kDerailLongest) {
        return;
    }
    LeaveSmoke(smokeParticles.Get());
    shouldDie = true;
    if (ScaleObject* shrink = scaler.Get()) {
        shrink->Scale(myTransform->localScale(), engine::Vector3::zero, false);
    }
    engine::Object::Destroy(gameObject, kVanishSeconds);
}

void PathfindingRandomRoam::TurnWheels() {
    if (!wheelsRear) {
        return;
    }
    // Closing a fifth of the gap per update smooths the steering: a jump from 0 to 10 is passed on
    // as 2, then 3.6.
    currentAngularSpeed += (motion.angularSpeed - currentAngularSpeed) * 0.2f;
    RollAndSteer(GetVelocity().magnitude() * kWheelSpinDegrees, currentAngularSpeed);
}

void PathfindingRandomRoam::CollisionWithPlayer(engine::Object* sender) {
    // A null sender skips the tag test and counts as friendly, which SetColorTeam and
    // SetRandomStartingColor rely on.
    if (sender) {
        // One message serves both sides: only a colour-side collider befriends the car.
        const engine::GameObject* from = ObjectOf(sender);
        if (!from || from->tag != "ObjectCollider") {
            CollisionWithEnemy();
            return;
        }
    }
    // Repeated touches by a friendly collider must not replay the sound and the side change.
    if (particlesFriendly) {
        return;
    }
    SetParticlesFriendly();
    if (myObjectCollider) {
        myObjectCollider->tag = "ObjectCollider";
    }
    if (!GameStateManager::gamePaused) {
        MusicManager::OneShot(MusicManager::SoundType::Colorize);
    }
    ShowSideChange(true, particleBurst.Get());
}

void PathfindingRandomRoam::CollisionWithEnemy() {
    if (!particlesFriendly) {
        return;
    }
    StartParticles();
    SetParticlesEnemy();
    MusicManager::OneShot(MusicManager::SoundType::CivilColorize);
    if (myObjectCollider) {
        myObjectCollider->tag = "EnemyTeamObjectCollider";
    }
    ShowSideChange(false, particleBurst.Get());
}

// Each side has about an even chance. A draw for the side the car already has changes nothing,
// since both calls then return early.
void PathfindingRandomRoam::SetRandomStartingColor() {
    if (engine::Random::Range(0.0f, 1.0f) < 0.5f) {
        CollisionWithPlayer(nullptr);
    } else {
        CollisionWithEnemy();
    }
}

void PathfindingRandomRoam::SlowDown(float dt) {
    if (nmAgent) {
        // The clamp keeps the factor between 0 and 1: at 0.02 seconds it is 0.96, so 10 becomes
        // 9.6 and then 9.216, and a step of half a second or more gives 0 rather than a negative
        // speed.
        nmAgent->speed *= 1 - engine::Mathf::Clamp01(2 * dt);
    }
}

void PathfindingRandomRoam::RestoreSpeed() {
    if (nmAgent) {
        nmAgent->speed = nmAgentOrigSpeed;
    }
}

// A false runUpdate alone proves no crash, since it can be authored that way; the body must also
// be under physics.
bool PathfindingRandomRoam::Crashed() const {
    return !runUpdate && myRigidbody && !myRigidbody->isKinematic;
}

void PathfindingRandomRoam::OnCollisionEnter(engine::Collision& collision) {
    if (!IsCrashContact(collision)) {
        return;
    }
    // derailTimer is not reset here, so further hits cannot put off the removal beyond
    // kDerailLongest.
    runUpdate = false;
    if (nmAgent) {
        // An enabled agent would go on moving the transform against the physics.
        nmAgent->enabled = false;
    }
    if (myRigidbody) {
        // Frozen axes would keep the car from tumbling.
        myRigidbody->constraints = engine::RigidbodyConstraints::None;
    }
    ThrowOff(myRigidbody, smokeParticles.Get(), collision);
}

} // namespace quillory
