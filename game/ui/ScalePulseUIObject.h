#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

namespace quillory {

// The pulsing-scale widget of the interface; here only the two factors other components hand it.
class ScalePulseUIObject : public engine::Component {
public:
    float minScaleFactor = 1;
    float maxScaleFactor = 1;

    static void Describe(engine::FieldList<ScalePulseUIObject>& f);
};

} // namespace quillory
