#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

namespace engine::ui {
class CanvasScaler;
}

namespace quillory {

// Shrinks a canvas with the safe area by growing its scaler's reference resolution, when
// calibration is on. Authored field: canvasScaler (object path of the canvas's scaler).
class OverscanCanvas : public engine::Component {
public:
    engine::Ref<engine::ui::CanvasScaler> canvasScaler;

    engine::ui::CanvasScaler* GetCanvasScaler() const { return canvasScaler.Get(); }
    void Refresh();
    void Start() override;

    static void Describe(engine::FieldList<OverscanCanvas>& f);
};

} // namespace quillory
