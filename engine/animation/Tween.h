#pragma once

#include "engine/animation/AnimationCurve.h"
#include "engine/animation/Ease.h"
#include "engine/core/Color.h"
#include "engine/core/Vector3.h"

#include <cstdint>
#include <functional>

namespace engine {

class GameObject;
class Object;
class Transform;

// Restart plays each loop from the start; PingPong plays every other loop backwards.
enum class TweenLoop { Restart, PingPong };

// A handle to a running tween, for setting it up after it is made and for cancelling it. The
// setters chain and do nothing once the tween has ended:
//   Tweens::Scale(icon, {1.2f, 1.2f, 1}, 0.3f).SetEase(Ease::OutBack).SetDelay(0.1f).OnComplete(done);
class Tween {
public:
    Tween() = default;

    Tween& SetEase(Ease ease);
    // Progress shaped by a curve over 0..1 instead of an ease.
    Tween& SetEase(AnimationCurve curve);
    // Seconds before it starts; its start values are read when it starts.
    Tween& SetDelay(float seconds);
    // Plays count times in all (-1: for ever); with PingPong each way counts as one.
    Tween& SetLoops(int count, TweenLoop type = TweenLoop::Restart);
    // Runs on the real frame time, also while timeScale is 0.
    Tween& SetUnscaledTime(bool unscaled = true);
    // Called once, after the last value is written; not called when cancelled.
    Tween& OnComplete(std::function<void()> callback);
    // Ties the tween to an object: Tweens::Cancel of it (or of its game object) stops it, and
    // it ends silently once the object is destroyed.
    Tween& SetTarget(Object* target);

    bool IsActive() const;
    void Cancel();
    uint64_t id() const { return tweenId; }

private:
    friend class Tweens;
    Tween(uint64_t id, uint64_t generation) : tweenId(id), generation(generation) {}

    uint64_t tweenId = 0;
    uint64_t generation = 0;
};

// The running tweens of the current engine, advanced in the Animation phase by the animation
// system. Move and Scale work on world position and local scale, MoveLocal on local position,
// Rotate on local Euler angles; Alpha and Color on the registered "alpha" / "color" properties of
// every component of the object that has one (AnimatedProperties). Transform and component tweens
// are tied to their object.
class Tweens {
public:
    static Tween Move(Transform* transform, Vector3 to, float duration);
    static Tween MoveLocal(Transform* transform, Vector3 to, float duration);
    static Tween Scale(Transform* transform, Vector3 to, float duration);
    static Tween Rotate(Transform* transform, Vector3 toEulerAngles, float duration);
    static Tween Alpha(GameObject* object, float to, float duration);
    static Tween ColorTo(GameObject* object, Color to, float duration);
    static Tween Value(float from, float to, float duration, std::function<void(float)> onUpdate);
    static Tween Value(Vector3 from, Vector3 to, float duration, std::function<void(Vector3)> onUpdate);
    static Tween Value(Color from, Color to, float duration, std::function<void(Color)> onUpdate);

    // Ends every tween tied to the object (a component counts as its game object), without their
    // completion callbacks. Returns how many.
    static int Cancel(const Object* target);
    static bool IsTweening(const Object* target);
    static void CancelAll();
    static int Count();

    // Advances every tween by its clock's step.
    static void Update(float deltaTime, float unscaledDeltaTime);

private:
    // apply writes the value for an eased progress; begin reads the start values when the delay is over.
    static Tween Add(Object* target, float duration, std::function<void()> begin,
                     std::function<void(float)> apply);
    // Eases one of the transform's vector values, read with get when the tween begins, towards to.
    static Tween TransformTween(Transform* transform, Vector3 to, float duration,
                                Vector3 (Transform::*get)() const, void (Transform::*set)(Vector3));
};

} // namespace engine
