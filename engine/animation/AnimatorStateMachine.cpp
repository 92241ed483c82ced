/*
 * Runs a controller: keeps the current state, the time in its clip in seconds and a live value per
 * parameter, and moves between states as conditions and exit times allow. Update advances the
 * clock, gathers the clip events crossed and takes at most one transition; Holds judges a
 * transition and Enter starts its destination. The values run parallel to the controller's
 * parameters, so an index from Parameter or from a condition fits both. The fresh flag marks a
 * start whose first step must include events lying exactly at the starting time.
 */
#include "engine/animation/AnimatorStateMachine.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Stands in for the length of a clip of no length, so normalized times stay finite.
constexpr double ShortestLength = 1e-4;

} // namespace

void AnimatorStateMachine::SetController(std::shared_ptr<const AnimatorController> controller) {
    ctrl = std::move(controller);
    Reset();
}

// Pushes one value per parameter in the controller's order, which is what makes the shared indices
// work. A default state out of range falls back to state 0, and without a controller values stays
// empty.
void AnimatorStateMachine::Reset() {
    values.clear();
    left = {};
    current = 0;
    time = 0.0;
    fresh = true;
    if (!ctrl) {
        return;
    }
    for (const AnimatorControllerParameter& p : ctrl->parameters) {
        values.push_back(Value{p.defaultFloat, p.defaultInt, p.defaultBool});
    }
    if (ctrl->defaultState >= 0 && static_cast<size_t>(ctrl->defaultState) < ctrl->states.size()) {
        current = ctrl->defaultState;
    }
}

// Gives -1 for an unknown name, a wrong type or no controller. Setters turn that into false, and
// getters into false or 0, so a getter's result alone cannot tell a missing parameter from one at
// zero.
int AnimatorStateMachine::Parameter(std::string_view name, AnimatorControllerParameterType type) const {
    if (!ctrl) {
        return -1;
    }
    int index = ctrl->FindParameter(name);
    if (index < 0 || ctrl->parameters[static_cast<size_t>(index)].type != type ||
        static_cast<size_t>(index) >= values.size()) {
        return -1;
    }
    return index;
}

bool AnimatorStateMachine::HasParameter(std::string_view name, AnimatorControllerParameterType type) const {
    return Parameter(name, type) >= 0;
}

bool AnimatorStateMachine::SetTrigger(std::string_view name) {
    int i = Parameter(name, AnimatorControllerParameterType::Trigger);
    if (i >= 0) {
        values[static_cast<size_t>(i)].b = true;
    }
    return i >= 0;
}

bool AnimatorStateMachine::ResetTrigger(std::string_view name) {
    int i = Parameter(name, AnimatorControllerParameterType::Trigger);
    if (i >= 0) {
        values[static_cast<size_t>(i)].b = false;
    }
    return i >= 0;
}

bool AnimatorStateMachine::SetBool(std::string_view name, bool value) {
    int i = Parameter(name, AnimatorControllerParameterType::Bool);
    if (i >= 0) {
        values[static_cast<size_t>(i)].b = value;
    }
    return i >= 0;
}

bool AnimatorStateMachine::GetBool(std::string_view name) const {
    int i = Parameter(name, AnimatorControllerParameterType::Bool);
    return i >= 0 && values[static_cast<size_t>(i)].b;
}

bool AnimatorStateMachine::SetInteger(std::string_view name, int value) {
    int i = Parameter(name, AnimatorControllerParameterType::Int);
    if (i >= 0) {
        values[static_cast<size_t>(i)].i = value;
    }
    return i >= 0;
}

int AnimatorStateMachine::GetInteger(std::string_view name) const {
    int i = Parameter(name, AnimatorControllerParameterType::Int);
    return i >= 0 ? values[static_cast<size_t>(i)].i : 0;
}

bool AnimatorStateMachine::SetFloat(std::string_view name, float value) {
    int i = Parameter(name, AnimatorControllerParameterType::Float);
    if (i >= 0) {
        values[static_cast<size_t>(i)].f = value;
    }
    return i >= 0;
}

float AnimatorStateMachine::GetFloat(std::string_view name) const {
    int i = Parameter(name, AnimatorControllerParameterType::Float);
    return i >= 0 ? values[static_cast<size_t>(i)].f : 0.0f;
}

// Converts normalized time to seconds: 0.5 on a two-second clip starts at 1.0. Negative or
// non-finite times start at 0. Parameters and set triggers are left as they are, and an unknown
// state changes nothing.
bool AnimatorStateMachine::Play(std::string_view stateName, float normalizedTime) {
    if (!ctrl) {
        return false;
    }
    int state = ctrl->FindState(stateName);
    if (state < 0) {
        return false;
    }
    current = state;
    const double len =
        std::max(static_cast<double>(ctrl->states[static_cast<size_t>(state)].length()), ShortestLength);
    time = std::isfinite(normalizedTime) ? std::max(0.0, static_cast<double>(normalizedTime) * len) : 0.0;
    fresh = true;
    return true;
}

const AnimatorState* AnimatorStateMachine::currentState() const {
    return HasStates() ? &ctrl->states[static_cast<size_t>(current)] : nullptr;
}

// Not wrapped: 3 seconds into a two-second clip gives 1.5. ClipTime is the one that maps the time
// into the clip.
float AnimatorStateMachine::normalizedTime() const {
    const AnimatorState* st = currentState();
    if (!st) {
        return 0.0f;
    }
    return static_cast<float>(time / std::max(static_cast<double>(st->length()), ShortestLength));
}

float AnimatorStateMachine::ClipTime() const {
    const AnimatorState* st = currentState();
    return st && st->motion ? st->motion->WrapTime(time) : 0.0f;
}

// Conditions are joined by "and", so an empty list passes and the exit time alone decides. The
// exit time is measured on the current state, for any-state transitions too.
bool AnimatorStateMachine::Holds(const AnimatorStateTransition& t, double prevNormalized,
                                 double nowNormalized) const {
    for (const AnimatorCondition& c : t.conditions) {
        const Value& v = values[static_cast<size_t>(c.parameter)];
        const auto type = ctrl->parameters[static_cast<size_t>(c.parameter)].type;
        const float number = type == AnimatorControllerParameterType::Float ? v.f : static_cast<float>(v.i);
        bool ok = false;
        switch (c.mode) {
        case AnimatorConditionMode::If:
            ok = v.b;
            break;
        case AnimatorConditionMode::IfNot:
            ok = !v.b;
            break;
        case AnimatorConditionMode::Greater:
            ok = number > c.threshold;
            break;
        case AnimatorConditionMode::Less:
            ok = number < c.threshold;
            break;
        case AnimatorConditionMode::Equals:
            ok = number == c.threshold;
            break;
        case AnimatorConditionMode::NotEqual:
            ok = number != c.threshold;
            break;
        }
        if (!ok) {
            return false;
        }
    }
    if (!t.hasExitTime) {
        return true;
    }
    const AnimatorState& st = ctrl->states[static_cast<size_t>(current)];
    const double exit = t.exitTime;
    if (nowNormalized < exit) {
        return false;
    }
    // A clip that does not loop passes its exit time once, so from then on the transition stays
    // open and can wait for its conditions.
    if (!st.motion || !st.motion->isLooping()) {
        return true;
    }
    // The latest pass over the exit time must fall within this step.
    const double point = exit + std::floor(nowNormalized - exit);
    // With exit 0.75 and a step from 1.7 to 1.8, point is 0.75 + floor(1.05) = 1.75, which lies in
    // the step. From 1.8 to 1.9 it is still 1.75, so the transition waits for the next pass.
    return point > prevNormalized;
}

// Collects the events exactly at startTime itself and clears fresh, so the next Update does not
// deliver them a second time.
void AnimatorStateMachine::Enter(int state, double startTime, std::vector<Fired>& events) {
    current = state;
    time = startTime;
    fresh = false;
    const AnimatorState& st = ctrl->states[static_cast<size_t>(state)];
    if (st.motion) {
        std::vector<const AnimationEvent*> crossed;
        st.motion->CollectEvents(startTime, startTime, true, crossed);
        for (const AnimationEvent* e : crossed) {
            events.push_back({st.motion, e});
        }
    }
}

// Appends to events without clearing it. Events of the state being left come before those of the
// state entered.
void AnimatorStateMachine::Update(float deltaTime, std::vector<Fired>& events) {
    left = {};
    if (!HasStates()) {
        return;
    }
    const AnimatorState& st = ctrl->states[static_cast<size_t>(current)];
    const double prev = time;
    const bool includeFrom = fresh;
    fresh = false;
    const double step = static_cast<double>(deltaTime) * st.speed;
    // A negative speed runs the clock back but not below 0, and a step that is not finite leaves
    // the time unchanged.
    time = std::isfinite(step) ? std::max(0.0, time + step) : time;
    if (st.motion) {
        std::vector<const AnimationEvent*> crossed;
        st.motion->CollectEvents(prev, time, includeFrom, crossed);
        for (const AnimationEvent* e : crossed) {
            events.push_back({st.motion, e});
        }
    }

    const double len = std::max(static_cast<double>(st.length()), ShortestLength);
    // The small shift on a fresh start lets an exit time equal to the starting time count as
    // crossed, since Holds asks for a point strictly after the previous time.
    const double prevNormalized = includeFrom ? prev / len - 1e-9 : prev / len;
    const double nowNormalized = time / len;
    const AnimatorStateTransition* taken = nullptr;
    // List order is priority: the first transition that holds wins. The state's own transitions
    // are looked at only when no any-state one was taken.
    for (const AnimatorStateTransition& t : ctrl->anyStateTransitions) {
        if ((t.canTransitionToSelf || t.destination != current) && Holds(t, prevNormalized, nowNormalized)) {
            taken = &t;
            break;
        }
    }
    if (!taken) {
        for (const AnimatorStateTransition& t : st.transitions) {
            if (Holds(t, prevNormalized, nowNormalized)) {
                taken = &t;
                break;
            }
        }
    }
    if (!taken) {
        return;
    }
    // Records where the old clip was left, before Enter replaces the current state and time. With
    // an exit time this is the exit point, not the end of the step: exit 0.75 on a looping
    // two-second clip at 3.6 seconds gives 1.75 * 2 = 3.5.
    if (st.motion) {
        double leaveAt = time;
        if (taken->hasExitTime) {
            const double exit = taken->exitTime;
            leaveAt = std::min(
                time, (st.motion->isLooping() ? exit + std::floor(nowNormalized - exit) : exit) * len);
        }
        left = {st.motion, st.motion->WrapTime(leaveAt)};
    }
    // Triggers are used up only by the transition taken; one set for a transition that did not
    // fire stays set for later steps.
    for (const AnimatorCondition& c : taken->conditions) {
        if (ctrl->parameters[static_cast<size_t>(c.parameter)].type ==
            AnimatorControllerParameterType::Trigger) {
            values[static_cast<size_t>(c.parameter)].b = false;
        }
    }
    // The destination starts at 0, so time past the exit point is not carried over, and its own
    // transitions are first tried in the next Update.
    Enter(taken->destination, 0.0, events);
}

} // namespace engine
