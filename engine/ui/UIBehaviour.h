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
    // The UI part of a component, or null for any other component.
    static UIBehaviour* Of(const Component* component);

    ~UIBehaviour() override;

protected:
    explicit UIBehaviour(uint8_t kind);

private:
    uint8_t kind;
};

} // namespace engine::ui
