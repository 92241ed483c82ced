#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/CanvasGroup.h"

#include <functional>

namespace quillory {

// Fades a canvas group in or out after a delay, for screens that show and hide panels from code.
// The alpha step is fixed from the first frame's time; a fade-in lets rays through until it is
// fully shown, a fade-out stops taking input at once. A new fade does not stop a running one.
class UiCanvasGroupFader : public engine::Component {
public:
    using OnHidingFinished = std::function<void()>;

    engine::Ref<engine::ui::CanvasGroup> canvasGroup;
    float showDuration = 1.0f;
    float showStartDelay = 0.3f;
    float hideDuration = 1.0f;
    float hideStartDelay = 0.3f;
    // Raised when a fade-out reaches alpha 0.
    OnHidingFinished onHidingFinished;

    bool isAnimating() const { return animating; }

    void Show(bool instant);
    void Show(float duration, float startDelay);
    void Hide(bool instant);
    void Hide(float duration, float startDelay);

    static void Describe(engine::FieldList<UiCanvasGroupFader>& f);

private:
    engine::Routine IE_Show(float duration, float startDelay);
    engine::Routine IE_Hide(float duration, float startDelay);

    bool animating = false;
};

} // namespace quillory
