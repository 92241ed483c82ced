#pragma once

#include "engine/core/Component.h"

#include <cstdint>

namespace engine::ui {

// The base of the UI's components. It tells the layout pass, which looks at every component of every
// element each frame, what a component is without a dynamic cast per component and type.
class UIBehaviour : public Component {
public:
    enum Kind : uint8_t {
        KindRect = 1,
        KindCanvas = 2,
        KindGroup = 4,
        KindGraphic = 8,
        KindLayout = 16,
        KindScrollbar = 32,
        KindScrollRect = 64,
    };
    uint8_t uiKind() const { return kind; }
    // The UI part of a component, or null for any other component: a look at the component's layer
    // mark, no lookup.
    static UIBehaviour* Of(const Component* component) {
        return component && component->LayerKind() == kLayerKind
                   ? static_cast<UIBehaviour*>(const_cast<Component*>(component))
                   : nullptr;
    }

    ~UIBehaviour() override;

protected:
    explicit UIBehaviour(uint8_t kind);

private:
    // Component::LayerKind of every UI component; apart from the other layers' small marks.
    static constexpr uint8_t kLayerKind = 0x80;
    uint8_t kind;
};

} // namespace engine::ui
