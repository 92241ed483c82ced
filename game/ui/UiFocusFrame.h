#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

namespace quillory {

// Shows the player where the pad's focus is: in gamepad mode the image on this object frames the
// selected control, when that control is active and lies beside it under the same canvas root;
// otherwise the image is off. The object is a direct child of the canvas root and keeps itself its
// last child, so it draws on top of the screens beside it.
// Authored fields:
//   padding  (10) reference pixels of frame around the control on each side
class UiFocusFrame : public engine::Component {
public:
    float padding = 10.0f;

    void LateUpdate() override;

    static void Describe(engine::FieldList<UiFocusFrame>& f);
};

} // namespace quillory
