#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/ui/EventData.h"
#include "engine/ui/UIInput.h"

#include <functional>
#include <map>
#include <vector>

namespace engine::ui {

// The one current selection and the routing of pointer and navigation input to UI objects.
// Authored fields:
//   firstSelectedGameObject (object path) selected when the event system starts
//   sendNavigationEvents    true  moves, submits and cancels reach the selection
//   pixelDragThreshold      10    how far (pixels) a pointer moves before a press becomes a drag
// The last one enabled is the current one.
//
// Pointers: a press goes to the topmost raycast target's nearest handler; moving past the threshold
// starts a drag on the nearest drag handler above the hit (a scroll view above a button), which
// releases the press, so the button does not click; a release on the pressed object clicks it.
// Pressing anything that cannot be selected clears the selection (an IKeepSelectionHandler above the
// object keeps it). Typing (text, compositions, edit keys) goes to the selection's ITextInputHandler.
class EventSystem : public Component {
public:
    Ref<GameObject> firstSelectedGameObject;
    bool sendNavigationEvents = true;
    int pixelDragThreshold = 10;

    static EventSystem* current();

    GameObject* currentSelectedGameObject() const { return selected.Get(); }
    // Deselects the old selection and selects the new one (null clears it). A change made from inside
    // a select or deselect handler is ignored, as nested changes would leave two selections.
    void SetSelectedGameObject(GameObject* selection);
    bool alreadySelecting() const { return selecting; }

    // Whether a pointer (any when -1) is over a UI object now.
    bool IsPointerOverGameObject(int pointerId = -1) const;
    const PointerEventData* Pointer(int pointerId) const;

    // Finds the topmost raycast target under a screen point.
    using Raycaster = std::function<GameObject*(Vector2)>;
    void Process(const std::vector<UIInputEvent>& events, const Raycaster& raycast);

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    static void Describe(FieldList<EventSystem>& f);

private:
    void PointerDown(PointerEventData& data, GameObject* hit);
    void PointerMove(PointerEventData& data, GameObject* hit);
    void PointerUp(PointerEventData& data, GameObject* hit);
    void EnterExit(PointerEventData& data, GameObject* target);

    Ref<GameObject> selected;
    bool selecting = false;
    std::map<int, PointerEventData> pointers;
};

} // namespace engine::ui
