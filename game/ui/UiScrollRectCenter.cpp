/*
 * Every Update of an activated carousel measures how far each item is from the centre mark, picks
 * the item to head for and eases the content's anchored x towards it. The drag handlers and
 * CenterOn leave state for the next Update to read: centeringOnIndex holds a requested item or a
 * negative number, autoCenter marks a drag that has just ended, and dragging suspends the
 * movement. UiCenterOnChild turns a click on its object into such a request.
 */
#include "game/ui/UiScrollRectCenter.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "game/ui/Controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillory {

ENGINE_COMPONENT(UiScrollRectCenter);
ENGINE_COMPONENT(UiCenterOnChild);

namespace {

// Below this many content units from its goal the requested centring counts as done.
constexpr float CENTERED_DISTANCE = 3.0f;
// Both limits apply to the size of the horizontal scroll velocity, whichever way it points.
constexpr float FLICK_VELOCITY = 200.0f;
constexpr float FAST_FLICK_VELOCITY = 3000.0f;

// A missing object or RectTransform counts as x 0, so with both distance objects unset the spacing
// comes out as 0 and Update stops early.
float AnchoredX(engine::GameObject* go) {
    auto* rt = go ? go->GetComponent<engine::ui::RectTransform>() : nullptr;
    return rt ? rt->anchoredPosition.x : 0.0f;
}

// The index with the smallest value; the highest index on a tie.
size_t Nearest(const std::vector<float>& values) {
    // An empty vector also gives 0, so the caller must rule that out before using the result as an
    // index; Update does so by returning when items is empty.
    size_t best = 0;
    for (size_t i = 1; i < values.size(); ++i) {
        if (values[i] <= values[best]) {
            best = i;
        }
    }
    return best;
}

} // namespace

void UiScrollRectCenter::Describe(engine::FieldList<UiScrollRectCenter>& f) {
    f.Field("selectable", &UiScrollRectCenter::selectable)
        .Field("content", &UiScrollRectCenter::content)
        .Field("center", &UiScrollRectCenter::center)
        .Field("speed", &UiScrollRectCenter::speed)
        .Field("distanceObject1", &UiScrollRectCenter::distanceObject1)
        .Field("distanceObject2", &UiScrollRectCenter::distanceObject2)
        .Field("items", &UiScrollRectCenter::items);
    f.Method("Activate", &UiScrollRectCenter::Activate)
        .Method("Deactivate", &UiScrollRectCenter::Deactivate)
        .Method("Clear", &UiScrollRectCenter::Clear);
}

// The ScrollRect is looked up on the same object. If there is none, Update takes the velocity as 0
// and a released drag settles on the nearest item.
void UiScrollRectCenter::Activate() {
    scrollRect = GetComponent<engine::ui::ScrollRect>();
    activated = true;
}

void UiScrollRectCenter::Clear() {
    items.clear();
    distanceObject1 = nullptr;
    distanceObject2 = nullptr;
    if (engine::ui::RectTransform* c = content.Get()) {
        // The origin is also the resting place of item 0, whose goal is -0 x the spacing.
        c->anchoredPosition = {0.0f, 0.0f};
    }
}

void UiScrollRectCenter::RaiseCenter(int index) {
    if (!onCenter) {
        return;
    }
    // An index outside the list is still reported, with a null object beside it.
    engine::GameObject* item = index >= 0 && static_cast<size_t>(index) < items.size()
                                   ? items[static_cast<size_t>(index)].Get()
                                   : nullptr;
    onCenter(index, item);
}

void UiScrollRectCenter::CenterOn(int index, float newSpeed) {
    centeringOnIndex = index;
    isCentered = false;
    centeringOnObjectSpeed = newSpeed;
    // Update raises the callback only when its target changes, so a request for the item that is
    // already nearest could otherwise go unanswered.
    if (index == currentCenteredIndex) {
        RaiseCenter(minButtonNum);
    }
}

void UiScrollRectCenter::CenterOn(engine::GameObject* centerOnObject, float newSpeed) {
    // The first match wins. A null or unlisted object leaves the earlier centeringOnIndex in
    // force, though the speed is still replaced.
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].Get() == centerOnObject && centerOnObject) {
            centeringOnIndex = static_cast<int>(i);
            break;
        }
    }
    isCentered = false;
    centeringOnObjectSpeed = newSpeed;
    if (centeringOnIndex == currentCenteredIndex) {
        RaiseCenter(minButtonNum);
    }
}

bool UiScrollRectCenter::isSelectedByPad() const {
    const engine::ui::Selectable* s = selectable.Get();
    return s && s->gameObject == Controller::selectedObject();
}

// The value dates from the last Update. An index outside the measured list also gives 0, so 0
// alone does not prove that an item is centred.
float UiScrollRectCenter::GetAbsDistanceFromCenter(int itemIndex) const {
    return itemIndex >= 0 && static_cast<size_t>(itemIndex) < absDistances.size()
               ? absDistances[static_cast<size_t>(itemIndex)]
               : 0.0f;
}

void UiScrollRectCenter::OnBeginDrag(engine::ui::PointerEventData&) {
    isCentered = false;
    dragging = true;
    // Dropping the request lets the drag win over a centring under way. Update goes on tracking
    // the nearest item meanwhile, which gives a flick its starting index.
    centeringOnIndex = -1;
    autoCenter = false;
}

void UiScrollRectCenter::OnEndDrag(engine::ui::PointerEventData&) {
    dragging = false;
    // The next Update uses this flag once to read the release velocity, then clears it.
    autoCenter = true;
}

void UiScrollRectCenter::Update() {
    if (!activated || items.empty()) {
        return;
    }
    const int count = static_cast<int>(items.size());
    // The spacing is measured again while it is 0 or when the item count changes. It is cut to
    // whole units, so 250.7 becomes 250, and objects less than one unit apart give 0, which makes
    // Update return here and try again next frame.
    if (absDistances.empty() || bttnDistance == 0 || measuredItems != items.size()) {
        absDistances.assign(items.size(), 0.0f);
        measuredItems = items.size();
        bttnDistance = static_cast<int>(std::fabs(AnchoredX(distanceObject2) - AnchoredX(distanceObject1)));
        if (bttnDistance == 0) {
            return;
        }
    }
    const float centerX = center ? center->position().x : 0.0f;
    for (size_t i = 0; i < items.size(); ++i) {
        engine::GameObject* item = items[i].Get();
        // A destroyed item is never the nearest.
        absDistances[i] =
            item ? std::fabs(centerX - item->transform->position().x) : std::numeric_limits<float>::max();
    }
    // A negative velocity steps to higher indices. With six items and item 2 nearest, a release at
    // -3500 requests item 4; from item 4 the same flick would ask for item 6, which does not
    // exist, so no request is made.
    if (!dragging && centeringOnIndex == -1 && autoCenter) {
        const float v = scrollRect ? scrollRect->velocity.x : 0.0f;
        int step = 0;
        if (v < -FLICK_VELOCITY) {
            step = std::fabs(v) > FAST_FLICK_VELOCITY && minButtonNum + 1 < count ? 2 : 1;
        } else if (v > FLICK_VELOCITY) {
            step = std::fabs(v) > FAST_FLICK_VELOCITY && minButtonNum - 1 < count ? -2 : -1;
        }
        // A step below the first item requests nothing: the carousel settles on the nearest.
        if (step != 0 && minButtonNum + step < count) {
            CenterOn(minButtonNum + step, DEFAULT_SPEED);
        }
        autoCenter = false;
    }
    const int nearest = static_cast<int>(Nearest(absDistances));
    // A request outranks the nearest item until the content arrives, otherwise the items passed on
    // the way would take over as targets.
    minButtonNum = centeringOnIndex >= 0 ? centeringOnIndex : nearest;
    minDistance = absDistances[static_cast<size_t>(nearest)];
    currentCenteredIndex = nearest;
    if (dragging) {
        return;
    }
    // The callback fires when the carousel picks a new target, before the content gets there. As
    // currentMinButton starts at -1, the first target is announced too.
    if (minButtonNum != currentMinButton) {
        currentMinButton = minButtonNum;
        RaiseCenter(minButtonNum);
    }
    engine::ui::RectTransform* c = content.Get();
    if (!c) {
        return;
    }
    const float rate = centeringOnIndex < 0 ? speed : centeringOnObjectSpeed;
    const float goal = -static_cast<float>(minButtonNum) * static_cast<float>(bttnDistance);
    const float x = c->anchoredPosition.x;
    // With a spacing of 250, item 3 has the goal -750. From x -500 at rate 5 and a frame of 0.02
    // s, a tenth of the remaining -250 is covered, giving -525. The clamp keeps a long frame from
    // overshooting.
    const float newX = x + (goal - x) * std::clamp(rate * engine::Time::deltaTime, 0.0f, 1.0f);
    c->anchoredPosition = {newX, c->anchoredPosition.y};
    // Arrival releases the request, so the nearest item steers again from the next Update. The
    // easing itself carries on every frame.
    if (std::fabs(goal - newX) < CENTERED_DISTANCE && !isCentered) {
        isCentered = true;
        centeringOnIndex = -1;
    }
}

void UiCenterOnChild::Describe(engine::FieldList<UiCenterOnChild>& f) {
    f.Field("uiScrollRectCenter", &UiCenterOnChild::uiScrollRectCenter);
}

void UiCenterOnChild::Start() {
    if (uiScrollRectCenter) {
        return;
    }
    engine::Transform* parent = transform->parent();
    if (parent) {
        uiScrollRectCenter = parent->gameObject->GetComponent<UiScrollRectCenter>();
        if (!uiScrollRectCenter && parent->parent()) {
            uiScrollRectCenter = parent->parent()->gameObject->GetComponent<UiScrollRectCenter>();
        }
    }
}

void UiCenterOnChild::OnPointerClick(engine::ui::PointerEventData&) {
    if (UiScrollRectCenter* carousel = uiScrollRectCenter.Get()) {
        carousel->CenterOn(gameObject, UiScrollRectCenter::DEFAULT_SPEED);
    }
}

} // namespace quillory
