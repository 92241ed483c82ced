#pragma once

#include "engine/animation/AnimatorStateMachine.h"
#include "engine/animation/ClipBinding.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Normal follows the scaled clock; UnscaledTime keeps going while timeScale is 0 (menus over a
// stopped round).
enum class AnimatorUpdateMode { Normal, UnscaledTime };

struct AnimatorStateInfo {
    std::string name;
    // 1 at the end of the clip's first pass; a looping state grows on past it.
    float normalizedTime = 0.0f;
    float length = 0.0f;
    float speed = 1.0f;
    bool loop = false;

    // Takes the bare name or "Base Layer.Name".
    bool IsName(std::string_view stateName) const;
};

// Plays a controller on its object: the current state's clip drives the object and the children
// its curves name, and the clip's events call named methods (messages by name) on the object's
// components. Authored fields:
//   controller   the controller's name (assets/animations/controllers/NAME.json)
//   speed        a factor on every state's speed
//   updateMode   Normal or UnscaledTime
// Each time it becomes enabled it starts over: the default state at time 0, parameters at their
// defaults. The animation system advances every enabled animator once a frame.
class Animator : public Component {
public:
    Animator();
    ~Animator() override;

    float speed = 1.0f;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    const std::shared_ptr<const AnimatorController>& runtimeAnimatorController() const {
        return machine.controller();
    }
    // Starts the controller from its default state.
    void SetController(std::shared_ptr<const AnimatorController> controller);

    // A name that is not a parameter of that type is logged as a warning and changes nothing.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    // Jumps to the state; a missing state is logged as a warning.
    void Play(std::string_view stateName) { Play(stateName, 0.0f); }
    void Play(std::string_view stateName, float normalizedTime);
    bool HasState(std::string_view stateName) const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex = 0) const;

    // Advances by deltaTime seconds (times speed), shows the state's clip and calls the events crossed.
    using Component::Update;
    void Update(float deltaTime);
    // Every enabled animator on an active object, each on its own clock.
    static void UpdateAll(float deltaTime, float unscaledDeltaTime);

    static void Describe(FieldList<Animator>& f);
    void Awake() override;
    void OnEnable() override;

private:
    const ClipBinding& BindingFor(const std::shared_ptr<const AnimationClip>& clip);
    void Warn(std::string_view what, std::string_view name) const;

    std::string controllerName;
    AnimatorStateMachine machine;
    std::vector<std::unique_ptr<ClipBinding>> bindings;
    std::vector<AnimatorStateMachine::Fired> fired;
};

} // namespace engine
