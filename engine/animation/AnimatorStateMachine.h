#pragma once

#include "engine/animation/AnimatorController.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The play state of one controller: parameter values, the current state and its time. Knows no
// objects: each Update says which clip to show at which time and which events were crossed.
//
// An update advances the current state's time, collects the events crossed, then takes at most one
// transition (any-state transitions first, then the state's own, in authored order): one whose
// conditions all hold and, with an exit time, whose source has reached it (a looping clip crosses it
// once per loop; a clip that plays once stays past it). Taking a transition consumes the triggers
// in its conditions and starts the destination at time 0, whose events at 0 are crossed at once.
// What the left state drove keeps the pose it had when it was left.
// A trigger that no transition takes stays set until one does or it is reset.
class AnimatorStateMachine {
public:
    struct Fired {
        std::shared_ptr<const AnimationClip> clip;
        const AnimationEvent* event;
    };

    void SetController(std::shared_ptr<const AnimatorController> controller);
    const std::shared_ptr<const AnimatorController>& controller() const { return ctrl; }
    // Back to the default state at time 0, every parameter at its default.
    void Reset();

    // False when there is no parameter of that name and type.
    bool SetTrigger(std::string_view name);
    bool ResetTrigger(std::string_view name);
    bool SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    bool SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    bool SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    bool HasParameter(std::string_view name, AnimatorControllerParameterType type) const;

    // Jumps to the state at that normalized time; false when there is no such state.
    bool Play(std::string_view stateName, float normalizedTime = 0.0f);

    // Advances by seconds of state time (before the state's own speed); appends crossed events.
    void Update(float deltaTime, std::vector<Fired>& events);

    // The state the last update left, shown once more at the time it was left (with an exit time,
    // that time itself, so a clip cut short by a long frame still ends on its final pose); null
    // when the last update took no transition.
    struct Left {
        std::shared_ptr<const AnimationClip> clip;
        float time = 0.0f;
    };
    const Left* LeftThisUpdate() const { return left.clip ? &left : nullptr; }

    bool HasStates() const { return ctrl && !ctrl->states.empty(); }
    const AnimatorState* currentState() const;
    // Seconds since the current state began (times its speed), unwrapped.
    double stateTime() const { return time; }
    // Time over the clip's length: 1 at the end of its first pass, growing on for loops.
    float normalizedTime() const;
    // The clip time to show.
    float ClipTime() const;

private:
    struct Value {
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };

    int Parameter(std::string_view name, AnimatorControllerParameterType type) const;
    bool Holds(const AnimatorStateTransition& t, double prevNormalized, double nowNormalized) const;
    void Enter(int state, double startTime, std::vector<Fired>& events);

    std::shared_ptr<const AnimatorController> ctrl;
    std::vector<Value> values;
    int current = 0;
    double time = 0.0;
    // The next update also crosses events exactly at the state's start time.
    bool fresh = true;
    Left left;
};

} // namespace engine
