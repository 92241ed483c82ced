/*
 * Runs a police car that chases the player, roams the navigation mesh or is knocked about by
 * physics. Awake caches its parts, Start takes the target and the achievement modifiers, and
 * Update then picks a goal and passes it to the agent through PathGoal. The follow, freeze and
 * cop-time methods mostly set flags, which Update acts on. Hitting the player makes the body
 * non-kinematic, and Update gives no goals until it has slowed and StopPhysics has run. Cop time
 * shows the civilian body and ends the chase; a ram during it dooms the car.
 */
#include "game/traffic/PathfindingCarFollow.h"

#include "engine/audio/AudioSourceComponent.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/Vector2.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/MusicManager.h"
#include "game/car/Car.h"
#include "game/core/GameControllerManager.h"
#include "game/core/GameStateManager.h"
#include "game/fx/ScaleObject.h"
#include "game/paint/MaskCamera.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/utility/AwakeList.h"
#include "game/utility/InterleavedAlphaBlinking.h"

#include <cmath>

namespace quillory {

ENGINE_COMPONENT(PathfindingCarFollow);

namespace {

constexpr float kRamImpulse = 20.0f;
constexpr float kShellFreezeSeconds = 2.0f;
constexpr float kCopTimeStamp = 8.0f;
constexpr float kRoamArrive = 2.0f;
constexpr float kRoamSampleDistance = 60.0f;
constexpr int kRoamAreaMask = 1;
constexpr float kDoomedSeconds = 3.5f;
constexpr float kFadeInSeconds = 3.0f;

// Without a MusicManager this gives a default Sound, so callers read clip and volume with no check
// of their own.
MusicManager::Sound SoundOf(MusicManager::SoundType type) {
    if (MusicManager* music = MusicManager::Instance()) {
        return music->GetSound(type);
    }
    return {};
}

void Emit(engine::ParticleSystem* particles, bool on) {
    if (!particles) {
        return;
    }
    particles->emission.enabled = on;
    if (on) {
        particles->Play();
    } else {
        particles->StopEmitting();
    }
}

// Gives an empty list for a null body, which PoliceBodyVisible later reads as not visible.
std::vector<engine::Ref<engine::MeshRenderer>> RenderersOf(engine::GameObject* body) {
    std::vector<engine::Ref<engine::MeshRenderer>> list;
    if (!body) {
        return list;
    }
    for (engine::MeshRenderer* r : body->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        list.emplace_back(r);
    }
    if (!list.empty()) {
        // The keyword goes on the shared material of the first renderer, so whatever else uses
        // that material gets it too.
        if (auto shared = list.front()->sharedMaterial()) {
            shared->EnableKeyword("SHADOWRT_ON");
        }
    }
    return list;
}

} // namespace

// The registered names are plain strings, independent of the C++ identifiers: renaming a member
// here does not rename its field or method for whoever looks it up by text.
void PathfindingCarFollow::Describe(engine::FieldList<PathfindingCarFollow>& f) {
    using P = PathfindingCarFollow;
    f.EnumNames<VehicleType>({{"None", VehicleType::None},
                              {"Police1", VehicleType::Police1},
                              {"Police2", VehicleType::Police2},
                              {"Police3", VehicleType::Police3}});
    f.Field("vehicleType", &P::vehicleType)
        .Field("maxLeanAngle", &P::maxLeanAngle)
        .Field("myGraphicsParent", &P::myGraphicsParent)
        .Field("flashLights", &P::flashLights)
        .Field("brush", &P::brush)
        .Field("civilGraphicsParent", &P::civilGraphicsParent)
        .Field("lightningParticles", &P::lightningParticles)
        .Field("damagedSmokeParticles", &P::damagedSmokeParticles)
        .Field("scaler", &P::scaler)
        .Field("shouldRoam", &P::shouldRoam)
        .Field("followPlayer", &P::followPlayer);
    f.Method("StartFollowing", &P::StartFollowing);
    f.Method("StopFollowing", &P::StopFollowing);
    f.Method("Freeze", &P::Freeze);
    f.Method("Unfreeze", &P::Unfreeze);
    f.Method("ActivateCopTime", &P::ActivateCopTime);
    f.Method("DeactivateCopTime", &P::DeactivateCopTime);
}

namespace {

AwakeList<PathfindingCarFollow> awakeCars;

} // namespace

// The vector is a new list of plain pointers and owns no car. Cars destroy themselves in Update
// and WaitScaleDestroy, so take a fresh list rather than keeping one across frames.
std::vector<PathfindingCarFollow*> PathfindingCarFollow::AllActive() {
    return awakeCars.Active();
}

void PathfindingCarFollow::Awake() {
    awakeCars.Add(this);
    myTransform = transform;
    myRigidbody = GetComponent<engine::Rigidbody>();
    nmAgent = GetComponent<engine::NavMeshAgent>();
    audioSource = GetComponent<engine::AudioSourceComponent>();
    myCollider = GetComponent<engine::BoxCollider>();
    if (myCollider) {
        // Taken before anything resizes the box: ActivateCopTime overwrites both values and
        // DeactivateCopTime puts these back.
        originalColliderCenter = myCollider->center;
        originalColliderSize = myCollider->size;
    }
    trigger = GetComponent<engine::SphereCollider>();
    // A sphere on the car itself wins over one on a child; Start scales the radius of whichever is
    // found.
    if (!trigger) {
        trigger = GetComponentInChildren<engine::SphereCollider>(true);
    }
    maskCamera = MaskCamera::Instance();
    myCachedRenderers = RenderersOf(myGraphicsParent.Get());
    carCachedRenderers = RenderersOf(civilGraphicsParent.Get());
    SwitchGraphicsTransforms(myGraphicsParent ? myGraphicsParent->transform : transform);
    if (engine::Transform* child = transform->Find("ObjectCollider")) {
        myObjectCollider = child->gameObject;
    }
    if (engine::GameObject* lights = flashLights.Get()) {
        flashLightsScript = lights->GetComponent<InterleavedAlphaBlinking>();
    }
    if (nmAgent) {
        // A first value, replaced in Start once the slowCops achievement has been applied.
        nmAgentOrigSpeed = nmAgent->speed;
    } else {
        engine::Log::Warning("Police car '{}' has no navigation agent; it stands", gameObject->name);
    }
    if (civilGraphicsParent) {
        civilGraphicsParent->SetActive(false);
    }
    if (brush) {
        brush->gameObject->SetActive(false);
    }
    // Raised last, so that listeners receive a car whose parts are cached and whose civilian body
    // and brush are already hidden.
    ITankTarget::policeAppeared.Invoke(*gameObject);
}

void PathfindingCarFollow::Start() {
    if (audioSource) {
        audioSource->mute = !GameStateManager::IsRunning();
    }
    if (IGameController* controller = GameControllerManager::Current()) {
        playerCar = controller->CarScript();
    }
    // A second try, for when no MaskCamera instance existed yet during this car's Awake. Roam
    // needs the grid size and cop time needs the grid.
    if (!maskCamera) {
        maskCamera = MaskCamera::Instance();
    }
    if (MaskCamera* grid = maskCamera.Get()) {
        levelSize = grid->gridSize;
    }
    engineVolume = SoundOf(MusicManager::SoundType::CivilRoamingEngine).volume;
    if (AchievementsPreferences* chain = AchievementsPreferences::Instance()) {
        if (nmAgent) {
            // The achievement value is a fraction to take off: a speed of 10 with a value of 0.2
            // becomes 8. The reduced speed is stored as the original, so RestoreSpeed returns to 8
            // and not to 10.
            nmAgent->speed -= nmAgent->speed * chain->GetAchievementValue(AchievementType::slowCops);
            nmAgentOrigSpeed = nmAgent->speed;
        }
        if (trigger) {
            const float radius = trigger->radius;
            // Shrinks by a fraction in the same way: a radius of 5 with a value of 0.1 becomes
            // 4.5.
            trigger->radius = radius - radius * chain->GetAchievementValue(AchievementType::policeTrigger);
        }
    }
    if (InterleavedAlphaBlinking* lights = flashLightsScript.Get()) {
        lights->StopUpdate();
    }
    StartCoroutine("DelayGraphics", DelayGraphics());
}

engine::Routine PathfindingCarFollow::DelayGraphics() {
    co_await engine::NextFrame{};
    // The height is read after the one-frame wait, so it is the one the car has by then. Both
    // bodies are lowered by it: a car at y = 0.5 gives them a local y of -0.5. The civilian body
    // is moved as well, ready for a later swap.
    const float y = myTransform->position().y;
    for (engine::GameObject* body : {myGraphicsParent.Get(), civilGraphicsParent.Get()}) {
        if (body) {
            body->transform->SetLocalPosition(engine::Vector3(0, -y, 0));
        }
    }
}

// Called at each body swap, because the lean pivot and wheels must belong to the body now shown; a
// null parent leaves the earlier parts in use.
void PathfindingCarFollow::SwitchGraphicsTransforms(engine::Transform* graphicsParent) {
    if (!graphicsParent) {
        return;
    }
    FindParts(graphicsParent);
}

// A sender that is a component under a Car makes that car the new target. Any other sender, null
// included, keeps the current one. shouldRoam is left as it is, since Update tests followPlayer
// first when it picks the goal.
void PathfindingCarFollow::StartFollowing(engine::Object* sender) {
    if (auto* collider = dynamic_cast<engine::Component*>(sender)) {
        if (Car* car = collider->GetComponentInParent<Car>()) {
            playerCar = car;
        }
    }
    PlayHornAudio(true);
    followPlayer = true;
    if (InterleavedAlphaBlinking* lights = flashLightsScript.Get()) {
        lights->StartUpdate();
    }
}

void PathfindingCarFollow::StopFollowing(engine::Object* sender) {
    (void)sender;
    shouldRoam = true;
    followPlayer = false;
    // Called every frame while it may not chase. The lights are turned off each time: the end of
    // cop time starts them again on a car that is not chasing.
    if (InterleavedAlphaBlinking* lights = flashLightsScript.Get()) {
        lights->StopUpdate();
    }
    if (audioSource && audioSource->isPlaying()) {
        audioSource->Stop();
    }
}

// Sets the flag and the effects but does not touch the agent; Update sees isFrozen and holds the
// car in place.
void PathfindingCarFollow::Freeze() {
    isFrozen = true;
    Emit(lightningParticles.Get(), true);
    // Keeps RandomHorn counting down instead of replacing the freeze loop with the siren or horn.
    // A shell freeze lasts 2 seconds, well inside these 20, and PlayHornAudio clears the rest on
    // Unfreeze.
    hornDelay = 20;
    if (audioSource) {
        audioSource->Stop();
        const MusicManager::Sound loop = SoundOf(MusicManager::SoundType::PUPCopFreezerLoop);
        audioSource->clip = loop.audioClip;
        audioSource->volume = loop.volume;
        audioSource->loop = true;
        audioSource->Play();
    }
}

void PathfindingCarFollow::Unfreeze() {
    isFrozen = false;
    Emit(lightningParticles.Get(), false);
    PlayHornAudio(true);
}

engine::Routine PathfindingCarFollow::IE_FreezeForTime(float freezeTime) {
    Freeze();
    co_await engine::WaitForSeconds(freezeTime);
    Unfreeze();
}

void PathfindingCarFollow::ActivateCopTime() {
    if (myCollider) {
        const std::string& name = civilGraphicsParent ? civilGraphicsParent->name : std::string();
        engine::Vector3 size(1, 1, 1);
        // The box is fitted to the civilian model by a piece of its object name, the first match
        // winning. A name that matches none, or no civilian body, leaves the 1 by 1 by 1 box.
        if (name.find("Daisy") != std::string::npos) {
            size = {1.35f, 1, 2.48f};
        } else if (name.find("Durrante") != std::string::npos) {
            size = {1.82f, 1, 3.53f};
        } else if (name.find("Boombox") != std::string::npos) {
            size = {1.81f, 1, 3.49f};
        }
        myCollider->size = size;
        // Raises the box with its height: a height of 1 puts the center at 1.01, so the box spans
        // 0.51 to 1.51 in local units.
        myCollider->center = engine::Vector3(0, size.y + 0.01f, 0);
    }
    if (myGraphicsParent) {
        myGraphicsParent->SetActive(false);
    }
    if (engine::GameObject* civil = civilGraphicsParent.Get()) {
        civil->SetActive(true);
        SwitchGraphicsTransforms(civil->transform);
    }
    if (InterleavedAlphaBlinking* lights = flashLightsScript.Get()) {
        lights->StopUpdate();
    }
    if (brush) {
        // Awake left the brush object inactive, so it is switched on before Emit starts the
        // particles.
        brush->gameObject->SetActive(true);
        Emit(brush.Get(), true);
    }
    // From here on Update stamps the grid and calls StopFollowing each frame, and a collision with
    // the player dooms the car.
    isCopTime = true;
    if (myObjectCollider) {
        myObjectCollider->tag = "ObjectCollider";
    }
}

void PathfindingCarFollow::DeactivateCopTime() {
    // A car already rammed in cop time stays in its civilian form, because WaitScaleDestroy is
    // about to shrink that body and destroy the car.
    if (shouldDeleteAfterCollision) {
        return;
    }
    if (myCollider) {
        myCollider->center = originalColliderCenter;
        myCollider->size = originalColliderSize;
    }
    if (engine::GameObject* body = myGraphicsParent.Get()) {
        body->SetActive(true);
        SwitchGraphicsTransforms(body->transform);
    }
    if (civilGraphicsParent) {
        civilGraphicsParent->SetActive(false);
    }
    if (InterleavedAlphaBlinking* lights = flashLightsScript.Get()) {
        lights->StartUpdate();
    }
    if (brush) {
        brush->gameObject->SetActive(false);
    }
    isCopTime = false;
    if (myObjectCollider) {
        myObjectCollider->tag = "EnemyObjectCollider";
    }
}

// Meant for repeated calls, each one cutting what is left: a dt of 0.02 multiplies the speed by
// 0.96, and a dt of 0.5 or more brings it to 0. RestoreSpeed undoes the whole reduction.
void PathfindingCarFollow::SlowDown(float dt) {
    if (nmAgent) {
        nmAgent->speed *= 1 - engine::Mathf::Clamp01(2 * dt);
    }
}

void PathfindingCarFollow::RestoreSpeed() {
    if (nmAgent) {
        nmAgent->speed = nmAgentOrigSpeed;
    }
}

// Starts the siren loop from the beginning. Without forcePlay it does so just on the first call,
// the one that also fetches the clips; with it, a siren cut off by Freeze or StopFollowing comes
// back.
void PathfindingCarFollow::PlayHornAudio(bool forcePlay) {
    if (clipsLoaded && !forcePlay) {
        return;
    }
    // Drops the long wait set by Freeze so that RandomHorn goes on with its cycle at its next
    // call.
    hornDelay = 0;
    if (!clipsLoaded) {
        const MusicManager::Sound siren = SoundOf(MusicManager::SoundType::Police);
        const MusicManager::Sound horn = SoundOf(MusicManager::SoundType::PoliceHorn);
        audioClipPolice = siren.audioClip;
        sirenVolume = siren.volume;
        audioClipHorn = horn.audioClip;
        hornVolume = horn.volume;
        clipsLoaded = true;
    }
    if (!audioSource) {
        return;
    }
    audioSource->Stop();
    audioSource->clip = audioClipPolice;
    audioSource->volume = sirenVolume;
    audioSource->loop = true;
    audioSource->Play();
}

// Cycles between siren and horn with two countdowns, the delay first. A draw of 7 and 0.8 means 7
// seconds of siren, then 0.8 seconds of horn, then the siren again with new draws. A car that is
// not chasing leaves both countdowns where they are.
void PathfindingCarFollow::RandomHorn(float dt) {
    if (!followPlayer || !audioSource) {
        return;
    }
    if (hornDelay > 0) {
        hornDelay -= dt;
        return;
    }
    if (hornDuration > 0) {
        hornDuration -= dt;
        // The clip shows whether the horn has already begun; without this test it would restart
        // every frame and never get past its first instant.
        if (audioSource->clip == audioClipPolice) {
            audioSource->clip = audioClipHorn;
            audioSource->volume = hornVolume;
            audioSource->Play();
        }
        return;
    }
    audioSource->clip = audioClipPolice;
    audioSource->volume = sirenVolume;
    audioSource->Play();
    hornDelay = engine::Random::Range(5.0f, 10.0f);
    hornDuration = engine::Random::Range(0.5f, 1.0f);
}

// Judges the whole police body by its first renderer. If that one is missing or inactive, the body
// counts as not visible.
bool PathfindingCarFollow::PoliceBodyVisible() const {
    if (myCachedRenderers.empty() || !myCachedRenderers.front()) {
        return false;
    }
    const engine::MeshRenderer* first = myCachedRenderers.front().Get();
    if (!first->isActiveAndEnabled()) {
        return false;
    }
    const engine::Bounds box = first->bounds();
    for (engine::Camera* camera : engine::Camera::allCameras()) {
        if (!camera || !camera->isActiveAndEnabled() ||
            (camera->cullingMask & (1 << static_cast<int>(first->gameObject->layer))) == 0) {
            continue;
        }
        // Seen when any corner of its box falls inside the view.
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of corner choose max or min per axis: corner 5, binary 101, is max x,
            // min y, max z.
            const engine::Vector3 at(corner & 1 ? box.max().x : box.min().x,
                                     corner & 2 ? box.max().y : box.min().y,
                                     corner & 4 ? box.max().z : box.min().z);
            const engine::Vector3 v = camera->WorldToViewportPoint(at);
            if (v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1 && v.z > 0) {
                return true;
            }
        }
    }
    return false;
}

bool PathfindingCarFollow::TargetInvisible(const Car& target) const {
    if (IGameController* controller = GameControllerManager::Current()) {
        // StartFollowing may have set a target other than the round's own car, so invisibility on
        // either one hides the target.
        Car* roundCar = controller->CarScript();
        return target.isInvisible || (roundCar && roundCar->isInvisible);
    }
    return target.isInvisible;
}

// Keeps the current goal until the car is within 2 units of it or the last pick failed. With a
// levelSize of 100 the pick lies within 50 units of the world origin and is then moved to a
// navigation mesh point at most 60 units away.
void PathfindingCarFollow::Roam() {
    const bool arrived = (myTransform->position() - finalPosition).magnitude() < kRoamArrive;
    if (!arrived && !tryGenerateNewPosition) {
        return;
    }
    const float span = static_cast<float>(levelSize) * 0.5f;
    const engine::Vector3 pick = engine::Random::InsideUnitSphere();
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(pick * span, hit, kRoamSampleDistance, kRoamAreaMask)) {
        finalPosition = hit.position;
        tryGenerateNewPosition = false;
    } else {
        // With no mesh point found the car heads for the origin meanwhile, and the flag makes the
        // next call pick again without waiting for arrival.
        finalPosition = engine::Vector3::zero;
        tryGenerateNewPosition = true;
    }
}

void PathfindingCarFollow::Update() {
    const float dt = engine::Time::deltaTime;
    const bool running = GameStateManager::IsRunning();
    if (audioSource) {
        audioSource->mute = !running;
        if (running) {
            if (vehicleType == VehicleType::Police3) {
                RandomHorn(dt);
            }
            // Until the timer reaches 3 seconds of running time, the volume closes a tenth of its
            // remaining gap each frame: from 0 toward 0.5 it goes to 0.05, then 0.095.
            if (unmuteTimer < kFadeInSeconds) {
                unmuteTimer += dt;
                audioSource->volume += (engineVolume - audioSource->volume) * 0.1f;
            }
        }
    }
    Car* target = playerCar.Get();
    if (!running || !target) {
        // Disabling the agent also drops its goal, so a path is asked for afresh once the round
        // runs again.
        EnableAgent(false);
        return;
    }
    if (nmAgent) {
        EnableAgent(true);
    }

    // Stamps the grid on every third frame of cop time. The counter stands still outside cop time
    // because the first test fails before the increment.
    if (isCopTime && ++gridUpdateFrame % 3 == 0) {
        gridUpdateFrame = 0;
        if (MaskCamera* grid = maskCamera.Get()) {
            grid->UpdateGrid(myTransform->position(), engine::Vector2(kCopTimeStamp, kCopTimeStamp), true);
        }
    }

    if (target->health <= 0 || target->CurrentFuel() <= 0) {
        StopFollowing(nullptr);
        // With its target out of health or fuel, a car in view roams on, and this is tested again
        // each frame until it is out of view and can go unnoticed.
        if (!PoliceBodyVisible()) {
            engine::Object::Destroy(gameObject);
            return;
        }
    }

    // A car without a rigidbody counts as agent-driven; a non-kinematic one gets no goals and
    // waits to come to rest.
    if (!myRigidbody || myRigidbody->isKinematic) {
        if (shouldRoam && !followPlayer) {
            Roam();
        }
        // Runs before the goal is chosen, so a chase ends in the same frame. Nothing here resumes
        // it afterwards: that takes a new StartFollowing.
        if (isCopTime || TargetInvisible(*target)) {
            StopFollowing(nullptr);
        }
        if (nmAgent && nmAgent->isActiveAndEnabled()) {
            if (!nmAgent->isOnNavMesh()) {
                // The agent parks itself and says why; the car waits where it stands.
                if (!warnedUnplaced) {
                    engine::Log::Warning("Police car '{}' is not on the navigation mesh; it waits",
                                         gameObject->name);
                    warnedUnplaced = true;
                }
            } else if (isFrozen) {
                // Sending the agent to the car's own position stops it. Ask is used because
                // HeadFor would do nothing if the last goal were under 1 unit away, and the car
                // would drive on to it. frozenHeld makes this one request per freeze, repeated
                // while the agent refuses.
                if (!frozenHeld && goal.Ask(*nmAgent, myTransform->position())) {
                    frozenHeld = true;
                }
            } else if (followPlayer) {
                HeadFor(target->transform->position());
            } else if (shouldRoam) {
                HeadFor(finalPosition);
            }
            if (!isFrozen) {
                // Lets the next freeze issue its own stop request.
                frozenHeld = false;
            }
        }
    } else if (myRigidbody->velocity.magnitude() < 0.1f && !shouldDeleteAfterCollision) {
        // Hands the car back to the agent once it has almost stopped. A doomed car is left to
        // physics until it is destroyed.
        StopPhysics();
    }

    // Must come before UpdateWheels, which steers by the angularSpeed computed here. It runs for
    // agent and physics motion alike, so the position history has no gaps between them.
    motion.Step(myTransform, myLeanPivot, maxLeanAngle, dt);
    UpdateWheels();
}

void PathfindingCarFollow::UpdateWheels() {
    if (!wheelsRear) {
        return;
    }
    // Turns the body's lean into a steering angle of at most 30 degrees either way: a lean of 0.8
    // gives 20, while 2 would give 50 and is cut to 30.
    currentAngularSpeed = engine::Mathf::Clamp(25 * motion.angularSpeed, -30.0f, 30.0f);
    RollAndSteer(GetVelocity().magnitude() * kWheelSpinDegrees, currentAngularSpeed);
}

void PathfindingCarFollow::EnableAgent(bool on) {
    // The early return matters because Update calls this every frame: without it the goal would be
    // forgotten each time and a path planned anew per frame.
    if (!nmAgent || nmAgent->enabled == on) {
        return;
    }
    nmAgent->enabled = on;
    // A disabled agent forgets its path.
    goal.Forget();
    // The stop request is lost along with the path, so a car still frozen has to make it again.
    frozenHeld = false;
}

// Dereferences the agent unchecked; callers must have made sure it exists, as Update does.
void PathfindingCarFollow::HeadFor(engine::Vector3 where) {
    goal.HeadFor(*nmAgent, where);
}

void PathfindingCarFollow::StartPhysics() {
    EnableAgent(false);
    if (myRigidbody) {
        myRigidbody->isKinematic = false;
    }
}

void PathfindingCarFollow::StopPhysics() {
    EnableAgent(true);
    if (myRigidbody) {
        myRigidbody->isKinematic = true;
    }
}

void PathfindingCarFollow::Shove(engine::Collision& collision) {
    // The body has to be non-kinematic before the push, since forces do not move a kinematic one.
    StartPhysics();
    if (myRigidbody && collision.contactCount() > 0) {
        const engine::ContactPoint contact = collision.GetContact(0);
        // Applied at the first contact point rather than the center of mass, so an off-center hit
        // also spins the car. A collision without contacts still switches to physics but adds no
        // push.
        myRigidbody->AddForceAtPosition(contact.normal * kRamImpulse, contact.point,
                                        engine::ForceMode::Impulse);
    }
}

void PathfindingCarFollow::OnCollisionEnter(engine::Collision& collision) {
    if (!collision.gameObject) {
        return;
    }
    if (collision.gameObject->tag == "Player") {
        if (IGameController* round = GameControllerManager::Current()) {
            round->PoliceRammedPlayer();
        }
        // The flag lets one ram start the countdown; further hits still shove the car but do not
        // start a second one.
        if (isCopTime && !shouldDeleteAfterCollision) {
            shouldDeleteAfterCollision = true;
            Emit(damagedSmokeParticles.Get(), true);
            StartCoroutine("WaitScaleDestroy", WaitScaleDestroy());
        }
        Shove(collision);
    } else if (collision.collider && collision.collider->gameObject->tag == "TankProjectile") {
        StartCoroutine(IE_FreezeForTime(kShellFreezeSeconds));
    }
}

// Repeats the impulse for as long as the cars touch. The ram itself is reported to the round on
// entry alone.
void PathfindingCarFollow::OnCollisionStay(engine::Collision& collision) {
    if (collision.gameObject && collision.gameObject->tag == "Player") {
        Shove(collision);
    }
}

void PathfindingCarFollow::OnTriggerEnter(engine::Collider* other) {
    // A shell flies as a trigger.
    if (other && other->gameObject->tag == "TankProjectile") {
        StartCoroutine(IE_FreezeForTime(kShellFreezeSeconds));
    }
}

// Doomed car's ending: it drives no more, smokes for 3.5 seconds, shrinks, then goes. With a
// shrink duration of 0.5 that makes 4.1 seconds in all, and without a scaler 3.6.
engine::Routine PathfindingCarFollow::WaitScaleDestroy() {
    if (myObjectCollider) {
        myObjectCollider->SetActive(false);
    }
    co_await engine::WaitForSeconds(kDoomedSeconds);
    float wait = 0;
    ScaleObject* shrink = scaler ? scaler->GetComponent<ScaleObject>() : nullptr;
    if (shrink) {
        if (civilGraphicsParent) {
            // The civilian body is the one on show, as this starts in cop time and
            // DeactivateCopTime refuses to swap a doomed car back.
            shrink->target = civilGraphicsParent->transform;
        }
        shrink->Scale(myTransform->localScale(), engine::Vector3::zero, false);
        wait = shrink->duration;
    }
    // The extra tenth of a second lets the shrink finish before the object is destroyed.
    co_await engine::WaitForSeconds(wait + 0.1f);
    engine::Object::Destroy(gameObject);
}

} // namespace quillory
