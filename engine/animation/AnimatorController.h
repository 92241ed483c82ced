#pragma once

#include "engine/animation/AnimationClip.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Trigger;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

// If / IfNot test a bool or a trigger (a trigger only with If); the rest compare an int or a float.
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    int parameter = 0;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
};

struct AnimatorStateTransition {
    int destination = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    // Normalized time of the source state (1 = its clip's end) from which the transition may go.
    float exitTime = 1.0f;
    // Any-state transitions only: whether one may restart the state it leads to.
    bool canTransitionToSelf = true;
};

struct AnimatorState {
    std::string name;
    // None when the file named a clip that could not be found; the state then lasts one second.
    std::shared_ptr<const AnimationClip> motion;
    float speed = 1.0f;
    std::vector<AnimatorStateTransition> transitions;

    float length() const { return motion ? motion->length : 1.0f; }
};

// A state machine asset: parameters, states each playing a clip, transitions between them and from
// any state, and the state to start in. Plain data, read from assets/animations/controllers/*.json.
class AnimatorController {
public:
    std::string name;
    std::string label;
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorStateTransition> anyStateTransitions;
    int defaultState = 0;

    // -1 when missing.
    int FindState(std::string_view stateName) const;
    int FindParameter(std::string_view parameterName) const;

    using ClipFinder = std::function<std::shared_ptr<const AnimationClip>(std::string_view)>;
    struct ParseResult {
        // Null only when the file is unusable as a whole (or has no state).
        std::shared_ptr<AnimatorController> controller;
        std::vector<std::string> errors;
    };
    // Reads a controller file's JSON text, finding clips by name; errors name label and the JSON
    // path of each piece left out.
    static ParseResult Parse(std::string name, std::string_view json, std::string_view label,
                             const ClipFinder& findClip);
};

} // namespace engine
