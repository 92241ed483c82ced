#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

namespace quillory {

class OverscanCamera;
class OverscanCanvas;
class OverscanManager;

// The calibration scene's input: in gamepad mode a stick or the d-pad grows and shrinks the safe
// area by STEP a frame (both fractions together where the screen's shape asks for it), A applies
// and B discards the changes; either continues the start-up once. Authored fields: overscanCamera,
// overscanCanvas (the scene's own adapters), STEP 0.05.
class OverscanController : public engine::Component {
public:
    engine::Ref<OverscanCamera> overscanCamera;
    engine::Ref<OverscanCanvas> overscanCanvas;
    engine::Ref<OverscanCamera> popupCamera;
    engine::Ref<OverscanCanvas> popupCanvas;
    float STEP = 0.05f;
    engine::Ref<OverscanManager> manager;

    // Keeps the fractions in the record, then continues the start-up.
    void ExecuteButtonApply();
    // Restores the fractions from the record, then continues the start-up.
    void ExecuteButtonClose();
    // One of the two buttons has continued the start-up; the other is inert.
    bool Finished() const { return finished; }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    static void Describe(engine::FieldList<OverscanController>& f);

private:
    void Finish(bool keep);
    bool finished = false;
};

} // namespace quillory
