/*
 * Runs a civil car through driving, parking and crashing, with runUpdate as the switch: Update
 * calls Drive while it is set and Settle otherwise. Drive moves along a curve until Arrive picks
 * the next road or, finding none, hands the car to the spawner through RemoveCar. A crash clears
 * runUpdate and frees the body, after which Settle waits for rest and starts Vanish. A car used
 * again needs ResetWaypointData before SetStartWaypoint: the first clears nextWaypoint, and the
 * second leaves prevWaypoint and the recent list as they were.
 */
#include "game/traffic/WaypointCarFollow.h"

#include "engine/audio/AudioSourceComponent.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/MusicManager.h"
#include "game/city/Waypoint.h"
#include "game/core/GameStateManager.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/traffic/RouteController.h"

#include <algorithm>
#include <cmath>

namespace quillory {

ENGINE_COMPONENT(WaypointCarFollow);

namespace {

constexpr float kVanishSeconds = 0.5f;

} // namespace

void WaypointCarFollow::Describe(engine::FieldList<WaypointCarFollow>& f) {
    f.Base<SimpleCar>();
    f.Field("slowCarSpeed", &WaypointCarFollow::slowCarSpeed)
        .Field("particleBurst", &WaypointCarFollow::particleBurst)
        .Field("smokeParticles", &WaypointCarFollow::smokeParticles)
        .Field("runUpdate", &WaypointCarFollow::runUpdate);
    // These two are called by name, so the strings must match what the trigger forwarding sends.
    f.Method("CollisionWithPlayer", &WaypointCarFollow::CollisionWithPlayer);
    f.Method("CollisionWithEnemy", &WaypointCarFollow::CollisionWithEnemy);
}

void WaypointCarFollow::Awake() {
    BaseAwake();
    static int parkedCars = 0;
    // The counter is shared by all cars and wraps, so slots run from 0 to 999 and the 1001st car
    // gets slot 0 again.
    parkingSlot = parkedCars++ % 1000;
    myRigidbody = GetComponent<engine::Rigidbody>();
    // AddLastWaypoint appends before it drops the oldest, so the list briefly holds five entries.
    lastWaypointsList.reserve(kRecentWaypoints + 1);
    trigger = GetComponent<engine::BoxCollider>();
    if (!trigger) {
        trigger = GetComponentInChildren<engine::BoxCollider>(true);
    }
    if (trigger) {
        float upgrade = 0.0f;
        if (AchievementsPreferences* chain = AchievementsPreferences::Instance()) {
            upgrade = chain->GetAchievementValue(AchievementType::cisternColliderUpgrade);
        }
        // The upgrade is a fraction of the authored size: 0.2 makes a side of 2 into 2.4. Without
        // the preferences it is 0 and the box keeps its size.
        const engine::Vector3 size = trigger->size;
        trigger->size = size + size * upgrade;
    }
    myCollider = GetComponent<engine::BoxCollider>();
    audioSource = GetComponent<engine::AudioSourceComponent>();
}

// The body's renderers take their materials when they wake, after the car's own object.
void WaypointCarFollow::Start() {
    SetUpBody();
}

void WaypointCarFollow::OnDestroy() {
    // The limbo list is static and outlives the car, so its entry is taken out here, along with
    // those whose car is already gone.
    std::erase_if(RouteController::trafficLimbo,
                  [this](const engine::Ref<WaypointCarFollow>& c) { return !c.Get() || c.Get() == this; });
}

void WaypointCarFollow::SetStartWaypoint(Waypoint* waypoint) {
    nextWaypoint = waypoint;
    if (waypoint) {
        const engine::Vector3 at = waypoint->GetPosition();
        myTransform->SetPosition(at);
        // This choice only sets the heading. With no previous waypoint the car already stands on
        // its next one, so the first Drive arrives at once and Arrive chooses the road again.
        if (Waypoint* ahead = waypoint->GetNextWaypoint(newWPIndex, nullptr)) {
            const engine::Vector3 look = ahead->GetPosition() - at;
            // Two waypoints at the same spot give no direction, so the car keeps its rotation.
            if (look.sqrMagnitude() > 1e-10f) {
                myTransform->SetRotation(engine::Quaternion::LookRotation(look));
            }
        }
    }
    StartParticles();
    if (audioSource) {
        // Looked up once: a reused car keeps its engine sound.
        if (!engineSoundSet) {
            if (MusicManager* music = MusicManager::Instance()) {
                const MusicManager::Sound sound = music->GetSound(MusicManager::SoundType::CivilTrashEngine);
                audioSource->clip = sound.audioClip;
                audioSource->volume = sound.volume;
                engineSoundSet = true;
            }
        }
        audioSource->loop = true;
        // A parked car's engine runs on far outside the level, so a reused one needs no new voice.
        if (!audioSource->isPlaying()) {
            audioSource->Play();
        }
    }
    posDelta = 0;
}

void WaypointCarFollow::ResetWaypointData() {
    lastWaypointsList.clear();
    prevWaypoint = nullptr;
    nextWaypoint = nullptr;
    posDelta = 0;
}

void WaypointCarFollow::AddLastWaypoint(Waypoint* waypoint) {
    lastWaypointsList.emplace_back(waypoint);
    if (lastWaypointsList.size() > static_cast<size_t>(kRecentWaypoints)) {
        lastWaypointsList.erase(lastWaypointsList.begin());
    }
}

// The car is kept for reuse rather than destroyed. Without a spawner it just stops where it is,
// with its brush off.
void WaypointCarFollow::RemoveCar() {
    StopParticles();
    if (RouteController* spawner = routeController.Get()) {
        spawner->PushToTrafficLimbo(this);
    }
    runUpdate = false;
}

void WaypointCarFollow::SetNeutral() {
    isNeutral = true;
    StopParticles();
}

bool WaypointCarFollow::Crashed() const {
    // A parked car has runUpdate off too. What marks a wreck is the dynamic body that ThrowOff
    // leaves.
    return !runUpdate && myRigidbody && !myRigidbody->isKinematic;
}

void WaypointCarFollow::Update() {
    // This stands before the running check, so the snapshot check and the mute also work while the
    // game is paused.
    BaseUpdate();
    if (audioSource) {
        audioSource->mute = GameStateManager::gamePaused;
    }
    if (!GameStateManager::IsRunning()) {
        return;
    }
    const float dt = engine::Time::deltaTime;
    if (runUpdate) {
        Drive(dt);
    } else {
        Settle(dt);
    }
}

void WaypointCarFollow::Drive(float dt) {
    Waypoint* next = nextWaypoint.Get();
    if (!next) {
        RemoveCar();
    } else {
        const engine::Vector3 target = next->GetPosition();
        engine::Vector3 road = engine::Vector3::zero;
        // Only the first road out of the target is measured, whichever one Arrive later picks. The
        // result slows the wheels' spin, not the car, which moves at carSpeed.
        if (!next->nextWaypoints.empty() && next->nextWaypoints.front().Get()) {
            road = next->nextWaypoints.front()->GetPosition() - target;
        }
        const bool shortPiece = road != engine::Vector3::zero &&
                                engine::Vector3::Distance(myTransform->position(), target) < 2.0f &&
                                road.magnitude() < 2.0f;
        const float wheelTarget = shortPiece ? slowCarSpeed : carSpeed;
        // Closes a share of the gap each frame: at dt 0.02 the share is a tenth, so 3 heading for
        // 1 becomes 2.8. The clamp keeps a long frame from overshooting.
        actualCarSpeed += (wheelTarget - actualCarSpeed) * engine::Mathf::Clamp01(5.0f * dt);

        engine::Vector3 direction = engine::Vector3::zero;
        Waypoint* prev = prevWaypoint.Get();
        // Until the first arrival there is no previous waypoint, so the car neither moves nor
        // turns. newWPIndex is the road chosen in Arrive and picks the handle that bends this
        // curve.
        if (prev && newWPIndex >= 0 && static_cast<size_t>(newWPIndex) < prev->handles.size() &&
            prev->handles[static_cast<size_t>(newWPIndex)].Get()) {
            const engine::Vector3 handle = prev->handles[static_cast<size_t>(newWPIndex)]->position();
            myTransform->SetPosition(prev->GetNextPosition(posDelta, handle, target, direction));
            // posDelta is the share of the curve already driven, so dividing by the length keeps
            // the speed even on long and short roads. On a curve of 6 units at speed 3, a dt of
            // 0.02 adds 0.01, which makes 2 seconds for the whole.
            const float length = prev->CurveLength(handle, target);
            // The graph refuses roads of no length when it loads; a handle moved onto both ends
            // since is driven past at once rather than divided by.
            posDelta = length > 1e-6f ? posDelta + dt / length * carSpeed : 1.0f;
        }
        if (direction != engine::Vector3::zero) {
            const engine::Quaternion before = myTransform->rotation();
            const engine::Vector3 position = myTransform->position();
            const engine::Vector3 ahead = position + direction * 0.1f;
            // The point ahead is put at the car's own height, so the heading turns but the body
            // does not pitch on a slope.
            const engine::Vector3 look = engine::Vector3(ahead.x, position.y, ahead.z) - position;
            const engine::Quaternion after =
                look.sqrMagnitude() > 1e-12f ? engine::Quaternion::LookRotation(look) : before;
            myTransform->SetRotation(engine::Quaternion::Lerp(before, after, 5.0f * dt));
        }
        // A long frame may carry the car past the arrival window: the end of the curve counts too.
        if (engine::Vector3::Distance(myTransform->position(), target) < kArriveDistance ||
            (prev && posDelta >= 1.0f)) {
            Arrive();
        }
    }
    // The count goes up even with the brush off, and the grid is stamped on a third frame only if
    // the brush emits then.
    if (++gridUpdateFrame % 3 == 0 && BrushEmitting()) {
        gridUpdateFrame = 0;
        BaseUpdateGrid();
    }
    // Stepped after the move so that the history holds this frame's position. TurnWheels then
    // reads the angular speed it yields.
    motion.Step(myTransform, myLeanPivot, maxLeanAngle, dt);
    TurnWheels();
}

void WaypointCarFollow::Arrive() {
    posDelta = 0;
    Waypoint* reached = nextWaypoint.Get();
    // The reached waypoint joins the recent list before the choice, so the choice already takes it
    // into account. The call also sets newWPIndex for the new road.
    AddLastWaypoint(reached);
    Waypoint* following = reached->GetNextWaypoint(newWPIndex, &lastWaypointsList);
    if (following) {
        prevWaypoint = reached;
        nextWaypoint = following;
        return;
    }
    // The spawner is read before the car is handed in, so the request for a replacement does not
    // depend on what RemoveCar does to the link.
    RouteController* spawner = routeController.Get();
    RemoveCar();
    if (spawner) {
        spawner->PoolNewTraffic(false);
    }
}

void WaypointCarFollow::TurnWheels() {
    if (!wheelsRear) {
        return;
    }
    // Closes a fifth of the gap per frame, whatever its length: from 0 towards 10 it goes 2, then
    // 3.6.
    currentAngularSpeed += (motion.angularSpeed - currentAngularSpeed) * 0.2f;
    RollAndSteer(actualCarSpeed * kWheelSpinDegrees, currentAngularSpeed);
}

void WaypointCarFollow::Settle(float dt) {
    // A kinematic body means the car is parked or stopped rather than wrecked, so there is nothing
    // to wait for.
    if (!myRigidbody || myRigidbody->isKinematic) {
        return;
    }
    // The wait keeps a body that is slow for a moment after the hit from passing as one at rest.
    if (derailTimer < kDerailSeconds) {
        derailTimer += dt;
        return;
    }
    if (myRigidbody->velocity.magnitude() >= 0.05f || shouldDie) {
        return;
    }
    // The smoke is detached before the shrinking starts, or it would go with the car. shouldDie
    // keeps later frames from starting Vanish again.
    LeaveSmoke(smokeParticles.Get());
    shouldDie = true;
    StartCoroutine("Vanish", Vanish());
}

engine::Routine WaypointCarFollow::Vanish() {
    const engine::Vector3 from = myTransform->localScale();
    float t = 0.0f;
    while (t < kVanishSeconds) {
        co_await engine::WaitForEndOfFrame{};
        t += engine::Time::deltaTime;
        // The scale falls in a straight line, to half after 0.25 seconds. The floor of 0 stops the
        // last frame from turning it negative.
        myTransform->SetLocalScale(from * std::max(0.0f, 1.0f - t / kVanishSeconds));
    }
    engine::Object::Destroy(gameObject);
}

void WaypointCarFollow::ChangeSide(bool friendly) {
    StartParticles();
    if (friendly) {
        SetParticlesFriendly();
    } else {
        SetParticlesEnemy();
    }
    MusicManager::OneShot(MusicManager::SoundType::CivilColorize);
    ShowSideChange(friendly, particleBurst.Get());
}

void WaypointCarFollow::CollisionWithPlayer() {
    // A repeated contact with the same side ends here, so the sound, fade and burst play once per
    // change.
    if (particlesFriendly) {
        return;
    }
    ChangeSide(true);
}

void WaypointCarFollow::CollisionWithEnemy() {
    if (!particlesFriendly) {
        return;
    }
    ChangeSide(false);
}

void WaypointCarFollow::OnCollisionEnter(engine::Collision& collision) {
    if (!IsCrashContact(collision)) {
        return;
    }
    // Drive would go on setting the position by hand against the physics body, so it is switched
    // off before the throw.
    runUpdate = false;
    ThrowOff(myRigidbody, smokeParticles.Get(), collision);
}

} // namespace quillory
