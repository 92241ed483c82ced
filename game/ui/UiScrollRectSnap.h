#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <vector>

namespace engine {
class Transform;
namespace ui {
class RectTransform;
class ScrollRect;
} // namespace ui
} // namespace engine

namespace quillory {

// A vertical list that jumps to an item, or eases down to one lying more than half a view below its
// mark. Authored fields: scrollRect, contentPanel, center, targetTransform (object paths).
class UiScrollRectSnap : public engine::Component {
public:
    engine::Ref<engine::ui::ScrollRect> scrollRect;
    engine::Ref<engine::ui::RectTransform> contentPanel;
    engine::Ref<engine::Transform> center;
    engine::Ref<engine::Transform> targetTransform;

    // The target comes to the view's local origin at once.
    void SnapTo(engine::ui::RectTransform* target);
    // Eases the list towards the target (routine "IE_Lerp"), while the view is active.
    void LerpTo(engine::Transform* target);
    void Stop();

    static void Describe(engine::FieldList<UiScrollRectSnap>& f);

private:
    engine::Routine IE_Lerp();
};

// Jumps its scroll view to its second item when it starts. Authored field: items (object paths;
// at least two).
class UiScrollView : public engine::Component {
public:
    std::vector<engine::Ref<engine::ui::RectTransform>> items;
    engine::Ref<engine::ui::ScrollRect> scrollRect;
    engine::Ref<engine::ui::RectTransform> contentPanel;

    void SnapTo(engine::ui::RectTransform* target);
    void Start() override;

    static void Describe(engine::FieldList<UiScrollView>& f);
};

} // namespace quillory
