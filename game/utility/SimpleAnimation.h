#pragma once

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace engine::ui {
class RectTransform;
}

namespace quillory {

// A curve-driven move and scale of an interface element: StartAnimation plays it forward (moving
// it under reparentTo while it runs, when set), ReverseAnimation plays it back from its end, and
// StopAnimation puts it back where and as large as it was.
class SimpleAnimation : public engine::Component {
public:
    engine::Ref<engine::Transform> reparentTo;
    engine::Vector2 lerpTo;
    engine::AnimationCurve lerpCurve;
    engine::AnimationCurve scaleCurve;
    float duration = 1;
    bool running = false;
    engine::Ref<engine::Transform> myTransform;
    engine::Ref<engine::ui::RectTransform> myRectTransform;
    engine::Ref<engine::Transform> originalParent;
    engine::Vector2 origPos;
    engine::Vector3 origScale = engine::Vector3::one;
    float linearT = 0;
    bool reverse = false;
    float t = 0;

    static void Describe(engine::FieldList<SimpleAnimation>& f);
    void Awake() override;
    void Update() override;

    void StartAnimation();
    void ReverseAnimation();
    void StopAnimation();

private:
    engine::Vector2 AnchoredPosition() const;
    void SetAnchoredPosition(engine::Vector2 position);
};

} // namespace quillory
