/*
 * Flips on/off controls and keeps the toggles of a group exclusive. Clicks, submits and the
 * setters all end in Set, which may refuse the change, stores it, lets the group switch the others
 * off through their own Set, then updates the graphic and fires the callbacks. An enabled toggle
 * sits in its group's list, and registeredGroup remembers which group that was, since the group
 * field can change in the meantime.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/ToggleGroup.h"

#include <algorithm>

namespace engine::ui {

void Toggle::Describe(FieldList<Toggle>& f) {
    f.Base<Selectable>();
    f.Field("isOn", &Toggle::isOn)
        .Field("group", &Toggle::group)
        .Field("graphic", &Toggle::graphic)
        .Field("onValueChanged", &Toggle::onValueChanged);
}

void Toggle::SetGroup(ToggleGroup* newGroup) {
    if (ToggleGroup* old = registeredGroup.Get()) {
        old->UnregisterToggle(this);
    }
    registeredGroup = nullptr;
    group = newGroup;
    // An inactive toggle only stores the group; OnEnable registers it later.
    if (newGroup && isActiveAndEnabled()) {
        registeredGroup = newGroup;
        newGroup->RegisterToggle(this);
        if (isOn) {
            newGroup->NotifyToggleOn(this);
        }
    }
}

void Toggle::Set(bool value, bool sendCallback) {
    if (isOn == value) {
        return;
    }
    ToggleGroup* g = group.Get();
    // The group's only on toggle stays on unless the group allows none.
    if (!value && g && isActiveAndEnabled() && !g->allowSwitchOff) {
        const std::vector<Toggle*> on = g->ActiveToggles();
        if (on.size() == 1 && on.front() == this) {
            return;
        }
    }
    // Stored before the group is told, so the others' callbacks already see this toggle on. With A
    // on, setting B on fires A's false first, then B's true.
    isOn = value;
    if (isOn && g && isActiveAndEnabled()) {
        g->NotifyToggleOn(this, sendCallback);
    }
    ShowGraphic();
    if (sendCallback) {
        valueChanged.Invoke(isOn);
        UICall::InvokeAll(onValueChanged, gameObject->name);
    }
}

void Toggle::InternalToggle() {
    if (IsActive() && IsInteractable()) {
        SetIsOn(!isOn);
    }
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.Get()) {
        g->enabled = isOn;
    }
}

void Toggle::OnPointerClick(PointerEventData&) {
    InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) {
    InternalToggle();
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = group.Get()) {
        registeredGroup = g;
        g->RegisterToggle(this);
        if (isOn) {
            // Enabling silently switches the others off, whereas SetGroup lets their callbacks
            // fire.
            g->NotifyToggleOn(this, false);
        }
    }
    ShowGraphic();
}

void Toggle::Start() {
    ShowGraphic();
}

void Toggle::OnDisable() {
    if (ToggleGroup* old = registeredGroup.Get()) {
        old->UnregisterToggle(this);
    }
    registeredGroup = nullptr;
    Selectable::OnDisable();
}

void ToggleGroup::Describe(FieldList<ToggleGroup>& f) {
    f.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::ranges::any_of(toggles, [](const Toggle* t) { return t->isOn; });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> on;
    for (Toggle* t : toggles) {
        if (t->isOn) {
            on.push_back(t);
        }
    }
    return on;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool allowed = allowSwitchOff;
    // Without this, Set would refuse to turn off the last toggle still on.
    allowSwitchOff = true;
    for (Toggle* t : std::vector<Toggle*>(toggles)) {
        t->Set(false, sendCallback);
    }
    allowSwitchOff = allowed;
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    // SetGroup and OnEnable may both register the same toggle, so a second call adds nothing.
    if (std::ranges::find(toggles, toggle) == toggles.end()) {
        toggles.push_back(toggle);
    }
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    std::erase(toggles, toggle);
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    const bool allowed = allowSwitchOff;
    allowSwitchOff = true;
    // Runs over a copy, because callbacks may register or unregister toggles and so change the
    // list.
    for (Toggle* t : std::vector<Toggle*>(toggles)) {
        if (t != toggle) {
            t->Set(false, sendCallback);
        }
    }
    allowSwitchOff = allowed;
}

void ToggleGroup::EnsureValidState() {
    // An empty group is left alone; otherwise the earliest registered toggle is chosen, with
    // callbacks.
    if (!allowSwitchOff && !AnyTogglesOn() && !toggles.empty()) {
        toggles.front()->SetIsOn(true);
    }
}

void ToggleGroup::Start() {
    EnsureValidState();
}

} // namespace engine::ui
