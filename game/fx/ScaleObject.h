#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"

namespace quillory {

// Changes its target's scale on request. This form sets the end scale at once; the eased change
// over a curve replaces it.
class ScaleObject : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    engine::Vector3 fromScale{0, 0, 0};
    engine::Vector3 toScale{1, 1, 1};

    static void Describe(engine::FieldList<ScaleObject>& f);
    void Awake() override;

    void Scale(engine::Vector3 from, engine::Vector3 to, bool reverse);
};

} // namespace quillory
