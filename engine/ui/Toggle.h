#pragma once

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UICall.h"

namespace engine::ui {

class ToggleGroup;

// An on/off switch. Authored fields, beside the selectable's:
//   isOn            true
//   group           (object path) a ToggleGroup that keeps one of its toggles on
//   graphic         (object path) a graphic shown only while on (a check mark)
//   onValueChanged  [UICall…]  named methods called after each change
// Code listens on valueChanged(bool). A click or submit flips it while interactable.
class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    bool isOn = true;
    Ref<ToggleGroup> group;
    Ref<Graphic> graphic;
    std::vector<UICall> onValueChanged;
    Event<bool> valueChanged;

    void SetIsOn(bool value) { Set(value, true); }
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }
    void SetGroup(ToggleGroup* newGroup);

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    static void Describe(FieldList<Toggle>& f);

private:
    friend class ToggleGroup;
    void Set(bool value, bool sendCallback);
    void InternalToggle();
    void ShowGraphic();

    // A handle: the group may be destroyed first.
    Ref<ToggleGroup> registeredGroup;
};

} // namespace engine::ui
