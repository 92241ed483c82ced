/*
 * Plays the states of a controller on a game object. Parameter calls are passed to the state
 * machine, and unknown names become warnings. Each frame UpdateAll steps the enabled animators:
 * Update advances the machine, applies the resulting clip poses through cached bindings, and sends
 * the fired events last, because a handler may destroy the animator.
 */
#include "engine/animation/Animator.h"

#include "engine/animation/AnimationAssets.h"
#include "engine/animation/detail/AnimationEvents.h"
#include "engine/animation/detail/LiveList.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

ENGINE_COMPONENT(Animator);

namespace {

// A function-local static is built on first use, so the list exists before the first animator adds
// itself, whatever the order of static initialisation.
LiveList<Animator>& LiveAnimators() {
    static LiveList<Animator> list;
    return list;
}

} // namespace

// Both "Idle" and "Base Layer.Idle" match a state named "Idle".
bool AnimatorStateInfo::IsName(std::string_view stateName) const {
    constexpr std::string_view layer = "Base Layer.";
    if (stateName.starts_with(layer)) {
        stateName.remove_prefix(layer.size());
    }
    return stateName == name;
}

Animator::Animator() {
    LiveAnimators().Add(this);
}

Animator::~Animator() {
    LiveAnimators().Remove(this);
}

void Animator::Describe(FieldList<Animator>& f) {
    f.EnumNames<AnimatorUpdateMode>(
        {{"Normal", AnimatorUpdateMode::Normal}, {"UnscaledTime", AnimatorUpdateMode::UnscaledTime}});
    f.Field("controller", &Animator::controllerName)
        .Field("speed", &Animator::speed)
        .Field("updateMode", &Animator::updateMode)
        .Method("SetTrigger", &Animator::SetTrigger)
        .Method("ResetTrigger", &Animator::ResetTrigger)
        .Method("Play", static_cast<void (Animator::*)(std::string_view)>(&Animator::Play));
}

void Animator::Awake() {
    // A controller set from code before Awake wins over the authored name.
    if (!controllerName.empty() && !machine.controller()) {
        SetController(AnimationAssets::FindController(controllerName));
    }
}

void Animator::OnEnable() {
    machine.Reset();
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    // Bindings belong to the old controller's clips; clearing them releases those clips and makes
    // BindingFor bind afresh.
    bindings.clear();
    machine.SetController(std::move(controller));
}

void Animator::Warn(std::string_view what, std::string_view name) const {
    Log::Warning("Animator '{}': no {} \"{}\"", gameObject ? gameObject->name : std::string(), what, name);
}

void Animator::SetTrigger(std::string_view name) {
    if (!machine.SetTrigger(name)) {
        Warn("trigger", name);
    }
}

void Animator::ResetTrigger(std::string_view name) {
    if (!machine.ResetTrigger(name)) {
        Warn("trigger", name);
    }
}

void Animator::SetBool(std::string_view name, bool value) {
    if (!machine.SetBool(name, value)) {
        Warn("bool parameter", name);
    }
}

bool Animator::GetBool(std::string_view name) const {
    return machine.GetBool(name);
}

void Animator::SetInteger(std::string_view name, int value) {
    if (!machine.SetInteger(name, value)) {
        Warn("int parameter", name);
    }
}

int Animator::GetInteger(std::string_view name) const {
    return machine.GetInteger(name);
}

void Animator::SetFloat(std::string_view name, float value) {
    if (!machine.SetFloat(name, value)) {
        Warn("float parameter", name);
    }
}

float Animator::GetFloat(std::string_view name) const {
    return machine.GetFloat(name);
}

void Animator::Play(std::string_view stateName, float normalizedTime) {
    if (!machine.Play(stateName, normalizedTime)) {
        Warn("state", stateName);
    }
}

bool Animator::HasState(std::string_view stateName) const {
    return machine.controller() && machine.controller()->FindState(stateName) >= 0;
}

// The layer argument is ignored. Without a current state the defaults of AnimatorStateInfo are
// returned.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const {
    AnimatorStateInfo info;
    if (const AnimatorState* st = machine.currentState()) {
        info.name = st->name;
        info.normalizedTime = machine.normalizedTime();
        info.length = st->length();
        info.speed = st->speed;
        info.loop = st->motion && st->motion->isLooping();
    }
    return info;
}

// Binds a clip on first use and reuses the binding afterwards, comparing clips by identity, not by
// name. The bindings are held by pointer, so a returned reference survives growth of the vector,
// though not SetController. gameObject must not be null, which Update checks.
const ClipBinding& Animator::BindingFor(const std::shared_ptr<const AnimationClip>& clip) {
    for (const auto& b : bindings) {
        if (b->clipPtr() == clip) {
            return *b;
        }
    }
    bindings.push_back(std::make_unique<ClipBinding>(clip, *gameObject));
    return *bindings.back();
}

void Animator::Update(float deltaTime) {
    if (!machine.HasStates() || !gameObject) {
        return;
    }
    fired.clear();
    machine.Update(deltaTime * speed, fired);
    // The clip being left is applied before the current one, so where both drive the same property
    // the current clip writes last.
    if (const AnimatorStateMachine::Left* left = machine.LeftThisUpdate()) {
        BindingFor(left->clip).Apply(left->time);
    }
    if (const AnimatorState* st = machine.currentState(); st && st->motion) {
        BindingFor(st->motion).Apply(machine.ClipTime());
    }
    if (!fired.empty()) {
        // A handler may step this animator again or destroy it: work on a copy and check after each call.
        std::vector<AnimatorStateMachine::Fired> events;
        // Swapping leaves fired empty, so a nested Update can clear and refill it without touching
        // the events being sent here.
        events.swap(fired);
        std::vector<const AnimationEvent*> list;
        for (const auto& f : events) {
            list.push_back(f.event);
        }
        // Keep this as the last step: this animator may no longer exist when the call returns.
        SendAnimationEvents(*this, list);
    }
}

void Animator::UpdateAll(float deltaTime, float unscaledDeltaTime) {
    LiveAnimators().ForEach([&](Animator* a) {
        if (a->gameObject && a->isActiveAndEnabled()) {
            // Scaled or real time is chosen per animator, so one in UnscaledTime keeps moving
            // while the time scale is 0.
            a->Update(a->updateMode == AnimatorUpdateMode::UnscaledTime ? unscaledDeltaTime : deltaTime);
        }
    });
}

} // namespace engine
