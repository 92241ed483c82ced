/*
 * Each update turns a corner of the agent's planned path into a steering target, eases throttle
 * and steering towards their targets, and builds a direction from steer and slide that the body's
 * velocity and force then follow. The transform is turned here as well. OnEnable caches the body
 * and agent that Update depends on, and Start opens the throttle; a settling phase comes before
 * the first drive.
 */
#include "game/traffic/PathfindingCarFollowPhysical.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/car/Car.h"
#include "game/core/GameControllerManager.h"
#include "game/core/GameStateManager.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(PathfindingCarFollowPhysical);

namespace {

constexpr float kTuningScale = 0.03f;

// Lengths up to 1e-5 give the zero vector, which avoids dividing by nearly zero when the car
// stands on its destination.
engine::Vector3 SafeNormalized(engine::Vector3 v) {
    const float m = v.magnitude();
    return m > 1e-5f ? v / m : engine::Vector3::zero;
}

} // namespace

void PathfindingCarFollowPhysical::Describe(engine::FieldList<PathfindingCarFollowPhysical>& f) {
    using P = PathfindingCarFollowPhysical;
    f.Field("fuelConsumption", &P::fuelConsumption)
        .Field("fuelCapacity", &P::fuelCapacity)
        .Field("power", &P::power)
        .Field("maxSpeed", &P::maxSpeed)
        .Field("accelerateLerp", &P::accelerateLerp)
        .Field("steerStrength", &P::steerStrength)
        .Field("steerLerp", &P::steerLerp)
        .Field("maxSlide", &P::maxSlide)
        .Field("slidePower", &P::slidePower)
        .Field("desiredHeight", &P::desiredHeight)
        .Field("spring", &P::spring)
        .Field("maxLeanAngle", &P::maxLeanAngle)
        .Field("leanPower", &P::leanPower)
        .Field("obstacleHitRecovery", &P::obstacleHitRecovery)
        .Field("damageHitRecovery", &P::damageHitRecovery)
        .Field("brushSize", &P::brushSize)
        .Field("brushOffset", &P::brushOffset)
        .Field("brushPS", &P::brushPS)
        .Field("myMeshRenderer", &P::myMeshRenderer)
        .Field("wheelFL", &P::wheelFL)
        .Field("wheelFR", &P::wheelFR)
        .Field("wheelRL", &P::wheelRL)
        .Field("wheelRR", &P::wheelRR)
        .Field("myLeanPivot", &P::myLeanPivot)
        .Field("isActive", &P::isActive)
        .Field("followPlayer", &P::followPlayer);
    f.Method("StartFollowing", &P::StartFollowing);
    f.Method("StopFollowing", &P::StopFollowing);
}

void PathfindingCarFollowPhysical::OnEnable() {
    myTransform = transform;
    myRigidbody = GetComponent<engine::Rigidbody>();
    nmAgent = GetComponent<engine::NavMeshAgent>();
    if (myRigidbody) {
        myRigidbody->centerOfMass = engine::Vector3::zero;
    }
}

void PathfindingCarFollowPhysical::Start() {
    targetAccelerate = 1;
    if (IGameController* controller = GameControllerManager::Current()) {
        playerCar = controller->CarScript();
    }
}

engine::Vector3 PathfindingCarFollowPhysical::GetBrushPosition() const {
    return myTransform->position() + myTransform->forward() * brushOffset.z +
           myTransform->right() * brushOffset.x + myTransform->up() * brushOffset.y;
}

// The ray starts 0.1 above the wheel but is desiredHeight long, so with the default 0.5 an upright
// wheel finds ground at most 0.4 below it. A wheel 0.3 above ground at height 0 gives 0 + 0.5 -
// 0.3 = 0.2. Without a body the compression is still returned.
float PathfindingCarFollowPhysical::WheelRay(engine::Transform* wheel, engine::RaycastHit& ray) {
    if (!wheel) {
        return -1;
    }
    const engine::Vector3 down = -wheel->up();
    if (!engine::Physics::Raycast(wheel->position() + engine::Vector3(0, 0.1f, 0), down, ray,
                                  desiredHeight)) {
        return -1;
    }
    const float compression =
        engine::Mathf::Clamp(ray.point.y + desiredHeight - wheel->position().y, 0.0f, 1.0f);
    if (myRigidbody) {
        myRigidbody->AddForceAtPosition(wheel->up() * (compression * m_spring * engine::Time::deltaTime),
                                        wheel->position());
    }
    return compression;
}

void PathfindingCarFollowPhysical::Update() {
    if (!isActive || !GameStateManager::IsRunning() || !myRigidbody) {
        return;
    }
    const float dt = engine::Time::deltaTime;
    // Placed from above, it first settles; then it keeps its height and stays upright.
    if (!hitGround) {
        // A squared speed of 0.1 is about 0.32 units per second; until the body is slower than
        // that, nothing below runs.
        if (myRigidbody->velocity.sqrMagnitude() >= 0.1f) {
            return;
        }
        hitGround = true;
        // The locks are added to the constraints already set, so authored ones survive.
        myRigidbody->constraints = myRigidbody->constraints | engine::RigidbodyConstraints::FreezePositionY |
                                   engine::RigidbodyConstraints::FreezeRotationX |
                                   engine::RigidbodyConstraints::FreezeRotationZ;
    }
    m_maxSpeed = maxSpeed * myRigidbody->mass / kTuningScale;
    m_steerStrength = steerStrength / kTuningScale;
    m_spring = spring / kTuningScale;
    // Each update closes a fixed share of the gap: with 0.15, throttle goes 0, 0.15, 0.2775
    // towards 1.
    currentAccelerate += (targetAccelerate - currentAccelerate) * engine::Mathf::Clamp01(accelerateLerp);
    currentSteer += (targetSteer - currentSteer) * engine::Mathf::Clamp01(steerLerp);

    if (Car* target = playerCar.Get(); target && nmAgent && nmAgent->isActiveAndEnabled()) {
        // Read before the new destination is asked for: asking again starts a new plan, which the
        // navigation phase after this update delivers.
        nmAgent->path(path);
        // Corner 0 is where the path begins, so corner 1 is the next point to steer at. With fewer
        // than two corners the last destination stays in use.
        if (path.corners.size() >= 2) {
            destination = path.corners[1];
        }
        if (!nmAgent->hasPath() && !nmAgent->pathPending()) {
            goal.Forget();
        }
        goal.HeadFor(*nmAgent, target->transform->position());
    }

    const engine::Vector3 position = myTransform->position();
    const engine::Vector3 forward = myTransform->forward();
    const engine::Vector3 toDestination = SafeNormalized(destination - position);
    const float angle = engine::Vector3::Angle(toDestination, forward);
    // The angle has no sign, so the destination's local x tells left from right. A point 90
    // degrees to the right gives 0.5, one to the left -0.5.
    const float side = myTransform->InverseTransformPoint(destination).x;
    targetSteer = side < 0 ? -angle / 180.0f : (side > 0 ? angle / 180.0f : 0.0f);

    if (currentAccelerate == 0) {
        return;
    }
    // Only the direction of this vector reaches the body, since the drive is normalized below.
    const engine::Vector3 flat =
        engine::Vector3(forward.x, 0, forward.z) * (currentAccelerate * m_maxSpeed * dt);
    engine::Vector3 drive =
        engine::Quaternion::AngleAxis(steerStrength * currentSteer, engine::Vector3::up) * flat;

    // Slide builds against the steering: with a target to the right, updates of 0.02 seconds and
    // slidePower 0.15, it falls by 0.003 each time, down to -maxSlide. Without a steering target a
    // nonzero slide moves back towards 0.
    const float push = (targetSteer > 0 || (targetSteer == 0 && currentSlide > 0)) ? -dt : dt;
    const float slid = engine::Mathf::Clamp(
        currentSlide + push * slidePower * (currentSteer == 0 ? 2.0f : 1.0f), -maxSlide, maxSlide);
    const bool signChanged = (slid >= 0) != (currentSlide >= 0);
    // Without a steering target, a step that crosses 0 ends at 0: -0.002 plus 0.003 would
    // otherwise leave 0.001.
    currentSlide = targetSteer == 0 && signChanged ? 0.0f : slid;
    if (currentSlide != 0) {
        // Both vectors are equally long, so the sum points halfway between them: 15 degrees of
        // steer and -0.15 of slide give about 7.4.
        drive = drive + engine::Quaternion::AngleAxis(currentSlide, engine::Vector3::up) * flat;
    }

    const float speed = myRigidbody->velocity.magnitude();
    currentLean += (leanPower * speed / maxSpeed * maxLeanAngle * targetSteer - currentLean) * 0.2f;
    currentLean = engine::Mathf::Clamp(currentLean, -maxLeanAngle, maxLeanAngle);

    // The forward vector was read before this turn, so the steered part of the drive points along
    // the new heading.
    myTransform->Rotate(engine::Vector3::up, currentSteer * steerStrength, engine::Space::Self);

    if (!hitObstacle) {
        const engine::Vector3 unit = SafeNormalized(drive);
        // The body keeps its speed, capped at maxSpeed, but takes the new direction. From rest
        // this sets zero velocity, and the force alone gets it moving.
        myRigidbody->velocity = unit * std::min(maxSpeed, speed);
        myRigidbody->AddForce(unit * power);
    }
}

// hitDamage is a lockout: further obstacle contacts are ignored until DamageHitTimeout clears it,
// so only one timer runs at a time.
void PathfindingCarFollowPhysical::OnCollisionEnter(engine::Collision& collision) {
    if (!collision.gameObject || collision.gameObject->tag != "Obstacle" || hitDamage) {
        return;
    }
    hitDamage = true;
    StartCoroutine("DamageHitTimeout", DamageHitTimeout());
}

engine::Routine PathfindingCarFollowPhysical::DamageHitTimeout() {
    co_await engine::WaitForSeconds(damageHitRecovery);
    hitDamage = false;
}

engine::Routine PathfindingCarFollowPhysical::ObstacleHitTimeout() {
    co_await engine::WaitForSeconds(obstacleHitRecovery);
    hitObstacle = false;
}

} // namespace quillory
