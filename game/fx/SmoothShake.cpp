/*
 * Makes an object wobble about its resting pose with per-axis curves. IE_Begin records the pose
 * one frame after Start and sets isActive, which Update waits for; Update then counts down the
 * delay, moves the transform part of the way to the current offset and works out the next offset
 * from the curves. OnEnable restarts the delay unless InstantActive was called before, and
 * OnDisable writes the recorded pose back.
 */
#include "game/fx/SmoothShake.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/utility/ScalePulseUIObject.h"

namespace quillory {

ENGINE_COMPONENT(SmoothShake);

namespace {

// Share of the remaining distance covered per Update, whatever the frame time: a target 10 units
// away is approached by 0.75, then by about 0.69.
constexpr float kFollow = 0.075f;

engine::Vector3 Wrapped(engine::Vector3 angles) {
    // Brings each angle into the range from 0 to 360, so -10 is kept as 350.
    return {engine::Mathf::Repeat(angles.x, 360), engine::Mathf::Repeat(angles.y, 360),
            engine::Mathf::Repeat(angles.z, 360)};
}

// Each axis with a non-zero amplitude takes amplitude x its curve at u; the others keep theirs.
void Advance(engine::Vector3& current, engine::Vector3 amplitude, const engine::AnimationCurve& x,
             const engine::AnimationCurve& y, const engine::AnimationCurve& z, float u) {
    // An amplitude of 0 skips the curve, so the offset on that axis stays as it was.
    if (amplitude.x != 0) {
        current.x = amplitude.x * x.Evaluate(u);
    }
    if (amplitude.y != 0) {
        current.y = amplitude.y * y.Evaluate(u);
    }
    if (amplitude.z != 0) {
        current.z = amplitude.z * z.Evaluate(u);
    }
}

} // namespace

void SmoothShake::Describe(engine::FieldList<SmoothShake>& f) {
    f.Field("startDelay", &SmoothShake::startDelay)
        .Field("idleShake", &SmoothShake::idleShake)
        .Field("idleShakeRot", &SmoothShake::idleShakeRot)
        .Field("idleShakeTime", &SmoothShake::idleShakeTime)
        .Field("useRotation", &SmoothShake::useRotation)
        .Field("disableAtEnd", &SmoothShake::disableAtEnd)
        .Field("idleShakeX", &SmoothShake::idleShakeX)
        .Field("idleShakeY", &SmoothShake::idleShakeY)
        .Field("idleShakeZ", &SmoothShake::idleShakeZ)
        .Field("idleShakeRotX", &SmoothShake::idleShakeRotX)
        .Field("idleShakeRotY", &SmoothShake::idleShakeRotY)
        .Field("idleShakeRotZ", &SmoothShake::idleShakeRotZ)
        .Field("scalePulse", &SmoothShake::scalePulse)
        .Field("minScaleFactor", &SmoothShake::minScaleFactor)
        .Field("maxScaleFactor", &SmoothShake::maxScaleFactor);
    f.Method("InstantActive", &SmoothShake::InstantActive);
}

void SmoothShake::Start() {
    StartCoroutine(IE_Begin());
}

engine::Routine SmoothShake::IE_Begin() {
    // A frame later, so the pose that layouts and parents give the object is the one kept.
    co_await engine::NextFrame{};
    myTransform = transform;
    originalPosition = transform->localPosition();
    originalRotation = Wrapped(transform->localEulerAngles());
    currentDelay = startDelay;
    isActive = true;
}

void SmoothShake::GivePulseFactors() {
    if (ScalePulseUIObject* pulse = scalePulse.Get()) {
        pulse->minScaleFactor = minScaleFactor;
        pulse->maxScaleFactor = maxScaleFactor;
    }
}

void SmoothShake::InstantActive() {
    // A negative delay makes Update skip the countdown. The flag carries that over the next
    // OnEnable, which would otherwise put startDelay back, so this may be called before the object
    // is enabled.
    currentDelay = -1;
    insta = true;
    GivePulseFactors();
}

void SmoothShake::OnEnable() {
    if (insta) {
        insta = false;
    } else {
        currentDelay = startDelay;
    }
}

void SmoothShake::OnDisable() {
    // Empty until IE_Begin has recorded the pose; disabling earlier therefore leaves the transform
    // alone rather than moving it to an unset pose.
    if (engine::Transform* own = myTransform.Get()) {
        own->SetLocalPosition(originalPosition);
        own->SetLocalRotation(engine::Quaternion::Euler(originalRotation));
    }
}

void SmoothShake::Update() {
    if (!isActive) {
        return;
    }
    const float dt = engine::Time::deltaTime;
    if (currentDelay > 0) {
        currentDelay -= dt * engine::Time::timeScale;
        if (currentDelay <= 0) {
            // The pulse gets its factors in the frame the delay runs out; the shake itself begins
            // with the next Update.
            GivePulseFactors();
        }
        return;
    }
    // Uses the offset worked out in the previous Update, since the curves are evaluated further
    // down.
    transform->SetLocalPosition(
        engine::Vector3::Lerp(transform->localPosition(), originalPosition + idleShakeCurrent, kFollow));
    if (useRotation) {
        transform->SetLocalRotation(engine::Quaternion::Slerp(
            transform->localRotation(), engine::Quaternion::Euler(originalRotation + idleRotationCurrent),
            kFollow));
    }
    // Progress through the loop from 0 to 1: 0.5 s of a 2 s loop gives 0.25. A zero length would
    // divide by zero, so it stays at 0.
    const float u = idleShakeTime != 0 ? idleShakeTimeCurrent / idleShakeTime : 0.0f;
    Advance(idleShakeCurrent, idleShake, idleShakeX, idleShakeY, idleShakeZ, u);
    if (useRotation) {
        Advance(idleRotationCurrent, idleShakeRot, idleShakeRotX, idleShakeRotY, idleShakeRotZ, u);
    }
    idleShakeTimeCurrent += dt;
    if (idleShakeTimeCurrent > idleShakeTime) {
        idleShakeTimeCurrent = 0;
        // Ends after one full pass; OnDisable then restores the pose.
        if (disableAtEnd) {
            enabled = false;
        }
    }
}

} // namespace quillory
