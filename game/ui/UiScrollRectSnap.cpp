/*
 * Brings an item of a list into place, either in one jump or by a coroutine that eases the
 * content's local y. Both ways rebuild the layout before they read positions from it. The jump is
 * shared by the two components: one offers it on request, the other runs it once from Start.
 */
#include "game/ui/UiScrollRectSnap.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cmath>

namespace quillory {

ENGINE_COMPONENT(UiScrollRectSnap);
ENGINE_COMPONENT(UiScrollView);

namespace {

// The fraction of the remaining distance covered per second: a frame of 0.05 s covers a tenth of
// it.
constexpr float EASE_RATE = 2.0f;
constexpr float EASE_DONE = 3.0f;
// Frames the list may stay at the same whole distance before the ease gives up (a scroll limit).
constexpr int STUCK_FRAMES = 20;

void ForceLayout() {
    if (engine::ui::UISystem* ui = engine::ui::UISystem::Current()) {
        ui->Rebuild();
    }
}

// Moves the content so that the target sits at the view's local origin.
void Jump(engine::ui::ScrollRect* scroll, engine::ui::RectTransform* content,
          engine::ui::RectTransform* target) {
    if (!scroll || !content || !target) {
        return;
    }
    ForceLayout();
    const engine::Transform* view = scroll->transform;
    // Both points are taken in the view's space, so their difference is the target's offset within
    // the content and does not depend on the current scroll position. With the content at y 50 and
    // the target at y -150, the content goes to y 200.
    const engine::Vector3 c = view->InverseTransformPoint(content->transform->position());
    const engine::Vector3 t = view->InverseTransformPoint(target->transform->position());
    content->anchoredPosition = {c.x - t.x, c.y - t.y};
}

} // namespace

void UiScrollRectSnap::Describe(engine::FieldList<UiScrollRectSnap>& f) {
    f.Field("scrollRect", &UiScrollRectSnap::scrollRect)
        .Field("contentPanel", &UiScrollRectSnap::contentPanel)
        .Field("center", &UiScrollRectSnap::center)
        .Field("targetTransform", &UiScrollRectSnap::targetTransform);
    f.Method("Stop", &UiScrollRectSnap::Stop);
}

void UiScrollRectSnap::SnapTo(engine::ui::RectTransform* target) {
    Jump(scrollRect.Get(), contentPanel.Get(), target);
}

void UiScrollRectSnap::LerpTo(engine::Transform* target) {
    engine::ui::ScrollRect* scroll = scrollRect.Get();
    // An inactive view returns before targetTransform is replaced, so the earlier target stays
    // stored.
    if (!scroll || !scroll->gameObject->activeInHierarchy()) {
        return;
    }
    targetTransform = target;
    // IE_Lerp works out its goal only once, so the positions must be current before it starts.
    ForceLayout();
    StartCoroutine("IE_Lerp", IE_Lerp());
}

void UiScrollRectSnap::Stop() {
    StopCoroutine("IE_Lerp");
}

engine::Routine UiScrollRectSnap::IE_Lerp() {
    engine::ui::RectTransform* content = contentPanel.Get();
    engine::Transform* target = targetTransform.Get();
    engine::ui::ScrollRect* scroll = scrollRect.Get();
    if (!content || !target || !center || !scroll) {
        co_return;
    }
    // The distance of the target below the mark, negative when it lies above. With the mark at 0,
    // the target at -400 and the content at 100, a is 400 and the goal 500; a view 600 high lets
    // this pass, as 400 exceeds 300.
    const float a = center->localPosition().y - target->localPosition().y;
    const float goal = a + content->transform->localPosition().y;
    const auto* viewRect = scroll->GetComponent<engine::ui::RectTransform>();
    const float viewHeight = viewRect ? viewRect->LaidOutFrame().rect.height : 0.0f;
    // The list moves only for a target more than half a view below the mark.
    if (a <= viewHeight * 0.5f) {
        co_return;
    }
    int stuck = 0;
    int previous = 0;
    // The content is checked again after every wait, because it can be destroyed between frames.
    while (contentPanel) {
        engine::Transform* t = contentPanel->transform;
        const engine::Vector3 p = t->localPosition();
        const float y = p.y + (goal - p.y) * std::clamp(EASE_RATE * engine::Time::deltaTime, 0.0f, 1.0f);
        t->SetLocalPosition({p.x, y, 0.0f});
        const float d = std::fabs(y - goal);
        // Distances are compared in whole units, so 57.9 and 57.2 count as no progress. The 21st
        // repeat in a row ends the routine, which would otherwise run on for as long as something
        // holds the content back.
        const int whole = static_cast<int>(d);
        if (whole == previous) {
            if (++stuck > STUCK_FRAMES) {
                co_return;
            }
        } else {
            stuck = 0;
        }
        previous = whole;
        // The ease only approaches its goal, so it ends within this margin and leaves the small
        // remainder.
        if (d <= EASE_DONE) {
            co_return;
        }
        co_await engine::WaitForEndOfFrame{};
    }
}

void UiScrollView::Describe(engine::FieldList<UiScrollView>& f) {
    // Only the items are authored, since Start finds the other two references itself.
    f.Field("items", &UiScrollView::items);
}

void UiScrollView::SnapTo(engine::ui::RectTransform* target) {
    Jump(scrollRect.Get(), contentPanel.Get(), target);
}

void UiScrollView::Start() {
    scrollRect = GetComponent<engine::ui::ScrollRect>();
    // Without a ScrollRect both references are null and the jump does nothing.
    contentPanel = scrollRect ? scrollRect->content : nullptr;
    if (items.size() < 2 || !items[1]) {
        engine::Log::Error(
            "UiScrollView '{}': needs at least two items to show the second; it stays as it is",
            gameObject->name);
        return;
    }
    SnapTo(items[1]);
}

} // namespace quillory
