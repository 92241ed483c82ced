#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventHandlers.h"

#include <functional>
#include <vector>

namespace engine {
class GameObject;
class Transform;
namespace ui {
class RectTransform;
class ScrollRect;
class Selectable;
} // namespace ui
} // namespace engine

namespace quillory {

// A horizontal carousel on a scroll view that comes to rest with one item at its centre mark: after a
// drag it settles on the nearest item, after a flick one or two items further; code can centre it on
// an item at a chosen speed. It announces the item it heads for through onCenter. Item k is centred
// when the content's anchored x is -k x the spacing of the two distance objects. Authored fields:
//   selectable (object path) the element that stands for the carousel under pad focus
//   content, center (object paths) the scrolled content and the centre mark
//   speed 5, distanceObject1, distanceObject2 (object paths), items (object paths)
class UiScrollRectCenter : public engine::Component,
                           public engine::ui::IBeginDragHandler,
                           public engine::ui::IEndDragHandler {
public:
    using OnCenterCallback = std::function<void(int index, engine::GameObject* centeredObject)>;
    static constexpr float DEFAULT_SPEED = 5.0f;

    engine::Ref<engine::ui::Selectable> selectable;
    engine::Ref<engine::ui::ScrollRect> scrollRect;
    engine::Ref<engine::ui::RectTransform> content;
    engine::Ref<engine::Transform> center;
    float speed = 5.0f;
    engine::Ref<engine::GameObject> distanceObject1;
    engine::Ref<engine::GameObject> distanceObject2;
    std::vector<engine::Ref<engine::GameObject>> items;
    OnCenterCallback onCenter;
    int currentCenteredIndex = 0;
    std::vector<float> absDistances;
    bool dragging = false;
    int bttnDistance = 0;
    int minButtonNum = 0;
    bool isCentered = false;
    int centeringOnIndex = -1;
    float centeringOnObjectSpeed = 0.0f;
    int currentMinButton = -1;
    bool activated = false;
    float minDistance = 0.0f;
    bool autoCenter = false;

    void Activate();
    void Deactivate() { activated = false; }
    void Clear();
    void CenterOn(int index, float speed);
    void CenterOn(engine::GameObject* centerOnObject, float speed);
    // The carousel's element is the focus manager's current selection.
    bool isSelectedByPad() const;
    int onCenterIndex() const { return currentMinButton == -1 ? 0 : currentMinButton; }
    float GetAbsDistanceFromCenter(int itemIndex) const;

    void OnBeginDrag(engine::ui::PointerEventData& eventData) override;
    void OnEndDrag(engine::ui::PointerEventData& eventData) override;
    void Update() override;

    static void Describe(engine::FieldList<UiScrollRectCenter>& f);

private:
    void RaiseCenter(int index);
    size_t measuredItems = 0;
};

// On each item of a carousel: tapping the item centres the carousel on it. Authored field:
// uiScrollRectCenter (object path; its parent's or grandparent's carousel when left out).
class UiCenterOnChild : public engine::Component, public engine::ui::IPointerClickHandler {
public:
    engine::Ref<UiScrollRectCenter> uiScrollRectCenter;

    void Start() override;
    void OnPointerClick(engine::ui::PointerEventData& eventData) override;

    static void Describe(engine::FieldList<UiCenterOnChild>& f);
};

} // namespace quillory
