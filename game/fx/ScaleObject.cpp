#include "game/fx/ScaleObject.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace quillory {

ENGINE_COMPONENT(ScaleObject);

namespace {

constexpr const char* kRoutine = "IE_Scale";

} // namespace

void ScaleObject::Describe(engine::FieldList<ScaleObject>& f) {
    f.Field("scaleOnEnable", &ScaleObject::scaleOnEnable)
        .Field("duration", &ScaleObject::duration)
        .Field("scaleCurve", &ScaleObject::scaleCurve)
        .Field("target", &ScaleObject::target)
        .Field("autoStart", &ScaleObject::autoStart)
        .Field("fromScale", &ScaleObject::fromScale)
        .Field("toScale", &ScaleObject::toScale);
}

void ScaleObject::Awake() {
    if (!target) {
        target = transform;
    }
    originalScale = target->localScale();
}

void ScaleObject::OnEnable() {
    autoStart = scaleOnEnable;
}

void ScaleObject::Update() {
    if (autoStart) {
        autoStart = false;
        Scale(false);
    }
}

void ScaleObject::Scale(bool reverse) {
    StopCoroutine(kRoutine);
    StartCoroutine(kRoutine, IE_Scale(reverse));
}

void ScaleObject::Scale(engine::Vector3 from, engine::Vector3 to, bool reverse) {
    fromScale = from;
    toScale = to;
    Scale(reverse);
}

engine::Vector3 ScaleObject::ScaleAt(engine::Vector3 from, engine::Vector3 to, float c, bool reverse) {
    const float e = engine::Mathf::Clamp01(c);
    if (!reverse) {
        const engine::Vector3 scaled = to * c;
        const engine::Vector3 o = scaled.magnitude() > to.magnitude() ? scaled - to : engine::Vector3::zero;
        return from + ((to + o) - from) * e;
    }
    const engine::Vector3 scaled = from * c;
    const engine::Vector3 o = scaled.magnitude() > from.magnitude() ? scaled - from : engine::Vector3::zero;
    return (from + o) + (to - (from + o)) * e;
}

engine::Routine ScaleObject::IE_Scale(bool reverse) {
    float t = 0;
    for (;;) {
        t += duration > 0 ? engine::Time::deltaTime / duration : 1.0f;
        const float c = scaleCurve.Evaluate(t);
        if (engine::Transform* scaled = target.Get()) {
            scaled->SetLocalScale(ScaleAt(fromScale, toScale, c, reverse));
        }
        co_await engine::WaitForEndOfFrame{};
        if (t >= 1) {
            break;
        }
    }
    toScale = originalScale;
    fromScale = engine::Vector3::zero;
}

} // namespace quillory
