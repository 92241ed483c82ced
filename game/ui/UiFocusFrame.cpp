/*
 * Recomputed from scratch on each LateUpdate: the selection comes from Controller, the control's
 * world rectangle is converted into the canvas root's units, and this object's RectTransform is
 * laid over it. No state is kept between frames, so a change of selection, layout or input mode
 * shows on the next pass.
 */
#include "game/ui/UiFocusFrame.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/Controller.h"

namespace quillory {

ENGINE_COMPONENT(UiFocusFrame);

void UiFocusFrame::Describe(engine::FieldList<UiFocusFrame>& f) {
    f.Field("padding", &UiFocusFrame::padding);
}

void UiFocusFrame::LateUpdate() {
    auto* image = GetComponent<engine::ui::Image>();
    auto* rect = GetComponent<engine::ui::RectTransform>();
    engine::Transform* root = transform->parent();
    if (!image || !rect || !root) {
        return;
    }
    engine::GameObject* selected = Controller::IsEnabled() ? Controller::selectedObject() : nullptr;
    auto* target = selected ? selected->GetComponent<engine::ui::RectTransform>() : nullptr;
    auto* rootRect = root->gameObject->GetComponent<engine::ui::RectTransform>();
    // A null selection leaves target null, so the tests after it may use selected. The control has
    // to sit under root because the position below is worked out in that root's space.
    if (!target || !rootRect || !selected->activeInHierarchy() || !selected->transform->IsChildOf(root)) {
        image->enabled = false;
        return;
    }
    const engine::ui::RectFrame parent = rootRect->CurrentFrame();
    const engine::Rect around = target->CurrentFrame().World();
    // The scale is a divisor below, and a control without area has nothing to frame.
    if (parent.scale.x == 0.0f || parent.scale.y == 0.0f || around.width <= 0.0f || around.height <= 0.0f) {
        image->enabled = false;
        return;
    }
    // Placed from the root's pivot, in the root's own units.
    rect->anchorMin = rootRect->pivot;
    rect->anchorMax = rootRect->pivot;
    rect->pivot = {0.5f, 0.5f};
    rect->anchoredPosition = parent.ToLocal(around.center());
    // World size divided by the root's scale gives root units: a control 200 wide at scale 2 with
    // padding 10 becomes 100 + 20 = 120.
    rect->sizeDelta = {around.width / parent.scale.x + 2.0f * padding,
                       around.height / parent.scale.y + 2.0f * padding};
    image->enabled = true;
    // Screens made under the root later (the popups) must not cover it.
    if (transform->GetSiblingIndex() != root->childCount() - 1) {
        transform->SetAsLastSibling();
    }
}

} // namespace quillory
