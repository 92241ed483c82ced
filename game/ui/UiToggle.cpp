/*
 * Carries a toggle's state over to other objects: OnValueChanged reads isOn, switches two groups
 * of objects in opposite senses and writes the colours listed for that state. Start only fills in
 * a missing toggle reference, so nothing is applied until OnValueChanged is called.
 */
#include "game/ui/UiToggle.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace quillory {

ENGINE_COMPONENT(UiToggle);

void UiToggle::ToggleTextColor::Describe(engine::FieldList<ToggleTextColor>& f) {
    f.Field("text", &ToggleTextColor::text).Field("color", &ToggleTextColor::color);
}

void UiToggle::ToggleImageColor::Describe(engine::FieldList<ToggleImageColor>& f) {
    f.Field("image", &ToggleImageColor::image).Field("color", &ToggleImageColor::color);
}

void UiToggle::Describe(engine::FieldList<UiToggle>& f) {
    f.Field("toggle", &UiToggle::toggle)
        .Field("visibleAtToggleOn", &UiToggle::visibleAtToggleOn)
        .Field("visibleAtToggleOff", &UiToggle::visibleAtToggleOff)
        .Field("textColorAtToggleOn", &UiToggle::textColorAtToggleOn)
        .Field("textColorAtToggleOff", &UiToggle::textColorAtToggleOff)
        .Field("imageColorAtToggleOn", &UiToggle::imageColorAtToggleOn)
        .Field("imageColorAtToggleOff", &UiToggle::imageColorAtToggleOff);
    f.Method("OnValueChanged", &UiToggle::OnValueChanged);
}

void UiToggle::Start() {
    if (!toggle.Get()) {
        toggle = GetComponent<engine::ui::Toggle>();
    }
}

void UiToggle::OnValueChanged() {
    engine::ui::Toggle* t = toggle.Get();
    if (!t) {
        return;
    }
    const bool on = t->isOn;
    for (auto& go : visibleAtToggleOn) {
        if (go.Get()) {
            go->SetActive(on);
        }
    }
    // This group is handled second, so an object listed in both groups ends up following the off
    // state.
    for (auto& go : visibleAtToggleOff) {
        if (go.Get()) {
            go->SetActive(!on);
        }
    }
    // Only the list for the current state is applied. A text that should change back needs an
    // entry in both lists, or it keeps its last colour; the same goes for the images below.
    for (const ToggleTextColor& entry : on ? textColorAtToggleOn : textColorAtToggleOff) {
        if (entry.text.Get()) {
            entry.text->color = entry.color;
        }
    }
    for (const ToggleImageColor& entry : on ? imageColorAtToggleOn : imageColorAtToggleOff) {
        if (entry.image.Get()) {
            entry.image->color = entry.color;
        }
    }
}

} // namespace quillory
